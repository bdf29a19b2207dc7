#include "tests/kit/KitReport.h"

#include <cstddef>

namespace kit {

namespace {

// The value of NAME="..." inside one start tag, with the five entities read back.
std::string Attribute(const std::string& tag, const char* name)
{
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return std::string();
    const std::size_t begin = at + key.size();
    const std::size_t end = tag.find('"', begin);
    if (end == std::string::npos)
        return std::string();
    std::string raw = tag.substr(begin, end - begin);
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            text += raw[i];
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        const std::string entity = semi == std::string::npos ? std::string() : raw.substr(i, semi - i + 1);
        if (entity == "&amp;") text += '&';
        else if (entity == "&lt;") text += '<';
        else if (entity == "&gt;") text += '>';
        else if (entity == "&quot;") text += '"';
        else if (entity == "&apos;") text += '\'';
        else if (entity == "&#x0A;" || entity == "&#10;") text += '\n';
        else {
            text += raw[i];
            continue;
        }
        i = semi;
    }
    return text;
}

std::string FirstLine(const std::string& text)
{
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::size_t CountOf(const std::vector<ProgramReport>& reports, Outcome outcome)
{
    std::size_t count = 0;
    for (const ProgramReport& report : reports)
        for (const CaseResult& c : report.Cases)
            count += c.Result == outcome ? 1 : 0;
    return count;
}

} // namespace

std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#x0A;"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

ProgramReport ParseReport(const std::string& xml)
{
    ProgramReport report;
    std::size_t pos = 0;
    while ((pos = xml.find("<testsuite ", pos)) != std::string::npos) {
        const std::size_t end = xml.find("</testsuite>", pos);
        if (end == std::string::npos)
            break;
        const std::size_t next = end + std::string("</testsuite>").size();
        const std::string suite = xml.substr(pos, next - pos);
        report.Suites.push_back(suite);

        std::size_t at = 0;
        while ((at = suite.find("<testcase ", at)) != std::string::npos) {
            const std::size_t tagEnd = suite.find('>', at);
            if (tagEnd == std::string::npos)
                break;
            const std::string tag = suite.substr(at, tagEnd - at);
            std::string body;
            std::size_t after = tagEnd + 1;
            if (suite[tagEnd - 1] != '/') {
                const std::size_t close = suite.find("</testcase>", tagEnd);
                if (close == std::string::npos)
                    break;
                body = suite.substr(tagEnd + 1, close - tagEnd - 1);
                after = close;
            }
            // A case of the runner's own about a whole program has no class:
            // it is named after the program alone.
            const std::string className = Attribute(tag, "classname");
            CaseResult result{className.empty() ? Attribute(tag, "name") : className + "." + Attribute(tag, "name"),
                              Outcome::Passed, std::string()};
            const std::size_t failure = body.find("<failure");
            const std::size_t skipped = body.find("<skipped");
            if (failure != std::string::npos) {
                result.Result = Outcome::Failed;
                result.Message = FirstLine(Attribute(body.substr(failure, body.find('>', failure) - failure),
                                                     "message"));
            } else if (skipped != std::string::npos || Attribute(tag, "result") == "skipped" ||
                       Attribute(tag, "status") == "notrun") {
                result.Result = Outcome::Skipped;
                if (skipped != std::string::npos)
                    result.Message = FirstLine(
                        Attribute(body.substr(skipped, body.find('>', skipped) - skipped), "message"));
            }
            report.Cases.push_back(result);
            at = after;
        }
        pos = next;
    }
    return report;
}

ProgramReport FailedProgram(const std::string& program, const std::string& why)
{
    ProgramReport report;
    const std::string name = EscapeXml(program);
    report.Suites.push_back("<testsuite name=\"" + name + "\" tests=\"1\" failures=\"1\" disabled=\"0\" "
                            "skipped=\"0\" errors=\"0\">\n    <testcase name=\"" + name +
                            "\" classname=\"\" status=\"run\" result=\"completed\">\n"
                            "      <failure message=\"" + EscapeXml(why) + "\" type=\"\"></failure>\n"
                            "    </testcase>\n  </testsuite>");
    report.Cases.push_back(CaseResult{program, Outcome::Failed, why});
    return report;
}

std::string MergeReports(const std::vector<ProgramReport>& reports)
{
    std::size_t tests = 0;
    for (const ProgramReport& report : reports)
        tests += report.Cases.size();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"" + std::to_string(tests) +
                      "\" failures=\"" + std::to_string(CountOf(reports, Outcome::Failed)) + "\" skipped=\"" +
                      std::to_string(CountOf(reports, Outcome::Skipped)) +
                      "\" disabled=\"0\" errors=\"0\" name=\"Tunewell\">\n";
    for (const ProgramReport& report : reports)
        for (const std::string& suite : report.Suites)
            xml += "  " + suite + "\n";
    xml += "</testsuites>\n";
    return xml;
}

std::size_t FailedCount(const std::vector<ProgramReport>& reports) { return CountOf(reports, Outcome::Failed); }

std::string Totals(const std::vector<ProgramReport>& reports)
{
    return std::to_string(CountOf(reports, Outcome::Passed)) + " passed, " +
           std::to_string(CountOf(reports, Outcome::Failed)) + " failed, " +
           std::to_string(CountOf(reports, Outcome::Skipped)) + " skipped";
}

} // namespace kit
