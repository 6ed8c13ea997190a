"""Grouping on a Dask cluster (the distributed scheduler). Each worker process prepares the reference
data once, through a worker plugin: on a folder every worker reads at the same path, or on the six
enciphered files shipped to it once when asked. The inputs are cut only between spells, each part
is grouped where it lies, in row order, and written under its own name; the summary comes at the
end. A part whose worker dies is grouped again elsewhere and written again whole, so that no record
is lost or written twice."""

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
from quorvane._library import DATA_FILES, LoadError, default_library_path, sample_data_folder
from quorvane.grouper import Grouper

PART_BYTES = 32 << 20

_GROUP = re.compile(rb'"Group"\s*:\s*"((?:[^"\\]|\\.)*)"')
_HRG = re.compile(rb'"HRG":"((?:[^"\\]|\\.)*)"')
_EPISODES = b'"Episodes":['
_EPISODE = b'"Success":'
_ERROR_HRG = b"UZ01Z"
# The one mode whose spell carries the HRG, as the host's summary counts it.
_SPELL_MODE = "APC"
_BOM = b"\xef\xbb\xbf"


class GrouperPlugin(WorkerPlugin):
    """Prepares a grouper once in every worker process: on the folder `data` as the workers see it,
    or, with `ship`, on the six files read here and carried to each worker."""

    def __init__(self, data, library=None, ship=False):
        self.data, self.library = data, library
        self._files = None
        digest = hashlib.sha256(repr((os.path.abspath(data), library)).encode())
        if ship:
            self._files = {}
            for name in DATA_FILES:
                path = os.path.join(data, name)
                try:
                    with open(path, "rb") as file:
                        self._files[name] = file.read()
                except OSError as error:
                    raise LoadError(f"quorvane: cannot read the reference data file {path}: {error.strerror}") \
                        from None
            digest = hashlib.sha256()
            for name, content in sorted(self._files.items()):
                digest.update(name.encode() + b"\0" + content)
        self.name = "quorvane-" + digest.hexdigest()[:16]
        self.grouper = None

    def setup(self, worker):
        folder = self.data
        if self._files is not None:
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


class _Setup:
    """What every task needs to find its grouper: the plugin's name, or outside a cluster the data
    and library of one grouper for the process."""

    def __init__(self, client, data, library, ship):
        data = data or sample_data_folder(library or default_library_path())
        plugin = GrouperPlugin(data, library, ship)
        self.name, self.data, self.library = plugin.name, data, library
        if client is not None:
            client.register_worker_plugin(plugin, name=plugin.name)

    def grouper(self):
        try:
            plugin = get_worker().plugins.get(self.name)
        except ValueError:  # not on a worker
            plugin = None
        if plugin is not None:
            return plugin.grouper
        with _local_lock:
            grouper = _local_groupers.get(self.name)
            if grouper is None:
                grouper = _local_groupers[self.name] = Grouper(self.data, self.library)
            return grouper

    def modes(self, client):
        """The modes of the schema, as a worker's grouper reads it."""
        schema = _schema(self) if client is None else client.submit(_schema, self, pure=False).result()
        return flatfile.modes_of(schema)


def _schema(setup):
    return setup.grouper().schema()


def _write_atomically(path, write):
    """Writes through `write(temporary path)` and renames into place: a part a dying worker left
    half-written never takes the final name."""
    temporary = f"{path}.{uuid.uuid4().hex}.tmp"
    write(temporary)
    os.replace(temporary, path)


def _new_summary():
    return {"records": 0, "not_requests": 0, "rows": 0, "rejected": 0, "modes": {}, "hrgs": {}}


def _merge(total, part):
    for key in ("records", "not_requests", "rows", "rejected"):
        total[key] += part[key]
    for mode, (grouped, ungrouped) in part["modes"].items():
        counts = total["modes"].setdefault(mode, [0, 0])
        counts[0] += grouped
        counts[1] += ungrouped
    flatfile.merge_counts(total["hrgs"], part["hrgs"])


def _request_mode(request):
    """The request's top-level "Group" text, "" when it has none."""
    found = _GROUP.search(request)
    if found and request[:found.start()].strip() == b"{":
        return found.group(1).decode("utf-8", "surrogateescape") if b"\\" not in found.group(1) else \
            json.loads(b'"' + found.group(1) + b'"')
    try:
        parsed = json.loads(request, object_pairs_hook=lambda pairs: dict(reversed(pairs)))
    except ValueError:
        return ""
    group = parsed.get("Group") if isinstance(parsed, dict) else None
    return group if isinstance(group, str) else ""


