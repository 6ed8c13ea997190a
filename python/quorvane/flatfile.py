"""The flat-file convention of `quorvane group --format csv`, over rows of texts: one row per episode,
consecutive rows of one `SpellId` and mode forming a spell; and the output tables made of the
responses. The item names of each mode come from the plug-in's schema."""

import json
import re

EPISODE_COLUMNS = ["Line", "Group", "SpellId", "Id"]
SPELL_COLUMNS = ["Line", "Group", "SpellId"]
UNBUNDLED_COLUMNS = ["Line", "SpellId", "Id", "Level", "HRG"]
ERROR_COLUMNS = ["Line", "SpellId", "Id", "Field", "Message", "Value", "Index"]
REJECTED_COLUMNS = ["Line", "Reason", "Text"]
SUMMARY_COLUMNS = ["Group", "Level", "HRG", "Count"]

_NUMBERED = re.compile(r"^(.+)_([0-9]+)$")
_FIXED_OUTPUTS = ("Id", "Errors")


class ModeFields:
    """What the schema says of one mode: its input items (and which are arrays), its outputs."""

    def __init__(self, mode):
        self.name = mode["Name"]
        self.inputs = {f["Name"]: f["Type"] == "stringarray" for f in mode["InputEpisodeFields"]}
        self.spell_outputs = [f["Name"] for f in mode["OutputSpellFields"] if f["Name"] not in _FIXED_OUTPUTS]
        self.episode_outputs = [f["Name"] for f in mode["OutputEpisodeFields"] if f["Name"] not in _FIXED_OUTPUTS]


def modes_of(schema):
    """The schema's modes in its order, by name."""
    return {m["Name"]: ModeFields(m) for m in schema["SpellEpisode"]["Modes"]}


class Convention:
    """How the rows under one header become requests. Raises ValueError for a header that cannot be
    read by the convention."""

    def __init__(self, modes, header, mode=None, array_separator=";", keep=(), extra_items=()):
        self.modes = modes
        self.header = list(header)
        self.mode = mode
        self.array_separator = array_separator
        self.keep = list(keep)
        self.extra_items = list(extra_items)
        seen = set()
        for name in self.header:
            if name in seen:
                raise ValueError(f"quorvane: the header holds the column {name} twice")
            seen.add(name)
        if mode is not None and mode not in modes:
            raise ValueError(f"quorvane: unknown mode {mode}; the modes are {', '.join(modes)}")
        self.group_column = self.header.index("Group") if "Group" in seen else None
        if self.group_column is None and mode is None:
            raise ValueError("quorvane: the rows name no mode: give them a Group column, or a mode")
        self.spell_column = self.header.index("SpellId") if "SpellId" in seen else None
        missing = [name for name in self.keep if name not in seen]
        if missing:
            raise ValueError(f"quorvane: the columns to keep {', '.join(missing)} are not in the header")
        self.keep_columns = [self.header.index(name) for name in self.keep]
        self._items = {name: self._items_of(fields, seen) for name, fields in modes.items()}

    def _items_of(self, fields, seen):
        """(item, column, None) for a single item or a separated array, (item, None, columns) for a
        numbered one."""
        numbered = {}
        for index, name in enumerate(self.header):
            match = _NUMBERED.match(name)
            if match and fields.inputs.get(match.group(1)):
                numbered.setdefault(match.group(1), []).append((int(match.group(2)), index))
        items = []
        for item, is_array in fields.inputs.items():
            if item in numbered:
                if item in seen:
                    raise ValueError(f"quorvane: the header gives {item} both as one column and as numbered columns")
                items.append((item, None, [index for _, index in sorted(numbered[item])]))
            elif item in seen:
                items.append((item, self.header.index(item), is_array))
        return items

    def row_mode(self, row):
        """The row's mode; empty when it has none."""
        if self.group_column is not None and row[self.group_column] != "":
            return row[self.group_column]
        return self.mode or ""

    def spell_id(self, row):
        return row[self.spell_column] if self.spell_column is not None else None

    def same_spell(self, row, mode, spell_id):
        """Whether `row` continues the spell of `mode` and `spell_id` (without a SpellId column, every
        row is a spell of its own)."""
        return self.spell_column is not None and row[self.spell_column] == spell_id and self.row_mode(row) == mode

    def request(self, mode, spell_id, rows):
        items = self._items.get(mode, ())
        separator = self.array_separator
        episodes = []
        for row in rows:
            episode = {}
            for item, column, form in items:
                if column is None:
                    episode[item] = [row[i] for i in form if row[i] != ""]
                elif form:
                    cell = row[column]
                    episode[item] = cell.split(separator) if cell != "" else []
                else:
                    episode[item] = row[column]
            episodes.append(episode)
        spell = {} if spell_id is None else {"Id": spell_id}
        spell["Episodes"] = episodes
        request = {"Group": mode, "Spell": spell}
        if self.extra_items:
            request["ExtraSpellItems"] = self.extra_items
            request["ExtraEpisodeItems"] = self.extra_items
        return request


