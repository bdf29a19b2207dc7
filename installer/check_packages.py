"""Looks into what a user downloads: the portable archive must hold exactly
the built program, its help and the read-me in one Tunewell folder; the
installer must be a 64-bit program that runs without administrator rights
and names the release's file in its version block, and (with --helper) it
and the uninstaller it writes must carry the helper the build made
(twsetup.exe, which they start), not the tests' build or another program;
in a signed release (--signed) the installer and the uninstaller it
carries must bear a signature, and so must every program and DLL that
either of them carries (tunewell.exe, the helper, NSIS's plug-ins): that
each verifies is osslsigncode's part, in scripts/release.sh; the Windows
test kit must hold run-tests.cmd, its runner, the driver, the simulated
playback device, the built program and the component test programs, and
nothing made to fail.

Prints one line for each check ("ok: ..." or "FAILED: ...") and exits with 1
if any failed.

    /usr/bin/python3 check_packages.py [--zip ZIP] [--setup SETUP] [--kit KIT] --exe tunewell.exe
                                       [--help-file TWHelp.chm] [--helper twsetup.exe] [--signed]

Needs Debian's python3-pefile, hence Debian's own interpreter (/usr/bin/python3).
"""

import argparse
import hashlib
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

import pefile

import read_installer
from check_executable import RT_MANIFEST, Report, load, resource_bytes, resource_entries

EXPECTED_ENTRIES = ["Tunewell/README.txt", "Tunewell/TWHelp.chm", "Tunewell/tunewell.exe"]


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def check_archive(report, zip_path, built):
    with zipfile.ZipFile(zip_path) as archive:
        entries = sorted(info.filename for info in archive.infolist() if not info.is_dir())
        report.check(entries == EXPECTED_ENTRIES, f"the archive holds {entries}",
                     f"the archive holds {entries}, not {EXPECTED_ENTRIES}")
        for name, path in built.items():
            member = f"Tunewell/{name}"
            if member in entries:
                with open(path, "rb") as file:
                    same = sha256(archive.read(member)) == sha256(file.read())
                report.check(same, f"{name} in the archive is the one the build made",
                             f"{name} in the archive is not the one the build made")
        if "Tunewell/README.txt" not in entries:
            return
        readme = archive.read("Tunewell/README.txt")
    # Notepad shows the lines only if every one ends in CR LF.
    report.check(readme.count(b"\n") == readme.count(b"\r\n"),
                 "README.txt ends its lines in CR LF",
                 "README.txt has a line that does not end in CR LF")
    text = readme.decode("utf-8", "replace")
    report.check(not re.search(r"@[A-Z_]+@", text), "README.txt has no placeholder left",
                 "README.txt has an unfilled placeholder")
    report.check(re.search(r"Tunewell [0-9]+\.[0-9]+", text),
                 "README.txt names Tunewell and its version",
                 "README.txt does not name Tunewell and its version")


KIT_FOLDER = "TunewellTests/"
KIT_FILES = ["run-tests.cmd", "twrun.exe", "twdrive.exe", "tunewell.exe"]
# The simulated playback device is the bench's, for Wine: on Windows it would
# stand in for the user's sound system, so the kit never carries it.
KIT_NEVER = ["fakeaudio.dll", "fakeaudioctl.exe"]


