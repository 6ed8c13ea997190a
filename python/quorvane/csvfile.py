"""A CSV file (RFC 4180) cut into rows at the byte level: a line feed ends a row unless it stands
inside quotes, which an odd count of quotation marks since the row's start shows. So a file is split
between rows, and between spells, with one pass of byte counts and no parse of the whole file."""

import csv
import io
import os

_BLOCK = 1 << 22
_BOM = b"\xef\xbb\xbf"


class RowReader:
    """The rows of a file from `offset`, as raw bytes with their line end. `quotes` is the count of
    quotation marks between the start of the row `offset` stands in and `offset`."""

    def __init__(self, file, offset, quotes=0):
        file.seek(offset)
        self._file = file
        self.offset = offset  # where the next row starts
        self._buffer = b""
        self._quotes = quotes

    def next(self):
        """The next row's bytes, None at the end of the file; the last may lack its line feed."""
        position = 0
        quotes = self._quotes
        while True:
            feed = self._buffer.find(b"\n", position)
            if feed < 0:
                quotes += self._buffer.count(b'"', position)
                position = len(self._buffer)
                block = self._file.read(_BLOCK)
                if not block:
                    row, self._buffer = self._buffer, b""
                    self._quotes = 0
                    self.offset += len(row)
                    return row or None
                self._buffer += block
                continue
            quotes += self._buffer.count(b'"', position, feed)
            position = feed + 1
            if quotes % 2 == 0:
                row, self._buffer = self._buffer[:position], self._buffer[position:]
                self._quotes = 0
                self.offset += len(row)
                return row


def is_unterminated(row):
    return row.count(b'"') % 2 == 1


def parse_row(raw, delimiter):
    """The fields of one row's bytes; bytes that are not UTF-8 are kept as they are."""
    text = raw.decode("utf-8", "surrogateescape")
    return next(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter), [])


def read_header(path, delimiter):
    """(the header's fields, the offset of the first row, the line feeds before it); a byte order
    mark is skipped."""
    with open(path, "rb") as file:
        raw = RowReader(file, 0).next() or b""
    fields = parse_row(raw[len(_BOM):] if raw.startswith(_BOM) else raw, delimiter)
    return fields, len(raw), raw.count(b"\n")


def split(path, part_bytes, delimiter, spell_key):
    """The parts of `path` as (start offset, end offset, line number of the first row) of about
    `part_bytes` each, cut only where `spell_key` of the fields of two rows side by side differ."""
    size = os.path.getsize(path)
    _, first, feeds = read_header(path, delimiter)
    starts = [(first, feeds + 1)]
    with open(path, "rb") as file:
        file.seek(first)
        position, quotes = first, 0
        while position + part_bytes < size:
            target = position + part_bytes
            while position < target:
                block = file.read(min(_BLOCK, target - position))
                quotes += block.count(b'"')
                feeds += block.count(b"\n")
                position += len(block)
            reader = RowReader(file, target, quotes % 2)
            # The rest of the row the target falls in stays with this part, and so does each row
            # after it that continues the same spell.
            tail = reader.next()
            if tail is None:
                break
            feeds += tail.count(b"\n")
            row = reader.next()
            previous = spell_key(parse_row(row, delimiter)) if row is not None else None
            while row is not None:
                following = reader.offset
                feeds += row.count(b"\n")
                row = reader.next()
                if row is None:
                    break
                key = spell_key(parse_row(row, delimiter))
                if key is None or key != previous:
                    break
                previous = key
            if row is None:
                break
            position, quotes = following, 0
            starts.append((position, feeds + 1))
            file.seek(position)
    return [(start, end, line) for (start, line), (end, _) in zip(starts, starts[1:] + [(size, 0)])]
