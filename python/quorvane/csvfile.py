"""CSV files as `quorvane group --format csv` reads them: RFC 4180 held strictly (a quote inside an
unquoted cell or after a closing quote makes a record unreadable), nothing trimmed, blank lines no
records, a record that cannot be read costing only its first line; and a file cut into parts between
rows and between spells, where the reader of the whole file stands between records."""

import os
import re

import numpy

from quorvane import flatfile

_BLOCK = 1 << 22
_BOM = b"\xef\xbb\xbf"
# A record still open this far from its start is taken for a stray quote: it ends at its first line
# feed, and so does its part, so that a part stays bounded whatever the file holds.
_MAX_RECORD = 64 << 20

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
        scanner = _Scanner(file, len(_BOM) if head == _BOM else 0, 1, 0, delimiter)
        raw, _ = scanner.unit()
    if not raw:
        raise ValueError(f"quorvane: {path} is empty: a CSV input starts with its header line")
    records, unreadable = parse(raw, 1, 0, delimiter)
    # A record read before one that cannot be read on its line came first.
    if not records or unreadable and unreadable[0][0] < records[0][0]:
        why = unreadable[0][1] if unreadable else "it is blank"
        raise ValueError(f"quorvane: {path}: line 1: the header cannot be read: {why}")
    if len(records) + len(unreadable) > 1:
        # A carriage return alone ends a record but no line: the rows after it would be lost unread.
        raise ValueError(f"quorvane: {path}: line 1: the header cannot be read: "
                         "a carriage return without a line feed ends it early")
    return decode(records[0][1]), scanner.offset, scanner.line


def _odd_lines(buffer, start, end):
    """The offsets in `buffer` of the lines of buffer[start:end], whole lines, that hold an odd count
    of quotes."""
    first = buffer.find(b'"', start, end)
    if first < 0:
        return numpy.empty(0, numpy.int64)
    start = buffer.rfind(b"\n", start, first) + 1 or start
    view = numpy.frombuffer(buffer, numpy.uint8, end - start, start)
    quotes = numpy.flatnonzero(view == _QUOTE)
    feeds = numpy.flatnonzero(view == _LF)
    counts = numpy.diff(numpy.searchsorted(quotes, feeds), prepend=0)
    starts = numpy.concatenate(([0], feeds[:-1] + 1))
    return starts[counts % 2 == 1] + start