def request_text(request):
    return json.dumps(request, ensure_ascii=False, separators=(",", ":"))


def spells(convention, rows):
    """The spells of `rows`, in order: (mode, spell id, [row positions]). A row with no mode is in
    none and ends the spell before it; the caller accounts for it."""
    current = None
    for position, row in enumerate(rows):
        mode = convention.row_mode(row)
        if mode == "":
            if current is not None:
                yield current
            current = None
            continue
        if current is not None and convention.same_spell(row, current[0], current[1]):
            current[2].append(position)
            continue
        if current is not None:
            yield current
        current = (mode, convention.spell_id(row), [position])
    if current is not None:
        yield current


class Outputs:
    """The rows of episodes, spells, unbundled and errors made of the responses, with the columns of
    the modes met."""

    def __init__(self, modes, met, array_separator=";", keep=(), extra_items=()):
        self.array_separator = array_separator
        self.extra_items = list(extra_items)
        episode_fields, spell_fields = [], []
        for name, fields in modes.items():
            if name in met:
                episode_fields += [f for f in fields.episode_outputs if f not in episode_fields]
                spell_fields += [f for f in fields.spell_outputs if f not in spell_fields]
        self.episode_fields = episode_fields + [f for f in extra_items if f not in episode_fields and f != "Id"]
        self.spell_fields = spell_fields + [f for f in extra_items if f not in spell_fields and f != "Id"]
        self.keep = list(keep)
        self.episode_columns = EPISODE_COLUMNS + self.episode_fields + self.keep
        self.spell_columns = SPELL_COLUMNS + self.spell_fields + self.keep
        self.episodes, self.spells, self.unbundled, self.errors = [], [], [], []
        self.hrgs = {}  # (mode, level, HRG) -> count

    def _text(self, value):
        if value is None:
            return ""
        if isinstance(value, list):
            return self.array_separator.join(v for v in value if isinstance(v, str))
        return value if isinstance(value, str) else ""

    def add(self, mode, spell_id, lines, keeps, response):
        """One spell's response; `lines` and `keeps` are those of its rows."""
        sid = spell_id if spell_id is not None else ""
        text = self._text
        episodes = response.get("Episodes") or []
        self.spells.append([lines[0], mode, sid] + [text(response.get(f)) for f in self.spell_fields] + keeps[0])
        self._details(response, lines[0], sid, "", "spell")
        spell_hrg = response.get("HRG")
        if isinstance(spell_hrg, str):
            self._count(mode, "spell", spell_hrg)
        for position, line in enumerate(lines):
            episode = episodes[position] if position < len(episodes) else {}
            eid = text(episode.get("Id"))
            self.episodes.append([line, mode, sid, eid] + [text(episode.get(f)) for f in self.episode_fields]
                                 + keeps[position])
            self._details(episode, line, sid, eid, "episode")
            hrg = episode.get("HRG")
            if not isinstance(spell_hrg, str) and isinstance(hrg, str) and hrg != "":
                self._count(mode, "episode", hrg)

    def _details(self, record, line, spell_id, episode_id, level):
        for hrg in record.get("UnbundledHRG") or ():
            self.unbundled.append([line, spell_id, episode_id, level, hrg])
        for error in record.get("Errors") or ():
            self.errors.append([line, spell_id, episode_id] +
                               [self._text(error.get(k)) for k in ("Field", "Message", "Value", "Index")])

    def _count(self, mode, level, hrg):
        key = (mode, level, hrg)
        self.hrgs[key] = self.hrgs.get(key, 0) + 1


def summary_rows(hrgs):
    """The rows of summary.csv from HRG counts, by mode, level and falling count."""
    return [[mode, level, hrg, count] for (mode, level, hrg), count in
            sorted(hrgs.items(), key=lambda item: (item[0][0], item[0][1], -item[1], item[0][2]))]
