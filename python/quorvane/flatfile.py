"""The flat-file convention of `quorvane group --format csv`, over rows of texts: one row per episode,
consecutive rows of one mode and one `SpellId` forming a spell; and the output tables made of the
responses. The item names of each mode come from the plug-in's schema."""

import json

EPISODE_COLUMNS = ["Line", "Group", "SpellId", "Id"]
SPELL_COLUMNS = ["Line", "Group", "SpellId"]
UNBUNDLED_COLUMNS = ["Line", "SpellId", "Id", "Level", "HRG"]
ERROR_COLUMNS = ["Line", "SpellId", "Id", "Field", "Message", "Value", "Index"]
REJECTED_COLUMNS = ["Line", "Reason", "Text"]
SUMMARY_COLUMNS = ["Group", "Level", "HRG", "Count"]

# Beyond it a file of one SpellId would make one request of the whole file.
MAX_SPELL_ROWS = 10000

_FIXED_OUTPUTS = ("Id", "Errors")
_ERROR_PARTS = ("Field", "Message", "Value", "Index")


class ModeFields:
    """What the schema says of one mode: its input items in order (and which are arrays), its outputs."""

    def __init__(self, mode):
        self.name = mode["Name"]
        self.inputs = {f["Name"]: f["Type"] == "stringarray" for f in mode["InputEpisodeFields"]}
        self.spell_outputs = [f["Name"] for f in mode["OutputSpellFields"] if f["Name"] not in _FIXED_OUTPUTS]
        self.episode_outputs = [f["Name"] for f in mode["OutputEpisodeFields"] if f["Name"] not in _FIXED_OUTPUTS]
        # The HRG is the spell's, counted once a spell, or each episode's.
        self.spell_level_hrg = "HRG" in self.spell_outputs


def modes_of(schema):
    """The schema's modes in its order, by name."""
    return {m["Name"]: ModeFields(m) for m in schema["SpellEpisode"]["Modes"]}


def _numbered(name):
    """("Diagnosis", 12) for "Diagnosis_12"; numbers start at 1 and have no leading zero."""
    mark = name.rfind("_")
    digits = name[mark + 1:]
    if mark <= 0 or not digits or len(digits) > 9 or digits[0] == "0" or not digits.isascii() or not digits.isdigit():
        return None
    return name[:mark], int(digits)


class Convention:
    """How the rows under one header become requests. Raises ValueError for a header the convention
    cannot read, or an unknown `mode`."""

    def __init__(self, modes, header, mode=None, array_separator=";", keep=(), extra_items=()):
        self.modes = modes
        self.header = list(header)
        self.mode = mode or ""
        self.array_separator = array_separator
        self.keep = list(keep)
        self.extra_items = list(extra_items)
        if self.mode and self.mode not in modes:
            raise ValueError(f'quorvane: unknown mode "{self.mode}" (the modes are {", ".join(modes)})')
        named, numbered = {}, {}
        for column, name in enumerate(self.header):
            if name in named:
                raise ValueError(f'quorvane: the header has the column "{name}" twice')
            named[name] = column
            parts = _numbered(name)
            if parts:
                numbered.setdefault(parts[0], []).append((parts[1], column))
        self.group_column = named.get("Group")
        self.spell_column = named.get("SpellId")
        if self.group_column is None and not self.mode:
            raise ValueError('quorvane: there is no "Group" column to give each row\'s mode: give a mode')
        missing = [name for name in self.keep if name not in named]
        if missing:
            raise ValueError(f'quorvane: the column "{missing[0]}" to keep is not in the header')
        self.keep_columns = [named[name] for name in self.keep]
        # With a Group column a row may name any mode, so the outputs have the columns of them all.
        self.held = [name for name in modes if self.group_column is not None or name == self.mode]
        self.held_set = set(self.held)
        self._items = {name: self._items_of(modes[name], named, numbered) for name in self.held}
        self.id_columns = {name: named.get("Id") if "Id" in modes[name].inputs else None for name in self.held}

    def _items_of(self, fields, named, numbered):
        """(item, kind, columns) in the schema's order: kind "cell", "separated" or "numbered"."""
        items = []
        for item, is_array in fields.inputs.items():
            if is_array and item in numbered:
                if item in named:
                    raise ValueError(f'quorvane: the array item {item} has both a column "{item}" and numbered '
                                     f'columns such as "{item}_{min(numbered[item])[0]}": use one form')
                items.append((item, "numbered", [column for _, column in sorted(numbered[item])]))
            elif item in named:
                items.append((item, "separated" if is_array else "cell", [named[item]]))
        return items

    def key(self, row):
        """The row's spell key: its mode (the Group cell, else the convention's mode; empty when it
        has none) and its SpellId cell."""
        mode = row[self.group_column] if self.group_column is not None else ""
        return (mode or self.mode, row[self.spell_column] if self.spell_column is not None else None)

    def request(self, mode, spell_id, rows):
        separator = self.array_separator
        episodes = []
        for row in rows:
            episode = {}
            for item, kind, columns in self._items[mode]:
                if kind == "cell":
                    episode[item] = row[columns[0]]
                elif kind == "numbered":
                    episode[item] = [row[c] for c in columns if row[c] != ""]
                else:
                    cell = row[columns[0]]
                    episode[item] = cell.split(separator) if cell != "" else []
            episodes.append(episode)
        request = {"Group": mode}
        if self.extra_items:
            request["ExtraSpellItems"] = self.extra_items
            request["ExtraEpisodeItems"] = self.extra_items
        spell = {} if spell_id is None else {"Id": spell_id}
        spell["Episodes"] = episodes
        request["Spell"] = spell
        return request


