"""Writes the package managers' manifests for one release, from the program's
version block, the installer script and the files just built:

    OUT/winget/Tunewell.Tunewell.yaml                 (version)
    OUT/winget/Tunewell.Tunewell.installer.yaml       (installer)
    OUT/winget/Tunewell.Tunewell.locale.en-US.yaml    (defaultLocale)
    OUT/scoop/tunewell.json

    /usr/bin/python3 make_manifests.py --exe tunewell.exe --setup SETUP.exe
        --zip PORTABLE.zip --nsi tunewell.nsi --url-base URL --out DIR
        [--home-page URL] [--license NAME] [--release-notes-url URL]

Each download is URL-BASE/<file name>; a "$version" in URL-BASE stands for
the release's version (and stays as it is in Scoop's autoupdate template).
The home page is winget's PublisherUrl and PackageUrl and Scoop's homepage
and checkver.url; without --home-page, the installer script's WEBSITE.
The release date is SOURCE_DATE_EPOCH's (the commit's), today's without it.

Needs Debian's python3-pefile and python3-yaml, hence /usr/bin/python3.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import sys
import zipfile

import yaml

from check_executable import load

PACKAGE_IDENTIFIER = "Tunewell.Tunewell"
MANIFEST_VERSION = "1.9.0"
LOCALE = "en-US"
DESCRIPTION = (
    "Tunewell changes the master playback volume from a loudspeaker icon in the "
    "notification area: rest the mouse on the icon to see the volume on an LED meter "
    "and turn the wheel to change it, hold a mouse button on the icon to step it, or "
    "press Alt + NumPad plus or minus anywhere.")
TAGS = ["volume", "audio", "sound", "tray", "notification-area", "hotkey"]
MINIMUM_OS_VERSION = "10.0.0.0"
SCHEMA_URL = "https://aka.ms/winget-manifest.{kind}.{version}.schema.json"


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 16), b""):
            digest.update(block)
    return digest.hexdigest()


def version_block(exe):
    """The program's version texts: {"ProductName": ..., ...}."""
    pe = load(exe)
    texts = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            for key, value in table.entries.items():
                texts[key.decode("utf-8", "replace")] = value.decode("utf-8", "replace")
    for needed in ("ProductName", "CompanyName", "ProductVersion", "FileDescription",
                   "LegalCopyright"):
        if not texts.get(needed):
            raise SystemExit(f"make_manifests: {exe} has no {needed} in its version block")
    return texts


def nsis_defines(nsi):
    """The installer script's !define NAME "VALUE" lines, ${...} expanded."""
    defines = {}
    with open(nsi, encoding="utf-8") as file:
        for line in file:
            match = re.match(r'\s*!define\s+(\w+)\s+"([^"]*)"', line)
            if match:
                value = re.sub(r"\$\{(\w+)\}", lambda m: defines.get(m.group(1), m.group(0)),
                               match.group(2))
                defines[match.group(1)] = value
    return defines


def product_code(defines):
    """The uninstall key's name: what Windows and winget know the installation by."""
    key = defines.get("UNINSTALL_KEY", "")
    prefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    if not key.startswith(prefix) or "\\" in key[len(prefix):]:
        raise SystemExit(f"make_manifests: unexpected uninstall key {key!r} in the installer script")
    return key[len(prefix):]


def top_folder(zip_path):
    with zipfile.ZipFile(zip_path) as archive:
        tops = {name.split("/", 1)[0] for name in archive.namelist()}
    if len(tops) != 1:
        raise SystemExit(f"make_manifests: {zip_path} has no single top folder: {sorted(tops)}")
    return tops.pop()


def release_date():
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "").strip()
    moment = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch
              else datetime.datetime.now(datetime.timezone.utc))
    return moment.date().isoformat()


def url(base, version, name):
    return base.rstrip("/").replace("$version", version) + "/" + name


def write_yaml(path, kind, document):
    header = f"# yaml-language-server: $schema={SCHEMA_URL.format(kind=kind, version=MANIFEST_VERSION)}\n"
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        file.write(header)
        file.write("\n")
        yaml.safe_dump(document, file, sort_keys=False, allow_unicode=True, width=1000)


