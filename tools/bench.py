#!/usr/bin/env python3
"""Runs every benchmark of build/bench and times the machine's main paths
beside the host tools that do the same work, printing the ratios.

    tools/bench.py [--build build] [--runs 7] [--quick] [--no-google]

Each pair is run interleaved (ours, peer, ours, peer ...) and the median of
each side is taken, so that a busy machine slows both alike. Fixtures are
made in a temporary directory and removed afterwards. ogr2ogr comes from
gdal-bin, wdiff and paps from their own packages (`make bench` installs
all three); FreeType and PIL
are Debian's python3-pil, run by /usr/bin/python3. The Chinese texts are
those of installed packages (zh_CN manual pages and message catalogues),
and peak memory is GNU time's.
"""

import argparse
import gzip
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent.parent

LONG_NAMES = 5000
SHORT_NAMES = 5000
COPY_MB = 200
TYPE_MB = 50
TABLE_ROWS = 1_000_000
TREE_FILES = 50_000  # 10 x 10 x 5 directories of 100 files
SIBLINGS = (5000, 20000)
FC_MB = 10
GLYPHS = 2000
GLYPH_SIZES = (24, 64, 256)
KEY_COUNT = 3_000_000
# The peer of GLYPHVW: FreeType (through PIL) drawing the same grid of the
# same characters from a free Song face, saved as a 1-bit PNG.
SONG_FACE = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf"
PIL_PYTHON = "/usr/bin/python3"
PIL_GRID = '''
import sys
from PIL import Image, ImageDraw, ImageFont
size, text, out, face = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
lines = [l for l in open(text, encoding="utf-8").read().split("\\n") if l]
font = ImageFont.truetype(face, size)
page = Image.new("1", (max(len(l) for l in lines) * size, len(lines) * size), 1)
draw = ImageDraw.Draw(page)
draw.fontmode = "1"
for row, line in enumerate(lines):
    for column, ch in enumerate(line):
        draw.text((column * size, row * size), ch, font=font, fill=0)
page.save(out)
'''
DOCUMENT_MB = 1