def check_kit(report, kit_path, exe):
    with zipfile.ZipFile(kit_path) as kit:
        entries = sorted(info.filename for info in kit.infolist() if not info.is_dir())
        for name in KIT_FILES:
            report.check(KIT_FOLDER + name in entries, f"the test kit holds {name}",
                         f"the test kit lacks {KIT_FOLDER}{name}")
        simulated = [entry for entry in entries if entry.rsplit("/", 1)[-1] in KIT_NEVER]
        report.check(not simulated, "the test kit holds no simulated playback device",
                     f"the test kit holds the simulated playback device: {simulated}")
        programs = [entry for entry in entries
                    if entry.startswith(KIT_FOLDER) and entry.endswith("_tests.exe")
                    and not entry.startswith(KIT_FOLDER + "kit_")]
        report.check(programs, f"the test kit holds the component test programs {programs}",
                     "the test kit holds no component test program (*_tests.exe)")
        # The programs that exist to make the kit's own tests fail.
        planted = [entry for entry in entries if entry.startswith(KIT_FOLDER + "kit_")]
        report.check(not planted, "the test kit holds no program made to fail",
                     f"the test kit holds programs made to fail: {planted}")
        stray = [entry for entry in entries if not entry.startswith(KIT_FOLDER)]
        report.check(not stray, "the test kit is one TunewellTests folder",
                     f"the test kit holds files outside {KIT_FOLDER}: {stray}")
        if KIT_FOLDER + "tunewell.exe" in entries:
            with open(exe, "rb") as file:
                same = sha256(kit.read(KIT_FOLDER + "tunewell.exe")) == sha256(file.read())
            report.check(same, "tunewell.exe in the test kit is the one the build made",
                         "tunewell.exe in the test kit is not the one the build made")
        if KIT_FOLDER + "run-tests.cmd" in entries:
            lines = kit.read(KIT_FOLDER + "run-tests.cmd").decode("utf-8", "replace").splitlines()
            report.check(len(lines) == 1 and "twrun.exe" in lines[0],
                         "run-tests.cmd is one line that starts twrun.exe",
                         f"run-tests.cmd is not one line that starts twrun.exe: {lines}")


def execution_level(manifest):
    """The level= of the manifest's requestedExecutionLevel, or None."""
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError:
        return None
    for element in root.iter():
        if element.tag.rsplit("}", 1)[-1] == "requestedExecutionLevel":
            return element.get("level")
    return None


def version_strings(pe):
    """The texts of a file's version block: {"OriginalFilename": ..., ...}."""
    strings = {}
    for block in (pe.FileInfo[0] if getattr(pe, "FileInfo", None) else []):
        for table in getattr(block, "StringTable", []):
            for key, value in table.entries.items():
                strings.setdefault(key.decode("utf-8", "replace"), value.decode("utf-8", "replace"))
    return strings


# An Authenticode signature: the certificate table's entry of type
# WIN_CERT_TYPE_PKCS_SIGNED_DATA.
SECURITY_DIRECTORY = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]
WIN_CERT_TYPE_PKCS_SIGNED_DATA = 2


def has_signature(data):
    try:
        pe = pefile.PE(data=data, fast_load=True)
    except pefile.PEFormatError:
        return False
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY_DIRECTORY]
    start, size = directory.VirtualAddress, directory.Size
    if size < 8 or start + size > len(data):
        return False
    (certificate_type,) = struct.unpack_from("<H", data, start + 6)
    return certificate_type == WIN_CERT_TYPE_PKCS_SIGNED_DATA


def check_helper(report, where, contents, helper):
    """The helper that setup or uninstall runs is the one the build made."""
    copies = contents.named("twsetup.exe")
    if not copies:
        report.fail(f"{where} carries no twsetup.exe")
        return
    same = all(sha256(copy) == sha256(helper) for copy in copies)
    report.check(same, f"twsetup.exe in {where} is the one the build made",
                 f"twsetup.exe in {where} is not the one the build made")


