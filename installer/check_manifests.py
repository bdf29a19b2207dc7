"""Checks the package managers' manifests that make_manifests.py wrote: each
winget file and the Scoop manifest against a schema of the fields, types,
patterns and required keys their formats document (installer/schemas/),
then what a schema cannot say: the three winget files describe one package,
version and locale; the hashes are those of the files they name; the
ProductCode is the uninstall key the installer writes.

Prints one line for each check ("ok: ..." or "FAILED: ...") and exits with 1
if any failed. Every URL left on a placeholder host (a name kept for
examples: example.org and the like) is named in a warning on stderr, field
by field; it does not fail the check.

    /usr/bin/python3 check_manifests.py --winget DIR --scoop tunewell.json
        [--files DIR] [--nsi tunewell.nsi] [--installer-home-page URL]

--files: the folder holding the released files (hashes checked when given);
--nsi: the installer script (ProductCode checked when given);
--installer-home-page: the home page given to the installer, among the URLs
checked for placeholders.
Needs Debian's python3-yaml and python3-jsonschema.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import sys
import urllib.parse

import jsonschema
import yaml

from check_executable import Report

HERE = os.path.dirname(os.path.abspath(__file__))
WINGET_KINDS = ("version", "installer", "defaultLocale")


# Names kept for examples and tests (RFC 2606, RFC 6761): a URL there is a
# placeholder, never a page a user can reach.
PLACEHOLDER_DOMAINS = ("example.com", "example.net", "example.org")
PLACEHOLDER_TOP_LEVEL = ("example", "invalid", "test", "localhost")
URL = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*://[^\s\"'<>]+")


def is_placeholder(url):
    host = (urllib.parse.urlsplit(url).hostname or "").rstrip(".").lower()
    return (any(host == domain or host.endswith("." + domain) for domain in PLACEHOLDER_DOMAINS)
            or host.rsplit(".", 1)[-1] in PLACEHOLDER_TOP_LEVEL)


def placeholder_urls(document, path=""):
    """(field path, URL) for every placeholder URL in a document's strings."""
    if isinstance(document, dict):
        for key, value in document.items():
            yield from placeholder_urls(value, f"{path}/{key}" if path else str(key))
    elif isinstance(document, list):
        for index, value in enumerate(document):
            yield from placeholder_urls(value, f"{path}/{index}")
    elif isinstance(document, str):
        for url in URL.findall(document):
            if is_placeholder(url):
                yield path, url


def placeholders(winget, scoop, installer_home_page=None):
    """["<file>: <field> <url>", ...] for every placeholder URL in the manifests
    (every field, whatever its name) and in the installer's home page."""
    found = []
    documents = []
    if os.path.isdir(winget):
        for name in sorted(os.listdir(winget)):
            if name.endswith(".yaml"):
                with open(os.path.join(winget, name), encoding="utf-8") as file:
                    documents.append((f"winget/{name}", as_text(yaml.safe_load(file))))
    if os.path.isfile(scoop):
        with open(scoop, encoding="utf-8") as file:
            documents.append((f"scoop/{os.path.basename(scoop)}", json.load(file)))
    if installer_home_page is not None:
        documents.append(("installer", {"URLInfoAbout": installer_home_page}))
    for where, document in documents:
        found += [f"{where}: {field} {url}" for field, url in placeholder_urls(document)]
    return found


def schema(name):
    with open(os.path.join(HERE, "schemas", name), encoding="utf-8") as file:
        return json.load(file)


def as_text(value):
    """YAML reads an unquoted date as a date; winget reads it as text."""
    if isinstance(value, dict):
        return {key: as_text(item) for key, item in value.items()}
    if isinstance(value, list):
        return [as_text(item) for item in value]
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.isoformat()
    return value


def schema_errors(document, definitions, kind=None):
    """Every place a document breaks its schema, as short texts."""
    root = dict(definitions)
    if kind is not None:
        root = {"$ref": f"#/definitions/{kind}", "definitions": definitions["definitions"]}
    validator = jsonschema.Draft7Validator(root, format_checker=jsonschema.FormatChecker())
    return [f"{'/'.join(str(part) for part in error.absolute_path) or '(top)'}: {error.message}"
            for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path))]


