// Settings-file access.
#include "foundation/iniFunc.h"

#include "platform/sys/profile.h"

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
    return WritePrivateProfileStringSpaced(section.c_str(), key.c_str(), value.c_str(), file) != FALSE;
}
