// Profile (ini) file reading and writing.
#include "platform/sys/profile.h"

#include "platform/sys/asciiCase.h"
#include "platform/sys/files.h"

#include <cstring>

namespace {

struct Parsed {
    std::vector<std::string> lines;
    bool bom = false; // a UTF-8 byte-order mark before the first line, kept when written
    bool crlf = false;
    bool endsWithNewline = true;
};


bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

std::string trimBlanks(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

Parsed parse(const std::string& content)
{
    Parsed p;
    size_t pos = 0;
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        p.bom = true;
        pos = 3;
    }
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line;
        if (nl == std::string::npos) {
            line = content.substr(pos);
            p.endsWithNewline = false;
            pos = content.size();
        } else {
            line = content.substr(pos, nl - pos);
            pos = nl + 1;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            p.crlf = true;
        }
        p.lines.push_back(line);
    }
    return p;
}

// A section header line gives its name; other lines give nothing.
bool sectionName(const std::string& line, std::string& name)
{
    std::string t = trimBlanks(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = trimBlanks(t.substr(1, close - 1));
    return true;
}

// A key line gives its key and value.
bool keyValue(const std::string& line, std::string& key, std::string& value)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = trimBlanks(line.substr(0, eq));
    value = trimBlanks(line.substr(eq + 1));
    return true;
}

std::vector<std::string> sectionNames(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    for (const std::string& l : lines) {
        std::string name;
        if (sectionName(l, name))
            names.push_back(name);
    }
    return names;
}

// Index range [first, end) of the lines of the first section with this name; first = header line.
bool findSection(const Parsed& p, const std::string& section, size_t& header, size_t& end)
{
    for (size_t i = 0; i < p.lines.size(); ++i) {
        std::string name;
        if (sectionName(p.lines[i], name) && equalNoCase(name, section)) {
            header = i;
            end = i + 1;
            std::string other;
            while (end < p.lines.size() && !sectionName(p.lines[end], other))
                ++end;
            return true;
        }
    }
    return false;
}

bool isUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Cuts to at most max bytes; UTF-8 text is never cut inside a character.
std::string cut(const std::string& s, size_t max)
{
    if (s.size() <= max)
        return s;
    if (!isUtf8(s))
        return s.substr(0, max);
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

std::string join(const Parsed& p)
{
    const char* eol = p.crlf ? "\r\n" : "\n";
    std::string out = p.bom ? "\xEF\xBB\xBF" : "";
    for (const std::string& l : p.lines) {
        out += l;
        out += eol;
    }
    return out;
}

bool hasLineBreak(const char* s) { return s != nullptr && std::strpbrk(s, "\r\n") != nullptr; }

// The change of one write to the file's text; false when the text stays as it is.
bool change(std::string& content, const char* section, const char* key, const char* value, bool spaced)
{
    Parsed p = parse(content);
    // A file we start, or one without any line yet, is written with LF line ends.
    size_t header = 0;
    size_t end = 0;
    bool found = findSection(p, section, header, end);

    if (key == nullptr) {
        if (!found)
            return false;
        p.lines.erase(p.lines.begin() + static_cast<long>(header), p.lines.begin() + static_cast<long>(end));
    } else if (found) {
        size_t keyLine = 0;
        bool haveKey = false;
        for (size_t i = header + 1; i < end && !haveKey; ++i) {
            std::string k;
            std::string v;
            if (keyValue(p.lines[i], k, v) && equalNoCase(k, key)) {
                keyLine = i;
                haveKey = true;
            }
        }
        if (value == nullptr) {
            if (!haveKey)
                return false;
            p.lines.erase(p.lines.begin() + static_cast<long>(keyLine));
        } else if (haveKey) {
            std::string k;
            std::string v;
            keyValue(p.lines[keyLine], k, v);
            p.lines[keyLine] = k + "=" + value;
        } else {
            size_t after = end;
            while (after > header + 1 && trimBlanks(p.lines[after - 1]).empty())
                --after;
            p.lines.insert(p.lines.begin() + static_cast<long>(after), std::string(key) + "=" + value);
        }
    } else {
        if (value == nullptr)
            return false;
        bool anySection = !sectionNames(p.lines).empty();
        // Blank lines at the end of the file are dropped so that the separator is exactly one.
        while (!p.lines.empty() && trimBlanks(p.lines.back()).empty())
            p.lines.pop_back();
        if (spaced && anySection)
            p.lines.emplace_back();
        p.lines.push_back(std::string("[") + section + "]");
        p.lines.push_back(std::string(key) + "=" + value);
    }
    content = join(p);
    return true;
}

// One read-modify-write of the file, under the file's lock from the read to the replace, so
// writers in other processes never lose each other's keys.
BOOL write(const char* section, const char* key, const char* value, const std::string& file,
           bool spaced)
{
    if (section == nullptr || *section == '\0' || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value))
        return FALSE;
    return rewriteFile(file, [&](std::string& content) { return change(content, section, key, value, spaced); })
               ? TRUE
               : FALSE;
}

} // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               std::string& result, DWORD size, const std::string& file)
{
    result.clear();
    if (size == 0)
        return 0;
    std::string content;
    bool exists = false;
    std::string found = defaultText != nullptr ? defaultText : "";
    if (readWholeFile(file, content, exists)) {
        Parsed p = parse(content);
        if (section == nullptr) {
            found.clear();
            for (const std::string& n : sectionNames(p.lines)) {
                found += n;
                found.push_back('\0');
            }
        } else {
            size_t header = 0;
            size_t end = 0;
            if (findSection(p, section, header, end)) {
                if (key == nullptr) {
                    found.clear();
                    for (size_t i = header + 1; i < end; ++i) {
                        std::string k;
                        std::string v;
                        if (keyValue(p.lines[i], k, v)) {
                            found += k;
                            found.push_back('\0');
                        }
                    }
                } else {
                    for (size_t i = header + 1; i < end; ++i) {
                        std::string k;
                        std::string v;
                        if (keyValue(p.lines[i], k, v) && equalNoCase(k, key)) {
                            // A value in a pair of single or double quotes is read without them.
                            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                                v = v.substr(1, v.size() - 2);
                            found = v;
                            break;
                        }
                    }
                }
            }
        }
    }
    result = cut(found, size - 1);
    return static_cast<DWORD>(result.size());
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const std::string& file)
{
    return write(section, key, value, file, false);
}

BOOL WritePrivateProfileStringSpaced(const char* section, const char* key, const char* value,
                                     const std::string& file)
{
    return write(section, key, value, file, true);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file)
{
    std::string content;
    bool exists = false;
    if (!readWholeFile(file, content, exists))
        return {};
    return sectionNames(parse(content).lines);
}
