#include "tests/kit/KitUndo.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// --- the record: whatever is written reads back the same, to the level's last bit

struct RoundTripCase {
    const char* name;
    kit::SoundRecord record;
};

const RoundTripCase kRoundTrips[] = {
    {"silent and unmuted", {L"{0.0.0.00000000}.{1f2e3d4c-0000-4000-8000-123456789abc}", 0.0f, false}},
    {"full and muted", {L"{0.0.0.00000000}.{1f2e3d4c-0000-4000-8000-123456789abc}", 1.0f, true}},
    {"a third, which no decimal holds exactly", {L"SWD\\MMDEVAPI\\{0.0.0.00000000}", 1.0f / 3.0f, false}},
    {"step 30 of 51 muted", {L"{0.0.0.00000000}.{a}", 30.0f / 50.0f, true}},
    {"the smallest level above silence", {L"x", 1.4e-45f, false}},
    {"the largest level below full", {L"x", 0.99999994f, true}},
    {"an ID with spaces and non-ASCII letters", {L"Lautsprecher (USB) \u00e4\u4e2d", 0.25f, false}},
};

class RecordRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RecordRoundTrip, Case)
{
    const kit::SoundRecord& written = GetParam().record;
    kit::SoundRecord read{L"left over", 0.5f, !written.Muted};
    ASSERT_TRUE(kit::ParseRecord(kit::FormatRecord(written), read));
    EXPECT_EQ(written.DeviceId, read.DeviceId);
    EXPECT_EQ(0, std::memcmp(&written.Level, &read.Level, sizeof(float)))
        << written.Level << " came back as " << read.Level;
    EXPECT_EQ(written.Muted, read.Muted);
}

INSTANTIATE_TEST_SUITE_P(KitUndo, RecordRoundTrip, ::testing::ValuesIn(kRoundTrips), twtest::ByCaseName());

TEST(KitUndo, RecordReadsWithPlainLineEnds)
{
    kit::SoundRecord read;
    ASSERT_TRUE(kit::ParseRecord(L"Tunewell test kit undo 1\ndevice d\nlevel 0.5\nmuted 1\n", read));
    EXPECT_EQ(L"d", read.DeviceId);
    EXPECT_EQ(0.5f, read.Level);
    EXPECT_TRUE(read.Muted);
}

// --- what is not a record is never undone: the device keeps what it has

struct RejectCase {
    const char* name;
    const wchar_t* text;
};

const RejectCase kRejects[] = {
    {"an empty file", L""},
    {"a file cut short after the device", L"Tunewell test kit undo 1\r\ndevice d\r\n"},
    {"a file cut short inside the level", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel 0."},
    {"another version's record", L"Tunewell test kit undo 2\r\ndevice d\r\nlevel 0.5\r\nmuted 0\r\n"},
    {"an earlier kit's saved level", L"level 500 mute 0\n"},
    {"no device", L"Tunewell test kit undo 1\r\ndevice \r\nlevel 0.5\r\nmuted 0\r\n"},
    {"a level above full", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel 1.5\r\nmuted 0\r\n"},
    {"a level below silence", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel -0.25\r\nmuted 0\r\n"},
    {"a level that is not a number", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel nan\r\nmuted 0\r\n"},
    {"a level with more after it", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel 0.5x\r\nmuted 0\r\n"},
    {"a mute that is neither 0 nor 1", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel 0.5\r\nmuted 2\r\n"},
    {"a line more", L"Tunewell test kit undo 1\r\ndevice d\r\nlevel 0.5\r\nmuted 0\r\nmuted 1\r\n"},
    {"fields out of order", L"Tunewell test kit undo 1\r\nlevel 0.5\r\ndevice d\r\nmuted 0\r\n"},
};

class RecordRejected : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RecordRejected, Case)
{
    kit::SoundRecord read{L"untouched", 0.25f, true};
    EXPECT_FALSE(kit::ParseRecord(GetParam().text, read));
    EXPECT_EQ(L"untouched", read.DeviceId);
    EXPECT_EQ(0.25f, read.Level);
    EXPECT_TRUE(read.Muted);
}

INSTANTIATE_TEST_SUITE_P(KitUndo, RecordRejected, ::testing::ValuesIn(kRejects), twtest::ByCaseName());

// --- the command the next sign-in runs

constexpr wchar_t kCmd[] = L"C:\\Windows\\system32\\cmd.exe";

TEST(KitUndo, CommandUndoesThenRemovesTheCopyAndItsFolder)
{
    EXPECT_EQ(L"\"C:\\Windows\\system32\\cmd.exe\" /d /s /c \"cd /d \"C:\\Users\\Ann Lee\\AppData\\Local\" && "
              L"TunewellTestKit\\twrun.exe /undo && del /f /q TunewellTestKit\\twrun.exe && rd TunewellTestKit\"",
              kit::UndoCommand(kCmd, L"C:\\Users\\Ann Lee\\AppData\\Local", L"TunewellTestKit", L"twrun.exe"));
}

TEST(KitUndo, CommandStaysWithinTheLimitOfRunOnce)
{
    // Everything but the folder it starts in, which takes up the rest.
    const std::wstring shortest = kit::UndoCommand(kCmd, L"C:", L"TunewellTestKit", L"twrun.exe");
    ASSERT_FALSE(shortest.empty());
    const std::size_t rest = shortest.size() - 2;
    const std::wstring fits(kit::MaxRunOnceCommand - rest, L'a');
    EXPECT_EQ(kit::MaxRunOnceCommand, kit::UndoCommand(kCmd, fits, L"TunewellTestKit", L"twrun.exe").size());
    EXPECT_EQ(L"", kit::UndoCommand(kCmd, fits + L"a", L"TunewellTestKit", L"twrun.exe"));
}

struct RefusedCommandCase {
    const char* name;
    const wchar_t* parent;
    const wchar_t* folder;
    const wchar_t* program;
};

const RefusedCommandCase kRefusedCommands[] = {
    {"a quote in the folder it starts in", L"C:\\Users\\a\"b", L"TunewellTestKit", L"twrun.exe"},
    {"no folder to start in", L"", L"TunewellTestKit", L"twrun.exe"},
    {"a space in the folder's name", L"C:\\x", L"Tunewell Tests", L"twrun.exe"},
    {"a path for the folder's name", L"C:\\x", L"a\\b", L"twrun.exe"},
    {"an ampersand in the program's name", L"C:\\x", L"TunewellTestKit", L"a&b.exe"},
    {"a percent sign in the program's name", L"C:\\x", L"TunewellTestKit", L"%x%.exe"},
    {"no program", L"C:\\x", L"TunewellTestKit", L""},
};

class CommandRefused : public ::testing::TestWithParam<RefusedCommandCase> {};

TEST_P(CommandRefused, Case)
{
    const RefusedCommandCase& c = GetParam();
    EXPECT_EQ(L"", kit::UndoCommand(kCmd, c.parent, c.folder, c.program));
}

INSTANTIATE_TEST_SUITE_P(KitUndo, CommandRefused, ::testing::ValuesIn(kRefusedCommands), twtest::ByCaseName());

TEST(KitUndo, RunOnceValueIsDeletedOnlyAfterItsCommandRan)
{
    EXPECT_EQ(L'!', kit::RunOnceValueName[0]);
}

} // namespace
