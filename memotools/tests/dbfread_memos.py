"""Prints a dBASE table with its memos as python3-dbfread reads them, for the
memo tool tests.

Usage: dbfread_memos.py TABLE.DBF   (or --probe to see whether dbfread is there)

Output: "N <records>", then one line per record, "R" and each value as hex of
its bytes (a value of None is written as ~, an empty one as -).
"""
import sys


def hexed(value):
    if value is None:
        return "~"
    return value.encode("latin-1").hex() or "-"


def main():
    import dbfread

    if sys.argv[1] == "--probe":
        return 0
    # Latin-1 maps every byte to one character, so the bytes come back as
    # they stand in the files.
    table = dbfread.DBF(sys.argv[1], encoding="latin-1", char_decode_errors="strict")
    records = list(table)
    print("N", len(records))
    for record in records:
        print("R", *[hexed(v) for v in record.values()])
    return 0


if __name__ == "__main__":
    sys.exit(main())
