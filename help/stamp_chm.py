"""Sets the two build times that chmcmd writes into a compiled help file, so
that one commit always gives the same TWHelp.chm.

chmcmd (Free Pascal's fp-utils) stores the time of day of the build, in
milliseconds, twice: in the file's ITSF header (big-endian, offset 0x10) and
in the #SYSTEM file's record 10 (little-endian). It reads the clock through
system calls of its own, so neither SOURCE_DATE_EPOCH nor faketime reaches
it. This writes the time of day of SOURCE_DATE_EPOCH (midnight when unset)
into both, in place.

    python3 stamp_chm.py TWHelp.chm

Standard library only.
"""

import os
import struct
import sys

SYSTEM_TIME_RECORD = 10


def encint(data, pos):
    """A CHM variable-length integer at pos: (value, position after it)."""
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def find_entry(data, wanted):
    """(section, offset, length) of a file in the CHM's directory."""
    directory = struct.unpack_from("<Q", data, 0x48)[0]
    if data[directory:directory + 4] != b"ITSP":
        raise ValueError("no ITSP directory header")
    header_length = struct.unpack_from("<I", data, directory + 0x08)[0]
    chunk_size = struct.unpack_from("<I", data, directory + 0x10)[0]
    chunks = struct.unpack_from("<I", data, directory + 0x2C)[0]
    first = directory + header_length
    for index in range(chunks):
        chunk = first + index * chunk_size
        if data[chunk:chunk + 4] != b"PMGL":
            continue
        free = struct.unpack_from("<I", data, chunk + 4)[0]
        pos, end = chunk + 20, chunk + chunk_size - free
        while pos < end:
            length, pos = encint(data, pos)
            name = data[pos:pos + length].decode("utf-8")
            pos += length
            section, pos = encint(data, pos)
            offset, pos = encint(data, pos)
            size, pos = encint(data, pos)
            if name == wanted:
                return section, offset, size
    raise ValueError(f"no {wanted} in the directory")


def stamp(path, milliseconds):
    with open(path, "rb") as file:
        data = bytearray(file.read())
    if data[:4] != b"ITSF" or struct.unpack_from("<I", data, 4)[0] != 3:
        raise ValueError(f"{path} is not a version 3 CHM file")
    struct.pack_into(">I", data, 0x10, milliseconds)

    section, offset, size = find_entry(data, "/#SYSTEM")
    if section != 0:
        raise ValueError("#SYSTEM is compressed")
    content = struct.unpack_from("<Q", data, 0x58)[0]
    pos, end = content + offset + 4, content + offset + size  # after its version
    found = False
    while pos + 4 <= end:
        code, length = struct.unpack_from("<HH", data, pos)
        if code == SYSTEM_TIME_RECORD and length == 4:
            struct.pack_into("<I", data, pos + 4, milliseconds)
            found = True
        pos += 4 + length
    if not found:
        raise ValueError("#SYSTEM has no time record")
    with open(path, "wb") as file:
        file.write(data)


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[2].strip(), file=sys.stderr)
        return 2
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "").strip()
    seconds = int(epoch) if epoch else 0
    try:
        stamp(sys.argv[1], (seconds % 86400) * 1000)
    except (ValueError, IndexError, struct.error) as error:
        print(f"stamp_chm: {sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
