#include "app/LibraryErrorText.h"

namespace app {

namespace {

class Output {
public:
    Output(char* out, std::size_t size) noexcept : out_(out), size_(size) {}
    void Put(char c) noexcept
    {
        if (used_ + 1 < size_)
            out_[used_++] = c;
    }
    void Put(const char* text) noexcept
    {
        while (*text)
            Put(*text++);
    }
    std::size_t Finish() noexcept
    {
        if (size_ != 0)
            out_[used_] = '\0';
        return used_;
    }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

} // namespace

std::size_t FormatLibraryErrorText(char* out, std::size_t size, const char* format,
                                   std::va_list args) noexcept
{
    Output text(out, size);
    for (const char* p = format; *p; ++p) {
        if (p[0] != '%') {
            text.Put(*p);
        } else if (p[1] == '%') {
            text.Put('%');
            ++p;
        } else if (p[1] == 's') {
            const char* s = va_arg(args, const char*);
            text.Put(s ? s : "(null)");
            ++p;
        } else if (p[1] == 'z' && p[2] == 'u') {
            std::size_t value = va_arg(args, std::size_t);
            char digits[24];
            std::size_t n = 0;
            do {
                digits[n++] = static_cast<char>('0' + value % 10);
                value /= 10;
            } while (value != 0);
            while (n > 0)
                text.Put(digits[--n]);
            p += 2;
        } else {
            text.Put('%');
        }
    }
    return text.Finish();
}

} // namespace app
