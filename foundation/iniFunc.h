// Settings-file access: one key at a time, section first.
#pragma once

#include <string>

// The value of one key, without leading and trailing blanks; the empty text when the file, the
// section or the key is missing. At most size - 1 bytes are read (never cutting a character).
std::string getIniString(const std::string& section, const std::string& key, const std::string& file,
                         unsigned size = 256);

// Writes one key. A section that is new to a file that already holds sections starts after one
// empty line, unless its name is part of the name of a section already there (that one is
// appended plainly). Section names are matched without regard to case, so a hand-edited
// "[config]" is the section "Config". TRUE when the file was written; FALSE (file unchanged)
// otherwise.
bool writeIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);
