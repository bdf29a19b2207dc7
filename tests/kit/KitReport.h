#pragma once
// The test kit's report: GoogleTest's XML reports of several programs, read
// as text, merged into one JUnit report, and the plain summary made from it.
// Pure string work, so that it is the same on every system.

#include <cstddef>
#include <string>
#include <vector>

namespace kit {

enum class Outcome { Passed, Failed, Skipped };

struct CaseResult {
    std::string Name;    // "Suite.Test", or the program's name for a case about a whole program
    Outcome Result;
    std::string Message; // the first line of the failure, or the reason of a skip
};

// The <testsuite> elements of one program's report, verbatim, and its cases.
struct ProgramReport {
    std::vector<std::string> Suites;
    std::vector<CaseResult> Cases;
};

// Reads a GoogleTest XML report. A text without any <testsuite> gives an
// empty report.
ProgramReport ParseReport(const std::string& xml);

// One suite with one failing case, for a program that left no report (it hung,
// crashed or was missing) or was cut short: the case is named after the
// program alone ("hang_tests.exe"), without a class.
ProgramReport FailedProgram(const std::string& program, const std::string& why);

// The merged JUnit report of all programs, in their order.
std::string MergeReports(const std::vector<ProgramReport>& reports);

// How many cases failed.
std::size_t FailedCount(const std::vector<ProgramReport>& reports);

// "N passed, N failed, N skipped" over all cases.
std::string Totals(const std::vector<ProgramReport>& reports);

std::string EscapeXml(const std::string& text);

} // namespace kit
