"""Reads what a Tunewell installer carries, the way its own loader finds it:
the files its File commands unpack (by the name the script gives them) and
the uninstaller it writes, with the files the uninstaller in turn unpacks.
So the release checks can look at the helper that setup and uninstall run,
and the signing test can check the signature of the copy that ships.

Only what installer/tunewell.nsi makes is read: makensis 3 with
"Target amd64-unicode" and "SetCompressor /SOLID lzma". Anything else is
refused with the reason (ValueError), never half read.

    /usr/bin/python3 read_installer.py SETUP [--out DIR] [--plugins DIR]

lists the files; with --out it writes each one to DIR/NAME, the uninstaller
to DIR/uninstall.exe when the installer carries it whole (signed through
!uninstfinalize) and the uninstaller's files to DIR/uninstall/NAME. With
--plugins it writes only the NSIS plug-ins that setup and the uninstaller
unpack (the DLLs makensis packs into $PLUGINSDIR), each once, to DIR/NAME:
installer/sign_plugins.sh signs those copies for a signed release.
"""

import argparse
import lzma
import os
import struct
import sys

# The installer's data, after its loader, starts with this header at a
# multiple of 512 bytes: flags, a signature, "NullsoftInst", the size of the
# script's compiled header and of all the data from here on.
FIRST_HEADER = struct.Struct("<I4s12sII")
SIGNATURE = b"\xef\xbe\xad\xde"
MAGIC = b"NullsoftInst"
FLAG_UNINSTALL = 1
ALIGNMENT = 512
# The compiled header, for a 64-bit target: flags, then eight blocks (pages,
# sections, entries, strings, language tables, colours, font, data), each a
# 64-bit offset into the header and a 32-bit count, packed.
BLOCK = struct.Struct("<Qi")
BLOCKS = 8
ENTRIES, STRINGS = 2, 3
# One instruction: its code and six parameters.
ENTRY = struct.Struct("<7i")
EXTRACT_FILE = 20  # File: parameters overwrite mode, name, data offset, ...
# Codes inside a UTF-16 string of the header, each followed by one word.
STRING_CODES = {1: "lang", 2: "shell", 3: "var", 4: "skip"}
VARIABLES = {21: "$INSTDIR", 22: "$OUTDIR", 25: "$TEMP", 26: "$PLUGINSDIR"}


class Contents:
    """What one installer (or its uninstaller) carries."""

    def __init__(self):
        self.files = []          # (name as the script writes it, bytes), in order
        self.uninstaller = None  # Contents of the uninstaller it writes, if any
        self.uninstaller_exe = None  # the uninstaller's whole file, when carried whole
        self.is_uninstaller = False

    def named(self, name):
        """The contents of every file unpacked under that file name."""
        return [data for path, data in self.files if base_name(path).lower() == name.lower()]


def base_name(path):
    return path.rsplit("\\", 1)[-1]


def first_header_at(data):
    """The offset of the installer's data in DATA (a program or the data
    alone), or None."""
    for offset in range(0, len(data) - FIRST_HEADER.size + 1, ALIGNMENT):
        _, signature, magic, _, _ = FIRST_HEADER.unpack_from(data, offset)
        if signature == SIGNATURE and magic == MAGIC:
            return offset
    return None


def decompress(stream):
    """A solid LZMA stream as makensis writes it: the properties byte, the
    dictionary size, then the raw stream."""
    if len(stream) < 5 or stream[0] >= 9 * 5 * 5:
        raise ValueError("the data is not one LZMA stream (SetCompressor /SOLID lzma)")
    properties, dictionary = stream[0], struct.unpack_from("<I", stream, 1)[0]
    lc, rest = properties % 9, properties // 9
    lp, pb = rest % 5, rest // 5
    try:
        decompressor = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=[{
            "id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": lc, "lp": lp, "pb": pb}])
        data = decompressor.decompress(stream[5:])
    except lzma.LZMAError as error:
        raise ValueError(f"the data does not decompress: {error}") from error
    if not decompressor.eof:
        raise ValueError("the compressed data ends early")
    return data


def header_string(header, strings, offset):
    """The string at OFFSET (in UTF-16 units) of the header's string table,
    with the codes for variables written out."""
    position = strings + 2 * offset
    text = []
    while True:
        if position + 2 > len(header):
            raise ValueError("a string runs past the header")
        (unit,) = struct.unpack_from("<H", header, position)
        position += 2
        if unit == 0:
            return "".join(text)
        if unit in STRING_CODES:
            (value,) = struct.unpack_from("<H", header, position)
            position += 2
            index = (value & 0x7F) | ((value >> 1) & 0x3F80)
            if unit == 3:
                text.append(VARIABLES.get(index, f"$[var {index}]"))
            else:
                text.append(f"$[{STRING_CODES[unit]} {index}]")
        else:
            text.append(chr(unit))


