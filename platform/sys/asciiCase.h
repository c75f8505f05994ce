// Case conversion of the ASCII letters A to Z only, whatever the C locale: names of controls,
// commands and file extensions compare this way. Other bytes (UTF-8 sequences included) stay.
#pragma once

#include <string>

inline char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiUpper(std::string text)
{
    for (char& c : text)
        c = asciiUpper(c);
    return text;
}

inline std::string asciiLower(std::string text)
{
    for (char& c : text)
        c = asciiLower(c);
    return text;
}
