#pragma once
// A readable GoogleTest name for a table case: its words run together, each
// capitalised ("notch away, swapped" -> "NotchAwaySwapped").

#include <cctype>
#include <string>

namespace twtest {

inline std::string CaseName(const char* words)
{
    std::string name;
    bool upper = true;
    for (const char* p = words; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c)) {
            upper = true;
            continue;
        }
        name += static_cast<char>(upper ? std::toupper(c) : c);
        upper = false;
    }
    return name;
}

} // namespace twtest