def _count_response(summary, request, response):
    """Counts one JSON lines record as the host's summary does: a record of APC grouped when its
    spell's HRG is, of the other modes when every episode's is; the HRGs of APC spells and of the
    other modes' episodes."""
    summary["records"] += 1
    if not response.startswith(b'{"Success":'):
        summary["not_requests"] += 1
        return
    mode = _request_mode(request)
    counts = summary["modes"].setdefault(mode, [0, 0])
    episodes = response.find(_EPISODES)
    episodes = len(response) if episodes < 0 else episodes
    hrgs = summary["hrgs"]
    if mode == _SPELL_MODE:
        spell = _HRG.search(response, 0, episodes)
        hrg = spell.group(1) if spell else b""
        grouped = hrg not in (b"", _ERROR_HRG)
        if hrg:
            key = (mode, True, hrg.decode("utf-8", "surrogateescape"))
            hrgs[key] = hrgs.get(key, 0) + 1
    else:
        found = _HRG.findall(response, episodes)
        count = response.count(_EPISODE, episodes)
        grouped = count > 0 and len(found) == count and _ERROR_HRG not in found and b"" not in found
        for hrg in found:
            if hrg:
                key = (mode, False, hrg.decode("utf-8", "surrogateescape"))
                hrgs[key] = hrgs.get(key, 0) + 1
    counts[0 if grouped else 1] += 1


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
    if start == 0 and data.startswith(_BOM):
        data = data[len(_BOM):]
    # The end of a file ends its last line, and a line may end with CR LF, as in the host.
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()
    lines = [line[:-1] if line.endswith(b"\r") else line for line in lines]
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


def _cell(text, delimiter):
    # Quoted only when it holds the delimiter, a quote or a line break, as the host writes cells.
    if delimiter in text or '"' in text or "\n" in text or "\r" in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def _write_csv(path, columns, rows, delimiter):
    with open(path, "w", newline="", encoding="utf-8", errors="surrogateescape") as out:
        out.write(delimiter.join(_cell(c, delimiter) for c in columns) + "\n")
        out.writelines(delimiter.join(_cell(str(c), delimiter) for c in row) + "\n" for row in rows)


def _group_csv_part(setup, options, modes, path, start, end, first_line, overlong, out_folder):
    header, _, _ = csvfile.read_header(path, options.delimiter)
    convention = options.convention(modes, header)
    with open(path, "rb") as file:
        file.seek(start)
        text = file.read(end - start)
    records, unreadable = csvfile.parse(text, first_line, len(header), options.delimiter)
    rows = [tuple(csvfile.decode(cells)) for _, cells in records]
    lines = [line for line, _ in records]
    outputs, refused = frames.group_rows(setup.grouper(), convention, rows, lines, overlong)
    rejected = [[line, reason, raw.decode("utf-8", "surrogateescape")] for line, reason, raw in unreadable]
    rejected += [[lines[p], reason, options.delimiter.join(_cell(c, options.delimiter) for c in rows[p])]
                 for p, reason in refused]
    rejected.sort(key=lambda row: row[0])
    summary = _new_summary()
    summary.update(records=len(outputs.spells), rows=len(rows) + len(unreadable), rejected=len(rejected),
                   modes=outputs.modes, hrgs=outputs.hrgs)

    def write(temporary):
        os.makedirs(temporary)
        for name, columns, table in (("episodes.csv", outputs.episode_columns, outputs.episodes),
                                     ("spells.csv", outputs.spell_columns, outputs.spells),
                                     ("unbundled.csv", flatfile.UNBUNDLED_COLUMNS, outputs.unbundled),
                                     ("errors.csv", flatfile.ERROR_COLUMNS, outputs.errors),
                                     ("rejected.csv", flatfile.REJECTED_COLUMNS, rejected)):
            _write_csv(os.path.join(temporary, name), columns, table, options.delimiter)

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


