"""Grouping on a Dask cluster (the distributed scheduler). Each worker process prepares the reference
data once, through a worker plugin: on a folder every worker reads at the same path, or on the six
enciphered files shipped to it once when asked. The inputs are cut only between spells, each part
is grouped where it lies, in row order, and written under its own name; the summary comes at the
end. A part whose worker dies is grouped again elsewhere and written again whole, so that no record
is lost or written twice."""

import collections
import hashlib
import json
import os
import re
import threading
import uuid

import dask
import dask.dataframe as dd
import pandas as pd
from distributed import WorkerPlugin, as_completed, get_worker

from quorvane import csvfile, flatfile, frames
from quorvane._library import DATA_FILES, LoadError, default_library_path, sample_data_folder
from quorvane.grouper import Grouper

# Parts are at most this large, and small enough that each worker gets several: the last ones then
# finish close together.
MAX_PART_BYTES = 32 << 20
_PARTS_PER_WORKER = 4
_MIN_PART_BYTES = 1 << 20

_HRG = re.compile(rb'"HRG":"([^"\\]*(?:\\.[^"\\]*)*)"')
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
        # Named after what the workers prepare, so that the same data is prepared once however
        # many runs use it, and changed files are prepared again.
        digest = hashlib.sha256(repr((library, ship)).encode())
        if ship:
            self._files = {name: _read(os.path.join(data, name)) for name in DATA_FILES}
            for name, content in self._files.items():
                digest.update(name.encode() + b"\0" + content)
        else:
            digest.update(os.path.abspath(data).encode())
            for name in DATA_FILES:
                try:
                    status = os.stat(os.path.join(data, name))
                    digest.update(repr((name, status.st_size, status.st_mtime_ns)).encode())
                except OSError:
                    pass  # the workers say what is missing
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


def _read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError as error:
        raise LoadError(f"quorvane: cannot read the reference data file {path}: {error.strerror}") from None


def _has_plugin(dask_scheduler, name):
    return name in dask_scheduler.worker_plugins


_local_groupers = {}
_local_lock = threading.Lock()


class _Setup:
    """What every task needs to find its grouper: the plugin's name, or outside a cluster the data
    and library of one grouper for the process."""

    def __init__(self, client, data, library, ship):
        # Paths as this process means them, for workers that start elsewhere.
        data = os.path.join(os.path.abspath(data or sample_data_folder(library or default_library_path())), "")
        plugin = GrouperPlugin(data, library, ship)
        self.name, self.data, self.library = plugin.name, data, library
        if client is not None and not client.run_on_scheduler(_has_plugin, name=plugin.name):
            try:
                client.register_worker_plugin(plugin, name=plugin.name)
            except BaseException:
                # A worker that could not prepare keeps no plugin for the next run to trust.
                client.unregister_worker_plugin(plugin.name)
                raise

    def grouper(self):
        try:
            plugin = get_worker().plugins.get(self.name)
        except ValueError:  # not on a worker
            plugin = None
        if plugin is not None:
            if plugin.grouper is None:
                raise LoadError(f"quorvane: this worker could not prepare the reference data in {self.data}")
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
    if request.startswith(b'{"Group":"'):
        end = request.find(b'"', 10)
        if end > 0 and b"\\" not in request[10:end]:
            return request[10:end].decode("utf-8", "surrogateescape")
    try:
        # The first member of a name counts, as in the host.
        parsed = json.loads(request, object_pairs_hook=lambda pairs: dict(reversed(pairs)))
    except ValueError:
        return ""
    group = parsed.get("Group") if isinstance(parsed, dict) else None
    return group if isinstance(group, str) else ""


def _count_responses(summary, requests, responses):
    """Counts JSON lines records as the host's summary does: a record of APC grouped when its spell's
    HRG is, of the other modes when every episode's is; the HRGs of APC spells and of the other
    modes' episodes. Reads the responses as the plug-in writes them, without parsing them, and
    leaves each record's work to the byte and pattern searches: the loop around them is the cost."""
    by_raw = {}  # the request's "Group" bytes -> its mode, None when they need decoding
    by_mode = collections.defaultdict(list)  # mode -> the responses of its records
    not_requests = 0
    for request, response in zip(requests, responses):
        if not response.startswith(b'{"Success":'):
            not_requests += 1
            continue
        end = request.find(b'"', 10) if request.startswith(b'{"Group":"') else -1
        raw = request[10:end] if end > 0 else None
        mode = by_raw.get(raw, False)
        if mode is False:
            mode = by_raw[raw] = None if raw is None or b"\\" in raw else raw.decode("utf-8", "surrogateescape")
        by_mode[mode if mode is not None else _request_mode(request)].append(response)
    for mode, mode_responses in by_mode.items():
        if mode == _SPELL_MODE:
            found = _spell_hrgs(mode_responses)
            ungrouped = found.count(None) + found.count(b"") + found.count(_ERROR_HRG)
        else:
            found, ungrouped = _episode_hrgs(mode_responses)
        total = summary["modes"].setdefault(mode, [0, 0])
        total[0] += len(mode_responses) - ungrouped
        total[1] += ungrouped
        for hrg, count in collections.Counter(found).items():
            if hrg:
                key = (mode, mode == _SPELL_MODE, hrg.decode("utf-8", "surrogateescape"))
                summary["hrgs"][key] = summary["hrgs"].get(key, 0) + count
    summary["records"] += len(responses)
    summary["not_requests"] += not_requests


