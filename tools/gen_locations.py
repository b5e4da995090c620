#!/usr/bin/env python3
"""Generates the built-in location and state tables from the project's data files.

usage: gen_locations.py DATA_DIR OUT_CPP

Reads DATA_DIR/locations.csv (state_number, code, abbreviation, name) and DATA_DIR/states.csv
(number, abbreviation, name) and writes a C++ source defining location_rows() and state_rows()
(declared in src/config/location_table.h). The data are checked first; any inconsistency stops
the build with a message naming the file and line, so a damaged data file never yields a table
that names codes wrongly.
"""

import csv
import os
import sys

NAME_CAPACITY = 40  # text[40] in the unit's tables
ABBREVIATION_CAPACITY = 2


class DataError(Exception):
    pass


def encode_text(text, where):
    """The text as the unit's 8-bit code page bytes; only printable characters are allowed."""
    try:
        raw = text.encode("cp1252")
    except UnicodeEncodeError as e:
        raise DataError(f"{where}: character not representable in the 8-bit code page: {text!r}") from e
    for b in raw:
        if b < 32 or b == 127:
            raise DataError(f"{where}: control character in {text!r}")
    return raw


def c_literal(raw):
    """A C++ string literal for the bytes; octal escapes keep adjacent digits from joining an escape."""
    out = ['"']
    for b in raw:
        ch = chr(b)
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "?":
            out.append("\\?")  # never part of a trigraph
        elif 32 <= b < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def read_csv(path, columns):
    rows = []
    with open(path, newline="", encoding="utf-8") as f:
        reader = csv.reader(f)
        header = next(reader, None)
        if header is None or [h.strip() for h in header] != columns:
            raise DataError(f"{path}:1: expected the columns {','.join(columns)}")
        for line_no, row in enumerate(reader, start=2):
            if not row or all(not c.strip() for c in row):
                continue
            if len(row) != len(columns):
                raise DataError(f"{path}:{line_no}: expected {len(columns)} fields, found {len(row)}")
            rows.append((line_no, [c.strip() for c in row]))
    return rows


def parse_int(text, where, lo, hi):
    try:
        value = int(text, 10)
    except ValueError as e:
        raise DataError(f"{where}: not a number: {text!r}") from e
    if not lo <= value <= hi:
        raise DataError(f"{where}: {value} outside {lo}..{hi}")
    return value


def load(data_dir):
    states_path = os.path.join(data_dir, "states.csv")
    locations_path = os.path.join(data_dir, "locations.csv")

    states = []  # (number, abbreviation bytes, name bytes)
    seen_numbers = set()
    for line_no, (number, abbreviation, name) in read_csv(states_path, ["number", "abbreviation", "name"]):
        where = f"{states_path}:{line_no}"
        n = parse_int(number, where, 1, 99)
        if n in seen_numbers:
            raise DataError(f"{where}: state number {n} listed twice")
        seen_numbers.add(n)
        abbr = encode_text(abbreviation, where)
        if abbr and (len(abbr) != ABBREVIATION_CAPACITY or not abbreviation.isalpha()):
            raise DataError(f"{where}: abbreviation must be two letters or empty: {abbreviation!r}")
        raw_name = encode_text(name, where)
        if not raw_name or len(raw_name) > NAME_CAPACITY:
            raise DataError(f"{where}: name must have 1..{NAME_CAPACITY} characters")
        states.append((n, abbr.upper(), raw_name))
    if not states:
        raise DataError(f"{states_path}: no states")
    abbreviation_of = {n: a for n, a, _ in states}

    locations = []  # (state, code, abbreviation bytes, name bytes)
    previous = 0
    for line_no, (state, code, abbreviation, name) in read_csv(
            locations_path, ["state_number", "code", "abbreviation", "name"]):
        where = f"{locations_path}:{line_no}"
        s = parse_int(state, where, 1, 99)
        c = parse_int(code, where, 1000, 99999)
        if c // 1000 != s:
            raise DataError(f"{where}: code {c} does not belong to state {s}")
        if c <= previous:
            raise DataError(f"{where}: codes must be strictly increasing ({c} after {previous})")
        if s not in abbreviation_of:
            raise DataError(f"{where}: state {s} is not in {states_path}")
        if previous // 1000 != s and c % 1000 != 0:
            raise DataError(f"{where}: state {s} must begin with its whole-area row {s * 1000}")
        previous = c
        abbr = encode_text(abbreviation, where).upper()
        expected = b"" if c % 1000 == 0 else abbreviation_of[s]
        if abbr != expected:
            raise DataError(f"{where}: abbreviation {abbreviation!r} should be {expected.decode('cp1252')!r}")
        raw_name = encode_text(name, where)
        if not raw_name or len(raw_name) > NAME_CAPACITY:
            raise DataError(f"{where}: name must have 1..{NAME_CAPACITY} characters")
        locations.append((s, c, abbr, raw_name))

    first_row = {}
    for index, (s, _, _, _) in enumerate(locations):
        first_row.setdefault(s, index)
    for n, _, _ in states:
        if n not in first_row:
            raise DataError(f"{states_path}: state {n} has no rows in {locations_path}")
    if len(locations) > 0xFFFF:
        raise DataError(f"{locations_path}: too many rows for 16-bit row indexes")
    return [(first_row[n], n, a, name) for n, a, name in states], locations


def render(states, locations):
    out = [
        "// Generated by tools/gen_locations.py from data/locations.csv and data/states.csv. Do not edit.",
        '#include "config/location_table.h"',
        "",
        "namespace ondrel {",
        "namespace {",
        "",
        "constexpr LocationRow kLocationRows[] = {",
    ]
    for s, c, abbr, name in locations:
        out.append(f"    {{{s}, {c}, {c_literal(abbr)}, {c_literal(name)}}},")
    out += ["};", "", "constexpr StateRow kStateRows[] = {"]
    for first, n, abbr, name in states:
        out.append(f"    {{{first}, {n}, {c_literal(abbr)}, {c_literal(name)}}},")
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const LocationRow> location_rows() { return kLocationRows; }",
        "std::span<const StateRow> state_rows() { return kStateRows; }",
        "",
        "}  // namespace ondrel",
        "",
    ]
    return "\n".join(out)


def main(argv):
    if len(argv) != 3:
        print("usage: gen_locations.py DATA_DIR OUT_CPP", file=sys.stderr)
        return 2
    data_dir, out_path = argv[1], argv[2]
    try:
        states, locations = load(data_dir)
    except (OSError, DataError) as e:
        print(f"gen_locations.py: {e}", file=sys.stderr)
        return 1
    text = render(states, locations)
    # Write beside the target and rename, so an interrupted run never leaves half a table behind.
    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    os.replace(tmp, out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
