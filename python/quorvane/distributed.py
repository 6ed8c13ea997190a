"""Grouping on a Dask cluster (the distributed scheduler). Each worker process prepares the reference
data once, through a worker plugin that carries the six enciphered files to it; the inputs are cut
only between spells, each part is grouped where it lies, in row order, and written under its own
name; the summary comes at the end. A part whose worker dies is grouped again elsewhere and
written again whole, so that no record is lost or written twice."""

import csv
import hashlib
import json
import os
import re
import threading
import uuid

import dask
import dask.dataframe as dd
import pandas as pd
from distributed import WorkerPlugin, get_worker

from quorvane import csvfile, flatfile, frames
from quorvane._library import LoadError, default_library_path, sample_data_folder
from quorvane.grouper import Grouper

DATA_FILES = ("ValidationLists.csv", "Lists.csv", "RuleDefs.csv", "TriggerAndRulesToHrg.csv", "Combination.csv",
              "Code.csv")
PART_BYTES = 32 << 20

_GROUP = re.compile(rb'"Group"\s*:\s*"((?:[^"\\]|\\.)*)"')
_HRG = re.compile(rb'"HRG":"((?:[^"\\]|\\.)*)"')
_EPISODES = b'"Episodes":['


class GrouperPlugin(WorkerPlugin):
    """Prepares a grouper once in every worker process, on the files it carries."""

    def __init__(self, data, library=None):
        self._files = {}
        for name in DATA_FILES:
            path = os.path.join(data, name + ".enc")
            try:
                with open(path, "rb") as file:
                    self._files[name + ".enc"] = file.read()
            except OSError as error:
                raise LoadError(f"quorvane: cannot read the reference data file {path}: {error.strerror}") from None
        digest = hashlib.sha256()
        for name, content in sorted(self._files.items()):
            digest.update(name.encode() + b"\0" + content)
        self.library = library
        self.name = "quorvane-" + digest.hexdigest()[:16]
        self.grouper = None

    def setup(self, worker):
        folder = os.path.join(worker.local_directory, self.name)
        os.makedirs(folder, exist_ok=True)
        for name, content in self._files.items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(content)
        self._files = None
        self.grouper = Grouper(folder, self.library)

    def teardown(self, worker):
        if self.grouper is not None:
            self.grouper.close()


_local_groupers = {}
_local_lock = threading.Lock()


def _grouper(name, data, library):
    """The worker's grouper for the plugin `name`, or, outside a cluster, one for this process."""
    try:
        plugin = get_worker().plugins.get(name)
    except ValueError:
        plugin = None
    if plugin is not None:
        return plugin.grouper
    with _local_lock:
        grouper = _local_groupers.get(name)
        if grouper is None:
            grouper = _local_groupers[name] = Grouper(data, library)
        return grouper


class _Setup:
    """What every task needs to find its grouper, and the modes of the schema."""

    def __init__(self, client, data, library):
        data = data or sample_data_folder(library or default_library_path())
        plugin = GrouperPlugin(data, library)
        self.name, self.data, self.library = plugin.name, data, library
        if client is not None:
            client.register_worker_plugin(plugin, name=plugin.name)
        with Grouper(data, library) as grouper:
            self.modes = flatfile.modes_of(grouper.schema())

    def grouper(self):
        return _grouper(self.name, self.data, self.library)


def _write_atomically(path, write):
    """Writes through `write(temporary path)` and renames into place: a part a dying worker left
    half-written never takes the final name."""
    temporary = f"{path}.{uuid.uuid4().hex}.tmp"
    write(temporary)
    os.replace(temporary, path)


def _new_summary():
    return {"records": 0, "not_requests": 0, "rejected": 0, "modes": {}, "hrgs": {}}


def _merge(total, part):
    for key in ("records", "not_requests", "rejected"):
        total[key] += part[key]
    for mode, (grouped, ungrouped) in part["modes"].items():
        counts = total["modes"].setdefault(mode, [0, 0])
        counts[0] += grouped
        counts[1] += ungrouped
    for key, count in part["hrgs"].items():
        total["hrgs"][key] = total["hrgs"].get(key, 0) + count