def winget(out, texts, defines, args, version):
    code = product_code(defines)
    base = {"PackageIdentifier": PACKAGE_IDENTIFIER, "PackageVersion": version}
    folder = os.path.join(out, "winget")
    os.makedirs(folder, exist_ok=True)
    write_yaml(os.path.join(folder, f"{PACKAGE_IDENTIFIER}.yaml"), "version", {
        **base,
        "DefaultLocale": LOCALE,
        "ManifestType": "version",
        "ManifestVersion": MANIFEST_VERSION,
    })
    write_yaml(os.path.join(folder, f"{PACKAGE_IDENTIFIER}.installer.yaml"), "installer", {
        **base,
        "MinimumOSVersion": MINIMUM_OS_VERSION,
        "InstallerType": "nullsoft",
        "Scope": "user",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "InstallerSwitches": {
            "Silent": "/S",
            "SilentWithProgress": "/S",
            "InstallLocation": "/D=<INSTALLPATH>",
        },
        "UpgradeBehavior": "install",
        # The installer's exit codes that mean "in use" (tunewell.nsi), so that
        # winget tells the user what to close instead of a bare number.
        "ExpectedReturnCodes": [
            {"InstallerReturnCode": int(defines["EXIT_IN_USE"]), "ReturnResponse": "packageInUse"},
            {"InstallerReturnCode": int(defines["EXIT_FILE_IN_USE"]), "ReturnResponse": "fileInUse"},
        ],
        "ProductCode": code,
        "ReleaseDate": release_date(),
        "AppsAndFeaturesEntries": [{
            "DisplayName": defines.get("PRODUCT", texts["ProductName"]),
            "Publisher": defines.get("PUBLISHER", texts["CompanyName"]),
            "DisplayVersion": version,
            "ProductCode": code,
        }],
        "Installers": [{
            "Architecture": "x64",
            "InstallerUrl": url(args.url_base, version, os.path.basename(args.setup)),
            "InstallerSha256": sha256(args.setup).upper(),
        }],
        "ManifestType": "installer",
        "ManifestVersion": MANIFEST_VERSION,
    })
    locale = {
        **base,
        "PackageLocale": LOCALE,
        "Publisher": texts["CompanyName"],
        "PackageName": texts["ProductName"],
        "License": args.license,
        "Copyright": texts["LegalCopyright"],
        "ShortDescription": texts["FileDescription"],
        "Description": DESCRIPTION,
        "Moniker": texts["ProductName"].lower(),
        "Tags": TAGS,
    }
    if args.home_page:
        locale["PublisherUrl"] = args.home_page
        locale["PackageUrl"] = args.home_page
    if args.release_notes_url:
        locale["ReleaseNotesUrl"] = args.release_notes_url.replace("$version", version)
    locale["ManifestType"] = "defaultLocale"
    locale["ManifestVersion"] = MANIFEST_VERSION
    write_yaml(os.path.join(folder, f"{PACKAGE_IDENTIFIER}.locale.{LOCALE}.yaml"), "defaultLocale",
               locale)


def scoop(out, texts, defines, args, version):
    folder = os.path.join(out, "scoop")
    os.makedirs(folder, exist_ok=True)
    name = os.path.basename(args.zip)
    top = top_folder(args.zip)
    template = name.replace(version, "$version")
    if template == name:
        raise SystemExit(f"make_manifests: {name} does not name the version {version}")
    homepage = args.home_page
    manifest = {
        "version": version,
        "description": texts["FileDescription"],
        "homepage": homepage,
        "license": args.license,
        "url": url(args.url_base, version, name),
        "hash": sha256(args.zip),
        "extract_dir": top,
        "bin": "tunewell.exe",
        "shortcuts": [["tunewell.exe", texts["ProductName"]]],
        "checkver": {
            "url": homepage,
            "regex": template.replace(".", "\\.").replace("$version", "([\\d.]+)"),
        },
        "autoupdate": {
            "url": args.url_base.rstrip("/") + "/" + template,
            "extract_dir": top,
        },
    }
    with open(os.path.join(folder, "tunewell.json"), "w", encoding="utf-8", newline="\n") as file:
        json.dump(manifest, file, indent=4)
        file.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", required=True, help="the tunewell.exe that ships")
    parser.add_argument("--setup", required=True, help="the installer")
    parser.add_argument("--zip", required=True, help="the portable archive")
    parser.add_argument("--nsi", required=True, help="the installer script (uninstall key)")
    parser.add_argument("--url-base", required=True, help="where the files are downloaded from")
    parser.add_argument("--out", required=True, help="the folder to write winget/ and scoop/ into")
    parser.add_argument("--license", default="Proprietary", help="the licence's name")
    parser.add_argument("--release-notes-url", default="", help="the release notes, if any")
    parser.add_argument("--home-page", default="",
                        help="the home page (default: the installer script's WEBSITE)")
    args = parser.parse_args()

    texts = version_block(args.exe)
    defines = nsis_defines(args.nsi)
    args.home_page = args.home_page or defines.get("WEBSITE", "")
    if not args.home_page:
        raise SystemExit("make_manifests: no home page: give --home-page")
    # The version users see: the first two parts, as the installer and
    # Settings > Apps show it.
    version = ".".join(texts["ProductVersion"].split(".")[:2])
    winget(args.out, texts, defines, args, version)
    scoop(args.out, texts, defines, args, version)
    print(f"manifests for Tunewell {version} written to {args.out}/winget and {args.out}/scoop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
