#!/usr/bin/python3
"""Writes the cipher cross-check files of tests/data/cipher/ with an independent Blowfish.

The data-file reader is checked against files it did not write itself: the cipher here is Debian's
pycryptodome (python3-pycryptodome), not the plug-in's. The output is the same on every run, so the
committed files can be made again and compared. Run with Debian's Python: /usr/bin/python3.
"""
import pathlib
import random
import sys

from Cryptodome.Cipher import Blowfish

KEY = b"K_9051marigold"
CHUNK = 4096  # the reader deciphers the files in chunks of this size
CROSSCHECK_SIZE = 9016  # a whole number of blocks, and past two chunk boundaries


def encipher(plain: bytes) -> bytes:
    """Zero-pads to whole 8-byte blocks; each block's two 32-bit halves are stored little-endian."""
    padded = plain + b"\0" * (-len(plain) % 8)
    cipher = Blowfish.new(KEY, Blowfish.MODE_ECB)
    out = bytearray()
    for at in range(0, len(padded), 8):
        block = padded[at:at + 8]
        swapped = block[3::-1] + block[7:3:-1]
        enciphered = cipher.encrypt(swapped)
        out += enciphered[3::-1] + enciphered[7:3:-1]
    return bytes(out)


def inside_quotes(text: bytes, position: int) -> bool:
    return text[:position].count(b'"') % 2 == 1


def crosscheck_text() -> bytes:
    """Every quoting case of the reader, rows that run across both chunk boundaries (one of them
    inside a quoted field that holds a line feed), and a last line without a line feed."""
    rows = [
        b"ListName,Code,Value\n",
        b'a,"b,c",d\n',
        b'x""y,"",z\n',
        b'multi,"line\nfeed",1\n',
        b"crlf,row,2\r\n",
    ]
    generator = random.Random(4180)
    text = b"".join(rows)
    number = 0
    while len(text) < CROSSCHECK_SIZE - 64:
        if len(text) < CHUNK <= len(text) + 48:
            # Opens a quoted field before the first boundary that closes after it.
            row = b'SPAN,"%s\n%s",%d\n' % (b"q" * (CHUNK - len(text) - 4), b"r" * 20, number)
        else:
            row = b"FILL,C%05d,%d\n" % (number, generator.randrange(100000))
        text += row
        number += 1
    last = b'tail,"end, no line feed",'
    text += last + b"9" * (CROSSCHECK_SIZE - len(text) - len(last))
    assert len(text) == CROSSCHECK_SIZE
    assert inside_quotes(text, CHUNK) and text[CHUNK - 1:CHUNK + 1].count(b"\n") == 0
    assert not inside_quotes(text, 2 * CHUNK) and text[2 * CHUNK - 1:2 * CHUNK + 1].count(b"\n") == 0
    return text


def main() -> None:
    # The cipher core against a published vector, before the byte order of the files is applied.
    vector = Blowfish.new(bytes.fromhex("0123456789abcdef"), Blowfish.MODE_ECB).encrypt(bytes.fromhex("1111111111111111"))
    assert vector.hex() == "61f9c3802281b096"
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "tests/data/cipher")
    out.mkdir(parents=True, exist_ok=True)
    crosscheck = crosscheck_text()
    padded = b"SEX,1\nSEX,2\nAge,100\n"
    assert len(padded) == 20
    files = {
        "crosscheck.csv": crosscheck,
        "crosscheck.csv.enc": encipher(crosscheck),
        "padded.csv": padded,
        "padded.csv.enc": encipher(padded),
        "empty.csv.enc": b"",
    }
    for name, data in files.items():
        (out / name).write_bytes(data)
        print(f"{out / name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
