# The two commands of the README. Both set up what they need first.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup build build-makefiles demo test bench test-sanitize test-fuzz package install uninstall clean

all: build

setup:
	@./scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIVO_WERROR=ON
	ninja -C $(BUILD) -j $(JOBS)

# The same tree with CMake's default generator, as `cmake -S . -B b &&
# cmake --build b` makes it (CI builds it once so).
build-makefiles: setup
	cmake -S . -B $(BUILD)-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIVO_WERROR=ON -DQIVO_BENCH=OFF
	cmake --build $(BUILD)-make -j $(JOBS)

demo: build
	@./scripts/demo.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark of build/bench, then the main paths beside host tools
# (ls, cp, cat, iconv, /bin/true, ogr2ogr), with the ratios.
bench: build
	@./scripts/setup.sh --bench
	./tools/bench.py --build $(BUILD)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: setup
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQIVO_WERROR=ON -DQIVO_SANITIZE=ON -DQIVO_BENCH=OFF
	ninja -C $(BUILD)-asan -j $(JOBS)
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

# Each libFuzzer target for a short run (clang).
test-fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIVO_FUZZ=ON -DQIVO_BENCH=OFF
	ninja -C $(BUILD)-fuzz -j $(JOBS)
	ctest --test-dir $(BUILD)-fuzz --output-on-failure -L fuzz -j $(JOBS)

# A Debian package of the installed layout: build/qivo_VERSION_ARCH.deb.
package: build
	cmake --build $(BUILD) --target package

# make install PREFIX=/usr/local [DESTDIR=/tmp/stage]; make uninstall the same.
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	DESTDIR=$(DESTDIR) cmake -DQIVO_BUILD_DIR=$(abspath $(BUILD)) -P cmake/uninstall.cmake

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-make
