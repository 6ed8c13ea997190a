"""Grouper against the quorvane host: the same responses, on one thread and many, whatever their length."""

import json
import os
import threading

import pytest

import quorvane
from conftest import HOST, SAMPLE, SAMPLE_PLAIN, SAMPLE_REQUESTS, host, host_responses


@pytest.fixture(scope="module")
def grouper():
    with quorvane.Grouper() as opened:
        yield opened


def test_every_sample_response_is_the_hosts(grouper):
    with open(SAMPLE_REQUESTS, "rb") as file:
        requests = file.read().splitlines()
    expected = host_responses(SAMPLE_REQUESTS).splitlines()
    assert [grouper.group_json(r) for r in requests] == expected
    assert [grouper.group_json(r.decode()) for r in requests] == [e.decode() for e in expected]
    assert [grouper.group(json.loads(r)) for r in requests] == [json.loads(e) for e in expected]


def test_group_many_on_eight_threads_equals_one_and_the_host(national):
    data, requests_path = national
    with open(requests_path, "rb") as file:
        requests = file.read().splitlines()[:20000]
    with quorvane.Grouper(data) as grouper:
        one = list(grouper.group_many(requests))
        eight = list(grouper.group_many(iter(requests), threads=8))
        as_dicts = list(grouper.group_many((json.loads(r) for r in requests[:500]), threads=8))
    assert eight == one
    partial = os.path.join(os.path.dirname(requests_path), "first.jsonl")
    with open(partial, "wb") as file:
        file.write(b"\n".join(requests) + b"\n")
    assert one == host_responses(partial, data).splitlines()
    assert as_dicts == [json.loads(r) for r in one[:500]]


def test_a_response_longer_than_the_first_buffer_comes_whole(grouper, tmp_path):
    # The episode's Id is echoed, so the response outgrows the 64 KiB first buffer several times over.
    request = {"Group": "EM", "Spell": {"Episodes": [{"Id": "x" * 300000, "Age": "30", "Invest": ["01"],
                                                      "Treat": ["01"]}]}}
    text = json.dumps(request)
    (tmp_path / "long.jsonl").write_text(text + "\n")
    expected = host("group", "-q", "--data", SAMPLE, "--buffer", "256", str(tmp_path / "long.jsonl")).stdout.rstrip(b"\n")
    response = grouper.group_json(text)
    assert len(response) > 300000
    assert response.encode() == expected
    assert grouper.group(request)["Episodes"][0]["Id"] == "x" * 300000


def test_schema_is_the_hosts(grouper):
    assert grouper.schema() == json.loads(host("schema", "--data", SAMPLE).stdout)


def _packed(tmp_path, plain, key_file=None):
    folder = tmp_path / "enciphered"
    host("pack", str(plain), str(folder), *(["--key-file", str(key_file)] if key_file else []))
    return str(folder)


@pytest.mark.parametrize("first_line", ["Z_other9key", "DataFileKey=Z_other9key"])
def test_a_key_file_opens_data_enciphered_with_another_key(tmp_path, first_line):
    key_file = tmp_path / "key.ini"
    key_file.write_text(first_line + "\r\nother lines\n")
    folder = _packed(tmp_path, SAMPLE_PLAIN, key_file)
    with open(SAMPLE_REQUESTS, "rb") as file:
        requests = file.read().splitlines()
    with quorvane.Grouper(folder, key_file=str(key_file)) as grouper:
        assert list(grouper.group_many(requests)) == host_responses(SAMPLE_REQUESTS).splitlines()
    with pytest.raises(quorvane.LoadError) as refused:
        quorvane.Grouper(folder)
    assert "Z_other9key" not in str(refused.value)


def test_load_errors_carry_the_plugins_message(tmp_path):
    plain = tmp_path / "plain"
    plain.mkdir()
    for name in os.listdir(SAMPLE_PLAIN):
        if name.endswith(".csv"):
            (plain / name).write_bytes(open(os.path.join(SAMPLE_PLAIN, name), "rb").read())
    with open(plain / "RuleDefs.csv", "a") as rules:
        rules.write("R_Broken,DataItemInList,Age,1,1,0,NoSuchList\n")
    cases = [
        (dict(data=_packed(tmp_path, plain)), "InputRules - Rule list missing from list database"),
        (dict(data=str(tmp_path / "no-such-folder")), str(tmp_path / "no-such-folder")),
        (dict(library=str(tmp_path / "libnothing.so")), "cannot load the plug-in"),
        (dict(key_file=str(tmp_path / "no-key-file")), "cannot read the key file"),
    ]
    for arguments, message in cases:
        with pytest.raises(quorvane.LoadError) as raised:
            quorvane.Grouper(**arguments)
        assert str(raised.value).startswith("quorvane: ")
        assert message in str(raised.value), arguments


