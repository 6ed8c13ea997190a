"""The flat-file convention: how rows become requests, how CSV text reads, and frames that agree with
the JSON path and with the host's CSV outputs."""

import csv
import json

import pandas as pd
import pytest

import quorvane
from conftest import flat_rows, host, host_has_csv, host_responses, read_jsonl
from quorvane import csvfile, flatfile
from quorvane.frames import group_frame

APC = ["Group", "SpellId", "Id", "Age", "SEX", "Diagnosis_10", "Diagnosis_2", "Diagnosis_1", "Diagnosis_01",
       "Procedure", "Local"]


@pytest.fixture(scope="module")
def grouper():
    with quorvane.Grouper() as opened:
        yield opened


@pytest.fixture(scope="module")
def modes(grouper):
    return flatfile.modes_of(grouper.schema())


def test_rows_become_spells_and_requests_by_the_convention(modes):
    convention = flatfile.Convention(modes, APC, keep=["Local"])
    rows = [
        ("APC", "S1", "1", "67", "1", "Z10", "I2", "I1", "Q1", "K401;;X701", "a"),
        ("APC", "S1", "2", "67", "1", "", "", "I3", "", "", "b"),
        ("", "S1", "3", "5", "2", "", "", "", "", "", "c"),  # no mode: belongs to no spell, ends S1
        ("APC", "S1", "4", "67", "1", "", "", "I4", "", "", "d"),  # S1 again after a break: a new spell
        ("NAC", "S1", "5", "45", "2", "", "", "", "", "S062", "e"),  # same SpellId, other mode: a new spell
        ("RENAL", "S1", "6", "45", "2", "", "", "", "", "", "f"),
    ]
    spells = flatfile.Spells(convention, rows)
    assert spells.spells == [("APC", "S1", [0, 1]), ("APC", "S1", [3]), ("NAC", "S1", [4])]
    assert spells.rejected == [(2, 'no mode: the "Group" cell is empty and no --mode is given'),
                               (5, 'unknown mode "RENAL"')]
    # Numbered columns in numeric order, empty cells skipped; "Diagnosis_01" is no numbered column.
    assert convention.request("APC", "S1", rows[:2]) == {"Group": "APC", "Spell": {"Id": "S1", "Episodes": [
        {"Id": "1", "Age": "67", "SEX": "1", "Diagnosis": ["I1", "I2", "Z10"], "Procedure": ["K401", "", "X701"]},
        {"Id": "2", "Age": "67", "SEX": "1", "Diagnosis": ["I3"], "Procedure": []}]}}
    # NAC reads no Diagnosis; columns of no item of the mode are left out.
    assert convention.request("NAC", "S1", [rows[4]])["Spell"]["Episodes"] == [
        {"Id": "5", "Age": "45", "SEX": "2", "Procedure": ["S062"]}]
    by_mode = flatfile.Convention(modes, ["Id", "Age", "Invest"], mode="EM", array_separator="|",
                                  extra_items=["AgeType"])
    assert by_mode.held == ["EM"]
    assert flatfile.Spells(by_mode, [("1", "30", ""), ("2", "31", "")]).spells == [("EM", None, [0]), ("EM", None, [1])]
    request = by_mode.request("EM", None, [("1", "30", "01|05")])
    assert list(request) == ["Group", "ExtraSpellItems", "ExtraEpisodeItems", "Spell"]
    assert request["Spell"] == {"Episodes": [{"Id": "1", "Age": "30", "Invest": ["01", "05"]}]}


def test_a_spell_takes_its_most_rows_and_rejects_the_rest(modes):
    convention = flatfile.Convention(modes, ["Group", "SpellId", "Id"])
    rows = [("EM", "A", str(n)) for n in range(flatfile.MAX_SPELL_ROWS + 2)] + [("EM", "B", "1")]
    spells = flatfile.Spells(convention, rows)
    assert [(m, s, len(p)) for m, s, p in spells.spells] == [("EM", "A", flatfile.MAX_SPELL_ROWS), ("EM", "B", 1)]
    reason = f"the spell already has {flatfile.MAX_SPELL_ROWS} rows, the most one spell takes"
    assert spells.rejected == [(flatfile.MAX_SPELL_ROWS, reason), (flatfile.MAX_SPELL_ROWS + 1, reason)]
    # A part that starts inside a spell that is already full rejects the rows that continue it.
    later = flatfile.Spells(convention, [("EM", "A", "x"), ("EM", "B", "2")], overlong=("EM", "A"))
    assert later.spells == [("EM", "B", [1])] and later.rejected == [(0, reason)]


