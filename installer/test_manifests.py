"""Proves the manifests' check on what it guards: make_manifests.py writes the
winget and Scoop manifests for the files of this build, check_manifests.py
passes them, and then rejects each deliberately broken copy in the table
below with the line that names the fault.

    /usr/bin/python3 test_manifests.py --exe tunewell.exe --setup SETUP.exe
        --zip PORTABLE.zip --nsi tunewell.nsi --scratch DIR
"""

import argparse
import contextlib
import io
import json
import os
import shutil
import subprocess
import sys

import yaml

import check_manifests

HERE = os.path.dirname(os.path.abspath(__file__))
IDENTIFIER = "Tunewell.Tunewell"
INSTALLER = f"{IDENTIFIER}.installer.yaml"
LOCALE = f"{IDENTIFIER}.locale.en-US.yaml"
VERSION = f"{IDENTIFIER}.yaml"


def edit_yaml(name, change):
    def spoil(folder):
        path = os.path.join(folder, "winget", name)
        with open(path, encoding="utf-8") as file:
            document = yaml.safe_load(file)
        change(document)
        with open(path, "w", encoding="utf-8") as file:
            yaml.safe_dump(document, file, sort_keys=False)
    return spoil


def edit_json(change):
    def spoil(folder):
        path = os.path.join(folder, "scoop", "tunewell.json")
        with open(path, encoding="utf-8") as file:
            manifest = json.load(file)
        change(manifest)
        with open(path, "w", encoding="utf-8") as file:
            json.dump(manifest, file)
    return spoil


def first_installer(document):
    return document["Installers"][0]


# (name, how the manifests are spoiled, a text the rejection must contain)
BROKEN = [
    ("winget installer without its hash",
     edit_yaml(INSTALLER, lambda d: first_installer(d).pop("InstallerSha256")),
     "'InstallerSha256' is a required property"),
    ("winget installer of an unknown type",
     edit_yaml(INSTALLER, lambda d: d.update(InstallerType="nsis")),
     "InstallerType: 'nsis' is not one of"),
    ("winget installer hash of another file",
     edit_yaml(INSTALLER, lambda d: first_installer(d).update(InstallerSha256="AB" * 32)),
     "is not that of tunewell-"),
    ("winget ProductCode not the uninstall key",
     edit_yaml(INSTALLER, lambda d: d.update(ProductCode="{Tunewell}")),
     "is not the installer's uninstall key"),
    ("winget installer URL without a scheme",
     edit_yaml(INSTALLER, lambda d: first_installer(d).update(InstallerUrl="tunewell.example.org/x.exe")),
     "Installers/0/InstallerUrl: 'tunewell.example.org/x.exe' does not match"),
    ("winget locale without a short description",
     edit_yaml(LOCALE, lambda d: d.pop("ShortDescription")),
     "'ShortDescription' is a required property"),
    ("winget locale with a tag holding a space",
     edit_yaml(LOCALE, lambda d: d.update(Tags=["notification area"])),
     "Tags/0: 'notification area' does not match"),
    ("winget version of another package version",
     edit_yaml(VERSION, lambda d: d.update(PackageVersion="2.1")),
     "the files disagree on PackageVersion"),
    ("winget installer manifest missing",
     lambda folder: os.remove(os.path.join(folder, "winget", INSTALLER)),
     "no installer manifest"),
    ("scoop hash not a hash",
     edit_json(lambda m: m.update(hash="sha256:xyz")),
     "hash: 'sha256:xyz' is not valid"),
    ("scoop hash of another file",
     edit_json(lambda m: m.update(hash="ab" * 32)),
     "scoop's hash"),
    ("scoop shortcut without a name",
     edit_json(lambda m: m.update(shortcuts=[["tunewell.exe"]])),
     "shortcuts/0: ['tunewell.exe'] is too short"),
    ("scoop without a licence",
     edit_json(lambda m: m.pop("license")),
     "'license' is a required property"),
    ("scoop property Scoop does not know",
     edit_json(lambda m: m.update(binaries="tunewell.exe")),
     "Additional properties are not allowed ('binaries' was unexpected)"),
    ("scoop autoupdate URL without $version",
     edit_json(lambda m: m["autoupdate"].update(url="https://tunewell.example.org/t.zip")),
     "autoupdate/url: 'https://tunewell.example.org/t.zip' does not match"),
]


def check(folder, files, nsi):
    """check_manifests.py's exit code and output, run in this process."""
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        returncode = check_manifests.main([
            "--winget", os.path.join(folder, "winget"),
            "--scoop", os.path.join(folder, "scoop", "tunewell.json"),
            "--files", files, "--nsi", nsi])
    return subprocess.CompletedProcess([], returncode, output.getvalue(), "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("--exe", "--setup", "--zip", "--nsi", "--scratch"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    files = os.path.join(args.scratch, "files")
    os.makedirs(files)
    for path in (args.setup, args.zip):
        shutil.copy(path, files)
    good = os.path.join(args.scratch, "good")
    subprocess.run(
        [sys.executable, "-B", os.path.join(HERE, "make_manifests.py"),
         "--exe", args.exe, "--setup", args.setup, "--zip", args.zip, "--nsi", args.nsi,
         "--url-base", "https://tunewell.example.org/download/$version", "--out", good,
         "--release-notes-url", "https://tunewell.example.org/notes/$version"],
        check=True)

    failures = 0
    result = check(good, files, args.nsi)
    if result.returncode == 0:
        print("ok: the manifests of this build pass the check")
    else:
        failures += 1
        print("FAILED: the manifests of this build do not pass the check:\n" + result.stdout)

    for index, (name, spoil, expected) in enumerate(BROKEN):
        folder = os.path.join(args.scratch, f"broken-{index}")
        shutil.copytree(good, folder)
        spoil(folder)
        result = check(folder, files, args.nsi)
        if result.returncode == 1 and expected in result.stdout:
            print(f"ok: rejected: {name}")
        else:
            failures += 1
            print(f"FAILED: {name}: exit {result.returncode}, expected a line with "
                  f"{expected!r}:\n{result.stdout}{result.stderr}")
    if failures:
        print(f"{failures} of {len(BROKEN) + 1} cases went wrong")
        return 1
    print(f"the check passes the manifests and rejects all {len(BROKEN)} broken ones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