def group_files(client, inputs, out_dir, data=None, library=None, ship_data=False, part_bytes=PART_BYTES,
                mode=None, delimiter=",", array_separator=";", keep=(), extra_items=()):
    """Groups the files `inputs` (JSON lines, or CSV files by the flat-file convention when they end
    in .csv) on the cluster of `client` (None: Dask's default scheduler in this process). JSON lines
    give `out_dir/part-00000.jsonl`, ... whose concatenation in name order is what `quorvane group`
    writes for the inputs one after the other; CSV files give a folder `out_dir/part-NNNNN/` per part
    with the convention's files. The inputs, `out_dir` and, unless `ship_data`, the reference data
    folder `data` must be readable at the same paths by every worker; with `ship_data` the six data
    files are read here and sent once to each worker. Writes `out_dir/summary.csv` (Group, Level,
    HRG, Count) at the end and returns the summary as a dict."""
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
    setup = _Setup(client, data, library, ship_data)
    tasks = []
    if kinds == {True}:
        options = _CsvOptions(mode, delimiter, array_separator, keep, extra_items)
        modes = setup.modes(client)
        for path in inputs:
            header, _, _ = csvfile.read_header(path, delimiter)
            convention = options.convention(modes, header)  # a header error stops the run here
            for start, end, line, overlong in csvfile.split(path, part_bytes, convention, delimiter):
                folder = os.path.join(out_dir, f"part-{len(tasks):05d}")
                tasks.append(dask.delayed(_group_csv_part, pure=False)(setup, options, modes, path, start, end, line,
                                                                        overlong, folder))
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
                                                   flatfile.summary_rows(total["hrgs"]), delimiter))
    return total


def _compute(client, tasks):
    if client is None:
        return list(dask.compute(*tasks))
    return client.gather(client.compute(tasks))


def group_dataframe(client, dask_df, data=None, library=None, ship_data=False, mode=None, array_separator=";",
                    keep=(), extra_items=()):
    """Groups a Dask DataFrame of flat-file rows (one per episode, cells as texts) where its partitions
    lie, after moving the rows of a spell that straddles two partitions into the first. Returns the
    Dask DataFrames (episodes, spells, unbundled, errors), with the columns and rows that
    `frames.group_frame` gives for the whole frame; compute them together (`dask.compute(*result)`),
    or each is grouped again. `client` None groups with Dask's default scheduler in this process."""
    setup = _Setup(client, data, library, ship_data)
    header = [str(c) for c in dask_df.columns]
    options = _CsvOptions(mode, ",", array_separator, keep, extra_items)
    modes = setup.modes(client)
    convention = options.convention(modes, header)
    parts = dask_df.to_delayed()
    edges = _compute(client, [dask.delayed(_edges)(part, convention) for part in parts])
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
    for index, part in enumerate(parts):
        heads = [dask.delayed(_head)(parts[k], count) for k, count in moved_to[index]]
        first_line = 2 + offset + drop[index]
        offset += edges[index]["rows"]
        rows = dask.delayed(_assemble)(part, drop[index], heads)
        grouped.append(dask.delayed(_group_partition, nout=4)(setup, options, modes, header, rows, first_line))
    outputs = flatfile.Outputs(convention)
    columns = [outputs.episode_columns, outputs.spell_columns, flatfile.UNBUNDLED_COLUMNS, flatfile.ERROR_COLUMNS]
    return tuple(dd.from_delayed([g[position] for g in grouped], meta=frames.frame([], names), verify_meta=False)
                 for position, names in enumerate(columns))


def _edges(part, convention):
    rows = frames.rows_of(part)
    edge = {"rows": len(rows), "first": None, "lead": 0, "last": None}
    if rows and convention.spell_column is not None:
        first = convention.key(rows[0])
        lead = 1
        while lead < len(rows) and convention.key(rows[lead]) == first:
            lead += 1
        edge.update(first=first, lead=lead, last=convention.key(rows[-1]))
    return edge


def _head(part, count):
    return part.iloc[:count]


def _assemble(part, drop, heads):
    return pd.concat([part.iloc[drop:]] + heads) if heads else part.iloc[drop:]


def _group_partition(setup, options, modes, header, part, first_line):
    convention = options.convention(modes, header)
    rows = frames.rows_of(part)
    outputs, rejected = frames.group_rows(setup.grouper(), convention, rows, range(first_line, first_line + len(rows)))
    if rejected:
        position, reason = rejected[0]
        raise ValueError(f"quorvane: the row of line {first_line + position} makes no episode: {reason}")
    return frames.to_frames(outputs)
