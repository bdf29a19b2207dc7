"""Proves, on small copies, the two steps that make the release's files the
same on every build of one commit (scripts/release.sh --check-reproducible
proves the whole release, in minutes):

 - make_zip.py makes the same archive from the same files, whatever their
   times, modes and the order they were created in, with every entry dated
   SOURCE_DATE_EPOCH;
 - chmcmd, run twice on the help pages, writes two different files, which
   stamp_chm.py makes the same, and chmls still reads.

    /usr/bin/python3 test_reproducible.py --chmcmd chmcmd --chmls chmls
                     --help-dir help/ --scratch DIR
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP_CHM = os.path.join(os.path.dirname(HERE), "help", "stamp_chm.py")
EPOCH = "1797000000"  # 2026-12-11 14:40:00 UTC
FILES = {"Tunewell/tunewell.exe": b"MZ" + bytes(range(256)) * 40,
         "Tunewell/TWHelp.chm": b"ITSF" + b"help" * 500,
         "Tunewell/README.txt": b"Tunewell 2.0\r\n"}


def digest(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def make_tree(root, order, mtime, mode):
    for name in order:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(FILES[name])
        os.chmod(path, mode)
        os.utime(path, (mtime, mtime))


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env, check=False)


def check_zip(scratch, failures):
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    archives = []
    for index, (order, mtime, mode) in enumerate([
            (sorted(FILES), 1_000_000_000, 0o644),
            (sorted(FILES, reverse=True), time.time(), 0o755)]):
        root = os.path.join(scratch, f"tree-{index}")
        make_tree(root, order, mtime, mode)
        out = os.path.join(scratch, f"archive-{index}.zip")
        result = run([sys.executable, "-B", os.path.join(HERE, "make_zip.py"), "--out", out,
                      "--root", root, "Tunewell"], env)
        if result.returncode != 0:
            failures.append(f"make_zip.py failed: {result.stderr}")
            return
        archives.append(out)
    if digest(archives[0]) == digest(archives[1]):
        print("ok: the same files make the same archive, whatever their times, modes and order")
    else:
        failures.append("two archives of the same files differ")
    with zipfile.ZipFile(archives[0]) as archive:
        names = archive.namelist()
        dates = {info.date_time for info in archive.infolist()}
    expected_date = time.gmtime(int(EPOCH))[:6]
    if names == sorted(names) and dates == {expected_date}:
        print("ok: the entries are sorted and dated SOURCE_DATE_EPOCH")
    else:
        failures.append(f"entries {names} dated {dates}, not sorted and {expected_date}")


def check_chm(args, failures):
    helps = []
    for index in range(2):
        stage = os.path.join(args.scratch, f"help-{index}")
        shutil.copytree(args.help_dir, stage)
        result = subprocess.run([args.chmcmd, "TWHelp.hhp"], cwd=stage, capture_output=True,
                                text=True, check=False)
        chm = os.path.join(stage, "TWHelp.chm")
        if result.returncode != 0 or not os.path.isfile(chm):
            failures.append(f"chmcmd failed: {result.stdout}{result.stderr}")
            return
        helps.append(chm)
        time.sleep(0.01)  # chmcmd keeps the time in milliseconds
    if digest(helps[0]) == digest(helps[1]):
        failures.append("chmcmd made the same file twice: this check cannot show stamp_chm.py's work")
        return
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    for chm in helps:
        result = run([sys.executable, "-B", STAMP_CHM, chm], env)
        if result.returncode != 0:
            failures.append(f"stamp_chm.py failed: {result.stderr}")
            return
    if digest(helps[0]) == digest(helps[1]):
        print("ok: two compilations of the help give the same file once stamped")
    else:
        failures.append("two compilations of the help still differ after stamp_chm.py")
    listing = run([args.chmls, helps[0]])
    if listing.returncode == 0 and "/index.htm" in listing.stdout:
        print("ok: chmls still reads the stamped help file")
    else:
        failures.append(f"chmls cannot read the stamped help file: {listing.stderr}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("--chmcmd", "--chmls", "--help-dir", "--scratch"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    failures = []
    check_zip(args.scratch, failures)
    check_chm(args, failures)
    for failure in failures:
        print(f"FAILED: {failure}")
    if failures:
        return 1
    print("archive and help file are made the same every time")
    return 0


if __name__ == "__main__":
    sys.exit(main())
