// Settings-file access.
#include "foundation/iniFunc.h"

#include "platform/sys/profile.h"
#include "platform/sys/asciiCase.h"


std::string getIniString(const std::string& section, const std::string& key, const std::string& file,
                         unsigned size)
{
    std::string value;
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, size, file);
    size_t b = value.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    size_t e = value.find_last_not_of(' ');
    return value.substr(b, e - b + 1);
}

bool writeIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file)
{
    // The names of all sections, each ended by a zero byte, as one text of at most 2047 bytes. A
    // section counts as new only when its name occurs nowhere in that text; a name that is part
    // of a longer section name counts as present, so its section is appended without the empty
    // line before it. Case does not matter, so a hand-edited "[config]" is the section "Config".
    std::string list;
    GetPrivateProfileStringA(nullptr, nullptr, "", list, 2048, file);
    const bool neu = !list.empty() && asciiLower(list).find(asciiLower(section)) == std::string::npos;
    if (neu)
        return WritePrivateProfileStringSpaced(section.c_str(), key.c_str(), value.c_str(), file) != FALSE;
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file) != FALSE;
}