def _count_response(summary, request, response):
    """Counts one JSON lines record as the host's summary does: its mode, whether it grouped, and the
    spell's HRG where the mode writes one, else each episode's."""
    summary["records"] += 1
    if not response.startswith(b'{"Success":'):
        summary["not_requests"] += 1
        return
    found = _GROUP.search(request)
    mode = found.group(1).decode("utf-8", "surrogateescape") if found else ""
    counts = summary["modes"].setdefault(mode, [0, 0])
    counts[0 if response.startswith(b'{"Success":true') else 1] += 1
    episodes = response.find(_EPISODES)
    spell = _HRG.search(response, 0, episodes if episodes >= 0 else len(response))
    if spell:
        key = (mode, "spell", spell.group(1).decode("utf-8", "surrogateescape"))
        summary["hrgs"][key] = summary["hrgs"].get(key, 0) + 1
        return
    for hrg in _HRG.findall(response, episodes if episodes >= 0 else 0):
        if hrg:
            key = (mode, "episode", hrg.decode("utf-8", "surrogateescape"))
            summary["hrgs"][key] = summary["hrgs"].get(key, 0) + 1


def _jsonl_parts(path, part_bytes):
    """(start, end) byte ranges of about `part_bytes` that begin at line starts."""
    size = os.path.getsize(path)
    parts, start = [], 0
    with open(path, "rb") as file:
        while start < size:
            file.seek(min(start + part_bytes, size) - 1)
            file.readline()
            end = min(file.tell(), size)
            parts.append((start, end))
            start = end
    return parts


def _group_jsonl_part(setup, path, start, end, out_path):
    with open(path, "rb") as file:
        file.seek(start)
        data = file.read(end - start)
    # The end of a file ends its last line, as in the host.
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    summary = _new_summary()
    responses = list(setup.grouper().group_many(lines))
    for request, response in zip(lines, responses):
        _count_response(summary, request, response)
    responses.append(b"")

    def write(temporary):
        with open(temporary, "wb") as out:
            out.write(b"\n".join(responses))

    _write_atomically(out_path, write)
    return summary


class _CsvOptions:
    def __init__(self, mode, delimiter, array_separator, keep, extra_items):
        self.mode, self.delimiter, self.array_separator = mode, delimiter, array_separator
        self.keep, self.extra_items = list(keep), list(extra_items)

    def convention(self, modes, header):
        return flatfile.Convention(modes, header, self.mode, self.array_separator, self.keep, self.extra_items)


def _write_csv(path, columns, rows):
    with open(path, "w", newline="", encoding="utf-8", errors="surrogateescape") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(columns)
        writer.writerows(rows)


def _group_csv_part(setup, options, path, start, end, first_line, out_folder):
    header, _, _ = csvfile.read_header(path, options.delimiter)
    convention = options.convention(setup.modes, header)
    rows, lines, rejected = [], [], []
    with open(path, "rb") as file:
        reader = csvfile.RowReader(file, start)
        line = first_line
        while reader.offset < end:
            raw = reader.next()
            if raw is None:
                break
            fields = csvfile.parse_row(raw, options.delimiter)
            text = raw.decode("utf-8", "surrogateescape").rstrip("\r\n")
            if csvfile.is_unterminated(raw):
                rejected.append([line, "an unterminated quote", text])
            elif len(fields) != len(header):
                rejected.append([line, f"{len(fields)} fields where the header has {len(header)}", text])
            elif convention.row_mode(fields) == "":
                rejected.append([line, "no mode: the row has no Group and no mode was given", text])
            else:
                rows.append(fields)
                lines.append(line)
            line += raw.count(b"\n")
    grouper = setup.grouper()
    runs = list(flatfile.spells(convention, rows))
    outputs = flatfile.Outputs(setup.modes, {run[0] for run in runs}, options.array_separator, options.keep,
                               options.extra_items)
    requests = [flatfile.request_text(convention.request(m, sid, [rows[p] for p in positions]))
                for m, sid, positions in runs]
    summary = _new_summary()
    for (mode, sid, positions), response in zip(runs, grouper.group_many(requests)):
        parsed = json.loads(response)
        outputs.add(mode, sid, [lines[p] for p in positions],
                    [[rows[p][c] for c in convention.keep_columns] for p in positions], parsed)
        summary["records"] += 1
        counts = summary["modes"].setdefault(mode, [0, 0])
        counts[0 if parsed.get("Success") is True else 1] += 1
    summary["hrgs"] = outputs.hrgs
    summary["rejected"] = len(rejected)

    def write(temporary):
        os.makedirs(temporary)
        _write_csv(os.path.join(temporary, "episodes.csv"), outputs.episode_columns, outputs.episodes)
        _write_csv(os.path.join(temporary, "spells.csv"), outputs.spell_columns, outputs.spells)
        _write_csv(os.path.join(temporary, "unbundled.csv"), flatfile.UNBUNDLED_COLUMNS, outputs.unbundled)
        _write_csv(os.path.join(temporary, "errors.csv"), flatfile.ERROR_COLUMNS, outputs.errors)
        _write_csv(os.path.join(temporary, "rejected.csv"), flatfile.REJECTED_COLUMNS, rejected)

    if os.path.isdir(out_folder):  # grouped before by a worker that died after writing it
        _remove_folder(out_folder)
    _write_atomically(out_folder, write)
    return summary