class _Scanner:
    """Follows `parse` through a file from a line start between records, keeping none of them: it
    stops only at line starts where `parse` of the whole file stands between records having read
    nothing at or past them, so that a part ending there gives the records and rejections, with
    their lines, of the whole file. `offset` and `line` are where it stands. It holds the bytes from
    the start of the record being read, at most about `_MAX_RECORD`, and skips the lines that need
    no parse (an even count of quotes) at the speed of a byte search."""

    def __init__(self, file, offset, line, width, delimiter):
        file.seek(offset)
        self._file, self._width = file, width
        self._machine = _Machine(delimiter.encode())
        self._buffer, self._base, self._ended = b"", offset, False
        self.offset, self.line = offset, line
        # The starts of the lines of [_odd_from, _odd_to) that hold an odd count of quotes.
        self._odd, self._odd_from, self._odd_to = None, 0, 0

    def _more(self):
        """Reads a block; False at the end of the file."""
        block = b"" if self._ended else self._file.read(_BLOCK)
        self._ended = not block
        self._buffer += block
        return bool(block)

    def _find(self, byte, at, until=None):
        """The index in the buffer of the first `byte` from `at`, reading on as needed, but not past
        `until` when given; -1 if none."""
        while True:
            found = self._buffer.find(byte, at)
            if found >= 0 or until is not None and len(self._buffer) > until or not self._more():
                return found

    def back(self, offset, line):
        """Stands again where the last `unit` started."""
        self.offset, self.line = offset, line

    def unit(self):
        """The bytes up to the next place a part may end, and whether one must end there."""
        start = self.offset
        forced = self.advance(start)
        return self._buffer[start - self._base:self.offset - self._base], forced

    def advance(self, target):
        """Moves to the first place past `target` where a part may end, to an earlier one where a
        part must end (True), or to the end of the file."""
        if self.offset - self._base > _BLOCK:
            self._buffer, self._base = self._buffer[self.offset - self._base:], self.offset
        while True:
            at = self.offset - self._base
            if not self._odd_from <= self.offset < self._odd_to:
                end = self._buffer.rfind(b"\n", at) + 1
                if end <= at:  # no whole line here yet: read on, keeping only this one
                    self._buffer, self._base = self._buffer[at:], self.offset
                    if not self._more():
                        self.offset = self._base + len(self._buffer)
                        return False
                    continue
                self._odd = _odd_lines(self._buffer, at, end) + self._base
                self._odd_from, self._odd_to = self.offset, self._base + end
            # A line read from between records that holds an even count of quotes ends between
            # records, or cannot be read and reading goes on from the next line.
            index = numpy.searchsorted(self._odd, self.offset)
            odd = int(self._odd[index]) if index < len(self._odd) else self._odd_to
            feed = self._buffer.find(b"\n", max(at, target - self._base), odd - self._base)
            if feed >= 0:
                self.line += self._buffer.count(b"\n", at, feed + 1)
                self.offset = self._base + feed + 1
                return False
            self.line += self._buffer.count(b"\n", at, odd - self._base)
            self.offset = odd
            if odd == self._odd_to:
                continue
            if self._settle():
                return True
            if self.offset > target or self._ended and self.offset == self._base + len(self._buffer):
                return False

    def _settle(self):
        """From a line start where a line ends inside quotes, `parse`'s steps to the first line start it
        reaches between records having read nothing past it; True when a record runs on past
        `_MAX_RECORD`, and so ends at its first line feed."""
        machine, width, base = self._machine, self._width, self._base
        machine.reset()
        pos = self.offset - base
        line, start, start_line, furthest = self.line, pos, self.line, pos
        while True:
            if machine.state == _BEGUN and machine.quoted:
                # No record ends before the line of the next quote.
                quote = self._find(b'"', pos, start + _MAX_RECORD)
                skip = len(self._buffer) if quote < 0 else self._buffer.rfind(b"\n", pos, quote) + 1 or pos
                line += self._buffer.count(b"\n", pos, skip)
                pos = skip
            if machine.state != _ROW and pos - start > _MAX_RECORD:
                self.offset = base + self._buffer.find(b"\n", start) + 1
                self.line = start_line + 1
                return True
            feed = self._find(b"\n", pos)
            if feed < 0:  # the rest of the file, which a part ends with
                self.offset = base + len(self._buffer)
                self.line = line
                return False
            following = feed + 1
            furthest = max(furthest, following)
            read = machine.feed(self._buffer[pos:following])
            ended, machine.ended = machine.ended, []
            for fields in ended if read else ():
                if width and len(fields) != width and line > start_line:
                    read = False
                    break
                start, start_line = pos, line
            if read:
                pos, line = following, line + 1
                if machine.state == _ROW:
                    start, start_line = pos, line
            else:  # reading starts again on the line after the record's first
                machine.reset()
                pos = self._buffer.find(b"\n", start) + 1
                line = start_line + 1
                start, start_line = pos, line
            if machine.state == _ROW and pos >= furthest:
                self.offset, self.line = base + pos, line
                return False


def _keys(raw, line, width, delimiter, convention):
    records, _ = parse(raw, line, width, delimiter)
    return [convention.key(decode(fields)) for _, fields in records]


def split(path, part_bytes, convention, delimiter):
    """The parts of `path` as (start offset, end offset, line of the first row, overlong) of about
    `part_bytes` each. A part ends between records as the whole file reads, and its last spell takes
    the rows after it that continue it (rows that cannot be read do not end a spell), up to the most
    rows of a spell; `overlong` is the key of a spell that reached them before the part, whose rows
    there are rejected. Raises ValueError for a header the convention cannot read."""
    size = os.path.getsize(path)
    header, first, line = read_header(path, delimiter)
    width = len(header)
    with_spells = convention.spell_column is not None
    parts = []
    start, start_line, overlong = first, line, None
    with open(path, "rb") as file:
        scanner = _Scanner(file, first, line, width, delimiter)
        while True:
            forced = scanner.advance(start + part_bytes)
            cut, cut_line, following = scanner.offset, scanner.line, None
            if with_spells and not forced:
                # The first row that can be read after the target's stays too, and so does each row
                # after it that continues its spell.
                last, pulled, unreadable = None, 0, 0
                while unreadable < flatfile.MAX_SPELL_ROWS and scanner.offset < size:
                    raw, forced = scanner.unit()
                    keys = _keys(raw, cut_line, width, delimiter, convention)
                    if keys and last is not None and keys[0] != last:
                        scanner.back(cut, cut_line)
                        break
                    if keys and pulled >= flatfile.MAX_SPELL_ROWS:
                        following = last
                        scanner.back(cut, cut_line)
                        break
                    for key in keys:
                        pulled = pulled + 1 if last is None or key == last else 1
                        last = key
                    unreadable = 0 if keys else unreadable + 1
                    cut, cut_line = scanner.offset, scanner.line
                    if forced:
                        break
            if cut >= size:
                break
            parts.append((start, cut, start_line, overlong))
            start, start_line, overlong = cut, cut_line, following
    parts.append((start, size, start_line, overlong))
    return parts
