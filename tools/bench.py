#!/usr/bin/env python3
"""Runs every benchmark of build/bench and times the machine's main paths
beside the host tools that do the same work, printing the ratios.

    tools/bench.py [--build build] [--runs 7] [--quick] [--no-google]

Each pair is run interleaved (ours, peer, ours, peer ...) and the median of
each side is taken, so that a busy machine slows both alike. Fixtures are
made in a temporary directory and removed afterwards. ogr2ogr comes from
gdal-bin (`make bench` installs it).
"""

import argparse
import os
import shutil
import statistics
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
DOCUMENT_MB = 1


def run_once(argv, cwd, env, stdout=subprocess.DEVNULL):
    """Seconds and peak resident KiB of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=stdout,
                            stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{argv} ended with {proc.returncode}")
    return seconds, usage.ru_maxrss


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


def gb2312_text_line():
    return "中文长文件名的内容，第一行文字。Chinese text 1234567890\r\n".encode("gb2312")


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
    data = root / "data"
    data.mkdir()
    write_bytes(data / "BIG.BIN", COPY_MB // scale, bytes(range(256)))
    write_bytes(data / "TEXT.TXT", TYPE_MB // scale, gb2312_text_line())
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
        row(f"TYPE of {TYPE_MB // scale} MB GB2312 to UTF-8", "<= 1.5x iconv",
            compare(([qivo, "command", "/c", "type TEXT.TXT"], data, utf8_env),
                    (["iconv", "-f", "gb2312", "-t", "utf-8", "TEXT.TXT"], data, env), big_runs),
            "iconv", 1.5)
        row(f"TYPE of {TYPE_MB // scale} MB > NUL", "<= 3x cat",
            compare(([qivo, "command", "/c", "type TEXT.TXT > NUL"], data, gb_env),
                    (["sh", "-c", "cat TEXT.TXT > /dev/null"], data, env), big_runs),
            "cat", 3.0)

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
        peak_kib = None
        if Path("/usr/bin/time").exists():
            remove_dbf()
            timed = subprocess.run(["/usr/bin/time", "-f", "%M", qivo, "tbldbf", "TABLE.TXT",
                                    "TABLE/D"], cwd=data, env=gb_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True, check=False)
            peak_kib = int(timed.stderr.strip().splitlines()[-1])
    finally:
        shutil.rmtree(root, ignore_errors=True)

    print()
    print(f"{'path':40} {'ours':>10}  {'peer':10} {'peer time':>10} {'ratio':>7}  goal")
    for path, ours, peer_name, peer, ratio, goal, limit in rows:
        verdict = ""
        if ratio is not None and limit is not None:
            verdict = "met" if ratio <= limit else "NOT met"
        peer_time = f"{peer[0] * 1000:8.1f}ms" if peer else "-"
        ratio_text = f"{ratio:6.2f}x" if ratio is not None else "-"
        print(f"{path:40} {ours[0] * 1000:8.1f}ms  {peer_name:10} "
              f"{peer_time:>10} {ratio_text:>7}  {goal} {verdict}")
    tbl_time = tbl["ours"][0]
    print(f"\nTBLDBF: {size_mb:.0f} MB of table text, {size_mb / tbl_time:.1f} MB/s", end="")
    print(f", peak {peak_kib / 1024:.1f} MB" if peak_kib else "")


if __name__ == "__main__":
    main()
