"""Grouping on a Dask LocalCluster of two worker processes: the host's outputs, part by part, also
when a worker is killed in the middle of the run."""

import csv
import json
import os
import re
import signal
import threading
import time

import dask
import dask.dataframe as dd
import pandas as pd
import pytest
from distributed import Client, LocalCluster

import quorvane
from conftest import SAMPLE, SAMPLE_REQUESTS, flat_rows, host, host_has_csv, read_jsonl
from quorvane import distributed
from quorvane.frames import group_frame


def _cluster():
    return LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0")


@pytest.fixture(scope="module")
def client():
    with _cluster() as cluster, Client(cluster) as opened:
        yield opened


@pytest.fixture(scope="module")
def host_run(national):
    data, requests = national
    done = host("group", "--data", data, requests)
    summary = done.stderr.decode()
    modes = {m: [int(g), int(u)] for m, g, u in re.findall(r"^  (\w+) +(\d+) +(\d+)$", summary, re.M)}
    return done.stdout, modes, _most_frequent_hrgs(summary)


def _most_frequent_hrgs(summary):
    """{(level, HRG): count} from the host's lists of the most frequent HRGs of APC spells and of the
    other modes' episodes."""
    found, level = {}, None
    for line in summary.splitlines():
        if line.startswith("most frequent"):
            level = {"most frequent HRGs of APC spells": "spell",
                     "most frequent HRGs of episodes": "episode"}.get(line.split(" (")[0].rstrip(":"))
        elif level and (match := re.fullmatch(r" +(\d+)  (\S+)", line)):
            found[(level, match[2])] = int(match[1])
    return found


def _parts(folder):
    return sorted(name for name in os.listdir(folder) if name.startswith("part-"))


def _joined(folder):
    return b"".join(open(os.path.join(folder, name), "rb").read() for name in _parts(folder))


def test_a_hundred_thousand_requests_give_the_hosts_output(client, national, host_run, tmp_path):
    data, requests = national
    expected, host_modes, host_hrgs = host_run
    summary = distributed.group_files(client, [requests, requests], str(tmp_path), data, part_bytes=2 << 20)
    assert _joined(tmp_path) == expected + expected
    assert summary["records"] == 200000 and summary["parts"] == len(_parts(tmp_path)) > 2
    assert summary["modes"] == {m: [2 * g, 2 * u] for m, (g, u) in host_modes.items()}
    counts = pd.read_csv(tmp_path / "summary.csv", dtype={"HRG": str}, keep_default_na=False)
    assert counts["Count"].sum() == sum(v for v in summary["hrgs"].values())
    assert set(counts["Level"]) == {"spell", "episode"}
    # The HRGs the host lists, counted over the modes as it counts them.
    ours = counts.groupby(["Level", "HRG"])["Count"].sum()
    assert len(host_hrgs) > 10 and {key: ours[key] for key in host_hrgs} == {k: 2 * n for k, n in host_hrgs.items()}
    with pytest.raises(ValueError, match="already holds outputs"):
        distributed.group_files(client, [requests], str(tmp_path), data)


def test_an_hrg_a_request_asks_for_again_is_counted_once(client, tmp_path):
    # ExtraEpisodeItems and ExtraSpellItems may name the HRG, which the response then holds twice.
    plain = read_jsonl(SAMPLE_REQUESTS)
    again = [dict(r, ExtraEpisodeItems=["HRG"], ExtraSpellItems=["HRG"]) for r in plain]
    counts = {}
    for name, requests in (("plain", plain), ("again", again)):
        path = tmp_path / f"{name}.jsonl"
        path.write_text("".join(json.dumps(r) + "\n" for r in requests))
        counts[name] = distributed.group_files(client, [str(path)], str(tmp_path / name), SAMPLE)
        host_summary = host("group", "--data", SAMPLE, str(path)).stderr.decode()
        host_modes = {m: [int(g), int(u)] for m, g, u in re.findall(r"^  (\w+) +(\d+) +(\d+)$", host_summary, re.M)}
        assert counts[name]["modes"] == host_modes, name
    assert counts["again"]["hrgs"] == counts["plain"]["hrgs"]
    assert sum(g for g, _ in counts["plain"]["modes"].values()) > 0


