// A text as one word of a shell command line, for the tests that run a tool through the shell: in
// single quotes, a single quote in it written as '\''. A folder's name may hold blanks, quotes, "$",
// parentheses and the like, which reach the tool as they are.
#pragma once

#include <string>

inline std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}