@pytest.mark.parametrize("header, arguments, message", [
    (["Group", "Age", "Age"], {}, 'the column "Age" twice'),
    (["Group", "Diagnosis", "Diagnosis_1"], {}, 'has both a column "Diagnosis" and numbered columns'),
    (["SpellId", "Age"], {}, 'no "Group" column'),
    (["SpellId", "Age"], {"mode": "RENAL"}, 'unknown mode "RENAL"'),
    (["Group", "Age"], {"keep": ["Local"]}, 'the column "Local" to keep'),
])
def test_headers_the_convention_cannot_read(modes, header, arguments, message):
    with pytest.raises(ValueError, match=message):
        flatfile.Convention(modes, header, **arguments)


@pytest.mark.parametrize("text, records, unreadable", [
    (b'a,b\r\n\r\n\nc,"d\r\ne"\n', [(1, [b"a", b"b"]), (4, [b"c", b"d\r\ne"])], []),
    (b'"a""b",""\n,\n', [(1, [b'a"b', b""]), (2, [b"", b""])], []),
    (b'a,b"c\nd,e\n', [(2, [b"d", b"e"])],
     [(1, "a quote inside an unquoted cell, or after a closing quote", b'a,b"c')]),
    (b'"a"b,c\nd,e\n', [(2, [b"d", b"e"])],
     [(1, "a quote inside an unquoted cell, or after a closing quote", b'"a"b,c')]),
    (b'a\nb,c,d\ne,f', [(3, [b"e", b"f"])], [(1, "1 field where the header has 2", b"a"),
                                               (2, "3 fields where the header has 2", b"b,c,d")]),
    # A quote left open costs its first line only: the rows after it are read again.
    (b'a,"b\nc,d\ne,f\n', [(2, [b"c", b"d"]), (3, [b"e", b"f"])], [(1, "a quoted cell is not closed", b'a,"b')]),
    # A record of the wrong width over several lines costs its first line only, too.
    (b'"a\nb",c,d\ne,f\n', [(3, [b"e", b"f"])], [(1, "3 fields where the header has 2", b'"a'),
                                                  (2, "a quote inside an unquoted cell, or after a closing quote",
                                                   b'b",c,d')]),
    # A record that starts after a carriage return, on a record's last line, starts on that line.
    (b'a,"b\nc"\rd,"e\nf"g\nh,i\n', [(1, [b"a", b"b\nc"]), (4, [b"h", b"i"])],
     [(2, "a quote inside an unquoted cell, or after a closing quote", b'c"\rd,"e'),
      (3, "a quote inside an unquoted cell, or after a closing quote", b'f"g')]),
])
def test_csv_text_reads_as_the_host_reads_it(text, records, unreadable):
    assert csvfile.parse(text, 1, 2, ",") == (records, unreadable)


def test_a_row_the_host_would_reject_is_refused_by_group_frame(grouper):
    frame = pd.DataFrame({"Group": ["EM", ""], "Age": ["30", "31"]})
    with pytest.raises(ValueError, match="line 3"):
        group_frame(frame, grouper=grouper)


def _write_csv(path, columns, rows):
    with open(path, "w", newline="", encoding="utf-8") as file:
        writer = csv.DictWriter(file, columns)
        writer.writeheader()
        writer.writerows(rows)


