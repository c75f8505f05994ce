// Code-page conversion through iconv.
#include "platform/sys/codepage.h"

#include <bit>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>

namespace {

// iconv name of a code page; empty when we do not convert it.
std::string iconvName(UINT cp)
{
    if (cp == CP_UTF8)
        return "UTF-8";
    if (cp == 20866)
        return "KOI8-R";
    // Code pages 28591 to 28599 map by their last digit: 28595 gives 28595 - 28590 = 5, so
    // "ISO-8859-5".
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    switch (cp) {
    case 437: case 850: case 852: case 866: case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
        return "CP" + std::to_string(cp);
    default:
        return {};
    }
}

// UTF-16 in native byte order, so the bytes iconv writes can be read directly as char16_t units,
// and a char16_t string can be passed to iconv as bytes without swapping.
const char* utf16Name() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// Only CP_ACP and CP_OEMCP are replaced, by the values GetACP and GetOEMCP give (CP_UTF8 and 850
// here); any other value passes unchanged, even one iconvName does not know.
UINT resolve(UINT cp)
{
    if (cp == CP_ACP)
        return GetACP();
    if (cp == CP_OEMCP)
        return GetOEMCP();
    return cp;
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : _h(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(_h);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open returns (iconv_t)-1 on failure, so the destructor closes only a handle that
    // actually opened.
    bool ok() const { return _h != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return _h; }

private:
    iconv_t _h;
};

} // namespace

UINT GetACP() { return CP_UTF8; }
UINT GetOEMCP() { return 850; }

// A page counts as valid when it has an iconv name and iconv can open a converter from it to
// UTF-16; each page's probe result is cached under the mutex, so iconv is asked once per page.
BOOL IsValidCodePage(UINT codePage)
{
    static std::mutex m;
    static std::map<UINT, bool> known;
    std::string name = iconvName(codePage);
    // Pages without a name return before the lock and are never cached.
    if (name.empty())
        return FALSE;
    std::lock_guard<std::mutex> lock(m);
    auto it = known.find(codePage);
    if (it == known.end()) {
        Iconv probe(utf16Name(), name);
        it = known.emplace(codePage, probe.ok()).first;
    }
    return it->second ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, const std::string& text, std::u16string& wide)
{
    wide.clear();
    UINT cp = resolve(codePage);
    // Empty input or an unsupported page returns 0 with wide left empty.
    if (text.empty() || !IsValidCodePage(cp))
        return 0;
    Iconv cd(utf16Name(), iconvName(cp));
    if (!cd.ok())
        return 0;
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[4096];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd.handle(), &in, &inLeft, &o, &oLeft);
        // Output is appended on every pass, including one that ended in an error, so nothing
        // converted before the failing byte is lost.
        out.append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the 4 KiB buffer is full; the next pass starts with an empty buffer
            // and continues from where iconv stopped.
            if (errno == E2BIG)
                continue;
            // An undefined or cut-off byte: one replacement character, then go on after it.
            char16_t repl = u'\uFFFD';
            // The replacement is appended as its two native-order bytes, matching the UTF-16 the
            // converter writes.
            out.append(reinterpret_cast<const char*>(&repl), 2);
            ++in;
            --inLeft;
            // Resets the converter's shift state so nothing from the skipped byte carries into the
            // rest.
            iconv(cd.handle(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The result counts UTF-16 units, not characters: a surrogate pair counts as 2.
    wide.assign(reinterpret_cast<const char16_t*>(out.data()), out.size() / 2);
    return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, const std::u16string& wide, std::string& text)
{
    text.clear();
    UINT cp = resolve(codePage);
    if (wide.empty() || !IsValidCodePage(cp))
        return 0;
    Iconv cd(iconvName(cp), utf16Name());
    if (!cd.ok())
        return 0;
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(wide.data()));
    // Input length in bytes, two per UTF-16 unit.
    size_t inLeft = wide.size() * 2;
    char buf[4096];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd.handle(), &in, &inLeft, &o, &oLeft);
        text.append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // A character the target cannot hold (or a lone surrogate): "?" and on.
            text.push_back('?');
            char16_t unit = *reinterpret_cast<const char16_t*>(in);
            // A high surrogate with a unit after it skips both units, so an unconvertible pair
            // gives one "?"; any other unit skips just itself.
            size_t skip = (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 4) ? 4 : 2;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            iconv(cd.handle(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Returns the number of bytes written, not characters.
    return static_cast<int>(text.size());
}

// Only the low ten bits of the locale select the code page; any language not listed returns 0.
UINT GetLocaleDefaultAnsiCodePage(LCID locale)
{
    // Default ANSI code page by primary language id.
    switch (locale & 0x3FF) {
    case 0x36: case 0x03: case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C:
    case 0x21: case 0x0F: case 0x10: case 0x3E: case 0x13: case 0x14: case 0x16: case 0x1D:
        return 1252;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: case 0x1C: case 0x1A:
        return 1250;
    case 0x23: case 0x02: case 0x2F: case 0x50: case 0x19: case 0x22:
        return 1251;
    case 0x08: return 1253;
    case 0x2C: case 0x1F: return 1254;
    case 0x0D: return 1255;
    case 0x01: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x04: return 950;
    default: return 0;
    }
}