@pytest.mark.parametrize("ship_data", [False, True])
def test_data_the_workers_cannot_prepare_stops_the_run_with_the_plugins_message(client, tmp_path, ship_data):
    requests = tmp_path / "requests.jsonl"
    requests.write_text('{"Group":"EM","Spell":{"Episodes":[]}}\n')
    with pytest.raises(quorvane.LoadError, match="^quorvane: .*no-such-folder"):
        distributed.group_files(client, [str(requests)], str(tmp_path / "out"), str(tmp_path / "no-such-folder"),
                                ship_data=ship_data)
    assert not [n for n in os.listdir(tmp_path / "out") if n.startswith("part-")]


def test_a_killed_worker_loses_and_repeats_no_record(national, host_run, tmp_path):
    data, requests = national
    expected, _, _ = host_run
    with _cluster() as cluster, Client(cluster) as client:
        pids = client.run(os.getpid)
        outcome = {}
        # The six data files shipped to the workers, rather than read where they lie.
        run = threading.Thread(target=lambda: outcome.update(summary=distributed.group_files(
            client, [requests], str(tmp_path), data, ship_data=True, part_bytes=128 << 10)))
        run.start()
        while len([n for n in _parts(tmp_path) if n.endswith(".jsonl")]) < 3 and run.is_alive():
            time.sleep(0.005)
        victim = next(iter(pids.values()))
        killed_mid_run = run.is_alive()
        os.kill(victim, signal.SIGKILL)
        run.join()
        assert killed_mid_run, "the run ended before the worker could be killed"
        assert victim not in client.run(os.getpid).values()
    assert outcome["summary"]["records"] == 100000
    assert _joined(tmp_path) == expected
    assert not [n for n in os.listdir(tmp_path) if n.endswith(".tmp")]


@pytest.fixture(scope="module")
def extract(national, tmp_path_factory):
    """Spells of every mode as a flat file with CRLF line ends, a byte order mark, kept cells with the
    delimiter, quotes and a line break, and four rows the convention cannot read; its rows as a
    frame, and the line each starts on."""
    data, requests_path = national
    requests = read_jsonl(requests_path, 3000)
    with quorvane.Grouper(data) as grouper:
        modes = quorvane.flatfile.modes_of(grouper.schema())
    for request in requests:
        for episode in request["Spell"]["Episodes"]:
            for name in [n for n in episode if n not in modes[request["Group"]].inputs]:
                del episode[name]
    columns, rows = flat_rows(requests, numbered=("Procedure",))
    columns.append("Local")
    # The rejected rows go between two spells, which a row without a mode would part.
    cut = next(k for k in range(1000, len(rows)) if rows[k]["SpellId"] != rows[k - 1]["SpellId"])
    lines, line = [], 2
    for number, row in enumerate(rows):
        row["Local"] = f'P{number}, "a"\nsecond line' if number % 97 == 0 else f"P{number}"
        line += 3 if number == cut else 0  # the three rejected rows written before it
        lines.append(line)
        line += 2 if number % 97 == 0 else 1
    path = tmp_path_factory.mktemp("extract") / "extract.csv"
    with open(path, "w", newline="", encoding="utf-8-sig") as file:
        writer = csv.DictWriter(file, columns, lineterminator="\r\n")
        writer.writeheader()
        writer.writerows(rows[:cut])
        file.write("APC,too,few\r\n")
        file.write("," * (len(columns) - 1) + "\r\n")
        file.write('EM,a"b"' + "," * (len(columns) - 2) + "\r\n")
        writer.writerows(rows[cut:])
        file.write('APC,"unterminated\r\n')
    frame = pd.DataFrame(rows, columns=columns).fillna("")
    return data, str(path), frame, lines, len(columns), cut


