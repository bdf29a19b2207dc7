#include "framework/Exception.h"

namespace fw {

std::wstring ReportText(const std::wstring& message)
{
    std::wstring text = message;
    if (!text.empty() && text.back() > L'.')
        text += L'.';
    return text;
}

} // namespace fw