def _remove_folder(folder):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)


def _is_csv(path):
    return path.lower().endswith(".csv")


def group_files(client, inputs, out_dir, data=None, library=None, part_bytes=PART_BYTES, mode=None,
                delimiter=",", array_separator=";", keep=(), extra_items=()):
    """Groups the files `inputs` (JSON lines, or CSV files by the flat-file convention when they end
    in .csv) on the cluster of `client`. JSON lines give `out_dir/part-00000.jsonl`, ... whose
    concatenation in name order is what `quorvane group` writes for the inputs one after the other;
    CSV files give a folder `out_dir/part-NNNNN/` per part with the convention's files. The inputs must
    be readable at the same paths by every worker. Writes `out_dir/summary.csv` (Group, Level, HRG,
    Count) at the end and returns the summary as a dict."""
    if delimiter not in (",", ";", "|", "\t"):
        raise ValueError(f"quorvane: the delimiter must be one of , ; | or a tab, not {delimiter!r}")
    kinds = {_is_csv(path) for path in inputs}
    if len(kinds) > 1:
        raise ValueError("quorvane: the inputs mix CSV and JSON lines files")
    for path in inputs:
        if not os.path.isfile(path):
            raise ValueError(f"quorvane: cannot read {path}")
    os.makedirs(out_dir, exist_ok=True)
    for name in os.listdir(out_dir):
        if name.startswith("part-") or name == "summary.csv":
            raise ValueError(f"quorvane: {out_dir} already holds outputs ({name}); give an empty folder")
    setup = _Setup(client, data, library)
    tasks = []
    if kinds == {True}:
        options = _CsvOptions(mode, delimiter, array_separator, keep, extra_items)
        for path in inputs:
            header, _, _ = csvfile.read_header(path, delimiter)
            convention = options.convention(setup.modes, header)  # a header error stops the run here
            width = len(header)

            def spell_key(fields, convention=convention, width=width):
                if len(fields) != width or convention.row_mode(fields) == "":
                    return None
                return (convention.row_mode(fields), convention.spell_id(fields))

            for start, end, line in csvfile.split(path, part_bytes, delimiter, spell_key):
                folder = os.path.join(out_dir, f"part-{len(tasks):05d}")
                tasks.append(dask.delayed(_group_csv_part, pure=False)(setup, options, path, start, end, line,
                                                                        folder))
    else:
        for path in inputs:
            for start, end in _jsonl_parts(path, part_bytes):
                out_path = os.path.join(out_dir, f"part-{len(tasks):05d}.jsonl")
                tasks.append(dask.delayed(_group_jsonl_part, pure=False)(setup, path, start, end, out_path))
    summaries = _compute(client, tasks)
    total = _new_summary()
    for summary in summaries:
        _merge(total, summary)
    total["parts"] = len(tasks)
    # Parts that a dying worker left half-written, under their temporary names.
    for name in os.listdir(out_dir):
        if name.endswith(".tmp"):
            path = os.path.join(out_dir, name)
            _remove_folder(path) if os.path.isdir(path) else os.remove(path)
    _write_atomically(os.path.join(out_dir, "summary.csv"),
                      lambda temporary: _write_csv(temporary, flatfile.SUMMARY_COLUMNS,
                                                   flatfile.summary_rows(total["hrgs"])))
    return total


