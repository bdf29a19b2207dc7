#include "framework/MenuText.h"

#include <cwctype>
#include <set>

namespace fw {

namespace {
bool HasAccessKey(const std::wstring& caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] == L'&') {
            if (caption[i + 1] != L'&')
                return true;
            ++i; // "&&" is a literal ampersand
        }
    }
    return false;
}

wchar_t Fold(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}
} // namespace

std::vector<std::wstring> AutoHotKeys(const std::vector<std::wstring>& captions)
{
    std::set<wchar_t> taken;
    for (const auto& caption : captions) {
        if (!HasAccessKey(caption))
            continue;
        for (std::size_t i = 0; i + 1 < caption.size(); ++i)
            if (caption[i] == L'&' && caption[i + 1] != L'&') {
                taken.insert(Fold(caption[i + 1]));
                break;
            }
    }
    std::vector<std::wstring> result;
    result.reserve(captions.size());
    for (const auto& caption : captions) {
        std::wstring out = caption;
        if (caption != L"-" && !HasAccessKey(caption)) {
            for (std::size_t i = 0; i < caption.size(); ++i) {
                const wchar_t c = caption[i];
                if (!std::iswalnum(static_cast<wint_t>(c)) || taken.count(Fold(c)))
                    continue;
                taken.insert(Fold(c));
                out.insert(i, 1, L'&');
                break;
            }
        }
        result.push_back(std::move(out));
    }
    return result;
}

} // namespace fw
