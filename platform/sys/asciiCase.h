// Case conversion of the ASCII letters A to Z only, whatever the C locale: names of controls,
// commands and file extensions compare this way. Other bytes (UTF-8 sequences included) stay.
#pragma once

#include <string>

inline std::string asciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

inline std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}