def read_data(data):
    """Contents of installer data that starts with its first header."""
    flags, _, _, header_size, total = FIRST_HEADER.unpack_from(data, 0)
    if total > len(data) or total < FIRST_HEADER.size:
        raise ValueError(f"the installer's data is cut short ({len(data)} of {total} bytes)")
    stream = decompress(data[FIRST_HEADER.size:total])
    (size,) = struct.unpack_from("<I", stream, 0)
    if size != header_size or 4 + size > len(stream):
        raise ValueError("the compiled script's header is not where its size says")
    header = stream[4:4 + size]
    blocks = [BLOCK.unpack_from(header, 4 + BLOCK.size * index) for index in range(BLOCKS)]
    entries, count = blocks[ENTRIES]
    strings = blocks[STRINGS][0]
    if not (4 + BLOCK.size * BLOCKS <= entries and entries + ENTRY.size * count <= strings < size):
        raise ValueError("the compiled script's header is not that of a 64-bit Unicode installer")

    # Each file is a block: its size (the top bit marks a compressed block,
    # which a solid installer never has), then its bytes.
    files_data = stream[4 + size:]
    blocks_at = {}
    offset = 0
    while offset + 4 <= len(files_data):
        (length,) = struct.unpack_from("<I", files_data, offset)
        length &= 0x7FFFFFFF
        if offset + 4 + length > len(files_data):
            raise ValueError("a file's data runs past the end")
        blocks_at[offset] = files_data[offset + 4:offset + 4 + length]
        offset += 4 + length

    contents = Contents()
    contents.is_uninstaller = bool(flags & FLAG_UNINSTALL)
    for index in range(count):
        code, *parameters = ENTRY.unpack_from(header, entries + ENTRY.size * index)
        if code != EXTRACT_FILE:
            continue
        name = header_string(header, strings, parameters[1])
        if parameters[2] not in blocks_at:
            raise ValueError(f"the file {name} points at no file data")
        contents.files.append((name, blocks_at[parameters[2]]))

    # The uninstaller: its data, to go behind setup's own loader, or (signed
    # through !uninstfinalize) the whole program.
    for block in blocks_at.values():
        at = first_header_at(block)
        if at is None or not FIRST_HEADER.unpack_from(block, at)[0] & FLAG_UNINSTALL:
            continue
        if contents.uninstaller is not None:
            raise ValueError("the installer carries two uninstallers")
        contents.uninstaller = read_data(block[at:])
        contents.uninstaller_exe = block if at > 0 else None
    return contents


def read(data):
    """Contents of an installer's file (bytes); ValueError says why not."""
    at = first_header_at(data)
    if at is None:
        raise ValueError("no installer data (no NSIS header at a multiple of 512 bytes)")
    try:
        contents = read_data(data[at:])
    except struct.error as error:
        raise ValueError(f"the installer's data is cut short: {error}") from error
    if contents.is_uninstaller:
        raise ValueError("this is an uninstaller, not an installer")
    return contents


def read_file(path):
    with open(path, "rb") as file:
        return read(file.read())


def plugins(contents):
    """The plug-ins that setup and its uninstaller unpack: {file name: bytes},
    each name once. ValueError when two of one name differ."""
    found = {}
    parts = [contents] + ([contents.uninstaller] if contents.uninstaller else [])
    for part in parts:
        for path, data in part.files:
            folder, _, name = path.rpartition("\\")
            if folder != VARIABLES[26] or not name.lower().endswith(".dll"):
                continue
            if found.get(name, data) != data:
                raise ValueError(f"two different plug-ins named {name}")
            found[name] = data
    return found


def write_files(contents, folder):
    """Writes each file once under its file name; prints what it wrote."""
    os.makedirs(folder, exist_ok=True)
    written = {}
    for path, data in contents.files:
        name = base_name(path)
        if name in ("", ".", "..") or "/" in name:
            raise ValueError(f"a file name that cannot be written: {path!r}")
        if written.get(name, data) != data:
            raise ValueError(f"two different files named {name}")
        if name not in written:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
            written[name] = data
            print(f"{os.path.join(folder, name)}\t{len(data)} bytes\t{path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("setup", help="the installer")
    parser.add_argument("--out", help="a folder to write the files to")
    parser.add_argument("--plugins", help="a folder to write only the NSIS plug-ins to")
    args = parser.parse_args()
    try:
        contents = read_file(args.setup)
        if args.plugins:
            os.makedirs(args.plugins, exist_ok=True)
            for name, data in sorted(plugins(contents).items()):
                if name in ("", ".", "..") or "/" in name:
                    raise ValueError(f"a plug-in name that cannot be written: {name!r}")
                with open(os.path.join(args.plugins, name), "wb") as file:
                    file.write(data)
                print(name)
            if not args.out:
                return 0
        if not args.out:
            for label, part in (("setup", contents), ("uninstall", contents.uninstaller)):
                listed = []
                for path, data in (part.files if part else []):
                    if (path, data) not in listed:
                        listed.append((path, data))
                        print(f"{label}\t{path}\t{len(data)} bytes")
            return 0
        write_files(contents, args.out)
        if contents.uninstaller_exe is not None:
            with open(os.path.join(args.out, "uninstall.exe"), "wb") as file:
                file.write(contents.uninstaller_exe)
            print(f"{os.path.join(args.out, 'uninstall.exe')}\t{len(contents.uninstaller_exe)} bytes")
        if contents.uninstaller is not None:
            write_files(contents.uninstaller, os.path.join(args.out, "uninstall"))
    except (OSError, ValueError) as error:
        print(f"read_installer: {args.setup}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
