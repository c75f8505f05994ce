// Profile (ini) files with the semantics of the Windows private-profile functions, written by our
// own code. Section and key names match without regard to ASCII case; the first matching section
// and key win; a value is the text after the first "=" of its line, without leading and trailing
// blanks. Lines end in LF or CR LF; a file we create uses LF, a file that uses CR LF keeps it.
#pragma once

#include "platform/sys/wintypes.h"

#include <string>
#include <vector>

// Reads one value. section == nullptr: the names of all sections, each ended by a zero byte.
// key == nullptr: the key names of the section, each ended by a zero byte. A missing file, section
// or key gives the default. The result is cut to size - 1 bytes (never inside a UTF-8 character
// when the value is UTF-8 text). Returns the number of bytes placed in the result.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               std::string& result, DWORD size, const std::string& file);

// Writes one value: an existing key gets the new value in its own line, a new key goes after the
// last non-blank line of its section, a new section goes to the end of the file. key == nullptr
// removes the whole section; value == nullptr removes the key. A missing file is created (not its
// folder). Returns FALSE, with the file unchanged, when the file cannot be written or a name or
// value holds a line break.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& file);

// Section names of the file in file order (empty when the file is missing or has none).
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

// Whether a write of a section that is new to the file puts one empty line before its header when
// the file already holds a section. The plain Windows writer does not; our settings writer asks
// for it (see WritePrivateProfileStringA).
BOOL WritePrivateProfileStringSpaced(const char* section, const char* key, const char* value,
                                     const std::string& file);
