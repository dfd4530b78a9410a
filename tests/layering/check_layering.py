#!/usr/bin/env python3
"""Fails when the layers of the tree are crossed.

1. Host headers (POSIX and host I/O, the list HOST_HEADERS below) are
   included only inside pc/host, the tests and the host-side helpers of
   development (tools/, and tests/, bench/, fuzz/, crosscheck/ directories
   anywhere): everything else reaches the host through pc/host.
   The C library's own ways to the host (fopen, freopen, popen, system,
   getenv, tmpfile, tmpnam; HOST_CALLS below) are refused there too: they
   need no header of the list.
2. A directory includes only the directories below it: pc/ only pc/;
   common/ pc/ and itself; formats/, fontproto/ and fontclient/ the shared
   libraries below them; a program directory the shared libraries and
   itself, never another program's headers (the font request block that the
   service shares with its clients is the library fontproto/). Tests may
   include another program's public header (never its internals) to put that
   program into their machine. There are no exemptions.

Usage: check_layering.py SOURCE_DIR   (prints every crossing, exit 1 if any)
"""
import os
import re
import sys

HOST_HEADERS = re.compile(
    r"^(unistd\.h|fcntl\.h|sys/.*|dirent\.h|termios\.h|iconv\.h|signal\.h|csignal|"
    r"poll\.h|spawn\.h|pwd\.h|grp\.h|dlfcn\.h|pthread\.h|sched\.h|semaphore\.h|"
    r"netdb\.h|netinet/.*|arpa/.*|glob\.h|wordexp\.h|ftw\.h|fts\.h|utime\.h|"
    r"langinfo\.h|syslog\.h|filesystem|fstream|chrono|thread|ctime|time\.h)$")

HOST_CALLS = re.compile(
    r"(?<![\w.>:])(?:std::|::)?(fopen|freopen|popen|system|getenv|tmpfile|tmpnam|"
    r"localtime|localtime_r|gmtime|gmtime_r|timegm|mktime)\s*\(|"
    # time() as the C library has it, not a method of that name
    r"(?<![\w.>:])(?:std::|::)(time)\s*\(|(?<![\w.>:])(time)\s*\(\s*(?:nullptr|NULL|0\s*\)|&)")
# A name after a type is a declaration of a function of that name, not a call.
DECLARATION_BEFORE = re.compile(r"[A-Za-z_][\w:<>,&*]*[\w>&*]\s+$")

PROGRAMS = {"font", "fontfind", "charmaker", "pclprint", "gridpaper", "toolbox", "tabledbf",
            "textcmp", "dirmove", "memotools", "namelist", "selfcheck", "foxpatch", "pcxmono",
            "calendar", "glyphview", "cnsys"}
SHARED = ["pc", "common", "formats", "fontproto", "fontclient", "drawing"]

# What each directory of the tree may include besides itself.
ALLOWED = {
    "pc": [],
    "common": ["pc"],
    "formats": ["pc", "common"],
    "fontproto": ["pc"],
    "fontclient": ["pc", "common", "formats", "fontproto"],
    # The drawing interface and its outputs stand on nothing of ours.
    "drawing": [],
}
for program in PROGRAMS:
    ALLOWED[program] = SHARED
# The exports run the programs' readers from the host side: the shared
# libraries and a program's public header (never its internals).
ALLOWED["exports"] = SHARED

# Inside pc/ the dependencies follow the PC: DOS asks the BIOS, never the
# other way round, and the displays show what the BIOS holds.
PC_RULES = [
    ("pc/bios/", "pc/dos/", "the BIOS never includes DOS (DOS asks the BIOS)"),
    ("pc/bios/", "pc/display/", "the BIOS never includes a display (displays read the BIOS)"),
]

HOST_SIDE_DIRS = {"tests", "bench", "fuzz", "crosscheck"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_host_side(parts):
    return parts[0] in ("tools", "tests") or any(p in HOST_SIDE_DIRS for p in parts[:-1])


def crossings(root, relative):
    parts = relative.split("/")
    top = parts[0]
    host_ok = is_host_side(parts) or relative.startswith("pc/host/")
    found = []
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            if not host_ok:
                code = line.split("//", 1)[0]
                for call in HOST_CALLS.finditer(code):
                    before = code[:call.start()]
                    declared = DECLARATION_BEFORE.search(before) and not before.rstrip().endswith("return")
                    if not declared:
                        called = next(g for g in call.groups() if g)
                        found.append(f"{relative}:{number}: {line.strip()}: {called}() "
                                     "outside pc/host (go through pc/host)")
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{relative}:{number}: {line.strip()}"
            if kind == "<" and HOST_HEADERS.match(name) and not host_ok:
                found.append(f"{where}: host header outside pc/host (go through pc/host)")
            if kind == '"':
                for source, target, why in PC_RULES:
                    if relative.startswith(source) and name.startswith(target):
                        found.append(f"{where}: {why}")
            if kind == '"' and "/" in name and top in ALLOWED:
                target = name.split("/")[0]
                if target == top or target in ALLOWED[top]:
                    continue
                if target == "tests" and is_host_side(parts):
                    continue  # the test harness
                # A test may put another program into its machine (as DIRMOVE's
                # tests need QIVOFC) through that program's public header,
                # never through its internals.
                if target in PROGRAMS and is_host_side(parts) and name.count("/") == 1:
                    continue
                if top == "exports" and target in PROGRAMS and name.count("/") == 1:
                    continue
                if target in PROGRAMS or target in ALLOWED or target == "app":
                    found.append(f"{where}: {top}/ may not include {target}/")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = sys.argv[1]
    problems = []
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = [d for d in subdirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                relative = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                problems += crossings(root, relative)
    for p in sorted(problems):
        print(p)
    if problems:
        print(f"{len(problems)} layering problem(s); see pc/host/README.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
