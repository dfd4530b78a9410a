"""Prints a dBASE table as python3-dbfread reads it, for the TBLDBF tests.

Usage: dbfread_dump.py TABLE.DBF   (or --probe to see whether dbfread is there)

Output lines, every text as hex of its UTF-8 (decoded from GB2312):
  N <record count>
  F <name> <type> <length> <decimals>
  R <value> <value> ...        a value of None is written as ~
"""
import sys


def hexed(text):
    return text.encode("utf-8").hex() if text else "-"


def main():
    import dbfread

    if sys.argv[1] == "--probe":
        return 0
    table = dbfread.DBF(sys.argv[1], encoding="gb2312", char_decode_errors="strict")
    records = list(table)
    print("N", len(records))
    for f in table.fields:
        print("F", hexed(f.name), f.type, f.length, f.decimal_count)
    for record in records:
        values = ["~" if v is None else hexed(str(v)) for v in record.values()]
        print("R", *values)
    return 0


if __name__ == "__main__":
    sys.exit(main())