def _spell_hrgs(responses):
    """Each response's first "HRG" before its episodes, None where it has none."""
    found = []
    for response in responses:
        episodes = response.find(_EPISODES)
        match = _HRG.search(response, 0, episodes if episodes >= 0 else len(response))
        found.append(match.group(1) if match else None)
    return found


def _episode_hrgs(responses):
    """The "HRG"s of the responses' episodes, and the number of responses with an episode that has
    none, or an empty or error one."""
    found, ungrouped = [], 0
    for response in responses:
        episodes = response.find(_EPISODES)
        hrgs = _HRG.findall(response, episodes) if episodes >= 0 else []
        count = response.count(_EPISODE, episodes) if episodes >= 0 else 0
        if len(hrgs) > count:
            hrgs = _first_hrgs(response, episodes)
        if not hrgs or len(hrgs) != count or _ERROR_HRG in hrgs or b"" in hrgs:
            ungrouped += 1
        found += hrgs
    return found, ungrouped


def _first_hrgs(response, episodes):
    """Each episode's first "HRG", as the host takes it: an episode repeats it when ExtraEpisodeItems
    asks for it. An episode starts where its "Success" stands, which it has once."""
    hrgs, start = [], response.find(_EPISODE, episodes)
    while start >= 0:
        end = response.find(_EPISODE, start + len(_EPISODE))
        match = _HRG.search(response, start, end if end >= 0 else len(response))
        if match:
            hrgs.append(match.group(1))
        start = end
    return hrgs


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
    if b"\r" in data:
        lines = [line[:-1] if line.endswith(b"\r") else line for line in lines]
    summary = _new_summary()
    responses = list(setup.grouper().group_many(lines))
    _count_responses(summary, lines, responses)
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
        self.held = None  # the modes whose columns the outputs have, when not the header's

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
    outputs, refused = frames.group_rows(setup.grouper(), convention, rows, lines, overlong, held=options.held)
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


def group_files(client, inputs, out_dir, data=None, library=None, ship_data=False, part_bytes=None,
                mode=None, delimiter=",", array_separator=";", keep=(), extra_items=()):
    """Groups the files `inputs` (JSON lines, or CSV files by the flat-file convention when they end
    in .csv) on the cluster of `client` (None: Dask's default scheduler in this process). JSON lines
    give `out_dir/part-00000.jsonl`, ... whose concatenation in name order is what `quorvane group`
    writes for the inputs one after the other; CSV files give a folder `out_dir/part-NNNNN/` per part
    with the convention's files. Parts are of about `part_bytes`, by default a few for each worker
    and at most 32 MB. The inputs, `out_dir` and, unless `ship_data`, the reference data
    folder `data` must be readable at the same paths by every worker; with `ship_data` the six data
    files are read here and sent once to each worker. Writes `out_dir/summary.csv` (Group, Level,
    HRG, Count) at the end and returns the summary as a dict."""
    if delimiter not in (",", ";", "|", "\t"):
        raise ValueError(f"quorvane: the delimiter must be one of , ; | or a tab, not {delimiter!r}")
    inputs, out_dir = [os.path.abspath(path) for path in inputs], os.path.abspath(out_dir)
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
    if part_bytes is None:
        workers = len(client.scheduler_info()["workers"]) if client is not None else os.cpu_count()
        total = sum(os.path.getsize(path) for path in inputs)
        part_bytes = min(MAX_PART_BYTES, max(_MIN_PART_BYTES, total // (_PARTS_PER_WORKER * max(workers, 1)) + 1))
    tasks = []
    if kinds == {True}:
        options = _CsvOptions(mode, delimiter, array_separator, keep, extra_items)
        modes = setup.modes(client)
        # A header error stops the run here. Every part has the columns of the modes any input holds.
        conventions = [options.convention(modes, csvfile.read_header(path, delimiter)[0]) for path in inputs]
        options.held = [name for name in modes if any(name in c.held_set for c in conventions)]
        for path, convention in zip(inputs, conventions):
            for start, end, line, overlong in csvfile.split(path, part_bytes, convention, delimiter):
                folder = os.path.join(out_dir, f"part-{len(tasks):05d}")
                tasks.append(dask.delayed(_group_csv_part, pure=False)(setup, options, modes, path, start, end, line,
                                                                        overlong, folder))
    else:
        for path in inputs:
            for start, end in _jsonl_parts(path, part_bytes):
                out_path = os.path.join(out_dir, f"part-{len(tasks):05d}.jsonl")
                tasks.append(dask.delayed(_group_jsonl_part, pure=False)(setup, path, start, end, out_path))
    total = _new_summary()
    for summary in _as_completed(client, tasks):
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


def _as_completed(client, tasks):
    """The tasks' results as they come, so that each is taken in while the others run."""
    if client is None:
        yield from dask.compute(*tasks)
        return
    for _, result in as_completed(client.compute(tasks), with_results=True):
        yield result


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
