// The machine a fuzzer runs its inputs in.
#pragma once

#include <memory>

#include "tests/harness/harness.h"

namespace qivo_test {

// A machine serves a few dozen runs, then a fresh one takes over: each first
// program of a machine adds its standard handles to the system file table,
// which holds 255 entries.
inline TestMachine& fuzz_machine() {
  static std::unique_ptr<TestMachine> tm;
  static int runs = 0;
  if (!tm || ++runs % 32 == 0) tm = std::make_unique<TestMachine>();
  return *tm;
}

}  // namespace qivo_test
