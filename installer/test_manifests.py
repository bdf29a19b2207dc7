"""Proves the manifests' check on what it guards: make_manifests.py writes the
winget and Scoop manifests for the files of this build, check_manifests.py
passes them, and then rejects each deliberately broken copy in the table
below with the line that names the fault.

Then the home page and the placeholders: written without a home page or a
download place, the placeholder warning names every URL field of the
manifests and the installer's home page; written with them given, no field
of any manifest holds a placeholder, each of those fields holds what was
given, and makensis, given the home page as the release gives it, puts it
into the installer's Settings > Apps entry.

    /usr/bin/python3 test_manifests.py --exe tunewell.exe --setup SETUP.exe
        --zip PORTABLE.zip --nsi tunewell.nsi --makensis makensis --scratch DIR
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


def check(folder, files, nsi, *more):
    """check_manifests.py's exit code and output, run in this process."""
    output = io.StringIO()
    errors = io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(errors):
        returncode = check_manifests.main([
            "--winget", os.path.join(folder, "winget"),
            "--scoop", os.path.join(folder, "scoop", "tunewell.json"),
            "--files", files, "--nsi", nsi, *more])
    return subprocess.CompletedProcess([], returncode, output.getvalue(), errors.getvalue())


# A home page and download place that are not placeholders.
HOME_PAGE = "https://www.tunewell-home.net/"
URL_BASE = "https://files.tunewell-home.net/releases/$version"
NOTES = "https://www.tunewell-home.net/notes/$version"
PLACEHOLDER_HOME_PAGE = "https://tunewell.example.org/"

# Every field that holds a URL, where the placeholder warning must find it
# when nothing real is given: (file, field, what it holds once the home page
# and the download place are given).
URL_FIELDS = [
    (f"winget/{INSTALLER}", "Installers/0/InstallerUrl",
     "https://files.tunewell-home.net/releases/2.0/tunewell-2.0-setup.exe"),
    (f"winget/{LOCALE}", "PublisherUrl", HOME_PAGE),
    (f"winget/{LOCALE}", "PackageUrl", HOME_PAGE),
    (f"winget/{LOCALE}", "ReleaseNotesUrl", "https://www.tunewell-home.net/notes/2.0"),
    ("scoop/tunewell.json", "homepage", HOME_PAGE),
    ("scoop/tunewell.json", "url",
     "https://files.tunewell-home.net/releases/2.0/tunewell-2.0-portable.zip"),
    ("scoop/tunewell.json", "checkver/url", HOME_PAGE),
    ("scoop/tunewell.json", "autoupdate/url",
     "https://files.tunewell-home.net/releases/$version/tunewell-$version-portable.zip"),
    ("installer", "URLInfoAbout", HOME_PAGE),
]

# (URL, a placeholder?): the names kept for examples, and near misses.
PLACEHOLDER_HOSTS = [
    ("https://tunewell.example.org/", True),
    ("https://example.com/download", True),
    ("http://files.example.net:8080/x.zip", True),
    ("https://tunewell.test/", True),
    ("https://tunewell.invalid/", True),
    ("https://tunewell.example/", True),
    ("http://localhost/setup.exe", True),
    ("https://www.tunewell-home.net/", False),
    ("https://example.org.tunewell-home.net/", False),
    ("https://notexample.org/", False),
]


def field_value(folder, where, field):
    if where == "installer":
        return None
    path = os.path.join(folder, *where.split("/"))
    with open(path, encoding="utf-8") as file:
        document = json.load(file) if path.endswith(".json") else yaml.safe_load(file)
    for part in field.split("/"):
        document = document[int(part)] if isinstance(document, list) else document.get(part)
        if document is None:
            return None
    return document


def fields_named(lines):
    """{(file, field)} of check_manifests.placeholders()'s lines."""
    return {tuple(line.split(" ", 2)[:2]) for line in lines}


