"""Writes a zip archive that is the same, byte for byte, every time it is
made from the same files: the entries are sorted by name, every entry carries
the same time (SOURCE_DATE_EPOCH when it is set, else the archive's first
possible date, 1980-01-01) and the same attributes (0644 for files, 0755 for
folders, no owners, no extra fields), and nothing of the folder's order or of
the build machine's clock gets in.

    python3 make_zip.py --out ARCHIVE.zip [--root DIR] PATH...

Each PATH is stored under its name relative to --root (default: the current
folder); a folder is stored with everything under it, folders included.
Standard library only, so any python3 runs it.
"""

import argparse
import os
import sys
import time
import zipfile

# The earliest time a zip entry can hold.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC
FILE_MODE = 0o100644
DIR_MODE = 0o040755
MSDOS_DIRECTORY = 0x10


def entry_time():
    """The time every entry gets, as zipfile's (year, month, day, h, m, s)."""
    value = os.environ.get("SOURCE_DATE_EPOCH", "")
    seconds = int(value) if value.strip() else ZIP_EPOCH
    # A zip entry holds local times from 1980 to 2107, at even seconds.
    seconds = max(seconds, ZIP_EPOCH)
    return time.gmtime(seconds)[:6]


def collect(root, paths):
    """Every file and folder to store: {archive name: path on disk}."""
    found = {}
    for path in paths:
        full = os.path.join(root, path)
        if not os.path.exists(full):
            raise SystemExit(f"make_zip: no such file or folder: {full}")
        name = os.path.relpath(full, root).replace(os.sep, "/")
        if name.startswith("../"):
            raise SystemExit(f"make_zip: {full} is outside {root}")
        found[name] = full
        if os.path.isdir(full):
            for folder, dirs, files in os.walk(full):
                for entry in dirs + files:
                    inside = os.path.join(folder, entry)
                    found[os.path.relpath(inside, root).replace(os.sep, "/")] = inside
    return found


def write(out, entries):
    stamp = entry_time()
    temporary = out + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name in sorted(entries):
            path = entries[name]
            if os.path.isdir(path):
                info = zipfile.ZipInfo(name + "/", stamp)
                info.external_attr = (DIR_MODE << 16) | MSDOS_DIRECTORY
                info.compress_type = zipfile.ZIP_STORED
                data = b""
            else:
                info = zipfile.ZipInfo(name, stamp)
                info.external_attr = FILE_MODE << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as file:
                    data = file.read()
            info.create_system = 3  # Unix, so that the modes above are read
            archive.writestr(info, data, compresslevel=9)
    os.replace(temporary, out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="the archive to write")
    parser.add_argument("--root", default=".", help="names are stored relative to this folder")
    parser.add_argument("paths", nargs="+", help="files and folders to store")
    args = parser.parse_args()
    write(args.out, collect(args.root, args.paths))
    return 0


if __name__ == "__main__":
    sys.exit(main())
