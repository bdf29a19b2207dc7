"""Reads a built tunewell.exe the way Windows does and fails unless it is fit
to ship:

 - hardening: ASLR with high-entropy addresses (and the relocations that make
   it possible), DEP, terminal-server aware, no section that is both writable
   and executable, and the DLL search limited at start;
 - version information: fixed and string versions, product name,
   description, copyright and original file name, in the U.S. English Unicode
   block that the translation table announces;
 - the first icon group of the file, the one Explorer and the taskbar
   settings show, is the loudspeaker of the icon file, image for image;
 - the manifest declares per-monitor DPI awareness, version 2 where the
   system knows it, so that Windows draws nothing of the program stretched.
 - the size as shipped, stripped of the symbol table, stays within a ceiling.

Prints one line for each check ("ok: ..." or "FAILED: ...") and exits with 1
if any failed.

    /usr/bin/python3 check_executable.py EXE --icon tunewell.ico --version 2.0.0.0

Needs Debian's python3-pefile, hence Debian's own interpreter (/usr/bin/python3).
"""

import argparse
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

try:
    import pefile
except ImportError:
    sys.exit("python3-pefile is missing (scripts/deps.sh installs it); "
             "run this with Debian's /usr/bin/python3, which sees it")

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]

FIXED_SIGNATURE = 0xFEEF04BD
VFT_APP = 1
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
BASE_RELOCATION = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]
MEM_EXECUTE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
MEM_WRITE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]

# DllCharacteristics flag, and what its absence means.
HARDENING = [
    ("IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA",
     "no high-entropy address space layout randomisation (--high-entropy-va)"),
    ("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE",
     "no address space layout randomisation (--dynamicbase)"),
    ("IMAGE_DLLCHARACTERISTICS_NX_COMPAT",
     "not marked compatible with data execution prevention (--nxcompat)"),
    ("IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE",
     "not marked terminal-server aware (--tsaware)"),
]

# The one string table Windows falls back to, and the translation naming it.
STRING_TABLE = "040904B0"
TRANSLATION = "0x0409 0x04b0"  # U.S. English, Unicode (1200)


class Report:
    """Collects the outcome of each check; every failure is one clear line."""

    def __init__(self):
        self.failures = 0

    def ok(self, text):
        print(f"ok: {text}")

    def fail(self, text):
        self.failures += 1
        print(f"FAILED: {text}")

    def check(self, passed, ok_text, failed_text):
        if passed:
            self.ok(ok_text)
        else:
            self.fail(failed_text)


def load(path):
    try:
        return pefile.PE(path)
    except pefile.PEFormatError as error:
        sys.exit(f"FAILED: {path} is not a Windows executable: {error}")


def resource_entries(pe, type_id):
    """The entries of one resource type in the order the file stores them,
    which is the order in which Windows enumerates them: named ones first."""
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return []
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id and hasattr(entry, "directory"):
            return entry.directory.entries
    return []


def entry_name(entry):
    return str(entry.name) if entry.name is not None else f"#{entry.id}"


def resource_bytes(pe, entry):
    """The bytes of the first language of a named resource entry."""
    leaf = entry.directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


def check_headers(pe, report):
    report.check(pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS,
                 "64-bit executable (PE32+)", "not a 64-bit executable (PE32+)")
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for name, why in HARDENING:
        report.check(flags & pefile.DLL_CHARACTERISTICS[name],
                     f"DllCharacteristics: {name[len('IMAGE_DLLCHARACTERISTICS_'):]}", why)

    # Without relocations the loader cannot move the image, whatever the flag says.
    stripped = pe.FILE_HEADER.Characteristics & IMAGE_FILE_RELOCS_STRIPPED
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[BASE_RELOCATION].Size
    report.check(not stripped and relocations,
                 f"base relocations: {relocations} bytes",
                 "no base relocations: the image can only load at its preferred address")

    both = MEM_EXECUTE | MEM_WRITE
    writable_code = [section.Name.rstrip(b"\0").decode("ascii", "replace")
                     for section in pe.sections if section.Characteristics & both == both]
    for name in writable_code:
        report.fail(f"section {name} is both writable and executable")
    if not writable_code:
        report.ok("no section is both writable and executable")


