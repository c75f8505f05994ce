// Code-page conversion.
#include "foundation/codePage.h"

#include "platform/sys/asciiCase.h"
#include "platform/sys/codepage.h"


namespace {

// One row of the table: a lower-case two-letter code and the primary language id it stands for.
struct LangRow {
    const char* code;
    std::uint16_t primary;
};

// Two-letter code and primary language id, in the order they are tried.
constexpr LangRow kLangRows[] = {
    {"af", 0x36}, {"ar", 0x01}, {"az", 0x2C}, {"be", 0x23}, {"bs", 0x1A}, {"bg", 0x02}, {"ca", 0x03},
    {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"et", 0x25},
    {"fr", 0x0C}, {"fi", 0x0B}, {"he", 0x0D}, {"hr", 0x1A}, {"hu", 0x0E}, {"hy", 0x2B}, {"id", 0x21},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ka", 0x37}, {"ko", 0x12}, {"kt", 0x11}, {"lv", 0x26},
    {"lt", 0x27}, {"mk", 0x2F}, {"mn", 0x50}, {"ms", 0x3E}, {"mt", 0x3A}, {"nl", 0x13}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"sk", 0x1B}, {"sl", 0x24}, {"sq", 0x1C},
    {"sr", 0x1A}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"vi", 0x2A}, {"zh", 0x04},
};

// One remembered code and its result, so a call with the same code as the call before skips the
// work.
struct Cache {
    std::string code = "x";
    std::uint32_t value = 0;
};
Cache g_langId;
Cache g_codePage;
unsigned g_codePageQueries = 0;

// Resolves an argument to a code-page number; FALSE when it is refused.
bool resolve(const CodePageArg& arg, long long& cp)
{
    switch (arg.kind()) {
    case CodePageArg::Kind::Number:
        cp = arg.number();
        return true;
    case CodePageArg::Kind::Text:
        cp = lang2CodePage(arg.text());
        // A text whose code page comes out as 0 is refused.
        return cp != 0;
    default:
        return false;
    }
}

// The number handed to the conversion functions.
UINT platformCodePage(long long cp)
{
    // 0, 1 and 2 are kept for the ANSI, OEM and UTF-8 code pages; any number the system does not
    // accept falls back to ANSI.
    if (cp == 0)
        return CP_ACP;
    if (cp == 1)
        return CP_OEMCP;
    if (cp == 2)
        return CP_UTF8;
    if (cp > 0 && cp <= 0xFFFF && IsValidCodePage(static_cast<UINT>(cp)))
        return static_cast<UINT>(cp);
    return CP_ACP;
}

} // namespace

bool convMultiByte2Unicode(const std::string& text, const CodePageArg& codePage, std::u16string& wide,
                           std::size_t& byteCount)
{
    long long cp = 0;
    if (!resolve(codePage, cp))
        return false;
    wide.clear();
    byteCount = 0;
    if (text.empty())
        return true;
    std::u16string out;
    int n = MultiByteToWideChar(platformCodePage(cp), text, out);
    if (n <= 0)
        return false;
    wide = std::move(out);
    // The byte count is two bytes per UTF-16 unit: 3 units give 6 bytes.
    byteCount = 2 * static_cast<std::size_t>(n);
    return true;
}

bool convUnicode2MultiByte(const std::u16string& wide, std::size_t byteCount, const CodePageArg& codePage,
                           std::string& result, std::size_t& length)
{
    long long cp = 0;
    if (!resolve(codePage, cp))
        return false;
    result.clear();
    length = 0;
    std::u16string units = wide;
    // A byte count limits the units used: 6 bytes on a text of 5 units keeps 3.
    if (byteCount != 0 && byteCount / 2 < units.size())
        units.resize(byteCount / 2);
    // Without a byte count the text ends at its first NUL, if it has one.
    if (byteCount == 0) {
        std::size_t zero = units.find(u'\0');
        if (zero != std::u16string::npos)
            units.resize(zero);
    }
    if (units.empty())
        return true;
    std::string out;
    int n = WideCharToMultiByte(platformCodePage(cp), units, out);
    if (n <= 0)
        return false; // a text that cannot be converted is not an empty success
    result = std::move(out);
    length = static_cast<std::size_t>(n);
    return true;
}

bool convMultiByte2MultiByte(const std::string& text, const CodePageArg& from, std::string& result,
                             std::size_t& length, const CodePageArg& to)
{
    long long cpFrom = 0;
    long long cpTo = 0;
    if (!resolve(from, cpFrom) || !resolve(to, cpTo))
        return false;
    // The same code page on both sides returns the text as it is, without converting.
    if (cpFrom == cpTo) {
        result = text;
        length = text.size();
        return true;
    }
    std::u16string wide;
    std::size_t bytes = 0;
    bool ok = convMultiByte2Unicode(text, CodePageArg(static_cast<int>(cpFrom)), wide, bytes);
    std::string out;
    std::size_t outLength = 0;
    if (ok)
        ok = convUnicode2MultiByte(wide, bytes, CodePageArg(static_cast<int>(cpTo)), out, outLength);
    if (ok && !text.empty()) {
        result = std::move(out);
        length = outLength;
    } else if (ok) {
        result.clear();
        length = 0;
    } else {
        result = text;
        length = text.size();
    }
    return ok;
}

std::uint16_t lang2LangId(const std::string& code)
{
    // The cache key is the code as given, not lower-cased: "DE" after "de" is looked up again.
    if (code == g_langId.code)
        return static_cast<std::uint16_t>(g_langId.value);
    const std::string lower = asciiLower(code);
    // 0x0400 is the result for a code not in the table.
    std::uint16_t id = 0x0400;
    for (const LangRow& row : kLangRows) {
        if (lower == row.code) {
            // The primary id plus 1024 puts it in the id's sublanguage bits: "de" gives 0x07 +
            // 1024 = 0x0407.
            id = static_cast<std::uint16_t>(row.primary + 1024);
            break;
        }
    }
    g_langId.code = code;
    g_langId.value = id;
    return id;
}

std::uint32_t lang2CodePage(const std::string& code)
{
    if (code == g_codePage.code)
        return g_codePage.value;
    // Counts only lookups that missed the cache.
    ++g_codePageQueries;
    UINT cp = GetLocaleDefaultAnsiCodePage(lang2LangId(code));
    // No default code page for the language: the system's current ANSI code page takes its place.
    if (cp == 0)
        cp = GetACP();
    g_codePage.code = code;
    g_codePage.value = cp;
    return cp;
}

unsigned lang2CodePageQueries() { return g_codePageQueries; }