def check_home_page(args, files):
    """The placeholder warning and the home page; returns the failures."""
    failures = 0

    def verdict(good, text, problem):
        nonlocal failures
        if good:
            print(f"ok: {text}")
        else:
            failures += 1
            print(f"FAILED: {problem}")

    for url, expected in PLACEHOLDER_HOSTS:
        verdict(check_manifests.is_placeholder(url) == expected,
                f"{url} is {'' if expected else 'not '}a placeholder",
                f"{url} is {'not ' if expected else ''}taken for a placeholder")

    expected = {(f"{where}:", field) for where, field, _ in URL_FIELDS}
    written = {}
    for kind, options in (
            ("placeholder", ["--url-base", "https://tunewell.example.org/download/$version",
                             "--release-notes-url", "https://tunewell.example.org/notes/$version"]),
            ("given", ["--url-base", URL_BASE, "--release-notes-url", NOTES,
                       "--home-page", HOME_PAGE])):
        folder = os.path.join(args.scratch, f"home-page-{kind}")
        subprocess.run(
            [sys.executable, "-B", os.path.join(HERE, "make_manifests.py"),
             "--exe", args.exe, "--setup", args.setup, "--zip", args.zip, "--nsi", args.nsi,
             "--out", folder, *options], check=True)
        written[kind] = folder
    home_pages = {"placeholder": PLACEHOLDER_HOME_PAGE, "given": HOME_PAGE}

    # Nothing given: every URL field is named, and nothing else.
    left = check_manifests.placeholders(
        os.path.join(written["placeholder"], "winget"),
        os.path.join(written["placeholder"], "scoop", "tunewell.json"), PLACEHOLDER_HOME_PAGE)
    named = fields_named(left)
    verdict(named == expected,
            f"without a home page the warning names all {len(expected)} URL fields",
            f"without a home page the warning named {sorted(named)}, not {sorted(expected)}")
    result = check(written["placeholder"], files, args.nsi,
                   "--installer-home-page", PLACEHOLDER_HOME_PAGE)
    verdict(result.returncode == 0 and result.stderr.count("warning: placeholder URL in ")
            == len(expected),
            "check_manifests.py passes them and warns once for each",
            f"check_manifests.py exit {result.returncode}, warnings:\n{result.stderr}")

    # Given: no placeholder in any field, and each field holds what was given.
    left = check_manifests.placeholders(
        os.path.join(written["given"], "winget"),
        os.path.join(written["given"], "scoop", "tunewell.json"), HOME_PAGE)
    verdict(not left, "with a home page given, no field of any manifest holds a placeholder",
            "with a home page given, placeholders remain: " + "; ".join(left))
    for where, field, value in URL_FIELDS:
        if where == "installer":
            continue
        actual = field_value(written["given"], where, field)
        verdict(actual == value, f"{where} {field} is {value}",
                f"{where} {field} is {actual!r}, not {value}")
    result = check(written["given"], files, args.nsi, "--installer-home-page", HOME_PAGE)
    verdict(result.returncode == 0 and "placeholder" not in result.stderr,
            "check_manifests.py passes them without a warning",
            f"check_manifests.py exit {result.returncode}:\n{result.stdout}{result.stderr}")

    # The installer: makensis's preprocessor shows the Settings > Apps entry
    # with the home page the release passes it (-DWEBSITE), or the placeholder.
    for kind, defines in (("placeholder", []), ("given", [f"-DWEBSITE={HOME_PAGE}"])):
        result = subprocess.run(
            [args.makensis, "-PPO", "-DVERSION=2.0", "-DFILE_VERSION=2.0.0.0", "-DEXE_FILE=x",
             "-DHELP_FILE=x", "-DICON_FILE=x", "-DOUT_FILE=x", *defines, args.nsi],
            capture_output=True, text=True, check=False)
        line = f'"URLInfoAbout" "{home_pages[kind]}"'
        verdict(result.returncode == 0 and line in result.stdout,
                f"the installer's URLInfoAbout is the {kind} home page",
                f"makensis -PPO (exit {result.returncode}) shows no {line}:\n{result.stderr}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for name in ("--exe", "--setup", "--zip", "--nsi", "--makensis", "--scratch"):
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
    failures += check_home_page(args, files)
    if failures:
        print(f"{failures} case(s) went wrong")
        return 1
    print(f"the check passes the manifests and rejects all {len(BROKEN)} broken ones; "
          "a home page given leaves no placeholder")
    return 0


if __name__ == "__main__":
    sys.exit(main())
