"""Checks of the flat-file convention written apart from the host, with Python's own csv and json.

  csv_check.py requests SCHEMA CSV REQUESTS [--delimiter C] [--array-separator S] [--mode M] [--extra-items A,B]
      the requests `quorvane convert --to jsonl` made of CSV are the ones the convention makes of its rows
  csv_check.py outputs CSV RESPONSES OUT_DIR [--delimiter C] [--array-separator S] [--keep A,B]
      the files of `group --format csv --out-dir OUT_DIR` hold, field for field, what RESPONSES (the
      responses to those requests, one per spell) hold, and every row of CSV is in episodes.csv or
      rejected.csv
"""
import argparse
import collections
import csv
import io
import json
import re
import sys

failures = []


def fail(text):
    failures.append(text)


def reader_of(path, delimiter):
    # Bytes kept as they are: the convention carries invalid UTF-8 through unchanged.
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    if text.startswith("\ufeff"):
        text = text[1:]
    return csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True)


def rows_of(path, delimiter):
    return list(reader_of(path, delimiter))


def records(path, delimiter):
    """The header, then (first line, cells) for every record; blank lines are none."""
    reader = reader_of(path, delimiter)
    header = next(reader)
    result = []
    line = reader.line_num + 1
    for row in reader:
        if row:
            result.append((line, row))
        line = reader.line_num + 1
    return header, result


def expected_requests(schema, header, rows, args):
    modes = {m["Name"]: m for m in schema["SpellEpisode"]["Modes"]}
    column = {name: i for i, name in enumerate(header)}
    requests, last = [], None
    for line, row in rows:
        mode = row[column["Group"]] if "Group" in column and row[column["Group"]] else args.mode
        spell_id = row[column["SpellId"]] if "SpellId" in column else None
        episode = {}
        for field in modes[mode]["InputEpisodeFields"]:
            name, array = field["Name"], field["Type"] == "stringarray"
            numbered = sorted((int(h[len(name) + 1:]), i) for h, i in column.items()
                              if array and re.fullmatch(re.escape(name) + r"_[1-9][0-9]*", h))
            if numbered:
                episode[name] = [row[i] for _, i in numbered if row[i] != ""]
            elif name in column:
                cell = row[column[name]]
                episode[name] = (cell.split(args.array_separator) if cell else []) if array else cell
        key = (mode, spell_id)
        if spell_id is not None and key == last:
            requests[-1]["Spell"]["Episodes"].append(episode)
            continue
        request = {"Group": mode}
        if args.extra_items:
            request["ExtraSpellItems"] = request["ExtraEpisodeItems"] = args.extra_items.split(",")
        request["Spell"] = ({"Id": spell_id} if spell_id is not None else {}) | {"Episodes": [episode]}
        requests.append(request)
        last = key
    return requests


def check_requests(args):
    schema = json.load(open(args.schema))
    header, rows = records(args.csv, args.delimiter)
    expected = expected_requests(schema, header, rows, args)
    with open(args.requests, encoding="utf-8", errors="surrogateescape") as f:
        made = [json.loads(line) for line in f]
    if len(made) != len(expected):
        fail(f"{len(made)} requests, expected {len(expected)}")
    for i, (got, want) in enumerate(zip(made, expected)):
        if got != want:
            fail(f"request {i + 1}:\n  got  {json.dumps(got)[:300]}\n  want {json.dumps(want)[:300]}")
            break


def error_rows(line, spell_id, episode_id, errors):
    return [[line, spell_id, episode_id] + [e.get(k, "") for k in ("Field", "Message", "Value", "Index")] for e in errors]


def text_of(value, separator):
    if isinstance(value, list):
        return separator.join(v for v in value if isinstance(v, str))
    return value if isinstance(value, str) else ""


