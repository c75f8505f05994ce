// Shared bits of the tools tests: a temporary folder, file helpers and marker window texts.
#pragma once

#include "tests/foundation/tempDir.h"

#include <string>
#include <unistd.h>
#include <vector>

// Window texts "T1" ... "T100"; the texts that carry a file name hold "#" ("T6 # #" shows that
// only the first "#" is replaced).
inline std::vector<std::string> markerTexte(const std::vector<int>& mitRaute = {})
{
    std::vector<std::string> t;
    for (int n = 1; n <= 100; ++n) {
        std::string s = "T" + std::to_string(n);
        for (int m : mitRaute)
            if (m == n)
                s += " # #";
        t.push_back(s);
    }
    return t;
}

inline bool fFileExists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }
