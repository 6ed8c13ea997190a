"""pandas frames in the flat-file convention of `quorvane group --format csv`.

Read a file for it with `pandas.read_csv(path, dtype=str, keep_default_na=False)`, so that every cell
stays the text it is in the file (leading zeros and empty cells included)."""

import json

import pandas as pd

from quorvane import flatfile
from quorvane.grouper import Grouper


def _texts(column):
    """A column's cells as texts; a missing value is the empty text."""
    return ["" if v is None or (isinstance(v, float) and v != v) else str(v) for v in column.tolist()]


def rows_of(df):
    """The rows of `df` as tuples of texts."""
    if not len(df.columns):
        return [()] * len(df)
    return list(zip(*(_texts(df[c]) for c in df.columns)))


def group_frame(df, mode=None, array_separator=";", keep=(), extra_items=(), grouper=None, threads=1):
    """Groups the rows of `df` (one per episode) and returns the frames (episodes, spells, unbundled,
    errors) that `quorvane group --format csv` writes for the same rows. `Line` counts as the host
    does for a file whose cells hold no line breaks: the header is line 1. A row with no mode raises
    ValueError. `grouper` defaults to one on the bundled sample."""
    owned = grouper is None
    grouper = grouper or Grouper()
    try:
        modes = flatfile.modes_of(grouper.schema())
        return group_rows(grouper, modes, [str(c) for c in df.columns], rows_of(df), 2, mode, array_separator,
                          keep, extra_items, threads)
    finally:
        if owned:
            grouper.close()


def group_rows(grouper, modes, header, rows, first_line, mode=None, array_separator=";", keep=(),
               extra_items=(), threads=1, met=None):
    """The four frames of `rows` under `header`, the first row numbered `first_line`; `met` (the
    modes whose columns the frames carry) defaults to the modes of the rows."""
    convention = flatfile.Convention(modes, header, mode, array_separator, keep, extra_items)
    for position, row in enumerate(rows):
        if convention.row_mode(row) == "":
            raise ValueError(f"quorvane: row {position} (line {first_line + position}) has no mode: "
                             "give it a Group, or give a mode")
    runs = list(flatfile.spells(convention, rows))
    if met is None:
        met = {run[0] for run in runs}
    outputs = flatfile.Outputs(modes, met, array_separator, keep, extra_items)
    requests = (flatfile.request_text(convention.request(m, sid, [rows[p] for p in positions]))
                for m, sid, positions in runs)
    keep_columns = convention.keep_columns
    for (m, sid, positions), response in zip(runs, grouper.group_many(requests, threads=threads)):
        outputs.add(m, sid, [first_line + p for p in positions],
                    [[rows[p][c] for c in keep_columns] for p in positions], json.loads(response))
    return (frame(outputs.episodes, outputs.episode_columns), frame(outputs.spells, outputs.spell_columns),
            frame(outputs.unbundled, flatfile.UNBUNDLED_COLUMNS), frame(outputs.errors, flatfile.ERROR_COLUMNS))


def frame(rows, columns):
    """A frame of text cells, but for `Line`, a number."""
    frame = pd.DataFrame(rows, columns=columns, dtype=object)
    frame["Line"] = frame["Line"].astype("int64")
    return frame
