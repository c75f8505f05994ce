// Character helpers of the class library on UTF-8 text: characters are never split.
#pragma once

#include "platform/sys/asciiCase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace classlib {

// The characters of a UTF-8 text, each as its own byte sequence.
inline std::vector<std::string> utf8Chars(const std::string& text)
{
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = 1;
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        n = std::min(n, text.size() - i);
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

inline std::string joinChars(const std::vector<std::string>& chars, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to && i < chars.size(); ++i)
        out += chars[i];
    return out;
}

// Lower case of one character: ASCII letters and the Latin-1 capitals (U+00C0 to U+00DE but U+00D7).
inline std::string lowerChar(const std::string& ch)
{
    if (ch.size() == 1)
        return asciiLower(ch);
    if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC3) {
        const unsigned char b = static_cast<unsigned char>(ch[1]);
        const unsigned cp = 0xC0u + (b & 0x3Fu);
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) {
            std::string out = ch;
            out[1] = static_cast<char>(b + 0x20);
            return out;
        }
    }
    return ch;
}

inline std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Blank: empty or only spaces, tabs, carriage returns and line feeds.
inline bool isBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace classlib
