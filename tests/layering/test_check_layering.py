#!/usr/bin/env python3
"""The layering check finds what it must in a small tree of known crossings
(fixture/), and nothing in the files that are allowed there."""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
run = subprocess.run([sys.executable, os.path.join(here, "check_layering.py"),
                      os.path.join(here, "fixture")], capture_output=True, text=True)
expected = [
    # The request block is a library of its own: no program includes it from font/.
    "charmaker/request_block.cpp:1: #include \"font/fontreq.h\": charmaker/ may not include font/",
    "common/host_call.cpp:1: #include <unistd.h>: host header outside pc/host",
    "common/host_calls.cpp:2: const char* v = std::getenv(\"HOME\");: getenv() outside pc/host",
    "common/host_calls.cpp:3: auto* f = fopen(\"x\", \"r\");: fopen() outside pc/host",
    "common/host_calls.cpp:4: if (!getenv(\"X\")) return;: getenv() outside pc/host",
    "formats/program_header.cpp:1: #include \"tabledbf/tbldbf.h\": formats/ may not include tabledbf/",
    # Inside pc/: DOS asks the BIOS, the displays read it, and the host's
    # time is read through pc/host.
    "pc/bios/upward.cpp:1: #include \"pc/dos/dos.h\": the BIOS never includes DOS",
    "pc/bios/upward.cpp:2: #include \"pc/display/terminal.h\": the BIOS never includes a display",
    "pc/dos/host_time.cpp:1: #include <chrono>: host header outside pc/host",
    "pc/dos/host_time.cpp:2: long long now() { return std::time(nullptr); }: time() outside pc/host",
    "pc/dos/host_time.cpp:3: void stamp(long t) { localtime_r(&t, nullptr); }: localtime_r() outside",
    "pc/dos/upward.cpp:1: #include <sys/stat.h>: host header outside pc/host",
    "pc/dos/upward.cpp:2: #include \"common/console.h\": pc/ may not include common/",
    "tabledbf/other_program.cpp:1: #include \"calendar/lunar.h\": tabledbf/ may not include calendar/",
]
lines = run.stdout.splitlines()
ok = run.returncode == 1 and len(lines) == len(expected) and all(
    line.startswith(want) for line, want in zip(lines, expected))
if not ok:
    print("exit status", run.returncode)
    print(run.stdout, run.stderr)
    sys.exit(1)
