// Number text.
#include "foundation/normNum.h"

#include "foundation/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The number with d decimals right-aligned in n characters; n asterisks when it needs more.
std::string field(double v, int n, int d)
{
    // A width of zero or less gives an empty text; a negative d is treated as 0 decimals, so the
    // number is rounded to an integer.
    if (n <= 0)
        return {};
    if (!std::isfinite(v))
        return std::string(static_cast<size_t>(n), '*');
    char buf[400];
    // The buffer is large enough for the integer part of the largest double in fixed notation. A
    // precision that does not fit makes to_chars fail, and the field is then filled with
    // asterisks.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::max(d, 0));
    if (r.ec != std::errc())
        return std::string(static_cast<size_t>(n), '*');
    std::string s(buf, r.ptr);
    // Zero has no sign: -0 and a negative number that rounds to zero are written as zero.
    if (s.size() > 1 && s.front() == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    if (static_cast<int>(s.size()) > n)
        return std::string(static_cast<size_t>(n), '*');
    // Pads on the left to exactly n characters, e.g. 3.5 with n 6 and d 2 gives "3.50", then "
    // 3.50".
    return std::string(static_cast<size_t>(n) - s.size(), ' ') + s;
}

std::string ltrim(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

} // namespace

std::string normNum(double value, int width, bool trimZeros, bool comma)
{
    // Counts the characters of the value rounded to an integer, sign included, and leaves the rest
    // of the 15 characters to decimals. For example, 1234.567 rounds to "1235", so intWidth is 4,
    // decimals is 10, and text is "1234.5670000000" (15 characters).
    const int intWidth = static_cast<int>(std::min<size_t>(ltrim(field(value, 15, 0)).size(), 15));
    const int decimals = std::clamp(14 - intWidth, 0, 12);
    std::string text = ltrim(field(value, 15, decimals));

    // Drops trailing zeros only after a decimal point, e.g. "1.500" becomes "1.5" and "2.000"
    // becomes "2.".
    if (trimZeros && text.find('.') != std::string::npos && text.back() == '0')
        text.erase(text.find_last_not_of('0') + 1);
    // Restores at least one decimal: "2." becomes "2.0", and an integer written without decimals
    // gets ".0".
    if (!text.empty() && text.back() == '.')
        text += "0";
    else if (text.find('.') == std::string::npos)
        text += ".0";

    // On overflow, a bare ".0" is dropped first. Otherwise the number is rounded again to the
    // decimals left after the integer part and point. For example, 12.3456789 with width 5 has p 3
    // and gives "12.35". Rounding up can still overflow: 9.96 with width 3 gives "10.0", so the
    // result is "***".
    if (static_cast<int>(text.size()) > width) {
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
            text.erase(text.size() - 2);
            if (static_cast<int>(text.size()) > width)
                text = std::string(static_cast<size_t>(std::max(width, 0)), '*');
        } else {
            // p is the position just after the point, so p - 1 is the length of the sign and
            // integer digits. When width equals p - 1, field gets -1 decimals and writes the
            // integer alone.
            const int p = static_cast<int>(text.find('.')) + 1;
            if (width < p - 1)
                text = std::string(static_cast<size_t>(std::max(width, 0)), '*');
            else
                text = field(zahlWert(text), width, width - p);
        }
    }
    // The comma swap comes after the width check and does not change the length.
    if (comma) {
        size_t dot = text.find('.');
        if (dot != std::string::npos)
            text[dot] = ',';
    }
    return text;
}

std::string normNum(const std::string& value, int width, bool trimZeros, bool comma)
{
    // Only the first comma is changed, so "1,5" reads as 1.5. Anything after the leading number is
    // ignored by zahlWert.
    std::string t = value;
    size_t c = t.find(',');
    if (c != std::string::npos)
        t[c] = '.';
    return normNum(zahlWert(t), width, trimZeros, comma);
}
