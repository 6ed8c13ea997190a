"""pandas frames in the flat-file convention of `quorvane group --format csv`.

Read a file for it with `pandas.read_csv(path, dtype=str, keep_default_na=False)`, so that every cell
stays the text it is in the file (leading zeros and empty cells included)."""

import json

import pandas as pd

from quorvane import flatfile
from quorvane.grouper import Grouper


def _texts(column):
    """A column's cells as texts; a missing value (None, NaN, pandas.NA, NaT) is the empty text."""
    return ["" if missing else str(v) for v, missing in zip(column.tolist(), column.isna().tolist())]


def rows_of(df):
    """The rows of `df` as tuples of texts."""
    if not len(df.columns):
        return [()] * len(df)
    return list(zip(*(_texts(df[c]) for c in df.columns)))


def group_frame(df, mode=None, array_separator=";", keep=(), extra_items=(), grouper=None, threads=1):
    """Groups the rows of `df` (one per episode) and returns the frames (episodes, spells, unbundled,
    errors) that `quorvane group --format csv` writes for the same rows. `Line` counts as the host
    does for a file whose cells hold no line breaks: the header is line 1. A row the host would reject
    (no mode, an unknown one, past the most rows of a spell) raises ValueError, as does a header the
    convention cannot read. `grouper` defaults to one on the bundled sample."""
    owned = grouper is None
    grouper = grouper or Grouper()
    try:
        convention = flatfile.Convention(flatfile.modes_of(grouper.schema()), [str(c) for c in df.columns], mode,
                                         array_separator, keep, extra_items)
        rows = rows_of(df)
        outputs, rejected = group_rows(grouper, convention, rows, range(2, len(rows) + 2), threads=threads)
        if rejected:
            position, reason = rejected[0]
            raise ValueError(f"quorvane: row {position} (line {position + 2}) makes no episode: {reason}")
        return to_frames(outputs)
    finally:
        if owned:
            grouper.close()


def group_rows(grouper, convention, rows, lines, overlong=None, threads=1, held=None):
    """The outputs of `rows` (tuples of texts under the convention's header) whose lines are `lines`,
    and the rows that make no episode as (position, reason). The outputs have the columns of the
    modes `held`, by default those the convention holds."""
    spells = flatfile.Spells(convention, rows, overlong)
    outputs = flatfile.Outputs(convention, held)
    requests = (flatfile.request_text(convention.request(mode, sid, [rows[p] for p in positions]))
                for mode, sid, positions in spells.spells)
    for (mode, sid, positions), response in zip(spells.spells, grouper.group_many(requests, threads=threads)):
        outputs.add(mode, sid, [rows[p] for p in positions], [lines[p] for p in positions], json.loads(response))
    return outputs, spells.rejected


def to_frames(outputs):
    """(episodes, spells, unbundled, errors) as frames."""
    return (frame(outputs.episodes, outputs.episode_columns), frame(outputs.spells, outputs.spell_columns),
            frame(outputs.unbundled, flatfile.UNBUNDLED_COLUMNS), frame(outputs.errors, flatfile.ERROR_COLUMNS))


def frame(rows, columns):
    """A frame of text cells, but for `Line`, a number."""
    frame = pd.DataFrame(rows, columns=columns, dtype=object)
    frame["Line"] = frame["Line"].astype("int64")
    return frame
