// One-pass text functions.
#include "foundation/fastString.h"

#include "foundation/codePage.h"
#include "foundation/settings.h"
#include "platform/sys/asciiCase.h"

#include <algorithm>

namespace {

// Spelling of the bytes C0 to FF in ASCII: two characters each, a blank second for one letter.
const char* const kTranslit[64] = {
    "A ", "A ", "A ", "A ", "Ae", "A ", "Ae", "C ", "E ", "E ", "E ", "E ", "I ", "I ", "I ", "I ",
    "Dh", "N ", "O ", "O ", "O ", "O ", "Oe", "\xD7 ", "Oe", "U ", "U ", "U ", "Ue", "Y ", "Th", "ss",
    "a ", "a ", "a ", "a ", "ae", "a ", "ae", "c ", "e ", "e ", "e ", "e ", "i ", "i ", "i ", "i ",
    "dh", "n ", "o ", "o ", "o ", "o ", "oe", "\xF7 ", "oe", "u ", "u ", "u ", "ue", "y ", "th", "y ",
};
// kSpecialAscii[i] is the ASCII letter that stands for kSpecial[i] when spelling in ASCII, so both
// tables must keep the same length and order.
const unsigned char kSpecial[8] = {0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xA2};
const char kSpecialAscii[8] = {'S', 'C', 'Z', 's', 'o', 'z', 'y', 'c'};

// The first class (in table order) that contains the byte, among the chosen ones; 0 when none.
std::uint32_t classOf(unsigned char c, std::uint32_t classes)
{
    // The tests run in bit order and the first chosen class that holds the byte wins. 0x5F is in
    // both 0x0008 and 0x1000, so it counts as 0x1000 only when 0x0008 is not chosen. The kSpecial
    // bytes also lie in the 0x0080 and 0x0100 ranges, so 0x0800 is returned for them only when
    // those classes are not chosen.
    auto in = [&](std::uint32_t cls) { return (classes & cls) != 0; };
    if (in(0x0001) && c == 0x00)
        return 0x0001;
    if (in(0x0002) && c >= 0x01 && c <= 0x1F)
        return 0x0002;
    if (in(0x0004) && c == 0x20)
        return 0x0004;
    if (in(0x0008) && ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                       (c >= 0x7B && c <= 0x7F)))
        return 0x0008;
    if (in(0x0010) && c >= 0x30 && c <= 0x39)
        return 0x0010;
    if (in(0x0020) && c >= 0x41 && c <= 0x5A)
        return 0x0020;
    if (in(0x0040) && c >= 0x61 && c <= 0x7A)
        return 0x0040;
    if (in(0x0080) && c >= 0x80 && c <= 0x9F)
        return 0x0080;
    if (in(0x0100) && c >= 0xA0 && c <= 0xBF)
        return 0x0100;
    // 0xDF belongs to the 0x0400 range, not to 0x0200, although the kTranslit row for upper-case
    // letters ends at 0xDE.
    if (in(0x0200) && c >= 0xC0 && c <= 0xDE)
        return 0x0200;
    if (in(0x0400) && c >= 0xDF)
        return 0x0400;
    if (in(0x0800) && std::find(std::begin(kSpecial), std::end(kSpecial), c) != std::end(kSpecial))
        return 0x0800;
    if (in(0x1000) && c == 0x5F)
        return 0x1000;
    return 0;
}

// Byte length of the UTF-8 character at i, read from its lead byte: for example, 0xE2 >> 4 == 14
// gives 3. A continuation byte or an invalid lead byte counts as 1. The result is clipped to the
// bytes left, so a sequence cut short at the end never reaches past the text.
size_t charLen(const std::string& s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(n, s.size() - i);
}

// Separator characters of a separator text.
std::vector<std::string> charsOf(const std::string& s)
{
    std::vector<std::string> chars;
    // Each whole UTF-8 character becomes one entry, so a multi-byte separator matches only as a
    // complete character.
    for (size_t i = 0; i < s.size();) {
        size_t n = charLen(s, i);
        chars.push_back(s.substr(i, n));
        i += n;
    }
    return chars;
}

