// libFuzzer target of the language files: the file's own header (section LANGUAGE) and any text
// read from it and re-encoded from the file's code page to UTF-8, as the window texts are, without
// a fault; text that converts gives valid UTF-8.
#include "foundation/codePage.h"
#include "platform/sys/codepage.h"
#include "platform/sys/profile.h"
#include "scratchFile.h"

#include <algorithm>
#include <vector>

namespace {

std::string value(const char* section, const char* key, const std::string& file)
{
    std::string text;
    GetPrivateProfileStringA(section, key, "", text, 1000, file);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using fuzzfile::check;
    using fuzzfile::validUtf8;
    const std::string& file = fuzzfile::withBytes(data, size, "mvk_fuz.lng");
    std::vector<unsigned> codePages = {1252, 850};
    long cp = std::strtol(value("LANGUAGE", "LANG_CODEPAGE_FILE", file).c_str(), nullptr, 10);
    if (cp > 0 && cp <= 0xFFFF && IsValidCodePage(static_cast<UINT>(cp)))
        codePages.push_back(static_cast<unsigned>(cp));
    std::vector<std::string> texts = {value("LANGUAGE", "LANG_TEXT", file), value("LANGUAGE", "LANG_ISO", file)};
    for (const std::string& section : GetPrivateProfileSectionNames(file)) {
        if (texts.size() > 12 || section.find('\0') != std::string::npos)
            break;
        for (const char* key : {"STRING_001", "OK_C"})
            texts.push_back(value(section.c_str(), key, file));
    }
    for (const std::string& text : texts)
        for (unsigned page : codePages) {
            std::string utf8;
            std::size_t length = 0;
            if (convMultiByte2MultiByte(text, page, utf8, length, 0))
                check(validUtf8(utf8));
        }
    return 0;
}
