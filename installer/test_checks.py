"""Proves that the release checks can fail: runs check_executable.py and
check_packages.py on deliberately bad files and expects each to fail with
exactly the lines that name what is wrong, and no other failure.

The bad files, made in a scratch folder:
 - the benchmark's floor program, which has no version block, no icon, no
   manifest and no DLL-search call (its hardening is tunewell.exe's own);
 - a copy of tunewell.exe with every other fact the checks read spoiled in
   place: hardening flags cleared, relocations marked stripped, the code
   section writable, the version numbers, table, translation and texts
   changed, the first icon group renamed with one image altered and one
   missing, a 32-bit machine type and a manifest asking for more rights and
   declaring the system's DPI only;
 - a copy of tunewell.exe whose version block lost its fixed part's
   signature and one of its names;
 - tunewell.exe against an icon file of one image;
 - tunewell.exe against a size ceiling one byte below its size as shipped;
 - a portable archive with the wrong files and a read-me in Unix lines;
 - with --makensis, installers made by makensis: the installer script
   around the floor program in place of tunewell.exe and of the helper,
   unsigned, checked as a signed release's (the system's NSIS plug-ins in
   it and in its uninstaller unsigned too), and that installer with only
   the first half of its data; and a script of a few lines whose installer
   carries neither the helper nor an uninstaller.

    /usr/bin/python3 test_checks.py --exe tunewell.exe --floor twfloor.exe
                     --icon tunewell.ico --version 2.0.0.0 --helper twsetup.exe
                     [--makensis makensis] --scratch DIR
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

import read_installer
from check_executable import (RT_GROUP_ICON, RT_ICON, RT_MANIFEST, pefile, resource_bytes,
                              resource_entries, shipped_size)

HERE = os.path.dirname(os.path.abspath(__file__))
HARDENING_FLAGS = 0x0020 | 0x0040 | 0x0100 | 0x8000
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_FILE_MACHINE_I386 = 0x014C
IMAGE_SCN_MEM_WRITE = 0x80000000
VFT_DLL = 2

# Same length as the real texts, so that they can be changed in place.
SPOILED_STRINGS = {
    "ProductName": "Tunewelk",
    "FileVersion": "2.0.0.9",
    "ProductVersion": "2.0.0.9",
    "OriginalFilename": "tunewell.ex_",
    "InternalName": "tunewelk",
    "FileDescription": "Xunewell volume control",
    "LegalCopyright": "Copyleft  (C) 2026 The Tunewell developers",
    "CompanyName": "\0he Tunewell developers",
}


def utf16(text):
    return text.encode("utf-16-le")


def string_tables(pe):
    return [table for block in pe.FileInfo[0] for table in getattr(block, "StringTable", [])]


def find(pe, needle, start):
    """The file offset of the first NEEDLE at or after START."""
    offset = pe.__data__.find(needle, start)
    assert offset >= 0, f"{needle!r} not found"
    return offset


def replace_once(pe, old, new, start):
    """Overwrites the first OLD at or after START with NEW, of its length."""
    assert len(old) == len(new)
    pe.set_bytes_at_offset(find(pe, old, start), new)


def version_offset(pe):
    (version,) = resource_entries(pe, pefile.RESOURCE_TYPE["RT_VERSION"])
    return pe.get_offset_from_rva(version.directory.entries[0].data.struct.OffsetToData)


def spoil_everything(good, path):
    pe = pefile.PE(good)
    pe.OPTIONAL_HEADER.DllCharacteristics &= ~HARDENING_FLAGS
    pe.FILE_HEADER.Characteristics |= IMAGE_FILE_RELOCS_STRIPPED
    pe.FILE_HEADER.Machine = IMAGE_FILE_MACHINE_I386
    text = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".text")
    text.Characteristics |= IMAGE_SCN_MEM_WRITE

    fixed = pe.VS_FIXEDFILEINFO[0]
    fixed.FileVersionLS += 9
    fixed.ProductVersionLS += 9
    fixed.FileType = VFT_DLL
    for table in string_tables(pe):
        for key, value in SPOILED_STRINGS.items():
            assert len(table.entries[key.encode()]) == len(value.encode()), key
            table.entries[key.encode()] = value.encode()
    start = version_offset(pe)
    replace_once(pe, utf16("040904B0"), utf16("040704B0"), start)
    # The translation's language: the word after its key, on a 4-byte boundary.
    key = utf16("Translation\0")
    value = (find(pe, key, start) + len(key) + 3) // 4 * 4
    pe.set_bytes_at_offset(value, struct.pack("<H", 0x0407))

    first = resource_entries(pe, RT_GROUP_ICON)[0]
    name_rva = first.name.get_rva() + 2  # past the length
    pe.set_bytes_at_rva(name_rva, utf16("MAINICOX"))
    group = resource_bytes(pe, first)
    group_offset = pe.get_offset_from_rva(first.directory.entries[0].data.struct.OffsetToData)
    (first_id,) = struct.unpack_from("<H", group, 6 + 12)
    icon = next(e for e in resource_entries(pe, RT_ICON) if e.id == first_id)
    leaf = icon.directory.entries[0].data.struct
    middle = pe.get_offset_from_rva(leaf.OffsetToData) + leaf.Size // 2
    pe.set_bytes_at_offset(middle, bytes([pe.__data__[middle] ^ 0xFF]))
    pe.set_bytes_at_offset(group_offset + 6 + 14 + 12, struct.pack("<H", 999))

    manifest = resource_entries(pe, RT_MANIFEST)[0].directory.entries[0].data.struct
    replace_once(pe, b'level="asInvoker"', b'level="highest"  ',
                 pe.get_offset_from_rva(manifest.OffsetToData))
    # Aware of the system's DPI only: stretched on every other monitor.
    replace_once(pe, b">PerMonitorV2, PerMonitor<", b">System                  <",
                 pe.get_offset_from_rva(manifest.OffsetToData))
    replace_once(pe, b">true/pm<", b">true   <", pe.get_offset_from_rva(manifest.OffsetToData))
    pe.write(path)


def spoil_version_block(good, path):
    pe = pefile.PE(good)
    pe.VS_FIXEDFILEINFO[0].Signature = 0
    for table in string_tables(pe):
        key_offset = table.entries_offsets[b"InternalName"][0]
        pe.set_bytes_at_offset(key_offset, utf16("InternalNamf"))
    pe.write(path)


def one_image_icon(icon, path):
    with open(icon, "rb") as file:
        data = file.read()
    entry = bytearray(data[6:22])
    size, offset = struct.unpack_from("<II", entry, 8)
    struct.pack_into("<I", entry, 12, 6 + 16)
    with open(path, "wb") as file:
        file.write(struct.pack("<HHH", 0, 1, 1) + entry + data[offset:offset + size])


def bad_archive(floor, path):
    with zipfile.ZipFile(path, "w") as archive:
        archive.write(floor, "Tunewell/tunewell.exe")
        archive.writestr("Tunewell/README.txt", b"Read me, @VERSION@\nof the program\r\n")
        archive.writestr("Tunewell/extra.txt", b"")


def bad_kit(floor, path):
    """A test kit without run-tests.cmd or any component test program, with
    a test program made to fail, the simulated playback device, a stray file
    and the wrong tunewell.exe."""
    with zipfile.ZipFile(path, "w") as kit:
        for name in ["twrun.exe", "twdrive.exe", "fakeaudio.dll", "fakeaudioctl.exe",
                     "kit_planted_tests.exe"]:
            kit.writestr(f"TunewellTests/{name}", b"MZ")
        kit.write(floor, "TunewellTests/tunewell.exe")
        kit.writestr("run-tests.cmd", b"@twrun.exe %*\r\n")


def make_installer(makensis, script, defines, out, log):
    """Runs makensis as the build does (it reads relative paths from the
    script's folder, so every path is made absolute); the installer's path."""
    out = os.path.abspath(out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(log, "w") as output:
        command = [makensis, "-V2", *[f"-D{name}={value}" for name, value in defines.items()],
                   f"-DOUT_FILE={out}", script]
        result = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT, check=False)
    if result.returncode != 0:
        with open(log) as output:
            sys.exit(f"{output.read()}makensis could not make {out} (exit {result.returncode})")
    return out


def other_programs_installer(makensis, floor, icon, version, scratch):
    """The installer script around the floor program, as tunewell.exe and as
    the helper, unsigned."""
    return make_installer(makensis, os.path.join(HERE, "tunewell.nsi"), {
        "VERSION": ".".join(version.split(".")[:2]), "FILE_VERSION": version,
        "EXE_FILE": os.path.abspath(floor), "HELP_FILE": os.path.abspath(icon),
        "ICON_FILE": os.path.abspath(icon), "HELPER_FILE": os.path.abspath(floor),
    }, os.path.join(scratch, "other-programs", "tunewell-2.0-setup.exe"),
        os.path.join(scratch, "other-programs.log"))


# An installer that is right in all the other checks' eyes: 64-bit, run as
# the user, the release's names in its version block.
BARE_SCRIPT = """Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
OutFile "${OUT_FILE}"
VIProductVersion 2.0.0.0
VIAddVersionKey /LANG=1033 "FileVersion" "2.0.0.0"
VIAddVersionKey /LANG=1033 "OriginalFilename" "tunewell-2.0-setup.exe"
VIAddVersionKey /LANG=1033 "InternalName" "tunewell-2.0-setup"
Section
  SetOutPath "$INSTDIR"
  File "/oname=tunewell.exe" "${EXE_FILE}"
SectionEnd
"""


def bare_installer(makensis, floor, scratch):
    script = os.path.join(scratch, "bare.nsi")
    with open(script, "w") as file:
        file.write(BARE_SCRIPT)
    return make_installer(makensis, script, {"EXE_FILE": os.path.abspath(floor)},
                          os.path.join(scratch, "bare", "tunewell-2.0-setup.exe"),
                          os.path.join(scratch, "bare.log"))


def failed_lines(command):
    result = subprocess.run([sys.executable, "-B", *command], capture_output=True, text=True,
                            check=False)
    output = result.stdout + result.stderr
    return result.returncode, output, [line[len("FAILED: "):]
                                       for line in output.splitlines()
                                       if line.startswith("FAILED: ")]


def expect(name, command, patterns):
    """Runs a check that must fail with one line for each pattern, no more."""
    code, output, failures = failed_lines(command)
    problems = []
    if code != 1:
        problems.append(f"exit code {code}, not 1")
    for pattern in patterns:
        matching = [line for line in failures if re.search(pattern, line)]
        if len(matching) != 1:
            problems.append(f"{len(matching)} failure lines match /{pattern}/, not one")
    unexpected = [line for line in failures
                  if not any(re.search(pattern, line) for pattern in patterns)]
    problems.extend(f"unexpected failure: {line}" for line in unexpected)
    if problems:
        print(f"--- {name}: the check did not fail as it should")
        print(output, end="")
        for problem in problems:
            print(f"    {problem}")
        return False
    print(f"ok: {name} rejected with {len(patterns)} lines")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", required=True, help="the good tunewell.exe")
    parser.add_argument("--floor", required=True, help="the floor program, twfloor.exe")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--helper", required=True, help="the good twsetup.exe")
    parser.add_argument("--makensis", default="", help="makensis, to make bad installers")
    parser.add_argument("--scratch", required=True, help="a folder for the bad files")
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    spoiled = os.path.join(args.scratch, "spoiled.exe")
    damaged = os.path.join(args.scratch, "damaged-version.exe")
    small_icon = os.path.join(args.scratch, "one-image.ico")
    archive = os.path.join(args.scratch, "bad-portable.zip")
    spoil_everything(args.exe, spoiled)
    spoil_version_block(args.exe, damaged)
    one_image_icon(args.icon, small_icon)
    bad_archive(args.floor, archive)
    kit = os.path.join(args.scratch, "bad-windows-tests.zip")
    bad_kit(args.floor, kit)

    check_exe = os.path.join(HERE, "check_executable.py")
    check_packages = os.path.join(HERE, "check_packages.py")
    version = ["--version", args.version]
    icon = ["--icon", args.icon]
    cases = [
        ("the floor program", [check_exe, args.floor, *icon, *version], [
            r"^the program never asks for SetDefaultDllDirectories$",
            r"^0 version resources, not one$",
            r"^no icon in the executable$",
            r"^no manifest in the executable$",
        ]),
        ("the spoiled copy", [check_exe, spoiled, *icon, *version], [
            r"^no high-entropy address space layout randomisation",
            r"^no address space layout randomisation",
            r"^not marked compatible with data execution prevention",
            r"^not marked terminal-server aware",
            r"^no base relocations",
            r"^section \.text is both writable and executable$",
            r"^fixed file version is 2\.0\.0\.9, not 2\.0\.0\.0$",
            r"^fixed product version is 2\.0\.0\.9, not 2\.0\.0\.0$",
            r"^the file type is 2, not an application$",
            r"^string tables \['040704B0'\], expected one, 040904B0",
            r"^translations \['0x0407 0x04b0'\], expected",
            r'^ProductName is "Tunewelk", not "Tunewell"$',
            r'^FileVersion is "2\.0\.0\.9", not "2\.0\.0\.0"$',
            r'^ProductVersion is "2\.0\.0\.9", not "2\.0\.0\.0"$',
            r'^OriginalFilename is "tunewell\.ex_", not "tunewell\.exe"$',
            r'^InternalName is "tunewelk", not "tunewell"$',
            r'^FileDescription "Xunewell volume control" does not match',
            r'^LegalCopyright "Copyleft .*" does not match',
            r'^CompanyName "" does not match',
            r"^the first icon group is MAINICOX, not MAINICON$",
            r"^image 0 of the first icon group differs from ",
            r"^image 1 of the first icon group \(id 999\) is missing$",
            r"^the manifest's dpiAwareness is \['System'\], not ",
            r"^the manifest's dpiAware is \['true'\], not ",
        ]),
        ("the damaged version block", [check_exe, damaged, *icon, *version], [
            r"^the fixed file information has the wrong signature$",
            r"^no InternalName in the version information$",
        ]),
        ("an icon file of another image count",
         [check_exe, args.exe, "--icon", small_icon, *version], [
             r"^the first icon group has \d+ images, .*one-image\.ico 1$",
         ]),
        ("a size ceiling one byte below the program's",
         [check_exe, args.exe, *icon, *version,
          "--max-size", str(shipped_size(pefile.PE(args.exe, fast_load=True)) - 1)], [
             r"^the executable is [\d,]+ bytes as shipped, over the ceiling of [\d,]+$",
         ]),
        ("the bad packages", [check_packages, "--zip", archive, "--setup", spoiled,
                              "--exe", args.exe, "--help-file", args.icon], [
            r"^the archive holds .*extra\.txt.*, not ",
            r"^tunewell\.exe in the archive is not the one the build made$",
            r"^README\.txt has a line that does not end in CR LF$",
            r"^README\.txt has an unfilled placeholder$",
            r"^README\.txt does not name Tunewell and its version$",
            r"^the installer is not a 64-bit program \(machine 0x014c\)$",
            r"^the installer's OriginalFilename \"tunewell\.ex_\" is not tunewell-<version>-setup\.exe$",
            r"^the installer's InternalName \"tunewelk\" is not its OriginalFilename without \.exe$",
            r"^the installer does not run as the invoking user: "
            r"requestedExecutionLevel highest$",
            r"^the installer's contents cannot be read: no installer data",
        ]),
        ("the bad test kit", [check_packages, "--kit", kit, "--exe", args.exe], [
            r"^the test kit lacks TunewellTests/run-tests\.cmd$",
            r"^the test kit holds no component test program \(\*_tests\.exe\)$",
            r"^the test kit holds programs made to fail: .*kit_planted_tests\.exe",
            r"^the test kit holds the simulated playback device: .*fakeaudio\.dll.*fakeaudioctl\.exe",
            r"^the test kit holds files outside TunewellTests/: \['run-tests\.cmd'\]$",
            r"^tunewell\.exe in the test kit is not the one the build made$",
        ]),
    ]
    if args.makensis:
        other = other_programs_installer(args.makensis, args.floor, args.icon, args.version,
                                         args.scratch)
        bare = bare_installer(args.makensis, args.floor, args.scratch)
        cut = os.path.join(args.scratch, "cut-short", "tunewell-2.0-setup.exe")
        os.makedirs(os.path.dirname(cut))
        with open(other, "rb") as source, open(cut, "wb") as target:
            data = source.read()
            # The loader whole, half of the data behind it.
            start = read_installer.first_header_at(data)
            target.write(data[:start + (len(data) - start) // 2])
        helper = ["--exe", args.exe, "--helper", args.helper]
        cases += [
            ("an unsigned installer around other programs, as a signed release's",
             [check_packages, "--setup", other, *helper, "--signed"], [
                 r"^twsetup\.exe in the installer is not the one the build made$",
                 r"^twsetup\.exe in the uninstaller is not the one the build made$",
                 r"^the installer is not signed$",
                 r"^tunewell\.exe in the installer is not signed$",
                 r"^twsetup\.exe in the installer is not signed$",
                 r"^System\.dll in the installer is not signed$",
                 r"^nsDialogs\.dll in the installer is not signed$",
                 r"^the uninstaller is not signed: the installer carries only its data",
                 r"^twsetup\.exe in the uninstaller is not signed$",
                 r"^System\.dll in the uninstaller is not signed$",
             ]),
            ("an installer without the helper or an uninstaller",
             [check_packages, "--setup", bare, *helper], [
                 r"^the installer carries no uninstaller$",
                 r"^the installer carries no twsetup\.exe$",
             ]),
            ("an installer cut short", [check_packages, "--setup", cut, *helper], [
                r"^the installer's contents cannot be read: the installer's data is cut short",
            ]),
        ]
    else:
        print("no makensis: the checks of what an installer carries are not proven here")
    results = [expect(name, command, patterns) for name, command, patterns in cases]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
