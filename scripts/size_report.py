"""What tunewell.exe is made of, read from GNU ld's map of its link and from
the executable itself. Prints a Markdown table for the README: the bytes of
each part, sections included (code, constants, unwind tables, data), and the
rest of the file (headers, relocations, alignment).

    /usr/bin/python3 scripts/size_report.py tunewell.map tunewell.exe [--members N]

--members N also lists the N largest archive members and objects the link
took, with their bytes, to find what a change pulled in (compare two runs).
scripts/size-report.sh builds the release executable with its map and runs
this on it. Needs Debian's python3-pefile for the resources.
"""

import argparse
import collections
import os
import re
import sys

try:
    import pefile
except ImportError:
    sys.exit("python3-pefile is missing (scripts/deps.sh installs it); "
             "run this with Debian's /usr/bin/python3, which sees it")

# An input section of the map: " .text  0xADDRESS  0xSIZE  FILE"; a long
# section name stands alone on its line and the rest follows on the next.
INPUT = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
NAME_ONLY = re.compile(r"^ (\S+)$")
OUTPUT = re.compile(r"^(\.\w+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+")

KINDS = {".text": "code", ".rdata": "constants", ".pdata": "unwind tables",
         ".xdata": "unwind tables", ".data": "data"}

RESOURCE_NAMES = {3: "icon images", 14: "icon groups", 2: "pictures", 16: "version block",
                  24: "manifest"}

OWN = ("CMakeFiles/", "libtw_", "app/libtw_")

MEMBER_NAMES = {"wstring-inst.o": "`std::wstring`", "string-inst.o": "narrow `std::string`"}


def origin(path):
    """(part, member) of an input file: which part of the table it counts
    to, and the archive member or object for --members."""
    archive = re.match(r"^(.*?)([^/]+\.a)\(([^)]+)\)$", path)
    name = os.path.basename(path)
    if archive:
        library, member = archive.group(2), archive.group(3)
        if library.startswith("libtw_"):
            return "own", f"{library}({member})"
        if library == "libstdc++.a":
            return "libstdc++", member
        if library in ("libwinpthread.a", "libpthread.a"):
            return "winpthread", member
        if library in ("libgcc.a", "libgcc_eh.a"):
            return "libgcc", member
        if library in ("libmingw32.a", "libmingwex.a", "libmoldname.a", "libmsvcrt.a",
                       "libucrt.a", "libucrtbase.a") and not member.startswith(("d0", "d00")):
            return "mingw", f"{library}({member})"
        return "imports", library
    if path.startswith(OWN):
        return "own", name
    if name.startswith(("crt", "dllcrt")):
        return "mingw", name
    return "other", name


def read_map(path):
    """Bytes per (part, kind) and per member, from the map's input sections."""
    parts = collections.Counter()
    members = collections.Counter()
    section = None
    pending = None
    started = False
    with open(path, encoding="utf-8", errors="replace") as file:
        for line in file:
            line = line.rstrip("\n")
            if line.startswith("Linker script and memory map"):
                started = True
                continue
            if not started:
                continue
            out = OUTPUT.match(line)
            if out:
                section = out.group(1)
                pending = None
                continue
            only = NAME_ONLY.match(line)
            if only and not line.startswith(" *"):
                pending = only.group(1)
                continue
            found = INPUT.match(line)
            if not found or section is None:
                pending = None
                continue
            name = found.group(1) or pending
            pending = None
            size = int(found.group(3), 16)
            if not name or name.startswith("*") or size == 0 or section not in KINDS and \
                    section != ".idata":
                continue
            part, member = origin(found.group(4))
            kind = "imports" if section == ".idata" else KINDS[section]
            if section == ".idata":
                part = "imports"
            parts[part, kind] += size
            members[part, member] += size
    return parts, members


def resources(exe):
    """Bytes of the resource section, by kind of resource."""
    pe = pefile.PE(exe)
    sizes = collections.Counter()
    total = 0
    for section in pe.sections:
        if section.Name.rstrip(b"\0") == b".rsrc":
            total = section.Misc_VirtualSize
    for entry in getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None).entries:
        kind = RESOURCE_NAMES.get(entry.id, f"type {entry.id}")
        for name in entry.directory.entries:
            for language in name.directory.entries:
                sizes[kind] += language.data.struct.Size
    sizes["directory"] = total - sum(sizes.values())
    return total, sizes


def number(value):
    return f"{value:,}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("map")
    parser.add_argument("exe")
    parser.add_argument("--members", type=int, default=0)
    args = parser.parse_args()

    parts, members = read_map(args.map)
    file_size = os.path.getsize(args.exe)
    rsrc, kinds = resources(args.exe)

    def part_total(part):
        return sum(size for (p, _), size in parts.items() if p == part)

    def kinds_text(part):
        order = ["code", "constants", "unwind tables", "data"]
        return ", ".join(f"{kind} {number(parts[part, kind])}" for kind in order
                         if parts[part, kind])

    stdcxx = sorted(((size, member) for (p, member), size in members.items()
                     if p == "libstdc++"), reverse=True)
    named = [(size, member) for size, member in stdcxx if size >= 4096]
    rest = sum(size for size, _ in stdcxx) - sum(size for size, _ in named)

    rows = [
        (f"Tunewell's own: {kinds_text('own')}", part_total("own")),
        ("resources: " + ", ".join(f"{kind} {number(size)}" for kind, size in
                                   sorted(kinds.items(), key=lambda item: -item[1])), rsrc),
        ("winpthread, through which the posix-thread runtime takes its locks and "
         f"thread-local exception state ({kinds_text('winpthread')})", part_total("winpthread")),
    ]
    rows += [(f"libstdc++'s {MEMBER_NAMES.get(member, f'`{member}`')}, one archive member "
              "taken whole", size) for size, member in named]
    largest = ", ".join(f"`{member}` {number(size)}" for size, member in stdcxx
                        if size < 4096 and size >= 2048)
    rows += [
        (f"the rest of libstdc++ (largest: {largest})" if largest else
         "the rest of libstdc++", rest),
        (f"MinGW's start-up code and C runtime glue ({kinds_text('mingw')})",
         part_total("mingw")),
        ("imports (tables and call stubs)", part_total("imports")),
        (f"libgcc's unwinder ({kinds_text('libgcc')})", part_total("libgcc")),
    ]
    if part_total("other"):
        rows.append(("other input", part_total("other")))
    counted = sum(size for _, size in rows)
    rows.append(("headers, relocations, TLS and constructor tables, alignment",
                 file_size - counted))

    print(f"What the {number(file_size)} bytes of {os.path.basename(args.exe)} are "
          "(sections included: code, constants, unwind tables, data):")
    print()
    print("| Part | Bytes |")
    print("|---|---|")
    for text, size in rows:
        print(f"| {text} | {number(size)} |")

    if args.members:
        print()
        print(f"The {args.members} largest members and objects:")
        print()
        print("| Part | Member | Bytes |")
        print("|---|---|---|")
        top = sorted(((size, part, member) for (part, member), size in members.items()),
                     reverse=True)[:args.members]
        for size, part, member in top:
            print(f"| {part} | `{member}` | {number(size)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