def request_text(request):
    return json.dumps(request, ensure_ascii=False, separators=(",", ":"))


class Spells:
    """The spells of a run of rows, in order, as (mode, spell id, [row positions]), and the rows that
    make no episode as (position, reason). `overlong` is the key of a spell that already has its most
    rows before these: the rows here that continue it are rejected."""

    def __init__(self, convention, rows, overlong=None):
        self.spells, self.rejected = [], []
        last, is_open = overlong, overlong is not None
        full = is_open
        for position, row in enumerate(rows):
            key = convention.key(row)
            if not key[0]:
                self.rejected.append((position, 'no mode: the "Group" cell is empty and no --mode is given'))
                is_open = False
                continue
            if key[0] not in convention.held_set:
                self.rejected.append((position, f'unknown mode "{key[0]}"'))
                is_open = False
                continue
            if convention.spell_column is not None and is_open and key == last:
                if full or len(self.spells[-1][2]) == MAX_SPELL_ROWS:
                    full = True
                    self.rejected.append((position, f"the spell already has {MAX_SPELL_ROWS} rows, the most one "
                                                    "spell takes"))
                    continue
                self.spells[-1][2].append(position)
                continue
            self.spells.append((key[0], key[1], [position]))
            last, is_open, full = key, True, False


def _grouped(hrg):
    return hrg not in ("", "UZ01Z")


def _text(value, separator):
    if isinstance(value, str):
        return value
    if isinstance(value, list):
        return separator.join(v for v in value if isinstance(v, str))
    return ""