def check_installer_contents(report, setup_bytes, helper_path, signed):
    try:
        contents = read_installer.read(setup_bytes)
    except ValueError as error:
        report.fail(f"the installer's contents cannot be read: {error}")
        return
    names = sorted({read_installer.base_name(path) for path, _ in contents.files}, key=str.lower)
    report.ok(f"the installer's contents read: setup unpacks {', '.join(names)}")
    report.check(contents.uninstaller is not None, "the installer carries an uninstaller",
                 "the installer carries no uninstaller")
    if helper_path:
        with open(helper_path, "rb") as file:
            helper = file.read()
        check_helper(report, "the installer", contents, helper)
        if contents.uninstaller is not None:
            check_helper(report, "the uninstaller", contents.uninstaller, helper)
    if not signed:
        return
    report.check(has_signature(setup_bytes), "the installer is signed", "the installer is not signed")
    if contents.uninstaller is not None:
        if contents.uninstaller_exe is None:
            # Only the uninstaller's data, which setup puts behind its own
            # loader, unsigned.
            report.fail("the uninstaller is not signed: the installer carries only its data "
                        "(makensis signs it whole through !uninstfinalize)")
        else:
            report.check(has_signature(contents.uninstaller_exe), "the uninstaller is signed",
                         "the uninstaller is not signed")
    # Every Windows program or DLL they unpack, whatever its name: a file
    # that begins with "MZ".
    for where, part in (("the installer", contents), ("the uninstaller", contents.uninstaller)):
        if part is None:
            continue
        programs = {}
        for path, data in part.files:
            if data[:2] == b"MZ":
                programs.setdefault(read_installer.base_name(path), []).append(data)
        for name, copies in programs.items():
            report.check(all(has_signature(copy) for copy in copies), f"{name} in {where} is signed",
                         f"{name} in {where} is not signed")


def check_installer(report, setup_path, helper_path="", signed=False):
    setup = load(setup_path)
    # The release's file name, whatever a copy was renamed to (Explorer's
    # Properties shows it), and that name without ".exe".
    strings = version_strings(setup)
    original = strings.get("OriginalFilename", "")
    report.check(re.fullmatch(r"tunewell-[0-9]+\.[0-9]+-setup\.exe", original),
                 f"the installer's OriginalFilename: {original}",
                 f"the installer's OriginalFilename \"{original}\" is not tunewell-<version>-setup.exe")
    internal = strings.get("InternalName", "")
    report.check(original.endswith(".exe") and internal == original[:-len(".exe")],
                 f"the installer's InternalName: {internal}",
                 f"the installer's InternalName \"{internal}\" is not its OriginalFilename without .exe")
    machine = setup.FILE_HEADER.Machine
    report.check(machine == 0x8664, "the installer is a 64-bit program",  # AMD64
                 f"the installer is not a 64-bit program (machine 0x{machine:04x})")
    # The manifest decides whether Windows asks for an administrator.
    manifests = resource_entries(setup, RT_MANIFEST)
    level = execution_level(resource_bytes(setup, manifests[0])) if manifests else None
    report.check(level == "asInvoker", "the installer runs as the invoking user",
                 f"the installer does not run as the invoking user: "
                 f"requestedExecutionLevel {level}")
    check_installer_contents(report, setup.__data__, helper_path, signed)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zip", default="", help="the portable archive")
    parser.add_argument("--setup", default="", help="the installer, if one was built")
    parser.add_argument("--kit", default="", help="the Windows test kit, if one was built")
    parser.add_argument("--exe", required=True, help="the built tunewell.exe")
    parser.add_argument("--help-file", default="", help="the built TWHelp.chm (with --zip)")
    parser.add_argument("--helper", default="", help="the built twsetup.exe (with --setup)")
    parser.add_argument("--signed", action="store_true",
                        help="a signed release: what the installer carries bears signatures")
    args = parser.parse_args()
    if args.zip and not args.help_file:
        parser.error("--zip needs --help-file")

    report = Report()
    if args.zip:
        check_archive(report, args.zip, {"tunewell.exe": args.exe, "TWHelp.chm": args.help_file})
    if args.kit:
        check_kit(report, args.kit, args.exe)
    if args.setup:
        check_installer(report, args.setup, args.helper, args.signed)
    elif args.zip:
        print("no installer built; only the portable archive is checked")
    if report.failures:
        print(f"the release packages are not right: {report.failures} problem(s)")
        return 1
    print("the packages as they should be")
    return 0


if __name__ == "__main__":
    sys.exit(main())
