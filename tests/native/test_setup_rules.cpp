#include "installer/SetupRules.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using installer::HelpFileOfViewer;

// --- which help file a viewer shows ---------------------------------------------

struct ViewerCase {
    const char* name;
    const wchar_t* commandLine;
    const wchar_t* file; // nullptr: none
};

const ViewerCase ViewerCases[] = {
    {"the association with the file quoted", LR"("C:\Windows\hh.exe" "C:\Users\Jo\TWHelp.chm")",
     LR"(C:\Users\Jo\TWHelp.chm)"},
    {"the association with the file unquoted, spaces and all",
     LR"("C:\Windows\hh.exe" C:\Users\Jo Doe\AppData\Local\Programs\Tunewell\TWHelp.chm)",
     LR"(C:\Users\Jo Doe\AppData\Local\Programs\Tunewell\TWHelp.chm)"},
    {"an unquoted viewer", LR"(C:\Windows\hh.exe C:\Help\TWHelp.chm)", LR"(C:\Help\TWHelp.chm)"},
    {"a page inside the file", LR"(hh.exe C:\Help\TWHelp.chm::/using.htm)", LR"(C:\Help\TWHelp.chm)"},
    {"the MSITStore scheme", LR"(hh.exe mk:@MSITStore:C:\Help\TWHelp.chm::/menu.htm)", LR"(C:\Help\TWHelp.chm)"},
    {"the ms-its scheme in capitals", LR"(hh.exe MS-ITS:C:\Help\TWHelp.chm::/menu.htm)", LR"(C:\Help\TWHelp.chm)"},
    {"the its scheme", LR"(hh.exe its:C:\Help\TWHelp.chm)", LR"(C:\Help\TWHelp.chm)"},
    {"a quoted file with its scheme and page", LR"(hh.exe "mk:@MSITStore:C:\My Help\TWHelp.chm::/a.htm")",
     LR"(C:\My Help\TWHelp.chm)"},
    {"a window type", LR"(hh.exe C:\Help\TWHelp.chm>main)", LR"(C:\Help\TWHelp.chm)"},
    {"a context number first", LR"(hh.exe -mapid 10 "C:\Help\TWHelp.chm")", LR"(C:\Help\TWHelp.chm)"},
    {"a switch without a word", LR"(hh.exe -800 C:\Help\TWHelp.chm)", LR"(C:\Help\TWHelp.chm)"},
    {"blanks around the line", LR"(   hh.exe	 C:\Help\TWHelp.chm   )", LR"(C:\Help\TWHelp.chm)"},
    {"forward slashes and a doubled backslash", LR"(hh.exe C:/Help\\TWHelp.chm)", LR"(C:\Help\TWHelp.chm)"},
    {"a network share", LR"(hh.exe \\server\share\TWHelp.chm)", LR"(\\server\share\TWHelp.chm)"},
    {"a relative file", LR"(hh.exe TWHelp.chm)", nullptr},
    {"the viewer alone", LR"("C:\Windows\hh.exe")", nullptr},
    {"an empty line", L"", nullptr},
    {"a quote never closed", LR"(hh.exe "C:\Help\TWHelp.chm)", LR"(C:\Help\TWHelp.chm)"},
    {"a drive with no folder", LR"(hh.exe C:)", nullptr},
};

class NameTheFileTheViewerOpens : public ::testing::TestWithParam<ViewerCase> {};