@pytest.fixture(scope="module")
def flat_file(national, tmp_path_factory):
    """Generated requests of every mode as a flat file, diagnoses in numbered columns, with a kept
    column holding the delimiter and quotes; the requests; and the host's JSON responses to them."""
    data, requests_path = national
    requests = read_jsonl(requests_path, 4000)
    # Only the items a mode lists as its inputs reach its requests through the convention (NAC's
    # SPCDAYS, which its schema does not list, among them).
    with quorvane.Grouper(data) as grouper:
        modes = flatfile.modes_of(grouper.schema())
    for request in requests:
        inputs = modes[request["Group"]].inputs
        for episode in request["Spell"]["Episodes"]:
            for name in [n for n in episode if n not in inputs]:
                del episode[name]
    columns, rows = flat_rows(requests, numbered=("Diagnosis",))
    for number, row in enumerate(rows):
        row["Local"] = f'P{number}, "local"'
    folder = tmp_path_factory.mktemp("flat")
    path = folder / "extract.csv"
    _write_csv(path, columns + ["Local"], rows)
    (folder / "requests.jsonl").write_text("".join(json.dumps(r) + "\n" for r in requests))
    responses = [json.loads(line) for line in host_responses(str(folder / "requests.jsonl"), data).splitlines()]
    return data, str(path), requests, responses


def test_frames_agree_with_the_json_responses(flat_file):
    data, path, requests, responses = flat_file
    frame = pd.read_csv(path, dtype=str, keep_default_na=False)
    with quorvane.Grouper(data) as grouper:
        episodes, spells, unbundled, errors = group_frame(frame, keep=["Local"], grouper=grouper, threads=4)
    episode_responses = [e for r in responses for e in r["Episodes"]]
    assert len(episodes) == len(frame) == len(episode_responses)
    assert len(spells) == len(requests)
    assert list(episodes["Line"]) == list(range(2, len(frame) + 2))
    assert list(episodes["Local"]) == list(frame["Local"])
    assert list(episodes["HRG"]) == [e.get("HRG", "") for e in episode_responses]
    assert list(spells["HRG"]) == [r.get("HRG", "") for r in responses]
    assert list(spells["SpellId"]) == [r["Spell"].get("Id", "") for r in requests]
    assert list(episodes["UnbundledHRG"]) == [";".join(e.get("UnbundledHRG", [])) for e in episode_responses]
    expected_errors = sum(len(r.get("Errors", [])) + sum(len(e.get("Errors", [])) for e in r["Episodes"])
                          for r in responses)
    expected_unbundled = sum(len(r.get("UnbundledHRG", [])) + sum(len(e.get("UnbundledHRG", []))
                                                                   for e in r["Episodes"]) for r in responses)
    assert len(errors) == expected_errors > 0
    assert len(unbundled) == expected_unbundled > 0
    assert set(unbundled["Level"]) == {"spell", "episode"}


@pytest.mark.skipif(not host_has_csv(), reason="the host has no CSV path in this build")
def test_frames_equal_the_hosts_csv_outputs(flat_file, tmp_path):
    data, path, _, _ = flat_file
    host("group", "-q", "--format", "csv", "--data", data, "--keep", "Local", "--out-dir", str(tmp_path), path)
    with quorvane.Grouper(data) as grouper:
        ours = group_frame(pd.read_csv(path, dtype=str, keep_default_na=False), keep=["Local"], grouper=grouper)
    for name, frame in zip(["episodes", "spells", "unbundled", "errors"], ours):
        theirs = pd.read_csv(tmp_path / f"{name}.csv", dtype=str, keep_default_na=False)
        theirs["Line"] = theirs["Line"].astype("int64")
        pd.testing.assert_frame_equal(frame, theirs, check_dtype=False, obj=name)


@pytest.mark.parametrize("missing", [None, float("nan"), pd.NA, pd.NaT], ids=["None", "NaN", "NA", "NaT"])
def test_a_missing_cell_is_the_empty_text(grouper, missing):
    cells = {"Group": ["EM", "EM"], "SpellId": ["A", "B"], "Age": ["", "31"], "Invest": ["01", "01"],
             "Treat": ["01", "01"]}
    expected = group_frame(pd.DataFrame(cells), grouper=grouper)
    cells["Age"] = [missing, "31"]
    as_objects = pd.DataFrame(cells, dtype=object)
    for frame in (as_objects, as_objects.astype("string")):
        for ours, theirs in zip(group_frame(frame, grouper=grouper), expected):
            pd.testing.assert_frame_equal(ours, theirs)
    # The blank Age is what made the first spell ungroupable.
    assert list(expected[3]["Message"]) == ["is blank"]