// n is the byte length of the character at i. Only separators of that same length are compared, so
// a separator never matches part of a longer character.
bool isSeparator(const std::string& text, size_t i, size_t n, const std::vector<std::string>& seps)
{
    for (const std::string& s : seps)
        if (s.size() == n && text.compare(i, n, s) == 0)
            return true;
    return false;
}

// Characters, not bytes, as fastMakeLines measures widths; each invalid byte counts as one
// character.
size_t countChars(const std::string& s)
{
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += charLen(s, i))
        ++n;
    return n;
}

} // namespace

std::string fastAnsiSelect(const std::string& text, std::uint32_t mask)
{
    // Returned as it is, without any re-encoding.
    if (text.empty() || mask == 0)
        return text;
    const std::uint32_t classes = mask & 0xFFFF;
    const std::uint32_t options = mask >> 16;
    const bool oem = (options & 0x0001) != 0;
    // Case changes and spelling are switched on only when a class they can act on is chosen. When
    // both 0x20 and 0x40 are set, the blank wins.
    const bool toUpper = (options & 0x0004) != 0 && (classes & (0x0040 | 0x0400)) != 0;
    const bool toLower = (options & 0x0008) != 0 && (classes & (0x0020 | 0x0200)) != 0;
    const bool translit = (options & 0x0010) != 0 && (classes & (0x0200 | 0x0400 | 0x0800)) != 0;
    const bool blank = (options & 0x0020) != 0;
    const bool question = !blank && (options & 0x0040) != 0;

    // The bytes of the text in Windows-1252.
    std::string bytes;
    std::size_t length = 0;
    // Each character becomes one Windows-1252 byte, read from the OEM code page (1) or from this
    // system's UTF-8 (0).
    convMultiByte2MultiByte(text, oem ? 1 : 0, bytes, length, 1252);

    std::string out;
    // Spelling writes at most two characters per byte.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const std::uint32_t cls = classOf(c, classes);
        if (cls != 0) {
            // Case changes move the byte by 0x20, for example 0xE4 to 0xC4 in upper case. 0xDF and
            // 0xFF are left as they are.
            unsigned char w = c;
            if ((cls == 0x0020 || cls == 0x0200) && toLower)
                w = static_cast<unsigned char>(c + 0x20);
            else if (cls == 0x0040 && toUpper)
                w = static_cast<unsigned char>(c - 0x20);
            else if (cls == 0x0400 && toUpper && c != 0xDF && c != 0xFF)
                w = static_cast<unsigned char>(c - 0x20);
            // The table is indexed with the byte after its case change, so with lowering 0xC4
            // becomes 0xE4 and is spelled "ae". For 0xDF in upper case, both letters of "ss" are
            // raised, giving "SS".
            if (translit && c >= 0xC0) {
                const char* pair = kTranslit[w - 0xC0];
                out.push_back(toUpper && c == 0xDF ? asciiUpper(pair[0]) : pair[0]);
                if (pair[1] != ' ')
                    out.push_back(toUpper ? asciiUpper(pair[1]) : pair[1]);
                continue;
            }
            // The test is on the byte, not on the class that kept it. A kSpecial byte kept by
            // 0x0080 or 0x0100 is therefore also spelled when 0x0800 is chosen.
            if (translit && (classes & 0x0800) != 0) {
                const unsigned char* hit = std::find(std::begin(kSpecial), std::end(kSpecial), c);
                if (hit != std::end(kSpecial))
                    w = static_cast<unsigned char>(kSpecialAscii[hit - std::begin(kSpecial)]);
            }
            out.push_back(static_cast<char>(w));
        } else if (blank) {
            out.push_back(' ');
        } else if (question) {
            out.push_back('?');
        }
    }
    std::string result;
    // The result always goes to code page 0 (UTF-8), even when the input was OEM.
    convMultiByte2MultiByte(out, 1252, result, length, 0);
    return result;
}