def check_dll_search(pe, report):
    # The program limits the DLL search at start with SetDefaultDllDirectories,
    # which it looks up by name (Windows 7 may lack it): either it is imported,
    # or its name is in the file and GetProcAddress is imported to find it.
    imported = {imp.name for dll in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
                for imp in dll.imports if imp.name}
    if b"SetDefaultDllDirectories" in imported:
        report.ok("SetDefaultDllDirectories imported")
    elif pe.__data__.find(b"SetDefaultDllDirectories\0") >= 0 and b"GetProcAddress" in imported:
        report.ok("SetDefaultDllDirectories looked up with GetProcAddress")
    else:
        report.fail("the program never asks for SetDefaultDllDirectories")


def version_text(ms, ls):
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def check_version(pe, report, version):
    count = len(resource_entries(pe, RT_VERSION))
    if count != 1:
        report.fail(f"{count} version resources, not one")
        return
    fixed_infos = getattr(pe, "VS_FIXEDFILEINFO", [])
    fixed = fixed_infos[0] if fixed_infos else None

    # The fixed part: what Explorer's "File version" and installers compare.
    if fixed is None:
        report.fail("the version resource has no fixed file information")
    elif fixed.Signature != FIXED_SIGNATURE:
        report.fail("the fixed file information has the wrong signature")
    else:
        for what, ms, ls in (("file version", fixed.FileVersionMS, fixed.FileVersionLS),
                             ("product version", fixed.ProductVersionMS,
                              fixed.ProductVersionLS)):
            found = version_text(ms, ls)
            report.check(found == version, f"fixed {what}: {found}",
                         f"fixed {what} is {found}, not {version}")
        report.check(fixed.FileType == VFT_APP, "file type: application",
                     f"the file type is {fixed.FileType}, not an application")

    # The strings, in the one table the translation table points to.
    tables, translations, strings = [], [], {}
    for block in (pe.FileInfo[0] if getattr(pe, "FileInfo", None) else []):
        for table in getattr(block, "StringTable", []):
            tables.append(table.LangID.decode("ascii", "replace"))
            for key, value in table.entries.items():
                strings.setdefault(key.decode("utf-8", "replace"),
                                   value.decode("utf-8", "replace"))
        for var in getattr(block, "Var", []):
            translations.extend(value for key, value in getattr(var, "entry", {}).items()
                                if key == b"Translation")
    report.check([t.upper() for t in tables] == [STRING_TABLE],
                 f"string table {STRING_TABLE} (U.S. English, Unicode)",
                 f"string tables {tables}, expected one, {STRING_TABLE} (U.S. English, Unicode)")
    report.check(translations == [TRANSLATION], f"translation {TRANSLATION}",
                 f"translations {translations}, expected ['{TRANSLATION}'] "
                 "to match the string table")

    expected = {
        "ProductName": "Tunewell",
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": "tunewell.exe",
        "InternalName": "tunewell",
    }
    for key, want in expected.items():
        if key not in strings:
            report.fail(f"no {key} in the version information")
        else:
            report.check(strings[key] == want, f"{key}: {strings[key]}",
                         f"{key} is \"{strings[key]}\", not \"{want}\"")
    # Free texts: present, and saying what they should.
    patterns = {
        "FileDescription": r"Tunewell",
        "LegalCopyright": r"^Copyright \(C\) [0-9]{4}",
        "CompanyName": r".",
    }
    for key, pattern in patterns.items():
        text = strings.get(key, "")
        report.check(re.search(pattern, text), f"{key}: {text}",
                     f"{key} \"{text}\" does not match {pattern}")


def icon_file_images(path):
    """The images of an .ico file, in the order its directory lists them."""
    with open(path, "rb") as file:
        data = file.read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def check_icon(pe, report, icon_path):
    # Explorer shows the first icon group the file stores; every image of that
    # group must be the loudspeaker's, as the icon file holds them.
    groups = resource_entries(pe, RT_GROUP_ICON)
    if not groups:
        report.fail("no icon in the executable")
        return
    first = groups[0]
    name = entry_name(first)
    report.check(name == "MAINICON", "first icon group: MAINICON",
                 f"the first icon group is {name}, not MAINICON")
    icons = {entry.id: entry for entry in resource_entries(pe, RT_ICON)}
    group = resource_bytes(pe, first)
    _, _, count = struct.unpack_from("<HHH", group, 0)
    wanted = icon_file_images(icon_path)
    if count != len(wanted):
        report.fail(f"the first icon group has {count} images, {icon_path} {len(wanted)}")
        return
    same = True
    for i, want in enumerate(wanted):
        # GRPICONDIRENTRY: 14 bytes, the image's id in the last two.
        (image_id,) = struct.unpack_from("<H", group, 6 + 14 * i + 12)
        if image_id not in icons:
            report.fail(f"image {i} of the first icon group (id {image_id}) is missing")
            same = False
        elif resource_bytes(pe, icons[image_id]) != want:
            report.fail(f"image {i} of the first icon group differs from {icon_path}")
            same = False
    if same:
        report.ok(f"first icon group: {count} images, as in {icon_path}")