def _tables(folder, names=("episodes", "spells", "unbundled", "errors", "rejected")):
    parts = _parts(folder)
    return {name: pd.concat([pd.read_csv(folder / p / f"{name}.csv", dtype=str, keep_default_na=False) for p in parts],
                            ignore_index=True) for name in names}


def test_csv_parts_hold_the_frames_of_the_whole_file(client, extract, tmp_path):
    data, path, frame, lines, width, cut = extract
    summary = distributed.group_files(client, [path], str(tmp_path), data, keep=["Local"], part_bytes=40000)
    assert len(_parts(tmp_path)) > 5
    tables = _tables(tmp_path)
    rejected = tables["rejected"]
    assert summary["rejected"] == 4 and summary["rows"] == len(frame) + 4
    assert list(rejected["Reason"]) == [f"3 fields where the header has {width}",
                                        'no mode: the "Group" cell is empty and no --mode is given',
                                        "a quote inside an unquoted cell, or after a closing quote",
                                        "a quoted cell is not closed"]
    assert list(rejected["Line"].astype(int)) == [lines[cut] - 3, lines[cut] - 2, lines[cut] - 1, lines[-1] + 1]
    assert list(tables["episodes"]["Line"].astype(int)) == lines
    with quorvane.Grouper(data) as grouper:
        whole = group_frame(frame, keep=["Local"], grouper=grouper)
    for name, ours in zip(("episodes", "spells", "unbundled", "errors"), whole):
        # Line is compared above: the frame's counts one line a row.
        pd.testing.assert_frame_equal(ours.drop(columns="Line"), tables[name].drop(columns="Line"), obj=name)


@pytest.mark.skipif(not host_has_csv(), reason="the host has no CSV path in this build")
def test_csv_parts_join_into_the_hosts_files(client, extract, tmp_path):
    data, path, _, _, _, _ = extract
    # A second input without a Group column: its rows take the mode given, and the first file's
    # empty Group cell too; the outputs have the columns of every mode either input holds.
    second = tmp_path / "second.csv"
    second.write_text("SpellId,Id,Age,Invest,Treat,Local\nE1,1,30,01;05,01;12,x\nE2,1,31,,,y\n")
    ours, theirs = tmp_path / "ours", tmp_path / "theirs"
    summary = distributed.group_files(client, [path, str(second)], str(ours), data, mode="EM", keep=["Local"],
                                      part_bytes=40000)
    done = host("group", "--format", "csv", "--data", data, "--mode", "EM", "--keep", "Local", "--out-dir",
                str(theirs), path, str(second))
    _assert_joined_parts_are_the_hosts_files(ours, theirs)
    modes = {m.decode(): [int(g), int(u)] for m, g, u in re.findall(rb"^  (\w+) +(\d+) +(\d+)$", done.stderr, re.M)}
    assert summary["modes"] == modes


def _assert_joined_parts_are_the_hosts_files(ours, theirs):
    for name in ("episodes", "spells", "unbundled", "errors", "rejected"):
        files = [open(ours / p / f"{name}.csv", "rb").read().split(b"\n", 1) for p in _parts(ours)]
        joined = files[0][0] + b"\n" + b"".join(body for _, body in files)
        assert joined == (theirs / f"{name}.csv").read_bytes(), name
    assert (ours / "summary.csv").read_bytes() == (theirs / "summary.csv").read_bytes()


