"""The build's plug-in, host and generator, and data made from them once per test session.
QUORVANE_BUILD names another build folder; QUORVANE_HOST another host to compare with."""

import functools
import itertools
import json
import os
import subprocess

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("QUORVANE_BUILD", os.path.join(ROOT, "build"))
HOST = os.environ.get("QUORVANE_HOST", os.path.join(BUILD, "tools", "quorvane"))
GENERATE = os.path.join(BUILD, "tools", "quorvane-generate")
SAMPLE_PLAIN = os.path.join(ROOT, "data", "sample")
SAMPLE = os.path.join(BUILD, "data", "sample") + os.sep
SAMPLE_REQUESTS = os.path.join(SAMPLE_PLAIN, "requests.jsonl")


def host(*arguments, check=True):
    """Runs the quorvane host; returns the completed process (standard output as bytes)."""
    done = subprocess.run([HOST, *arguments], capture_output=True)
    if check and done.returncode != 0:
        raise AssertionError(f"quorvane {' '.join(arguments)} exited {done.returncode}: {done.stderr.decode()}")
    return done


def host_responses(requests_path, data=SAMPLE):
    return host("group", "-q", "--data", data, requests_path).stdout


@functools.lru_cache(maxsize=None)
def host_has_csv():
    return b"--format" in host("group", "--help").stdout


@pytest.fixture(scope="session")
def national(tmp_path_factory):
    """A national-scale classification and 100,000 requests of every mode, as the benchmarks make them."""
    folder = tmp_path_factory.mktemp("national")
    requests = folder / "requests.jsonl"
    subprocess.run([GENERATE, SAMPLE_PLAIN, str(folder / "data"), str(requests), "--requests", "100000"],
                   check=True, capture_output=True)
    return str(folder / "data") + os.sep, str(requests)


def flat_rows(requests, numbered=()):
    """The rows of the flat-file convention for JSON `requests`: one per episode, `Group` and
    `SpellId` first; the array items named in `numbered` as numbered columns, the others separated
    by ";"."""
    rows, columns = [], ["Group", "SpellId"]
    for request in requests:
        spell = request["Spell"]
        for episode in spell["Episodes"]:
            row = {"Group": request["Group"], "SpellId": spell.get("Id", "")}
            for name, value in episode.items():
                if isinstance(value, list) and name in numbered:
                    row.update({f"{name}_{i + 1}": v for i, v in enumerate(value)})
                elif isinstance(value, list):
                    row[name] = ";".join(value)
                else:
                    row[name] = value
            columns += [c for c in row if c not in columns]
            rows.append(row)
    return columns, rows


def read_jsonl(path, limit=None):
    with open(path, encoding="utf-8") as file:
        return [json.loads(line) for line in itertools.islice(file, limit)]