std::vector<std::string> fastTokenWhiteArray(const std::string& text, const std::string& separators,
                                             std::uint16_t maxTokens)
{
    const std::vector<std::string> seps = charsOf(separators);
    std::vector<std::string> tokens;
    size_t pos = 0;
    unsigned count = 0;
    // count counts only tokens that ended at a separator, and maxTokens 0 gives no tokens. For
    // example, with " " and maxTokens 2, "a b c d" gives "a" and "b", while "a b" gives "a" plus
    // the last token "b".
    while (pos < text.size() && count < maxTokens) {
        // Leading and repeated separators are skipped, so no token is empty.
        while (pos < text.size() && isSeparator(text, pos, charLen(text, pos), seps))
            pos += charLen(text, pos);
        if (pos >= text.size())
            break;
        std::string token;
        bool ended = false;
        while (pos < text.size()) {
            // The tokens found so far are returned; the long token is dropped.
            if (token.size() >= 2048)
                return tokens;
            size_t n = charLen(text, pos);
            if (isSeparator(text, pos, n, seps)) {
                ++count;
                tokens.push_back(token);
                pos += n;
                ended = true;
                break;
            }
            token.append(text, pos, n);
            pos += n;
        }
        if (!ended) {
            tokens.push_back(token);
            break;
        }
    }
    return tokens;
}

std::vector<double> fastTokenWhiteArrayNumbers(const std::string& text, const std::string& separators,
                                               std::uint16_t maxTokens)
{
    std::vector<double> numbers;
    for (std::string t : fastTokenWhiteArray(text, separators, maxTokens)) {
        // Only the first comma becomes a point. t is a copy, so the tokens themselves stay
        // unchanged.
        size_t comma = t.find(',');
        if (comma != std::string::npos)
            t[comma] = '.';
        numbers.push_back(zahlWert(t));
    }
    return numbers;
}

std::string fastTokenWhiteCount3(const std::string& text, const std::string& separators, std::uint16_t n)
{
    if (n == 0)
        return {};
    const std::vector<std::string> seps = charsOf(separators);
    size_t pos = 0;
    unsigned index = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isSeparator(text, pos, charLen(text, pos), seps))
            pos += charLen(text, pos);
        if (pos >= text.size())
            break;
        size_t start = pos;
        while (pos < text.size() && !isSeparator(text, pos, charLen(text, pos), seps))
            pos += charLen(text, pos);
        // Tokens before the n-th one have no length limit.
        if (++index == n) {
            size_t len = pos - start;
            // A token of exactly 2048 bytes is returned only when it ends the text.
            if (len > 2048 || (len == 2048 && pos < text.size()))
                return {};
            return text.substr(start, len);
        }
    }
    return {};
}

std::string fastMakeLines(const std::string& text, std::uint16_t width, const std::string& indent)
{
    // At most 1000 tokens end at a separator, plus the one that ends the text.
    const std::vector<std::string> words = fastTokenWhiteArray(text, " \r\n", 1000);
    std::string result;
    std::string line;
    size_t lineChars = 0;
    bool first = true;
    for (const std::string& word : words) {
        size_t w = countChars(word);
        // lineChars counts each word plus its trailing blank, so the test keeps the line without
        // its last blank at width - 1 or fewer. With width 10, "abcd" gives 5, and 5 + 1 + 4 = 10
        // lets "efgh" join, making 9 characters. The first word always goes in, however long it
        // is.
        if (first || lineChars + 1 + w <= width) {
            line += word + " ";
            lineChars += w + 1;
        } else {
            // The trailing blank is dropped before the CR LF.
            result += line.substr(0, line.size() - 1) + "\r\n";
            line = indent + word + " ";
            lineChars = countChars(indent) + w + 1;
        }
        first = false;
    }
    // No words give the empty text.
    if (!line.empty())
        result += line.substr(0, line.size() - 1);
    return result;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    // The search resumes after the inserted text, so a to that contains from does not loop: "aa"
    // with "a" to "aa" gives "aaaa".
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}