def _compute(client, tasks):
    if client is None:
        return list(dask.compute(*tasks))
    return client.gather(client.compute(tasks))


def group_dataframe(client, dask_df, data=None, library=None, mode=None, array_separator=";", keep=(),
                    extra_items=()):
    """Groups a Dask DataFrame of flat-file rows (one per episode, cells as texts) where its partitions
    lie, after moving the rows of a spell that straddles two partitions into the first. Returns the
    Dask DataFrames (episodes, spells, unbundled, errors), with the columns and rows that
    `frames.group_frame` gives for the whole frame; compute them together (`dask.compute(*result)`),
    or each is grouped again. `client` None groups with Dask's default scheduler in this process."""
    setup = _Setup(client, data, library)
    header = [str(c) for c in dask_df.columns]
    convention = flatfile.Convention(setup.modes, header, mode, array_separator, keep, extra_items)
    parts = dask_df.to_delayed()
    edges = _compute(client, [dask.delayed(_edges)(part, convention) for part in parts])
    met = set().union(*(e["modes"] for e in edges)) if edges else set()
    # Each partition's leading rows that continue the last spell of one before it go to that one.
    moved_to = [[] for _ in parts]
    drop = [0] * len(parts)
    last, owner = None, None
    for index, edge in enumerate(edges):
        if edge["rows"] == 0:
            continue
        if last is not None and edge["first"] == last:
            drop[index] = edge["lead"]
            moved_to[owner].append((index, edge["lead"]))
            if edge["lead"] == edge["rows"]:
                continue
        last, owner = edge["last"], index
    grouped, offset = [], 0
    outputs = flatfile.Outputs(setup.modes, met, array_separator, keep, extra_items)
    for index, part in enumerate(parts):
        heads = [dask.delayed(_head)(parts[k], count) for k, count in moved_to[index]]
        first_line = 2 + offset + drop[index]
        offset += edges[index]["rows"]
        rows = dask.delayed(_assemble)(part, drop[index], heads)
        grouped.append(dask.delayed(_group_partition, nout=4)(setup, header, rows, first_line, mode,
                                                               array_separator, keep, extra_items, met))
    columns = [outputs.episode_columns, outputs.spell_columns, flatfile.UNBUNDLED_COLUMNS, flatfile.ERROR_COLUMNS]
    result = []
    for position, names in enumerate(columns):
        meta = frames.frame([], names)
        result.append(dd.from_delayed([g[position] for g in grouped], meta=meta, verify_meta=False))
    return tuple(result)


def _spell_key(convention, fields):
    return (convention.row_mode(fields), convention.spell_id(fields))


def _edges(part, convention):
    rows = frames.rows_of(part)
    edge = {"rows": len(rows), "modes": {convention.row_mode(r) for r in rows} - {""}}
    if rows and convention.spell_column is not None:
        first = _spell_key(convention, rows[0])
        lead = 1
        while lead < len(rows) and _spell_key(convention, rows[lead]) == first:
            lead += 1
        edge.update(first=first, lead=lead, last=_spell_key(convention, rows[-1]))
    else:
        edge.update(first=None, lead=0, last=None)
    return edge


def _head(part, count):
    return part.iloc[:count]


def _assemble(part, drop, heads):
    return pd.concat([part.iloc[drop:]] + heads) if heads else part.iloc[drop:]


def _group_partition(setup, header, part, first_line, mode, array_separator, keep, extra_items, met):
    return frames.group_rows(setup.grouper(), setup.modes, header, frames.rows_of(part), first_line, mode, array_separator, keep,
                             extra_items, met=met)