class Outputs:
    """The rows of episodes, spells, unbundled and errors made of the responses, with the columns of
    the modes the convention holds, and the counts of summary.csv."""

    def __init__(self, convention, held=None):
        self.convention = convention
        modes = convention.modes
        episode_fields, spell_fields = [], []
        for name in held or convention.held:
            episode_fields += [f for f in modes[name].episode_outputs if f not in episode_fields]
            spell_fields += [f for f in modes[name].spell_outputs if f not in spell_fields]
        for extra in convention.extra_items:
            if extra not in _FIXED_OUTPUTS:
                episode_fields += [extra] if extra not in episode_fields else []
                spell_fields += [extra] if extra not in spell_fields else []
        self.episode_fields, self.spell_fields = episode_fields, spell_fields
        self.episode_columns = EPISODE_COLUMNS + episode_fields + convention.keep
        self.spell_columns = SPELL_COLUMNS + spell_fields + convention.keep
        self.episodes, self.spells, self.unbundled, self.errors = [], [], [], []
        self.hrgs = {}  # (mode, spell level, HRG) -> count
        self.modes = {}  # mode -> [spells grouped, not grouped]

    def add(self, mode, spell_id, rows, lines, response):
        """One spell's response (a dict; None when there is none); `rows` and `lines` are those of its
        rows. Every row gets its episode row, whatever the response holds, in the order the response
        holds its members."""
        convention, separator = self.convention, self.convention.array_separator
        sid = spell_id if spell_id is not None else ""
        id_column = convention.id_columns[mode]
        ids = [row[id_column] if id_column is not None else "" for row in rows]
        spell_level = convention.modes[mode].spell_level_hrg
        spell_cells = dict.fromkeys(self.spell_fields, "")
        met, hrgs = 0, []
        for name, value in (response or {}).items():
            if name in ("Success", "Episodes"):
                for episode in value if name == "Episodes" and isinstance(value, list) else ():
                    if met == len(rows):
                        break
                    if isinstance(episode, dict):
                        hrgs.append(self._episode(mode, sid, rows[met], lines[met], ids[met], episode, spell_level))
                        met += 1
                continue
            self._member(name, value, spell_cells, lines[0], sid, "", "spell")
        for position in range(met, len(rows)):
            self._episode(mode, sid, rows[position], lines[position], ids[position], {}, spell_level)
        texts = [_text(spell_cells[f], separator) for f in self.spell_fields]
        spell_hrg = self._count(mode, spell_level, texts, self.spell_fields, True)
        # Grouped or not as the host's summary tells: APC by its spell's HRG, the others by every episode's.
        if response is not None and response.get("Success") in (True, False):
            grouped = _grouped(spell_hrg) if mode == "APC" else bool(hrgs) and all(_grouped(h) for h in hrgs)
            counts = self.modes.setdefault(mode, [0, 0])
            counts[0 if grouped else 1] += 1
        keep = [rows[0][c] for c in convention.keep_columns]
        self.spells.append([lines[0], mode, sid] + texts + keep)

    def _member(self, name, value, cells, line, spell_id, episode_id, level):
        if name == "Errors" and isinstance(value, list):
            for error in value:
                if isinstance(error, dict):
                    self.errors.append([line, spell_id, episode_id] +
                                       [error.get(p) if isinstance(error.get(p), str) else "" for p in _ERROR_PARTS])
            return
        if name in cells:
            cells[name] = value
        if name == "UnbundledHRG" and isinstance(value, list):
            self.unbundled += [[line, spell_id, episode_id, level, hrg] for hrg in value if isinstance(hrg, str)]

    def _episode(self, mode, spell_id, row, line, episode_id, episode, spell_level):
        cells = dict.fromkeys(self.episode_fields, "")
        for name, value in episode.items():
            self._member(name, value, cells, line, spell_id, episode_id, "episode")
        separator = self.convention.array_separator
        texts = [_text(cells[f], separator) for f in self.episode_fields]
        self.episodes.append([line, mode, spell_id, episode_id] + texts +
                             [row[c] for c in self.convention.keep_columns])
        return self._count(mode, spell_level, texts, self.episode_fields, False)

    def _count(self, mode, spell_level, texts, fields, at_spell):
        """The HRG of a spell or an episode row, counted when that is the level the mode groups at."""
        hrg = texts[fields.index("HRG")] if "HRG" in fields else ""
        if hrg and spell_level == at_spell:
            key = (mode, spell_level, hrg)
            self.hrgs[key] = self.hrgs.get(key, 0) + 1
        return hrg


def merge_counts(total, part):
    for key, count in part.items():
        total[key] = total.get(key, 0) + count


def summary_rows(hrgs):
    """The rows of summary.csv from HRG counts: by mode, then the most frequent first."""
    ordered = sorted(hrgs.items(), key=lambda item: (item[0][0], not item[0][1], -item[1], item[0][2]))
    return [[mode, "spell" if spell_level else "episode", hrg, count] for (mode, spell_level, hrg), count in ordered]