def _last_hrg_steps(trace):
    """The output of the last step that set "HRG", by record: None for the spell, else the episode's index."""
    last = {}
    for step in trace:
        if step.get("Item") == "HRG":
            last[step.get("Index") if step["Record"] == "Episode" else None] = step["Output"]
    return last


def test_explain_is_the_response_with_a_trace_whose_last_hrg_steps_are_the_records_hrgs(grouper):
    with open(SAMPLE_REQUESTS, encoding="utf-8") as file:
        requests = file.read().splitlines()
    checked = 0
    for request in requests:
        explained = grouper.explain(request)
        trace = explained.pop("Trace")
        assert explained == grouper.group(request), request
        last = _last_hrg_steps(trace)
        episodes = explained.get("Episodes", [])
        # A spell of one episode reports its spell-level items, the HRG among them, from that episode.
        if len(episodes) == 1 and "HRG" in explained and None not in last and 0 in last:
            last[None] = last[0]
        records = dict(enumerate(episodes))
        if "HRG" in explained or None in last:
            records[None] = explained
        for index, record in records.items():
            if "HRG" in record or index in last:
                assert last.get(index) == record.get("HRG"), (request, index)
                checked += 1
    # Every sample request names at least one record with an HRG.
    assert checked >= len(requests)


def test_threads_must_be_positive(grouper):
    with pytest.raises(ValueError):
        grouper.group_many([], threads=0)


EM_REQUEST = '{"Group":"EM","Spell":{"Episodes":[{"Id":"1","Age":"30","Invest":["01","05"],"Treat":["01","12"]}]}}'


def test_closing_waits_for_the_calls_running_and_later_calls_raise():
    grouper = quorvane.Grouper()
    uses = [lambda: grouper.group_json(EM_REQUEST), lambda: grouper.group(EM_REQUEST),
            lambda: list(grouper.group_many([EM_REQUEST] * 300)),
            lambda: list(grouper.group_many([EM_REQUEST] * 300, threads=3)), grouper.schema]
    started = threading.Barrier(len(uses) + 1)
    outcomes = [None] * len(uses)

    def use_until_closed(index):
        try:
            uses[index]()
            started.wait()
            # Each use is on the handle or about to be when close() comes; a million is a run that never saw it.
            for _ in range(1000000):
                uses[index]()
        except ValueError as error:
            outcomes[index] = str(error)

    threads = [threading.Thread(target=use_until_closed, args=(i,)) for i in range(len(uses))]
    for thread in threads:
        thread.start()
    started.wait()
    grouper.close()
    for thread in threads:
        thread.join()
    assert outcomes == ["quorvane: the grouper is closed"] * len(uses)
    # A caller this thread kept from before the close never reaches the freed handle either.
    with quorvane.Grouper() as closed:
        closed.group_json(EM_REQUEST)
    for use in [lambda: closed.group_json(EM_REQUEST.encode()), lambda: closed.group(EM_REQUEST), closed.schema,
                lambda: closed.explain(EM_REQUEST), lambda: next(closed.group_many([EM_REQUEST]))]:
        with pytest.raises(ValueError, match="the grouper is closed"):
            use()
    closed.close()


def _echoing(copies, value):
    # The response repeats the episode's Age once for each name in ExtraEpisodeItems, and the plug-in
    # counts past the buffer without holding the response, so a short request has a long response.
    return json.dumps({"Group": "EM", "ExtraEpisodeItems": ["Age"] * copies, "Spell": {"Episodes": [{"Age": value}]}})


@pytest.mark.parametrize("past", [2**31 + 2**20, 2**32 + 2**20], ids=["negative result", "result wrapped to positive"])
def test_a_response_longer_than_the_32_bit_result_can_describe_raises(grouper, past):
    value = "x" * 1000000
    one, two = (len(grouper.group_json(_echoing(copies, value))) for copies in (1, 2))
    copies = (past - one) // (two - one) + 1
    with pytest.raises(RuntimeError, match="longer than its 32-bit result can describe"):
        grouper.group_json(_echoing(copies, value))
    # The grouper goes on answering whole responses.
    assert len(grouper.group_json(_echoing(2, value))) == two
