// Profile (ini) file reading and writing.
#include "platform/sys/profile.h"

#include "platform/sys/asciiCase.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

// One write as a batch records it (the names and the value copied; null kept apart from empty).
struct Edit {
    std::string section;
    std::string key;
    std::string value;
    bool removesSection = false; // key == nullptr
    bool removesKey = false;     // value == nullptr
    bool spaced = false;
};

bool replay(std::string& content, const Edit& e)
{
    return change(content, e.section.c_str(), e.removesSection ? nullptr : e.key.c_str(),
                  e.removesKey ? nullptr : e.value.c_str(), e.spaced);
}

} // namespace

struct ProfileBatchState {
    std::string file;
    bool writing = false; // its close() is under way: writes that come now are saves of their own
    std::vector<Edit> edits;
    bool loaded = false;
    bool read = false;     // it was read (not missing, not refused)
    bool readable = false; // read, or missing
    std::string content; // the file as this batch sees it: as it was read, with the changes recorded
};

namespace {

// The batches of this thread, the oldest first.
thread_local std::vector<std::unique_ptr<ProfileBatchState>> t_batches;

// The batch that takes the writes of the file now: the newest of its batches, unless that one is
// being written (its close() waits for the lock). A write that comes then is a save of its own, and
// never goes to an older batch of the file: the newest may have taken over what that one had (a last
// save, after which the older one is never closed), and the write would be reported and lost.
ProfileBatchState* openBatch(const std::string& file)
{
    for (auto it = t_batches.rbegin(); it != t_batches.rend(); ++it)
        if ((*it)->file == file)
            return (*it)->writing ? nullptr : it->get();
    return nullptr;
}

void forget(const ProfileBatchState* batch)
{
    t_batches.erase(std::remove_if(t_batches.begin(), t_batches.end(),
                                   [batch](const std::unique_ptr<ProfileBatchState>& b) { return b.get() == batch; }),
                    t_batches.end());
}

// Reads the file once for the batch (a missing file reads as empty).
void load(ProfileBatchState& batch)
{
    if (batch.loaded)
        return;
    bool exists = false;
    batch.read = readWholeFile(batch.file, batch.content, exists);
    batch.readable = batch.read || !exists;
    if (!batch.readable)
        batch.content.clear();
    batch.loaded = true;
}

// The file's text as this thread sees it: through its open batch where there is one. FALSE where
// the file cannot be read (also where it is missing and nothing is recorded for it).
bool readProfile(const std::string& file, std::string& content)
{
    bool exists = false;
    ProfileBatchState* batch = openBatch(file);
    if (batch == nullptr)
        return readWholeFile(file, content, exists);
    load(*batch);
    content = batch->content;
    return batch->read || (batch->readable && !batch->edits.empty());
}

// One write: recorded where a batch of the file is open, else one read-modify-write of the file,
// under the file's lock from the read to the replace, so writers in other processes never lose
// each other's keys.
BOOL write(const char* section, const char* key, const char* value, const std::string& file,
           bool spaced)
{
    if (section == nullptr || *section == '\0' || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value))
        return FALSE;
    if (ProfileBatchState* batch = openBatch(file)) {
        load(*batch);
        Edit e{section, key != nullptr ? key : "", value != nullptr ? value : "", key == nullptr, value == nullptr,
               spaced};
        replay(batch->content, e);
        batch->edits.push_back(std::move(e));
        return TRUE;
    }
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
    std::string found = defaultText != nullptr ? defaultText : "";
    if (readProfile(file, content)) {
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
    if (!readProfile(file, content))
        return {};
    return sectionNames(parse(content).lines);
}

ProfileBatch::ProfileBatch(const std::string& file, Start start)
    : _state(start == Start::Join ? openBatch(file) : nullptr), _joined(_state != nullptr)
{
    if (_joined)
        return;
    auto batch = std::make_unique<ProfileBatchState>();
    batch->file = file;
    if (start == Start::TakeOver) {
        for (const auto& other : t_batches)
            if (other->file == file)
                batch->edits.insert(batch->edits.end(), other->edits.begin(), other->edits.end());
        if (!batch->edits.empty()) {
            load(*batch);
            for (const Edit& e : batch->edits)
                replay(batch->content, e);
        }
    }
    _state = batch.get();
    t_batches.push_back(std::move(batch));
}

ProfileBatch::~ProfileBatch()
{
    if (!_closed && !_joined)
        forget(_state);
}

bool ProfileBatch::close()
{
    if (_closed || _joined) {
        _closed = true;
        return true;
    }
    _closed = true;
    _state->writing = true;
    bool written = true;
    if (!_state->edits.empty()) {
        const std::vector<Edit>& edits = _state->edits;
        // Every change made again on what the file holds under its lock, so that keys another
        // program wrote meanwhile stay.
        written = rewriteFile(_state->file, [&edits](std::string& content) {
            bool changed = false;
            for (const Edit& e : edits)
                changed = replay(content, e) || changed;
            return changed;
        });
    }
    forget(_state);
    return written;
}