TEST_P(NameTheFileTheViewerOpens, Case)
{
    const ViewerCase& c = GetParam();
    const std::optional<std::wstring> file = HelpFileOfViewer(c.commandLine);
    if (c.file == nullptr) {
        EXPECT_FALSE(file.has_value()) << "named a file";
    } else {
        ASSERT_TRUE(file.has_value()) << "named no file";
        EXPECT_EQ(*file, c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(SetupRules, NameTheFileTheViewerOpens, ::testing::ValuesIn(ViewerCases),
                         twtest::ByCaseName());

// --- paths ------------------------------------------------------------------------

struct PathCase {
    const char* name;
    const wchar_t* path;
    const wchar_t* normal;
    const wchar_t* parent; // nullptr: none
};

const PathCase PathCases[] = {
    {"a folder", LR"(C:\Users\Jo\Tunewell)", LR"(C:\Users\Jo\Tunewell)", LR"(C:\Users\Jo)"},
    {"a trailing backslash", LR"(C:\Tools\)", LR"(C:\Tools)", LR"(C:\)"},
    {"a folder at the drive's root", LR"(D:\Tunewell)", LR"(D:\Tunewell)", LR"(D:\)"},
    {"the drive's root", LR"(C:\)", LR"(C:\)", nullptr},
    {"forward slashes", LR"(C:/Tools//Tunewell/)", LR"(C:\Tools\Tunewell)", LR"(C:\Tools)"},
    {"a folder on a share", LR"(\\server\share\Tools\Tunewell)", LR"(\\server\share\Tools\Tunewell)",
     LR"(\\server\share\Tools)"},
    {"a share's first folder", LR"(\\server\share\Tools)", LR"(\\server\share\Tools)", LR"(\\server\share)"},
    {"a share's root", LR"(\\server\share\)", LR"(\\server\share)", nullptr},
    {"a relative folder", LR"(Tools\Tunewell)", LR"(Tools\Tunewell)", nullptr},
    {"a drive's current folder", LR"(C:Tools)", LR"(C:Tools)", nullptr},
};

class WriteAPathOneWayAndFindItsFolder : public ::testing::TestWithParam<PathCase> {};

TEST_P(WriteAPathOneWayAndFindItsFolder, Case)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(installer::NormalPath(c.path), c.normal);
    const std::optional<std::wstring> parent = installer::ParentFolder(c.path);
    if (c.parent == nullptr) {
        EXPECT_FALSE(parent.has_value()) << "a parent: " << std::string(parent->begin(), parent->end());
    } else {
        ASSERT_TRUE(parent.has_value()) << "no parent";
        EXPECT_EQ(*parent, c.parent);
    }
}

INSTANTIATE_TEST_SUITE_P(SetupRules, WriteAPathOneWayAndFindItsFolder, ::testing::ValuesIn(PathCases),
                         twtest::ByCaseName());

struct CreateCase {
    const char* name;
    const wchar_t* folder;
    std::vector<std::wstring> existing;
    bool possible; // false: no folder can be made there
    std::vector<std::wstring> toCreate;
};

const CreateCase CreateCases[] = {
    {"a folder that exists", LR"(C:\Tools\Tunewell)", {LR"(C:\)", LR"(C:\Tools)", LR"(C:\Tools\Tunewell)"}, true, {}},
    {"one folder missing", LR"(C:\Tools\Tunewell)", {LR"(C:\)", LR"(C:\Tools)"}, true, {LR"(C:\Tools\Tunewell)"}},
    {"two folders missing, outermost first", LR"(C:\Tools\Tunewell\)", {LR"(C:\)"}, true,
     {LR"(C:\Tools)", LR"(C:\Tools\Tunewell)"}},
    {"a drive that is not there", LR"(Q:\Tunewell)", {LR"(C:\)"}, false, {}},
    {"a relative folder", LR"(Tunewell)", {LR"(C:\)"}, false, {}},
    {"a share that is there", LR"(\\server\share\Tunewell)", {LR"(\\server\share)"}, true,
     {LR"(\\server\share\Tunewell)"}},
};

class CreateTheMissingFoldersOutermostFirst : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateTheMissingFoldersOutermostFirst, Case)
{
    const CreateCase& c = GetParam();
    const std::set<std::wstring> existing(c.existing.begin(), c.existing.end());
    const auto toCreate =
        installer::FoldersToCreate(c.folder, [&](const std::wstring& folder) { return existing.count(folder) > 0; });
    ASSERT_EQ(toCreate.has_value(), c.possible);
    if (toCreate) {
        EXPECT_EQ(*toCreate, c.toCreate);
    }
}

INSTANTIATE_TEST_SUITE_P(SetupRules, CreateTheMissingFoldersOutermostFirst, ::testing::ValuesIn(CreateCases),
                         twtest::ByCaseName());

// --- what Settings recorded for the sign-in entry -----------------------------------

struct StartupCase {
    const char* name;
    bool present;
    std::vector<unsigned char> data;
    installer::StartupRecord record;
};

using installer::StartupRecord;
const StartupCase StartupCases[] = {
    {"no record", false, {}, StartupRecord::None},
    {"switched on", true, {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, StartupRecord::On},
    {"switched off with its time", true, {0x03, 0, 0, 0, 0x17, 0x79, 0xBD, 0x01, 0x17, 0xD9, 0xD1, 0x01},
     StartupRecord::Off},
    {"the other kind switched on", true, {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, StartupRecord::On},
    {"the other kind switched off", true, {0x07, 0, 0, 0, 0x71, 0xC9, 0x33, 0xAE, 0x16, 0xD9, 0xD1, 0x01},
     StartupRecord::Off},
    {"an empty record", true, {}, StartupRecord::On},
};

class ReadWhatSettingsRecorded : public ::testing::TestWithParam<StartupCase> {};

TEST_P(ReadWhatSettingsRecorded, Case)
{
    const StartupCase& c = GetParam();
    EXPECT_EQ(installer::StartupRecordOf(c.present, c.data.data(), c.data.size()), c.record);
}

INSTANTIATE_TEST_SUITE_P(SetupRules, ReadWhatSettingsRecorded, ::testing::ValuesIn(StartupCases),
                         twtest::ByCaseName());

// --- whom the installer runs as ---------------------------------------------------------

TEST(SetupRules, AnElevatedTokenOfAnotherAccountIsToldApart)
{
    using installer::Token;
    EXPECT_EQ(installer::TokenOf(false, true), Token::Standard);
    // A standard token of another account (runas without elevation) installs
    // for that account as it always did.
    EXPECT_EQ(installer::TokenOf(false, false), Token::Standard);
    EXPECT_EQ(installer::TokenOf(true, true), Token::ElevatedAsSessionUser);
    EXPECT_EQ(installer::TokenOf(true, false), Token::ElevatedAsAnotherAccount);
}

TEST(SetupRules, TheShellsOwnerTellsWhoIsSignedIn)
{
    using installer::ShellOwner;
    EXPECT_TRUE(installer::IsSignedInUser(ShellOwner::SameAccount, false))
        << "the shell's SID decides, whatever the names say";
    EXPECT_FALSE(installer::IsSignedInUser(ShellOwner::OtherAccount, true));
    EXPECT_FALSE(installer::IsSignedInUser(ShellOwner::Unreadable, true))
        << "a shell this token may not read is another account's";
    EXPECT_TRUE(installer::IsSignedInUser(ShellOwner::NoShell, true)) << "without a shell, the session's user name";
    EXPECT_FALSE(installer::IsSignedInUser(ShellOwner::NoShell, false));
}

} // namespace