def file_hash(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def check_hash(report, what, url, expected, files):
    name = url.rsplit("/", 1)[-1]
    path = os.path.join(files, name)
    if not os.path.isfile(path):
        report.fail(f"{what} names {name}, which is not among the released files")
        return
    actual = file_hash(path)
    report.check(actual == expected.lower(), f"{what}'s hash is that of {name}",
                 f"{what}'s hash {expected} is not that of {name} ({actual})")


def load_winget(report, folder):
    """{ManifestType: document} for the YAML files in folder."""
    documents = {}
    names = sorted(name for name in os.listdir(folder) if name.endswith(".yaml"))
    for name in names:
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as file:
                document = as_text(yaml.safe_load(file))
        except yaml.YAMLError as error:
            report.fail(f"winget {name} is not YAML: {error}")
            continue
        kind = document.get("ManifestType") if isinstance(document, dict) else None
        if kind not in WINGET_KINDS:
            report.fail(f"winget {name} has no known ManifestType ({kind!r})")
            continue
        if kind in documents:
            report.fail(f"winget {name} is a second {kind} manifest")
            continue
        documents[kind] = (name, document)
    missing = [kind for kind in WINGET_KINDS if kind not in documents]
    report.check(not missing, "winget: one version, one installer and one defaultLocale manifest",
                 f"winget: no {', '.join(missing)} manifest in {folder}")
    return documents


def check_winget(report, folder, files, product_code):
    definitions = schema("winget.schema.json")
    documents = load_winget(report, folder)
    for kind, (name, document) in sorted(documents.items()):
        errors = schema_errors(document, definitions, kind)
        report.check(not errors, f"winget {name} follows the {kind} schema",
                     f"winget {name} breaks the {kind} schema: " + "; ".join(errors))
    if len(documents) != len(WINGET_KINDS):
        return
    docs = {kind: document for kind, (_, document) in documents.items()}
    identifier = docs["version"].get("PackageIdentifier")
    for field in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        values = {kind: docs[kind].get(field) for kind in WINGET_KINDS}
        report.check(len(set(values.values())) == 1, f"winget: one {field} in all three files",
                     f"winget: the files disagree on {field}: {values}")
    locale = docs["version"].get("DefaultLocale")
    report.check(locale == docs["defaultLocale"].get("PackageLocale"),
                 "winget: the default locale is the one the locale file describes",
                 f"winget: DefaultLocale {locale} but the locale file is for "
                 f"{docs['defaultLocale'].get('PackageLocale')}")
    expected = {f"{identifier}.yaml": "version", f"{identifier}.installer.yaml": "installer",
                f"{identifier}.locale.{locale}.yaml": "defaultLocale"}
    actual = {name: kind for kind, (name, _) in documents.items()}
    report.check(actual == expected, "winget: the files are named after the package",
                 f"winget: the files are named {sorted(actual)}, not {sorted(expected)}")

    installer = docs["installer"]
    codes = [installer.get("ProductCode")] + [
        entry.get("ProductCode") for entry in installer.get("AppsAndFeaturesEntries", [])]
    if product_code is not None:
        report.check(all(code == product_code for code in codes),
                     f"winget: the ProductCode is the installer's uninstall key, {product_code}",
                     f"winget: ProductCode {codes} is not the installer's uninstall key "
                     f"{product_code}")
    entries = installer.get("AppsAndFeaturesEntries", [])
    report.check(all(entry.get("DisplayVersion") == installer.get("PackageVersion")
                     for entry in entries) and entries,
                 "winget: the apps-and-features entry shows the package's version",
                 "winget: no apps-and-features entry with the package's version")
    if files is not None:
        for index, item in enumerate(installer.get("Installers", [])):
            check_hash(report, f"winget installer {index}", item.get("InstallerUrl", ""),
                       item.get("InstallerSha256", ""), files)


def check_scoop(report, path, files):
    name = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as file:
            manifest = json.load(file)
    except (OSError, ValueError) as error:
        report.fail(f"scoop {name} cannot be read: {error}")
        return
    errors = schema_errors(manifest, schema("scoop.schema.json"))
    report.check(not errors, f"scoop {name} follows the app manifest schema",
                 f"scoop {name} breaks the app manifest schema: " + "; ".join(errors))
    if errors or not isinstance(manifest, dict):
        return
    version = manifest["version"]
    report.check(version in manifest.get("url", ""), f"scoop: the download is version {version}",
                 f"scoop: the download {manifest.get('url')} is not version {version}")
    autoupdate = manifest.get("autoupdate", {})
    report.check(autoupdate.get("extract_dir") == manifest.get("extract_dir"),
                 "scoop: an update unpacks the same folder",
                 "scoop: autoupdate's extract_dir is not the manifest's")
    if files is not None and isinstance(manifest.get("url"), str):
        check_hash(report, "scoop", manifest["url"], manifest.get("hash", ""), files)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--winget", required=True, help="the folder of winget manifests")
    parser.add_argument("--scoop", required=True, help="the Scoop manifest")
    parser.add_argument("--files", help="the folder of released files, for the hashes")
    parser.add_argument("--nsi", help="the installer script, for the ProductCode")
    parser.add_argument("--installer-home-page",
                        help="the installer's home page, checked for a placeholder")
    args = parser.parse_args(argv)

    product_code = None
    if args.nsi:
        from make_manifests import nsis_defines, product_code as key_name
        product_code = key_name(nsis_defines(args.nsi))
    report = Report()
    check_winget(report, args.winget, args.files, product_code)
    check_scoop(report, args.scoop, args.files)
    try:
        left = placeholders(args.winget, args.scoop, args.installer_home_page)
    except (OSError, ValueError, yaml.YAMLError):
        left = []  # a file that cannot be read has failed above
    for line in left:
        print(f"warning: placeholder URL in {line}", file=sys.stderr)
    if left:
        print(f"warning: {len(left)} placeholder URL(s) left: not for publishing (scripts/release.sh "
              "sets them with --home-page, --url-base and --release-notes-url)", file=sys.stderr)
    if report.failures:
        print(f"the manifests are not right: {report.failures} problem(s)")
        return 1
    print("winget and Scoop manifests as they should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
