#include "tests/kit/KitReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Outcome;

// What GoogleTest writes: a passed test, a failed one with a two-line
// message and entities, a skipped one with its reason, and a parameterised
// case, over two suites.
const char kReport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="0" errors="0" time="0.1" name="AllTests">
  <testsuite name="Form" tests="3" failures="1" disabled="0" skipped="1" errors="0" time="0.1">
    <testcase name="Shows" status="run" result="completed" time="0" classname="Form" />
    <testcase name="Steps" status="run" result="completed" time="0" classname="Form">
      <failure message="a.cpp:12&#x0A;Expected: 3 &lt; 2&#x0A;second line" type=""><![CDATA[a.cpp:12
Expected: 3 < 2]]></failure>
    </testcase>
    <testcase name="Activates" status="run" result="skipped" time="0" classname="Form">
      <skipped message="a.cpp:20&#x0A;Wine activates every shown window"><![CDATA[]]></skipped>
    </testcase>
  </testsuite>
  <testsuite name="Meter/Rule" tests="1" failures="0" disabled="0" errors="0" time="0">
    <testcase name="Case/HalfWay" status="run" result="completed" time="0" classname="Meter/Rule" />
  </testsuite>
</testsuites>
)";

TEST(KitReport, ReadsEachCaseWithItsOutcomeAndFirstLine)
{
    const kit::ProgramReport report = kit::ParseReport(kReport);
    ASSERT_EQ(2u, report.Suites.size());
    ASSERT_EQ(4u, report.Cases.size());
    EXPECT_EQ("Form.Shows", report.Cases[0].Name);
    EXPECT_EQ(Outcome::Passed, report.Cases[0].Result);
    EXPECT_EQ("Form.Steps", report.Cases[1].Name);
    EXPECT_EQ(Outcome::Failed, report.Cases[1].Result);
    EXPECT_EQ("a.cpp:12", report.Cases[1].Message);
    EXPECT_EQ(Outcome::Skipped, report.Cases[2].Result);
    EXPECT_EQ("a.cpp:20", report.Cases[2].Message);
    EXPECT_EQ("Meter/Rule.Case/HalfWay", report.Cases[3].Name);
    EXPECT_EQ(Outcome::Passed, report.Cases[3].Result);
}

TEST(KitReport, AProgramWithoutAReportIsOneFailureNamedAfterIt)
{
    const kit::ProgramReport hung = kit::FailedProgram("hang_tests.exe", "timed out after 3 s & was ended");
    ASSERT_EQ(1u, hung.Cases.size());
    EXPECT_EQ(Outcome::Failed, hung.Cases[0].Result);
    // What the merged report says reads back the same.
    const kit::ProgramReport again = kit::ParseReport(kit::MergeReports({hung}));
    ASSERT_EQ(1u, again.Cases.size());
    EXPECT_EQ("hang_tests.exe", hung.Cases[0].Name);
    EXPECT_EQ("hang_tests.exe", again.Cases[0].Name);
    EXPECT_EQ("timed out after 3 s & was ended", again.Cases[0].Message);
}

TEST(KitReport, MergedReportCountsEveryProgramsCases)
{
    const std::vector<kit::ProgramReport> reports{kit::ParseReport(kReport),
                                                  kit::FailedProgram("twdrive.exe", "could not be started")};
    const std::string merged = kit::MergeReports(reports);
    EXPECT_NE(std::string::npos, merged.find("<testsuites tests=\"5\" failures=\"2\" skipped=\"1\""));
    EXPECT_EQ(5u, kit::ParseReport(merged).Cases.size());
    EXPECT_EQ("2 passed, 2 failed, 1 skipped", kit::Totals(reports));
    EXPECT_EQ(2u, kit::FailedCount(reports));
}

TEST(KitReport, TextWithoutSuitesIsAnEmptyReport)
{
    EXPECT_TRUE(kit::ParseReport("").Cases.empty());
    EXPECT_TRUE(kit::ParseReport("<testsuites><testsuite name=\"cut short\">").Cases.empty());
}

} // namespace
