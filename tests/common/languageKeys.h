// Checks that the program's language files and help pages hold what a window asks for.
#pragma once

#include "foundation/iniFunc.h"

#include <gtest/gtest.h>

#include <string>

namespace testsprache {

inline const std::string kLang = std::string(MVK_SOURCE_DIR) + "/resources/lang/";
inline const std::string kHelp = std::string(MVK_SOURCE_DIR) + "/resources/help/";

// The key exists, not empty, in the German and the English language file.
inline void expectKey(const std::string& section, const std::string& key)
{
    for (const char* f : {"mvk_ger.lng", "mvk_eng.lng"})
        EXPECT_FALSE(getIniString(section, key, kLang + f, 1000).empty()) << f << " [" << section << "] " << key;
}

// Texts STRING_001 ... STRING_<count> of the class exist in both files.
inline void expectTexts(const std::string& cls, int count)
{
    for (int n = 1; n <= count; ++n) {
        const std::string num = std::to_string(n);
        expectKey(cls + "_STRING", "STRING_" + std::string(3 - num.size(), '0') + num);
    }
}

} // namespace testsprache
