"""CSV files as `quorvane group --format csv` reads them: RFC 4180 held strictly (a quote inside an
unquoted cell or after a closing quote makes a record unreadable), nothing trimmed, blank lines no
records, a record that cannot be read costing only its first line; and a file cut into parts between
rows and between spells, with byte counts rather than a parse of the whole file."""

import os
import re

from quorvane import flatfile

_BLOCK = 1 << 22
_BOM = b"\xef\xbb\xbf"
# A quoted region this long is taken for a stray quote: a part is then cut at a line feed, so that a
# part stays bounded whatever the file holds.
_MAX_QUOTED = 64 << 20

_ROW, _NOT_BEGUN, _BEGUN, _MIGHT_END = range(4)
_QUOTE, _CR, _LF = ord('"'), ord("\r"), ord("\n")


def _field_count(count, width):
    return f"{count} {'field' if count == 1 else 'fields'} where the header has {width}"


def _first_line(text, start):
    end = text.find(b"\n", start)
    end = len(text) if end < 0 else end
    if end > start and text[end - 1] == _CR:
        end -= 1
    return text[start:end]


class _Machine:
    """The state of one record being read, fed a line at a time."""

    def __init__(self, delimiter):
        self.delimiter = delimiter[0]
        self.stops = re.compile(b"[" + re.escape(delimiter) + b'"\r\n]')
        self.reset()

    def reset(self):
        self.state, self.quoted = _ROW, False
        self.field, self.fields, self.ended = [], [], []

    def _end_field(self):
        self.fields.append(b"".join(self.field))
        self.field = []

    def _end_record(self):
        self.ended.append(self.fields)
        self.fields = []

    def feed(self, chunk):
        """False when the chunk breaks the record."""
        i, n, d = 0, len(chunk), self.delimiter
        while i < n:
            state = self.state
            if state == _BEGUN and self.quoted:
                quote = chunk.find(b'"', i)
                if quote < 0:
                    self.field.append(chunk[i:])
                    return True
                self.field.append(chunk[i:quote])
                i, self.state = quote + 1, _MIGHT_END
                continue
            if state == _BEGUN:
                found = self.stops.search(chunk, i)
                j = found.start() if found else n
                self.field.append(chunk[i:j])
                if not found:
                    return True
                c, i = chunk[j], j + 1
                if c == _QUOTE:
                    return False
                self._end_field()
                if c == d:
                    self.state = _NOT_BEGUN
                else:
                    self._end_record()
                    self.state = _ROW
                continue
            c, i = chunk[i], i + 1
            if state == _MIGHT_END:
                if c == d:
                    self._end_field()
                    self.state = _NOT_BEGUN
                elif c == _CR or c == _LF:
                    self._end_field()
                    self._end_record()
                    self.state = _ROW
                elif c == _QUOTE:
                    self.field.append(b'"')
                    self.state = _BEGUN
                else:
                    return False
            elif c == _CR or c == _LF:
                if state == _NOT_BEGUN:
                    self._end_field()
                    self._end_record()
                self.state = _ROW
            elif c == d:
                self._end_field()
                self.state = _NOT_BEGUN
            else:
                self.state, self.quoted = _BEGUN, c == _QUOTE
                if c != _QUOTE:
                    self.field.append(chunk[i - 1:i])
        return True

    def finish(self):
        """Ends the text; False when a quoted cell is still open."""
        if self.state == _BEGUN and self.quoted:
            return False
        if self.state != _ROW:
            self._end_field()
            self._end_record()
            self.state = _ROW
        return True


def parse(text, first_line, width, delimiter):
    """The records of `text`, whose first line is numbered `first_line`, as (line, [cell bytes]); and
    the records that cannot be read, as (line, reason, their first line's bytes). With `width` not 0, a
    record of another width cannot be read. `delimiter` is one character."""
    delimiter = delimiter.encode()
    records, unreadable = [], []
    machine = _Machine(delimiter)
    n = len(text)
    pos, line = 0, first_line
    start, start_line = 0, first_line  # the record being read

    def restart(reason):
        nonlocal pos, line, start, start_line
        unreadable.append((start_line, reason, _first_line(text, start)))
        machine.reset()
        end = text.find(b"\n", start)
        pos = n if end < 0 else end + 1
        line = start_line + 1
        start, start_line = pos, line

    def deliver():
        """Hands over the records ended; False when one of them made reading start again."""
        nonlocal start, start_line
        ended, machine.ended = machine.ended, []
        for fields in ended:
            if width and len(fields) != width:
                if line > start_line:
                    restart(_field_count(len(fields), width))
                    return False
                unreadable.append((start_line, _field_count(len(fields), width), _first_line(text, start)))
            else:
                records.append((start_line, fields))
            start, start_line = pos, line  # a later record ended on the same line starts on it
        return True

    while True:
        while pos < n:
            feed = text.find(b"\n", pos)
            following = n if feed < 0 else feed + 1
            if machine.state == _ROW:
                # Most lines hold no quote and no carriage return but at their end: split at once.
                body = text[pos:following - 1 if feed >= 0 else n]
                if body.endswith(b"\r"):
                    body = body[:-1]
                if b'"' not in body and b"\r" not in body:
                    if body:
                        fields = body.split(delimiter)
                        if width and len(fields) != width:
                            unreadable.append((line, _field_count(len(fields), width), body))
                        else:
                            records.append((line, fields))
                    pos, line = following, line + 1
                    start, start_line = pos, line
                    continue
            if not machine.feed(text[pos:following]):
                restart("a quote inside an unquoted cell, or after a closing quote")
                continue
            if not deliver():
                continue
            pos, line = following, line + 1
            if machine.state == _ROW:
                start, start_line = pos, line
        if machine.state == _ROW:
            return records, unreadable
        line -= 1
        if not machine.finish():
            restart("a quoted cell is not closed")
            continue
        if deliver():
            return records, unreadable