def run_once(argv, cwd, env, stdout=subprocess.DEVNULL, accepted=(0,)):
    """Seconds and peak resident KiB of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=stdout,
                            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode not in accepted:
        raise RuntimeError(f"{argv} ended with {proc.returncode}")
    return seconds, usage.ru_maxrss


def peak_of(argv, cwd, env):
    """Peak resident KiB of one run, as /usr/bin/time tells it (the rusage
    of a child of this script would count the script's own pages); None
    without GNU time."""
    if not Path("/usr/bin/time").exists():
        return None
    timed = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                           check=False)
    return int(timed.stderr.strip().splitlines()[-1])


def compare(ours, peer, runs, before_each=None):
    """Medians (seconds, peak KiB) of interleaved runs of two commands."""
    times = {"ours": [], "peer": []}
    peaks = {"ours": [], "peer": []}
    for _ in range(runs):
        for side, job in (("ours", ours), ("peer", peer)):
            if job is None:
                continue
            if before_each:
                before_each()
            seconds, peak = run_once(*job)
            times[side].append(seconds)
            peaks[side].append(peak)
    result = {}
    for side in times:
        if times[side]:
            result[side] = (statistics.median(times[side]), max(peaks[side]))
    return result


def write_bytes(path, size_mb, pattern):
    block = (pattern * (1024 * 1024 // len(pattern) + 1))[: 1024 * 1024]
    with open(path, "wb") as out:
        for _ in range(size_mb):
            out.write(block)


def mo_strings(path):
    """The translations of a gettext catalogue."""
    data = path.read_bytes()
    count, _, translated = struct.unpack("<3I", data[8:20])
    out = []
    for i in range(1, count):  # entry 0 is the catalogue's header
        length, offset = struct.unpack("<2I", data[translated + 8 * i:translated + 8 * i + 8])
        out.append(data[offset:offset + length].decode("utf-8", "replace"))
    return out


def chinese_text():
    """Real Chinese text in GB2312, as users compare and type it: the Chinese
    manual pages and message catalogues of installed Debian packages (man-db,
    passwd, coreutils, dpkg, bash, apt ...), their markup left out."""
    lines = []
    for page in sorted(Path("/usr/share/man/zh_CN").glob("man*/*.gz")):
        for line in gzip.open(page, "rt", encoding="utf-8", errors="replace"):
            if line.startswith((".", "'", "T{", "T}")):
                continue
            line = re.sub(r"\\f[BIRP]|\\f\(..|\\[&-]|\\\(..|\\", "", line).rstrip()
            if line:
                lines.append(line)
    catalogues = Path("/usr/share/locale/zh_CN/LC_MESSAGES")
    for name in ("coreutils", "dpkg", "bash", "apt", "diffutils", "findutils", "grep", "tar"):
        if (catalogues / f"{name}.mo").exists():
            for text in mo_strings(catalogues / f"{name}.mo"):
                lines.extend(part.strip() for part in text.splitlines() if part.strip())
    text = "\r\n".join(lines).encode("gb2312", errors="ignore") + b"\r\n"
    if sum(1 for b in text if b >= 0xA1) < 100_000:
        sys.exit("bench: too little Chinese text found (man-db's zh_CN pages, zh_CN catalogues)")
    return text


def write_repeated(path, size_mb, text):
    """`text` again and again up to size_mb MiB, cut at a line end."""
    size = size_mb * 1024 * 1024
    data = (text * (size // len(text) + 1))[:size]
    path.write_bytes(data[: data.rfind(b"\r\n") + 2])


def changed_copy(data, share, seed):
    """The text with `share` of its Chinese characters replaced by others."""
    rng = random.Random(seed)
    out = bytearray(data)
    i = 0
    while i < len(out) - 1:
        if 0xB0 <= out[i] <= 0xF7 and out[i + 1] >= 0xA1:
            if rng.random() < share:
                out[i], out[i + 1] = rng.randint(0xB0, 0xD7), rng.randint(0xA1, 0xFE)
            i += 2
        else:
            i += 1
    return bytes(out)


def one_character_per_word(data):
    """The text with a blank after each character, so that wdiff compares
    characters as QIVOFC does."""
    return re.sub(rb"([\xa1-\xf7][\xa1-\xfe]|[^\r\n ])", rb"\1 ", data)


def first_characters(text, count):
    """The first `count` Chinese characters (GB2312 rows 16 and up) of a text."""
    chars = []
    for ch in text.decode("gb2312", errors="ignore"):
        if len(ch.encode("gb2312", errors="ignore")) == 2 and ch.encode("gb2312")[0] >= 0xB0:
            chars.append(ch)
            if len(chars) == count:
                break
    return chars


def write_table(text_path, csv_path, rows):
    """The table of tbldbf_bench (number, name, department, amount, date) as
    GB2312 table-line text, and the same records as CSV for ogr2ogr."""
    widths = [8, 8, 10, 10, 10]

    def rule(left, cross, right):
        parts = ["─" * (w // 2) for w in widths]
        return (left + cross.join(parts) + right + "\r\n").encode("gb2312")

    bar = "│"
    with open(text_path, "wb") as text, open(csv_path, "w", encoding="utf-8") as csv:
        text.write(rule("┌", "┬", "┐"))
        header = bar + bar.join([" 编号   ", " 姓名   ", " 部门     ", " 金额     ", " 日期     "]) + bar
        text.write((header + "\r\n").encode("gb2312"))
        text.write(rule("├", "┼", "┤"))
        csv.write("编号,姓名,部门,金额,日期\n")
        chunk_text, chunk_csv = [], []
        for i in range(rows):
            number = f"{i % 1000000:06d}"
            amount = f"{(i % 10000) / 4.0:9.2f}"
            date = f"1995{i % 9 + 1}1{i % 3}"
            chunk_text.append(f"{bar} {number} {bar} 张三   {bar} 技术部   {bar}{amount} {bar} {date}  {bar}\r\n")
            chunk_csv.append(f"{number},张三,技术部,{amount.strip()},{date}\n")
            if len(chunk_text) == 10000:
                text.write("".join(chunk_text).encode("gb2312"))
                csv.write("".join(chunk_csv))
                chunk_text, chunk_csv = [], []
        text.write("".join(chunk_text).encode("gb2312"))
        csv.write("".join(chunk_csv))
        text.write(rule("└", "┴", "┘"))


def write_document(gb_path, utf8_path, size_mb):
    """A QIVO document of paragraphs (soft line ends, a hard one every eighth
    line), Chinese with some Latin; the same text in UTF-8 for paps."""
    chars = [bytes([0xB0 + i // 94, 0xA1 + i % 94]).decode("gb2312") for i in range(39 * 94)]
    gb, plain, size, n = [], [], 0, 0
    while size < size_mb * 1_000_000:
        body = "".join(chars[(n * 37 + k * 11) % len(chars)] for k in range(36))
        line = body[:20] + " QIVO Linux " + body[20:]
        encoded = line.encode("gb2312") + (b"\r\n" if n % 8 == 7 else b"\x8d\n")
        gb.append(encoded)
        plain.append(line + "\n")
        size += len(encoded)
        n += 1
    gb_path.write_bytes(b"".join(gb))
    utf8_path.write_text("".join(plain), encoding="utf-8")


def make_fixtures(root, quick):
    scale = 10 if quick else 1
    (root / "small").mkdir()
    (root / "small" / "A.TXT").write_text("a\n")
    big_parent = root / "bigparent"
    big_parent.mkdir()
    for i in range(LONG_NAMES // scale):
        (big_parent / f"Long File Name number {i:05d}.txt").touch()
    (big_parent / "sub").mkdir()
    long_dir = root / "long"
    long_dir.mkdir()
    for i in range(LONG_NAMES // scale):
        (long_dir / f"Long File Name number {i:05d}.txt").touch()
    short_dir = root / "short"
    short_dir.mkdir()
    for i in range(SHORT_NAMES // scale):
        (short_dir / f"F{i:05d}.TXT").touch()
    for count in SIBLINGS:
        parent = root / f"parent{count}"
        (parent / "Long Current Directory").mkdir(parents=True)
        for i in range(count // scale):
            (parent / f"Long sibling file number {i:05d}.txt").touch()
    tree = root / "tree"
    per_directory = 100 // scale
    for a in range(10):
        for b in range(10):
            for c in range(5):
                directory = tree / f"proj{a:02d}" / f"Chapter {b:02d}" / f"part{c}"
                directory.mkdir(parents=True)
                for i in range(per_directory):
                    name = f"note{i:04d}.txt" if i % 2 else f"Meeting notes {i:04d}.txt"
                    (directory / name).touch()
    data = root / "data"
    data.mkdir()
    text = chinese_text()
    write_bytes(data / "BIG.BIN", COPY_MB // scale, bytes(range(256)))
    write_repeated(data / "TEXT.TXT", TYPE_MB // scale, text)
    write_repeated(data / "FC1.TXT", FC_MB // scale, text)
    first = (data / "FC1.TXT").read_bytes()
    second = changed_copy(first, 0.01, 1995)
    (data / "FC2.TXT").write_bytes(second)
    (data / "fc1.words").write_bytes(one_character_per_word(first))
    (data / "fc2.words").write_bytes(one_character_per_word(second))
    chars = first_characters(text, GLYPHS // scale)
    lines = ["".join(chars[i:i + 40]) for i in range(0, len(chars), 40)]
    (data / "GLYPHS.TXT").write_bytes(("\r\n".join(lines) + "\r\n").encode("gb2312"))
    (data / "glyphs.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
    (data / "pil_grid.py").write_text(PIL_GRID)
    write_table(data / "TABLE.TXT", data / "table.csv", TABLE_ROWS // scale)
    write_document(data / "DOC.TXT", data / "doc.txt", DOCUMENT_MB)
    shutil.copy(HERE / "data" / "samples" / "QIVOPCL.PAR", data / "QIVOPCL.PAR")
    return scale


def google_benchmarks(build):
    bench_dir = build / "bench"
    for program in sorted(bench_dir.iterdir()) if bench_dir.is_dir() else []:
        if not os.access(program, os.X_OK) or program.is_dir():
            continue
        print(f"== {program.name}", flush=True)
        subprocess.run([str(program), "--benchmark_min_time=0.2"], check=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(HERE / "build"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--quick", action="store_true", help="fixtures a tenth of the size")
    parser.add_argument("--no-google", action="store_true", help="only the peer comparisons")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    qivo = str(build / "bin" / "qivo")
    if not Path(qivo).exists():
        sys.exit(f"bench: {qivo} is not built")

    if not args.no_google:
        google_benchmarks(build)

    # A name that is a DOS name itself: the machine finds its current
    # directory below it without listing the temporary directory (a
    # long-named ancestor costs one listing of its parent, for its alias).
    root = Path(tempfile.gettempdir()) / f"QB{os.getpid() % 1000000:06d}"
    root.mkdir()
    try:
        scale = make_fixtures(root, args.quick)
        env = dict(os.environ)
        env.update({"QIVO_DISPLAY": "none", "QIVO_CLOCK": "virtual"})
        env.pop("QIVO_KEYS", None)
        gb_env = dict(env, QIVO_CONSOLE="gb2312")
        utf8_env = dict(env, QIVO_CONSOLE="utf-8")
        data = root / "data"
        runs = args.runs
        big_runs = max(3, runs // 2)
        rows = []

        def row(path, goal, result, peer_name, limit):
            ours, peer = result["ours"], result.get("peer")
            ratio = ours[0] / peer[0] if peer else None
            rows.append((path, ours, peer_name, peer, ratio, goal, limit))

        def remove_copy():
            target = data / "COPY.BIN"
            if target.exists():
                target.unlink()

        true_job = (["/bin/true"], root, env)
        row("command /c ver, small parent", "<= 2 ms, <= 3x true",
            compare(([qivo, "command", "/c", "ver"], root / "small", gb_env), true_job, runs * 3),
            "/bin/true", 3.0)
        row("command /c ver, below 5000 long names", "as above",
            compare(([qivo, "command", "/c", "ver"], root / "bigparent" / "sub", gb_env), true_job,
                    runs * 3),
            "/bin/true", 3.0)
        row("DIR of 5000 long names", "<= 3x ls -l",
            compare(([qivo, "command", "/c", "dir"], root / "long", gb_env),
                    (["ls", "-l"], root / "long", env), runs),
            "ls -l", 3.0)
        row("DIR of 5000 8.3 names", "<= 2x ls -l",
            compare(([qivo, "command", "/c", "dir"], root / "short", gb_env),
                    (["ls", "-l"], root / "short", env), runs),
            "ls -l", 2.0)
        row(f"COPY of {COPY_MB // scale} MB", "<= 1.5x cp",
            compare(([qivo, "command", "/c", "copy BIG.BIN COPY.BIN"], data, gb_env),
                    (["cp", "BIG.BIN", "COPY.BIN"], data, env), big_runs, remove_copy),
            "cp", 1.5)
        remove_copy()
        row(f"TYPE of {TYPE_MB // scale} MB Chinese GB2312 to UTF-8", "<= 1.5x iconv",
            compare(([qivo, "command", "/c", "type TEXT.TXT"], data, utf8_env),
                    (["iconv", "-f", "gb2312", "-t", "utf-8", "TEXT.TXT"], data, env), big_runs),
            "iconv", 1.5)
        row(f"TYPE of {TYPE_MB // scale} MB > NUL", "<= 3x cat",
            compare(([qivo, "command", "/c", "type TEXT.TXT > NUL"], data, gb_env),
                    (["sh", "-c", "cat TEXT.TXT > /dev/null"], data, env), big_runs),
            "cat", 3.0)

        for count in SIBLINGS:
            row(f"command /c ver, long-named dir, {count // scale} sibl.", "<= 2.5x true",
                compare(([qivo, "command", "/c", "ver"],
                         root / f"parent{count}" / "Long Current Directory", gb_env), true_job,
                        runs * 3),
                "/bin/true", 2.5)
        tree = root / "tree"
        row(f"DIRLIST *.* /SF, {TREE_FILES // scale} files", "<= 2x find -type f",
            compare(([qivo, "dirlist", "*.*", "/SF"], tree, gb_env),
                    (["find", ".", "-type", "f"], tree, env), runs),
            "find -type f", 2.0)
        row(f"DIRLIST *.* /S, {TREE_FILES // scale} files", "<= 2x find -type d",
            compare(([qivo, "dirlist", "*.*", "/S"], tree, gb_env),
                    (["find", ".", "-type", "d"], tree, env), runs),
            "find -type d", 2.0)
        # A key for every page pause; wdiff exits with 1 when the texts differ.
        fc_env = dict(gb_env, QIVO_KEYS="{Enter 2000000}")
        if shutil.which("wdiff"):
            row(f"QIVOFC, two {FC_MB // scale} MB, 1 % changed", "<= 1x wdiff, memory flat",
                compare(([qivo, "qivofc", "FC1.TXT", "FC2.TXT"], data, fc_env),
                        (["wdiff", "-3", "fc1.words", "fc2.words"], data, env, subprocess.DEVNULL,
                         (0, 1)), big_runs),
                "wdiff", 1.0)
        else:
            print("bench: wdiff not found; the QIVOFC comparison is left out")
        has_pil = subprocess.run([PIL_PYTHON, "-c", "import PIL"], stderr=subprocess.DEVNULL,
                                 check=False).returncode == 0 and Path(SONG_FACE).exists()
        for size in GLYPH_SIZES:
            glyphs = GLYPHS // scale
            ours = ([qivo, "glyphvw", "GLYPHS.TXT", f"G{size}.PNG", f"/SIZE={size}"], data, gb_env)
            peer = ([PIL_PYTHON, "pil_grid.py", str(size), "glyphs.txt", f"p{size}.png", SONG_FACE],
                    data, env)
            if not has_pil:
                print("bench: python3-pil or fonts-arphic-gbsn00lp missing; GLYPHVW alone")
                peer = None
            result = compare(ours, peer, runs)
            result = {side: (t / glyphs, peak) for side, (t, peak) in result.items()}
            row(f"GLYPHVW, {glyphs} glyphs at {size} (a glyph)", "<= 0.5x FreeType + PIL",
                result, "FreeType+PIL", 0.5)
        if shutil.which("paps"):
            row(f"QIVOPCL /PDF of {DOCUMENT_MB} MB of document", "<= 1x paps (PostScript)",
                compare(([qivo, "qivopcl", "DOC.TXT/PDF/NP", "QIVOPCL.PAR"], data, gb_env),
                        (["sh", "-c", "paps --font='WenQuanYi Zen Hei 10' doc.txt > doc.ps"], data,
                         env), runs),
                "paps", 1.0)
        else:
            print("bench: paps not found; the QIVOPCL /PDF comparison is left out")

        def remove_dbf():
            for name in ("TABLE.DBF", "table.dbf"):
                if (data / name).exists():
                    (data / name).unlink()

        table_runs = max(3, runs // 2)
        tbl = compare(([qivo, "tbldbf", "TABLE.TXT", "TABLE/D"], data, gb_env),
                      (["iconv", "-f", "gb2312", "-t", "utf-8", "TABLE.TXT"], data, env),
                      table_runs, remove_dbf)
        row(f"TBLDBF, {TABLE_ROWS // scale} rows", "<= 3x iconv, memory flat", tbl, "iconv", 3.0)
        if shutil.which("ogr2ogr"):
            def remove_ogr():
                shutil.rmtree(data / "ogr", ignore_errors=True)

            ogr = compare(([qivo, "tbldbf", "TABLE.TXT", "TABLE/D"], data, gb_env),
                          (["ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=GB2312", "ogr",
                            "table.csv"], data, env), 1,
                          lambda: (remove_dbf(), remove_ogr()))
            row(f"TBLDBF, {TABLE_ROWS // scale} rows", "(beside ogr2ogr)", ogr, "ogr2ogr", None)
        else:
            print("bench: ogr2ogr not found (gdal-bin); that comparison is left out")
        size_mb = (data / "TABLE.TXT").stat().st_size / 1e6
        remove_dbf()
        peak_kib = peak_of([qivo, "tbldbf", "TABLE.TXT", "TABLE/D"], data, gb_env)
        peaks = {}
        if shutil.which("wdiff"):
            peaks["QIVOFC"] = peak_of([qivo, "qivofc", "FC1.TXT", "FC2.TXT"], data, fc_env)
            peaks["wdiff"] = peak_of(["wdiff", "-3", "fc1.words", "fc2.words"], data, env)
        plain = peak_of([qivo, "command", "/c", "ver"], root / "small", gb_env)
        keyed = peak_of([qivo, "command", "/c", "ver"], root / "small",
                        dict(gb_env, QIVO_KEYS=f"{{Enter {KEY_COUNT}}}"))
        key_growth_kib = keyed - plain if keyed and plain else None
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print()
    print(f"{'path':44} {'ours':>10}  {'peer':12} {'peer time':>10} {'ratio':>7}  goal")
    for path, ours, peer_name, peer, ratio, goal, limit in rows:
        verdict = ""
        if ratio is not None and limit is not None:
            verdict = "met" if ratio <= limit else "NOT met"
        peer_time = f"{peer[0] * 1000:8.3f}ms" if peer else "-"
        ratio_text = f"{ratio:6.2f}x" if ratio is not None else "-"
        print(f"{path:44} {ours[0] * 1000:8.3f}ms  {peer_name:12} "
              f"{peer_time:>10} {ratio_text:>7}  {goal} {verdict}")
    tbl_time = tbl["ours"][0]
    print(f"\nTBLDBF: {size_mb:.0f} MB of table text, {size_mb / tbl_time:.1f} MB/s", end="")
    print(f", peak {peak_kib / 1024:.1f} MB" if peak_kib else "")
    if peaks:
        print(f"QIVOFC: peak {peaks['QIVOFC'] / 1024:.1f} MB, wdiff {peaks['wdiff'] / 1024:.1f} MB")
    if key_growth_kib is not None:
        print(f"QIVO_KEYS='{{Enter {KEY_COUNT}}}': {key_growth_kib / 1024:+.1f} MB at start "
              f"(goal: independent of the count)")


if __name__ == "__main__":
    main()