_EM = b"Group,SpellId,Id,Age,Invest,Treat"
# Files a reader that counts quotes from a part's start, or that lets a record cut short by a
# carriage return lose its line, cuts or numbers otherwise than the whole file reads.
_AWKWARD_LAYOUTS = {
    "stray quotes around a quoted line break": _EM + b'\nEM,S0,1,30,01,01\nEM,S1,1,3"0,01,01\nEM,S2,1,30,01,01\n'
    b'EM,S3,"1\n2",30,01,01\nEM,S4,1,30,01,01\nEM,S5,1,3"0,01,01\n',
    "CRLF, a quoted CRLF after a stray quote, no last line end": _EM + b'\r\nEM,S1,1,3"0,01,01\r\n'
    b'EM,S2,1,30,01,01\r\nEM,S3,"1\r\n2",30,01,01\r\nEM,S4,"1""",30,01,01\r\nEM,S5,1,30,01,01',
    "a bare carriage return before a quoted line break": _EM + b'\nEM,S1,"1\n2",30,01,01\rEM,S2,"3\n4"x,30\n'
    b'EM,S3,1,30,01,01\rEM,S4,"5\n6",30,01,01\nEM,S5,1,30,01,01\n',
    "a quoted cell read on to a later quote, then again from its next line": _EM + b'\nEM,S1,"1\nEM,S2,1,30,01,01\n'
    b'EM,S3,"1\n2",30,01,01\nEM,S4,1,30,01,01\nEM,S5,1,30,01,01\nEM,S6,1,30,01,01\n',
    "records of too few cells over several lines": _EM + b'\nEM,S1,"1\n2"\nEM,S2,1,30,01,01\nEM,S3,"1\n\n2",30\n'
    b'EM,S4,1,30,01,01\n',
    "one spell's rows around unreadable ones": _EM + b'\nEM,S1,1,30,01,01\nEM,S1,2,3"0,01,01\nEM,S1,"3\n4",30,01,01\n'
    b'EM,S1,5,30,01,01\n"\nEM,S2,1,30,01,01\n',
    "a header over two lines, a byte order mark, blank lines": b'\xef\xbb\xbf' + _EM + b',"Local\nnote"\n\n'
    b'EM,S1,1,30,01,01,"a,""b""\nc"\n\n\nEM,S2,1,3"0,01,01,x\nEM,S3,1,30,01,01,"\n"\n'
    b'EM,S4,1,30,01,01,\nEM,S5,1,30,01,01,\n',
    "a quoted cell open at the end": _EM + b'\nEM,S0,1,30,01,01\nEM,S1,1,30,01,01\nEM,S2,1,"30,01,01\n'
    b'EM,S3,1,30,01,01\n',
}


@pytest.mark.skipif(not host_has_csv(), reason="the host has no CSV path in this build")
@pytest.mark.parametrize("layout", _AWKWARD_LAYOUTS)
def test_csv_parts_of_awkward_layouts_join_into_the_hosts_files(layout, tmp_path):
    path = tmp_path / "extract.csv"
    path.write_bytes(_AWKWARD_LAYOUTS[layout])
    theirs = tmp_path / "theirs"
    done = host("group", "--format", "csv", "--data", SAMPLE, "--out-dir", str(theirs), str(path), check=False)
    assert done.returncode in (0, 4), done.stderr.decode()
    rows, rejected = map(int, re.search(rb"(\d+) rows: .*, (\d+) rejected", done.stderr).groups())
    for part_bytes in (1, 7, 23, 64, 1 << 20):
        ours = tmp_path / f"ours-{part_bytes}"
        summary = distributed.group_files(None, [str(path)], str(ours), SAMPLE, part_bytes=part_bytes)
        _assert_joined_parts_are_the_hosts_files(ours, theirs)
        assert (summary["rows"], summary["rejected"]) == (rows, rejected), part_bytes
    assert len(_parts(tmp_path / "ours-1")) > 1


def test_a_dask_frame_groups_as_the_whole_frame(client, extract):
    data, _, frame, _, _, _ = extract
    parts = dd.from_pandas(frame, npartitions=9)
    edges = [p.compute() for p in parts.to_delayed()]
    # The test means something only if a spell straddles a cut.
    assert any(a["SpellId"].iloc[-1] == b["SpellId"].iloc[0] for a, b in zip(edges, edges[1:]))
    with quorvane.Grouper(data) as grouper:
        whole = group_frame(frame, keep=["Local"], grouper=grouper)
    for result in (distributed.group_dataframe(client, parts, data, keep=["Local"]),
                   distributed.group_dataframe(None, parts, data, keep=["Local"])):
        for ours, theirs in zip(dask.compute(*result), whole):
            pd.testing.assert_frame_equal(ours.reset_index(drop=True), theirs)
