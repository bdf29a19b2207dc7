#include "app/AlreadyRunning.h"

#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using app::StartKind;

struct StartCase {
    const char* name;
    bool gotHandle;
    std::uint32_t lastError;
    StartKind expected;
};

const StartCase kStartCases[] = {
    {"a new mutex: the first", true, 0, StartKind::First},
    {"a mutex that existed: another copy runs", true, 183, StartKind::AlreadyRunning},
    {"access denied: a copy runs elevated", false, 5, StartKind::AlreadyRunning},
    // The name taken by an object of another kind, or no memory for it:
    // nothing says that a Tunewell runs.
    {"no handle, invalid handle: the program runs", false, 6, StartKind::First},
    {"no handle, out of resources: the program runs", false, 1450, StartKind::First},
    {"no handle, no error told: the program runs", false, 0, StartKind::First},
    // A successful call leaves the last error as it was: only "already
    // exists" counts.
    {"a new mutex with an access error left over: the first", true, 5, StartKind::First},
};

class StartKindTable : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartKindTable, Case)
{
    const StartCase& c = GetParam();
    EXPECT_EQ(app::StartKindFor(c.gotHandle, c.lastError), c.expected);
}

INSTANTIATE_TEST_SUITE_P(AlreadyRunning, StartKindTable, ::testing::ValuesIn(kStartCases),
                         twtest::ByCaseName());

struct RequestCase {
    const char* name;
    bool flagWasSet;
    bool senderSetFlag;
    bool answers;
};

const RequestCase kRequestCases[] = {
    {"the sender set the event, still set: answered now", true, true, true},
    {"the sender set the event, answered at start-up already", false, true, false},
    {"a sender the event is closed to (elevated copy): answered", false, false, true},
    {"such a sender, with another request pending: answered once, now", true, false, true},
};

class RequestTable : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTable, Case)
{
    const RequestCase& c = GetParam();
    EXPECT_EQ(app::AnswersRequest(c.flagWasSet, c.senderSetFlag), c.answers);
}

INSTANTIATE_TEST_SUITE_P(AlreadyRunning, RequestTable, ::testing::ValuesIn(kRequestCases),
                         twtest::ByCaseName());

// The system cuts a longer title or text, or shows none: NOTIFYICONDATAW's
// szInfoTitle holds 64 characters and szInfo 256, each with its terminator.
TEST(AlreadyRunning, TheNotificationFitsWhatTheSystemTakes)
{
    const std::wstring title = app::AlreadyRunningTitle;
    const std::wstring text = app::AlreadyRunningText;
    EXPECT_FALSE(title.empty());
    EXPECT_LE(title.size(), 63u);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 255u);
}

// It says where to look: the flyout behind the ^, where Windows 11 puts a
// new icon, by the name its button's tooltip gives it.
TEST(AlreadyRunning, TheNotificationSaysWhereTheLoudspeakerIs)
{
    const std::wstring text = app::AlreadyRunningText;
    EXPECT_NE(text.find(L"notification area"), std::wstring::npos);
    EXPECT_NE(text.find(L"^"), std::wstring::npos);
    EXPECT_NE(text.find(L"Show hidden icons"), std::wstring::npos);
}

// Local: the names belong to the session, so that another user's session
// has a Tunewell of its own. The mutex and the event differ: a name holds
// one kind of object only.
TEST(AlreadyRunning, TheNamesAreTheSessionsAndApart)
{
    const std::wstring mutex = app::InstanceMutexName;
    const std::wstring event = app::ShowRequestEventName;
    EXPECT_EQ(mutex.rfind(L"Local\\", 0), 0u);
    EXPECT_EQ(event.rfind(L"Local\\", 0), 0u);
    EXPECT_NE(mutex, event);
    EXPECT_EQ(mutex.find(L'\\', 6), std::wstring::npos) << "a backslash past the namespace";
    EXPECT_EQ(event.find(L'\\', 6), std::wstring::npos) << "a backslash past the namespace";
}

} // namespace