def decode(cells):
    # Bytes that are not UTF-8 are kept as they are: they encode back to the same bytes.
    return [cell.decode("utf-8", "surrogateescape") for cell in cells]


def read_header(path, delimiter):
    """(the header's cells, the offset of the first row, the number of its line); a byte order mark
    is skipped. Raises ValueError for a file that has no header the convention can read."""
    with open(path, "rb") as file:
        head = file.read(len(_BOM))
        skipped = len(_BOM) if head == _BOM else 0
        file.seek(skipped)
        reader = _RowReader(file, skipped)
        raw = reader.next()
    if raw is None:
        raise ValueError(f"quorvane: {path} is empty: a CSV input starts with its header line")
    records, unreadable = parse(raw, 1, 0, delimiter)
    if not records:
        why = unreadable[0][1] if unreadable else "it is blank"
        raise ValueError(f"quorvane: {path}: line 1: the header cannot be read: {why}")
    return decode(records[0][1]), reader.offset, 1 + raw.count(b"\n")


class _RowReader:
    """The rows of a file from `offset` as raw bytes with their line end, cut where a line feed stands
    outside quotes (an even count of quotation marks since the row's start). `quotes` is the count
    between the start of the row `offset` stands in and `offset`."""

    def __init__(self, file, offset, quotes=0):
        file.seek(offset)
        self._file = file
        self.offset = offset  # where the next row starts
        self._buffer = b""
        self._quotes = quotes

    def next(self):
        """The next row's bytes, None at the end of the file; the last may lack its line feed."""
        position, quotes = 0, self._quotes
        while True:
            feed = self._buffer.find(b"\n", position)
            if feed < 0:
                quotes += self._buffer.count(b'"', position)
                position = len(self._buffer)
                block = self._file.read(_BLOCK)
                if not block:
                    row, self._buffer, self._quotes = self._buffer, b"", 0
                    self.offset += len(row)
                    return row or None
                self._buffer += block
                continue
            quotes += self._buffer.count(b'"', position, feed)
            position = feed + 1
            if quotes % 2 == 0 or position > _MAX_QUOTED:
                if quotes % 2:  # a stray quote: the row ends at its first line feed
                    position = self._buffer.find(b"\n") + 1
                row, self._buffer, self._quotes = self._buffer[:position], self._buffer[position:], 0
                self.offset += len(row)
                return row


def split(path, part_bytes, convention, delimiter):
    """The parts of `path` as (start offset, end offset, line of the first row, overlong) of about
    `part_bytes` each. A part ends between rows, and its last spell takes the rows after it that
    continue it (rows that cannot be read do not end a spell), up to the most rows of a spell;
    `overlong` is the key of a spell that reached them before the part, whose rows there are rejected.
    Raises ValueError for a header the convention cannot read."""
    size = os.path.getsize(path)
    header, first, line = read_header(path, delimiter)
    width = len(header)
    with_spells = convention.spell_column is not None

    def key_of(raw, line):
        records, _ = parse(raw, line, width, delimiter)
        return convention.key(decode(records[0][1])) if records else None

    parts = []
    start, start_line, overlong = first, line, None
    with open(path, "rb") as file:
        position, quotes, feeds = first, 0, line - 1
        while position + part_bytes < size:
            target = position + part_bytes
            file.seek(position)
            while position < target:
                block = file.read(min(_BLOCK, target - position))
                quotes += block.count(b'"')
                feeds += block.count(b"\n")
                position += len(block)
            reader = _RowReader(file, target, quotes % 2)
            # The rest of the row the target falls in stays with this part.
            tail = reader.next()
            if tail is None:
                break
            feeds += tail.count(b"\n")
            cut, cut_line, following = reader.offset, feeds + 1, None
            if with_spells:
                # The first row that can be read after the target's stays too, and so does each row
                # after it that continues its spell.
                last, pulled, unreadable = None, 0, 0
                while unreadable < flatfile.MAX_SPELL_ROWS:
                    row = reader.next()
                    if row is None:
                        break
                    key = key_of(row, feeds + 1)
                    if key is not None and last is not None and key != last:
                        break
                    if key is not None and pulled == flatfile.MAX_SPELL_ROWS:
                        following = last
                        break
                    pulled, unreadable = (pulled + 1, 0) if key is not None else (pulled, unreadable + 1)
                    last = key if key is not None else last
                    feeds += row.count(b"\n")
                    cut, cut_line = reader.offset, feeds + 1
            if cut >= size:
                break
            parts.append((start, cut, start_line, overlong))
            start, start_line, overlong = cut, cut_line, following
            position, quotes, feeds = cut, 0, cut_line - 1
    parts.append((start, size, start_line, overlong))
    return parts