# What the manifest must say about display resolution: Windows 10 1607 and
# later read dpiAwareness, a list tried in order, and ignore dpiAware; older
# systems read dpiAware, where "true/pm" is per-monitor awareness.
DPI_SETTINGS = [
    ("http://schemas.microsoft.com/SMI/2016/WindowsSettings", "dpiAwareness",
     "PerMonitorV2, PerMonitor"),
    ("http://schemas.microsoft.com/SMI/2005/WindowsSettings", "dpiAware", "true/pm"),
]


def check_manifest_dpi(pe, report):
    manifests = resource_entries(pe, RT_MANIFEST)
    if not manifests:
        report.fail("no manifest in the executable")
        return
    try:
        root = ElementTree.fromstring(resource_bytes(pe, manifests[0]))
    except ElementTree.ParseError as error:
        report.fail(f"the manifest is not well-formed XML: {error}")
        return
    for namespace, name, want in DPI_SETTINGS:
        found = [" ".join((element.text or "").split())
                 for element in root.iter(f"{{{namespace}}}{name}")]
        report.check(found == [want], f"manifest {name}: {want}",
                     f"the manifest's {name} is {found or 'missing'}, not ['{want}']")


# The size budget. The release build is 195,584 bytes; the ceiling leaves
# 25 KB for what is planned (a thread of the program's own, DPI handling, icon
# images of 20 and 24 pixels: 10 to 25 KB together) and catches a growth like
# the 28.7 KB that once came in unnoticed with the narrow string library.
# Raise it only in the commit that needs it, saying why.
SIZE_CEILING = 216 * 1024


def shipped_size(pe):
    """The file's size as `strip` (and the release build's -s) leaves it:
    its headers and the sections the program loads, without the debugging
    sections the static runtime brings into an unstripped MinGW build and
    without the symbol table."""
    loaded = [section for section in pe.sections
              if not section.Name.startswith((b"/", b".debug"))]
    alignment = pe.OPTIONAL_HEADER.FileAlignment
    headers = (pe.DOS_HEADER.e_lfanew + 4 + 20 + pe.FILE_HEADER.SizeOfOptionalHeader
               + 40 * len(loaded))
    def aligned(size):
        return -(-size // alignment) * alignment
    return aligned(headers) + sum(aligned(section.SizeOfRawData) for section in loaded)


def check_size(pe, report, ceiling):
    size = shipped_size(pe)
    report.check(size <= ceiling, f"size as shipped: {size:,} bytes, ceiling {ceiling:,}",
                 f"the executable is {size:,} bytes as shipped, over the ceiling of {ceiling:,}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe")
    parser.add_argument("--icon", required=True, help="the program's .ico file")
    parser.add_argument("--version", required=True, help="a.b.c.d")
    parser.add_argument("--max-size", type=int, default=SIZE_CEILING,
                        help=f"ceiling in bytes (default {SIZE_CEILING})")
    args = parser.parse_args()
    if not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", args.version):
        parser.error(f"the version must have four parts, not {args.version}")

    pe = load(args.exe)
    report = Report()
    check_headers(pe, report)
    check_dll_search(pe, report)
    check_version(pe, report, args.version)
    check_icon(pe, report, args.icon)
    check_manifest_dpi(pe, report)
    check_size(pe, report, args.max_size)
    if report.failures:
        print(f"{args.exe} is not fit to ship: {report.failures} problem(s)")
        return 1
    print(f"{args.exe}: hardened, versioned {args.version}, loudspeaker icon first")
    return 0


if __name__ == "__main__":
    sys.exit(main())
