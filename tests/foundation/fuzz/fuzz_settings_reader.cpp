// libFuzzer target of the settings reader: any file gives its section names, key names and values
// without a fault; a value is found again under its key in other letter case, and a cut value is
// a prefix of the whole one that fits the buffer and splits no UTF-8 character.
#include "platform/sys/profile.h"
#include "scratchFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::vector<std::string> zeroSeparated(const std::string& list)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos)
            end = list.size();
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::string swapCase(std::string s)
{
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::islower(u) ? std::toupper(u) : u);
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using fuzzfile::check;
    using fuzzfile::isContinuation;
    using fuzzfile::validUtf8;
    const std::string& file = fuzzfile::withBytes(data, size, "settings.ini");
    std::vector<std::string> sections = GetPrivateProfileSectionNames(file);
    std::string list;
    GetPrivateProfileStringA(nullptr, nullptr, "", list, 65536, file);
    for (size_t s = 0; s < std::min<size_t>(sections.size(), 6); ++s) {
        const std::string& section = sections[s];
        if (section.empty() || section.find('\0') != std::string::npos)
            continue;
        std::string keyList;
        GetPrivateProfileStringA(section.c_str(), nullptr, "", keyList, 65536, file);
        std::vector<std::string> keys = zeroSeparated(keyList);
        for (size_t k = 0; k < std::min<size_t>(keys.size(), 6); ++k) {
            const std::string& key = keys[k];
            if (key.empty())
                continue;
            std::string whole, again, cut;
            DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", whole, 65536, file);
            check(n == whole.size());
            GetPrivateProfileStringA(swapCase(section).c_str(), swapCase(key).c_str(), "", again, 65536, file);
            check(again == whole);
            for (DWORD room : {DWORD(2), DWORD(7)}) {
                DWORD m = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", cut, room, file);
                check(m == cut.size() && cut.size() <= room - 1 && whole.compare(0, cut.size(), cut) == 0);
                if (cut.size() < whole.size() && validUtf8(whole))
                    check(!isContinuation(whole[cut.size()]));
            }
        }
    }
    return 0;
}