def check_outputs(args):
    d, sep = args.delimiter, args.array_separator
    header, rows = records(args.csv, d)
    column = {name: i for i, name in enumerate(header)}
    keep = args.keep.split(",") if args.keep else []
    with open(args.responses, encoding="utf-8", errors="surrogateescape") as f:
        responses = [json.loads(line) for line in f]
    out = {name: rows_of(f"{args.out_dir}/{name}.csv", d)
           for name in ["episodes", "spells", "unbundled", "errors", "rejected", "summary"]}
    if len(out["episodes"]) - 1 + len(out["rejected"]) - 1 != len(rows):
        fail(f"{len(rows)} rows in, {len(out['episodes']) - 1} in episodes.csv and {len(out['rejected']) - 1} rejected")
    by_line = {line: row for line, row in rows}
    ep_header, sp_header = out["episodes"][0], out["spells"][0]
    episodes, spells = iter(out["episodes"][1:]), iter(out["spells"][1:])
    unbundled, errors = [], []
    tally = collections.Counter()
    spell_level = {}

    def compare_row(file, row, header, fields_from, record, line):
        """The row's cells are the record's members of those names (the first of a name counts), then
        the kept cells of its input line. Returns the record's members."""
        members = {}
        for name, value in record.items():
            members.setdefault(name, value)
        for i, name in enumerate(header[fields_from:len(header) - len(keep)], fields_from):
            if row[i] != text_of(members.get(name, ""), sep):
                fail(f"{file} line {line}: {name} is {row[i]!r}, the response has {members.get(name)!r}")
        for i, name in enumerate(keep):
            if row[len(header) - len(keep) + i] != by_line[line][column[name]]:
                fail(f"{file} line {line}: kept {name} differs from the row's")
        return members
    for response in responses:
        spell_row = next(spells)
        first = int(spell_row[0])
        spell_id = spell_row[2]
        seen = compare_row("spells.csv", spell_row, sp_header, 3, response, first)
        mode = spell_row[1]
        # The issue's rule, apart from the schema: APC's HRG is the spell's, the others' each episode's.
        spell_level[mode] = mode == "APC"
        if spell_level[mode] and seen["HRG"]:
            tally[(mode, "spell", seen["HRG"])] += 1
        lines = []
        for name, value in response.items():
            if name == "Errors" and isinstance(value, list):
                errors.extend(error_rows(str(first), spell_id, "", value))
            if name == "UnbundledHRG" and isinstance(value, list):
                unbundled.extend([str(first), spell_id, "", "spell", h] for h in value)
            if name == "Episodes":
                for episode in value:
                    row = next(episodes)
                    lines.append(int(row[0]))
                    got = compare_row("episodes.csv", row, ep_header, 4, episode, int(row[0]))
                    if row[3] != got.get("Id", ""):
                        fail(f"episodes.csv line {row[0]}: Id {row[3]!r}, the response has {got.get('Id')!r}")
                    if row[1] != mode or row[2] != spell_id:
                        fail(f"episodes.csv line {row[0]}: not of its spell")
                    if not spell_level[mode] and got.get("HRG"):
                        tally[(mode, "episode", got["HRG"])] += 1
                    for key, item in got.items():
                        if key == "Errors":
                            errors.extend(error_rows(row[0], spell_id, row[3], item))
                        if key == "UnbundledHRG":
                            unbundled.extend([row[0], spell_id, row[3], "episode", h] for h in item)
        if lines and lines[0] != first:
            fail(f"spell of line {first}: its first episode is on line {lines[0]}")
    if next(episodes, None) is not None or next(spells, None) is not None:
        fail("more rows than responses")
    if out["unbundled"][1:] != unbundled:
        fail(f"unbundled.csv: {len(out['unbundled']) - 1} rows, the responses give {len(unbundled)}")
    if out["errors"][1:] != errors:
        fail(f"errors.csv: {len(out['errors']) - 1} rows, the responses give {len(errors)}")
    summary = {(g, level, hrg): int(count) for g, level, hrg, count in out["summary"][1:]}
    if summary != dict(tally):
        fail(f"summary.csv: {sorted(summary.items())[:5]} ..., the responses give {sorted(tally.items())[:5]} ...")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["requests", "outputs"])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--delimiter", default=",")
    parser.add_argument("--array-separator", default=";")
    parser.add_argument("--mode", default="")
    parser.add_argument("--extra-items", default="")
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
    if args.delimiter == "\\t":
        args.delimiter = "\t"
    if args.what == "requests":
        args.schema, args.csv, args.requests = args.files
        check_requests(args)
    else:
        args.csv, args.responses, args.out_dir = args.files
        check_outputs(args)
    for text in failures[:20]:
        print("FAIL:", text)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
