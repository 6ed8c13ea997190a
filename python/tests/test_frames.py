"""The flat-file convention: how rows become requests, and frames that agree with the JSON path and
with the host's CSV outputs."""

import csv
import json
import os

import pandas as pd
import pytest

import quorvane
from conftest import HOST, flat_rows, host, host_responses, read_jsonl
from quorvane import flatfile
from quorvane.frames import group_frame

APC = ["Group", "SpellId", "Id", "Age", "SEX", "Diagnosis_10", "Diagnosis_2", "Diagnosis_1", "Procedure", "Local"]


@pytest.fixture(scope="module")
def grouper():
    with quorvane.Grouper() as opened:
        yield opened


@pytest.fixture(scope="module")
def modes(grouper):
    return flatfile.modes_of(grouper.schema())


def test_rows_become_requests_by_the_convention(modes):
    convention = flatfile.Convention(modes, APC, keep=["Local"])
    rows = [
        ("APC", "S1", "1", "67", "1", "Z10", "I2", "I1", "K401;X701", "a"),
        ("APC", "S1", "2", "67", "1", "", "", "I3", "", "b"),
        ("", "S1", "3", "5", "2", "", "", "", "", "c"),   # no mode: belongs to no spell, ends S1
        ("APC", "S1", "4", "67", "1", "", "", "I4", "", "d"),  # S1 again after a break: a new spell
        ("NAC", "S1", "5", "45", "2", "", "", "", "S062", "e"),  # same SpellId, other mode: a new spell
    ]
    runs = list(flatfile.spells(convention, rows))
    assert [(m, s, p) for m, s, p in runs] == [("APC", "S1", [0, 1]), ("APC", "S1", [3]), ("NAC", "S1", [4])]
    first = convention.request("APC", "S1", [rows[0], rows[1]])
    assert first == {"Group": "APC", "Spell": {"Id": "S1", "Episodes": [
        {"Id": "1", "Age": "67", "SEX": "1", "Diagnosis": ["I1", "I2", "Z10"], "Procedure": ["K401", "X701"]},
        {"Id": "2", "Age": "67", "SEX": "1", "Diagnosis": ["I3"], "Procedure": []}]}}
    # NAC reads no Diagnosis; columns of no item of the mode are left out.
    assert convention.request("NAC", "S1", [rows[4]])["Spell"]["Episodes"] == [
        {"Id": "5", "Age": "45", "SEX": "2", "Procedure": ["S062"]}]
    by_mode = flatfile.Convention(modes, ["Id", "Age", "Invest"], mode="EM", array_separator="|",
                                  extra_items=["AgeType"])
    assert by_mode.row_mode(("1", "30", "01|05")) == "EM"
    assert list(flatfile.spells(by_mode, [("1", "30", ""), ("2", "31", "")])) == [("EM", None, [0]), ("EM", None, [1])]
    assert by_mode.request("EM", None, [("1", "30", "01|05")]) == {
        "Group": "EM", "Spell": {"Episodes": [{"Id": "1", "Age": "30", "Invest": ["01", "05"]}]},
        "ExtraSpellItems": ["AgeType"], "ExtraEpisodeItems": ["AgeType"]}


@pytest.mark.parametrize("header, arguments, message", [
    (["Group", "Age", "Age"], {}, "the column Age twice"),
    (["Group", "Diagnosis", "Diagnosis_1"], {}, "both as one column and as numbered columns"),
    (["SpellId", "Age"], {}, "name no mode"),
    (["SpellId", "Age"], {"mode": "RENAL"}, "unknown mode RENAL"),
    (["Group", "Age"], {"keep": ["Local"]}, "columns to keep Local"),
])
def test_headers_the_convention_cannot_read(modes, header, arguments, message):
    with pytest.raises(ValueError, match=message):
        flatfile.Convention(modes, header, **arguments)


def test_a_row_without_a_mode_is_refused_by_group_frame(grouper):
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
    # Only the items a mode lists as its inputs reach its requests through the convention.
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


def _host_has_csv():
    return b"--format" in host("group", "--help").stdout


@pytest.mark.skipif(not os.path.exists(HOST) or not _host_has_csv(), reason="the host has no CSV path in this build")
def test_frames_equal_the_hosts_csv_outputs(flat_file, tmp_path):
    data, path, _, _ = flat_file
    host("group", "-q", "--format", "csv", "--data", data, "--keep", "Local", "--out-dir", str(tmp_path), path)
    with quorvane.Grouper(data) as grouper:
        ours = group_frame(pd.read_csv(path, dtype=str, keep_default_na=False), keep=["Local"], grouper=grouper)
    for name, frame in zip(["episodes", "spells", "unbundled", "errors"], ours):
        theirs = pd.read_csv(tmp_path / f"{name}.csv", dtype=str, keep_default_na=False)
        theirs["Line"] = theirs["Line"].astype("int64")
        pd.testing.assert_frame_equal(frame, theirs, check_dtype=False, obj=name)
