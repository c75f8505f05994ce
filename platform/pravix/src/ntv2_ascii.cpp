// ASCII NTv2 (.gsa): streaming reader of both layouts in use, and the writer.
//
// Layouts read:
//  - free form: "KEY value", any white space between, "#" starts a comment line, values may be quoted;
//  - fixed columns: key in columns 1-8 with the value glued to it from column 9 ("SYSTEM_FNZGD49").
// A header line whose first token is longer than 8 characters is split at column 8.
// Node lines carry 2 or 4 numbers (missing accuracies are 0).
//
// Layout written (one layout, documented here and produced the same way by scripts/make-samples.py):
//   - 11 overview lines: key padded to 8 characters, one blank, value;
//   - per sub-grid, parents before children: an empty line, 11 header lines as above, then one
//     line per node "lat_shift lon_shift lat_accuracy lon_accuracy" separated by single blanks;
//   - "END" on the last line. Line ends are LF.
//   Integers in decimal; header floating-point values in the shortest fixed-point form that reads back
//   to the same double (at least one decimal, "-0.0" kept); node values in the shortest form that
//   reads back to the same float32 (exponent form where shorter, at least one decimal otherwise).
//   Strings without trailing blanks; a string that is empty, starts with a blank or a quote, or holds
//   a control or non-ASCII byte is written in double quotes with \\ \" \n \r \t \xHH escapes.
#include "floatText.h"
#include "ntv2_io.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <limits>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace pravix {

namespace {

// Lines from a file (read in blocks, so memory does not grow with the file) or from memory.
class LineReader {
public:
    explicit LineReader(std::string_view text) : _cView(text), _nEnd(text.size()) {}
    LineReader(int fd, size_t block) : _nFd(fd) { _aBuffer.resize(std::max<size_t>(block, 2)); }

    // Next line without its line end; false at the end of the input.
    bool next(std::string_view& line, Error& error)
    {
        for (;;) {
            size_t avail = _nEnd - _nPos;
            const char* start = data() + _nPos;
            const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
            if (nl) {
                line = std::string_view(start, size_t(nl - start));
                _nPos += line.size() + 1;
                break;
            }
            if (_nFd < 0 || _bEof) {
                if (avail == 0)
                    return false;
                line = std::string_view(start, avail);
                _nPos = _nEnd;
                break;
            }
            if (!refill(error))
                return false;
        }
        ++_nLine;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (_nLine == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") // byte order mark of UTF-8 editors
            line.remove_prefix(3);
        return true;
    }
    size_t lineNumber() const { return _nLine; }
    bool failed() const { return _bFailed; }

private:
    static constexpr size_t kMaxLine = 1 << 20;
    const char* data() const { return _nFd < 0 ? _cView.data() : _aBuffer.data(); }
    bool refill(Error& error)
    {
        size_t keep = _nEnd - _nPos;
        if (keep >= _aBuffer.size() / 2) { // a long line: more room, up to a limit
            if (keep >= kMaxLine) {
                _bFailed = true;
                return error.set(Code::AsciiLongLine, std::to_string(_nLine + 1));
            }
            _aBuffer.resize(_aBuffer.size() * 2);
        }
        std::memmove(_aBuffer.data(), _aBuffer.data() + _nPos, keep);
        _nPos = 0;
        _nEnd = keep;
        while (_nEnd < _aBuffer.size()) {
            ssize_t r = ::read(_nFd, _aBuffer.data() + _nEnd, _aBuffer.size() - _nEnd);
            if (r < 0) {
                _bFailed = true;
                return error.set(Code::FileRead, "");
            }
            if (r == 0) {
                _bEof = true;
                break;
            }
            _nEnd += size_t(r);
        }
        return true;
    }

    std::string_view _cView;
    int _nFd = -1;
    std::vector<char> _aBuffer;
    size_t _nPos = 0;
    size_t _nEnd = 0;
    size_t _nLine = 0;
    bool _bEof = false;
    bool _bFailed = false;
};

// White space, and the end-of-file mark (Ctrl-Z) some DOS tools append.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view trimView(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isSkippable(std::string_view line)
{
    std::string_view t = trimView(line);
    return t.empty() || t.front() == '#';
}

// Parses a quoted string with escapes; false on a malformed text.
bool unquote(std::string_view s, std::string& out)
{
    out.clear();
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    s = s.substr(1, s.size() - 2);
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"')
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            if (i + 2 >= s.size())
                return false;
            unsigned v = 0;
            auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            if (r.ec != std::errc() || r.ptr != s.data() + i + 3)
                return false;
            out += char(v);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

bool parseDouble(std::string_view s, double& v)
{
    s = trimView(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    std::string copy;
    if (s.find(',') != std::string_view::npos && s.find('.') == std::string_view::npos) {
        copy.assign(s);
        std::replace(copy.begin(), copy.end(), ',', '.');
        s = copy;
    }
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (v != v)
        v = std::numeric_limits<double>::quiet_NaN();
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool parseInt(std::string_view s, int32_t& v)
{
    s = trimView(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

struct HeaderLine {
    std::string key; // canonical 8 characters as found (alias kept)
    std::string text;
    int32_t i = 0;
    double d = 0;
};

bool parseHeaderLine(std::string_view line, size_t lineNo, const RecordDef& def, HeaderLine& out, GridFile& file,
                     Error& error)
{
    std::string_view s = line;
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    size_t tokenEnd = 0;
    while (tokenEnd < s.size() && !isBlank(s[tokenEnd]))
        ++tokenEnd;
    std::string_view key, value;
    if (tokenEnd > 8) { // fixed columns: value glued to the key
        key = s.substr(0, 8);
        value = s.substr(8);
    } else {
        key = s.substr(0, tokenEnd);
        value = s.substr(tokenEnd);
    }
    std::string where = std::to_string(lineNo);
    if (sameKey(key.data(), key.size(), def.key))
        out.key = def.key;
    else if (def.alias && sameKey(key.data(), key.size(), def.alias))
        out.key = def.alias;
    else
        return error.set(Code::AsciiKey, where, trimmed(def.key));
    switch (def.type) {
    case RecType::Int:
        if (!parseInt(value, out.i))
            return error.set(Code::AsciiValue, where, trimmed(def.key));
        break;
    case RecType::Double:
        if (!parseDouble(value, out.d))
            return error.set(Code::AsciiValue, where, trimmed(def.key));
        break;
    case RecType::String: {
        std::string_view v = value;
        while (!v.empty() && isBlank(v.back()))
            v.remove_suffix(1);
        std::string_view lead = v;
        while (!lead.empty() && isBlank(lead.front()))
            lead.remove_prefix(1);
        std::string text;
        if (!lead.empty() && lead.front() == '"') {
            if (!unquote(lead, text))
                return error.set(Code::AsciiString, where, trimmed(def.key));
        } else {
            // Free form: blanks after the key separate; fixed columns: the value starts at column 9.
            text.assign(tokenEnd > 8 ? v : lead);
        }
        if (text.size() > 8) {
            file.fixUps.push_back({FixUp::ValueCut, where});
            text.resize(8);
        }
        out.text = canonicalString(text.data(), text.size());
        break;
    }
    }
    return true;
}

// Reads up to 4 numbers of a node line; false when the line is not 2 or 4 numbers.
inline bool parseNodeLine(std::string_view line, Node& node)
{
    const char* p = line.data();
    const char* end = p + line.size();
    int n = 0;
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
        if (p == end)
            break;
        if (n == 4)
            return false;
        if (*p == '+')
            ++p;
        float f;
        auto r = std::from_chars(p, end, f);
        if (r.ec != std::errc()) {
            if (r.ec != std::errc::result_out_of_range || r.ptr == p)
                return false;
            double d; // too large or too small for float32: read as double and round
            auto rd = std::from_chars(p, end, d);
            if (rd.ec != std::errc())
                return false;
            f = float(d);
            r.ptr = rd.ptr;
        }
        node.v[n++] = f != f ? std::numeric_limits<float>::quiet_NaN() : f;
        p = r.ptr;
        if (p < end && *p != ' ' && *p != '\t' && *p != '\r' && *p != '-' && *p != '+')
            return false;
    }
    if (n == 2) {
        node.v[2] = 0;
        node.v[3] = 0;
        return true;
    }
    return n == 4;
}

// The slow path for files written with a decimal comma ("1,5 -2,25").
bool parseNodeLineWithCommas(std::string_view line, Node& node)
{
    if (line.find(',') == std::string_view::npos)
        return false;
    std::string dotted(line);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return parseNodeLine(dotted, node);
}

bool readAsciiLines(LineReader& reader, GridFile& file, AsciiSink& sink, Error& error)
{
    file = GridFile();
    file.kind = FileKind::Ascii;
    std::string_view line;
    auto nextHeader = [&](const char* expected) -> bool {
        while (reader.next(line, error))
            if (!isSkippable(line))
                return true;
        if (!reader.failed())
            error.set(Code::AsciiMissing, trimmed(expected));
        return false;
    };

    // Overview.
    HeaderLine h[11];
    for (int i = 0; i < 11; ++i) {
        if (!nextHeader(kOverviewRecords[i].key))
            return false;
        if (i == 0 && line.find('\0') != std::string_view::npos)
            return error.set(Code::AsciiIsBinary);

        if (!parseHeaderLine(line, reader.lineNumber(), kOverviewRecords[i], h[i], file, error)) {
            if (i == 0 && line.size() >= 8 && sameKey(line.data(), 8, "NUM_OREC") &&
                std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 9; }))
                return error.set(Code::AsciiIsBinary);
            return false;
        }
    }
    Overview& o = file.overview;
    o.numOrec = h[0].i;
    o.numSrec = h[1].i;
    o.numFile = h[2].i;
    o.gsType = h[3].text;
    o.version = h[4].text;
    o.keySystemF = h[5].key;
    o.systemF = h[5].text;
    o.keySystemT = h[6].key;
    o.systemT = h[6].text;
    o.majorF = h[7].d;
    o.minorF = h[8].d;
    o.majorT = h[9].d;
    o.minorT = h[10].d;
    if (!validateOverview(file, error) || !sink.overview(file, error))
        return false;
    if (sink.overviewOnly())
        return true;

    // Sub-grids.
    std::vector<Node> chunk;
    for (size_t g = 0; g < size_t(o.numFile); ++g) {
        for (int i = 0; i < 11; ++i) {
            if (!nextHeader(kGridRecords[i].key))
                return false;
            if (!parseHeaderLine(line, reader.lineNumber(), kGridRecords[i], h[i], file, error))
                return false;
        }
        SubGrid grid;
        grid.name = h[0].text;
        grid.parent = h[1].text;
        grid.created = h[2].text;
        grid.updated = h[3].text;
        grid.sLat = h[4].d;
        grid.nLat = h[5].d;
        grid.eLong = h[6].d;
        grid.wLong = h[7].d;
        grid.latInc = h[8].d;
        grid.longInc = h[9].d;
        grid.gsCount = h[10].i;
        file.grids.push_back(grid);
        if (!validateGridHeader(file, g, error) || !sink.gridHeader(file, g, error))
            return false;
        const uint64_t count = uint64_t(grid.gsCount);
        chunk.clear();
        const bool wants = sink.wantsNodes();
        if (wants)
            chunk.reserve(std::min<uint64_t>(count, kNodeChunk));
        for (uint64_t k = 0; k < count; ++k) {
            if (!reader.next(line, error)) {
                if (!reader.failed())
                    error.set(Code::AsciiNodesMissing, std::to_string(g + 1),
                              std::to_string(k) + " / GS_COUNT " + std::to_string(count));
                return false;
            }
            Node node;
            if (!parseNodeLine(line, node) && !parseNodeLineWithCommas(line, node)) {
                if (isSkippable(line)) { // blank or comment line between nodes
                    --k;
                    continue;
                }
                return error.set(Code::AsciiNode, std::to_string(reader.lineNumber()));
            }
            if (!wants) // checked, not kept
                continue;
            chunk.push_back(node);
            if (chunk.size() == kNodeChunk) {
                if (!sink.nodes(file, g, chunk.data(), chunk.size(), error))
                    return false;
                chunk.clear();
                pulse();
            }
        }
        if (!chunk.empty() && !sink.nodes(file, g, chunk.data(), chunk.size(), error))
            return false;
        pulse();
    }

    // END (missing END is tolerated), then nothing but blank lines or comments.
    bool sawEnd = false;
    while (reader.next(line, error)) {
        if (isSkippable(line))
            continue;
        std::string_view t = trimView(line);
        if (!sawEnd && t.size() >= 3 && sameKey(t.data(), std::min<size_t>(t.size(), 8), "END     ")) {
            sawEnd = true;
            continue;
        }
        return error.set(Code::AsciiTrailing, std::to_string(reader.lineNumber()));
    }
    if (reader.failed())
        return false;
    if (!sawEnd)
        file.fixUps.push_back({FixUp::EndMissing, {}});
    return resolveParents(file, error);
}

// ---------------------------------------------------------------------------------------------
// Writer.
std::string quotedIfNeeded(const std::string& value)
{
    std::string v = trimmed(value);
    bool quote = v.empty() || v.front() == ' ' || v.front() == '"' || v.front() == '#';
    for (unsigned char c : v)
        if (c < 32 || c >= 127)
            quote = true;
    if (!quote)
        return v;
    std::string out = "\"";
    for (unsigned char c : v) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (c < 32 || c >= 127) {
                static const char hex[] = "0123456789ABCDEF";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string fixedExact(double value)
{
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    return formatFixed(value);
}

void line(std::string& out, const std::string& key, const std::string& value)
{
    out += canonicalString(key.data(), key.size());
    out += ' ';
    out += value;
    out += '\n';
}

std::string asciiOverview(const GridFile& file, size_t numFile)
{
    const Overview& o = file.overview;
    std::string out;
    line(out, "NUM_OREC", "11");
    line(out, "NUM_SREC", "11");
    line(out, "NUM_FILE", std::to_string(numFile));
    line(out, "GS_TYPE", quotedIfNeeded(o.gsType));
    line(out, "VERSION", quotedIfNeeded(o.version));
    line(out, o.keySystemF, quotedIfNeeded(o.systemF));
    line(out, o.keySystemT, quotedIfNeeded(o.systemT));
    line(out, "MAJOR_F", fixedExact(o.majorF));
    line(out, "MINOR_F", fixedExact(o.minorF));
    line(out, "MAJOR_T", fixedExact(o.majorT));
    line(out, "MINOR_T", fixedExact(o.minorT));
    return out;
}

std::string asciiGridHeader(const SubGrid& g)
{
    std::string out = "\n";
    line(out, "SUB_NAME", quotedIfNeeded(g.name));
    line(out, "PARENT", quotedIfNeeded(g.parent));
    line(out, "CREATED", quotedIfNeeded(g.created));
    line(out, "UPDATED", quotedIfNeeded(g.updated));
    line(out, "S_LAT", fixedExact(g.sLat));
    line(out, "N_LAT", fixedExact(g.nLat));
    line(out, "E_LONG", fixedExact(g.eLong));
    line(out, "W_LONG", fixedExact(g.wLong));
    line(out, "LAT_INC", fixedExact(g.latInc));
    line(out, "LONG_INC", fixedExact(g.longInc));
    line(out, "GS_COUNT", std::to_string(g.gsCount));
    return out;
}

// The shortest text of v that reads back to the same bits, with ".0" added to a whole number (so
// that it reads as a floating-point value). Only a whole number can be written without a decimal
// point or an exponent; every other finite value has one of them, NaN and infinity letters.
inline char* putFloat(char* p, float v)
{
    char* const start = p;
    p = writeFloatText(p, v);
    if (v == std::trunc(v) && std::find_if(start, p, [](char c) { return c == '.' || c == 'e' || c == 'i'; }) == p) {
        *p++ = '.';
        *p++ = '0';
    }
    return p;
}

// The node lines of nodes into out (room for 4 x 24 characters a node). A value equal (bit for bit)
// to the one above it in its column, as accuracies often are, is copied from the line above.
size_t formatNodes(const Node* nodes, size_t count, char* out)
{
    uint32_t above[4] = {};
    const char* aboveText[4] = {}; // where the text of the value above starts (none yet: null)
    size_t aboveLength[4] = {};
    char* p = out;
    for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k) {
            const uint32_t bits = std::bit_cast<uint32_t>(nodes[i].v[k]);
            char* const start = p;
            if (aboveText[k] != nullptr && bits == above[k]) {
                // 16 bytes at a time through a register: a line is at least 16 characters long, so
                // the text above ends before the bytes written here begin. out has room for 32
                // bytes from the start of any value.
                for (size_t at = 0; at < aboveLength[k]; at += 16) {
                    char chunk[16];
                    std::memcpy(chunk, aboveText[k] + at, 16);
                    std::memcpy(p + at, chunk, 16);
                }
                p += aboveLength[k];
            } else {
                p = putFloat(p, nodes[i].v[k]);
                above[k] = bits;
            }
            aboveText[k] = start;
            aboveLength[k] = size_t(p - start);
            *p++ = k == 3 ? '\n' : ' ';
        }
    }
    return size_t(p - out);
}

// Formats node lines into the target file. A large run of nodes is cut into parts that helper
// threads format at the same time into buffers of their own; the parts go into the file in order,
// so the text is the same as from one thread. Where no thread can be started the caller formats all.
class NodeFormatter {
public:
    bool write(TargetFile& out, const Node* nodes, size_t n, Error& error)
    {
        constexpr size_t kMaxNode = 4 * 24, kMinPart = 8192;
        const size_t parts = std::min<size_t>(std::min<size_t>(_nParts, 1 + n / kMinPart), kMaxParts);
        const size_t per = (n + parts - 1) / std::max<size_t>(parts, 1);
        std::thread helpers[kMaxParts];
        size_t started = 0;
        for (size_t k = 1; k < parts && k * per < n; ++k) {
            const size_t first = k * per, m = std::min(per, n - first);
            std::vector<char>& text = _aText[k];
            text.resize(m * kMaxNode + 32);
            try {
                helpers[k] = std::thread([&text, &length = _aLength[k], nodes, first, m] {
                    length = formatNodes(nodes + first, m, text.data());
                });
            } catch (const std::system_error&) {
                _aLength[k] = formatNodes(nodes + first, m, text.data());
            }
            started = k;
        }
        // The first part straight into the write buffer, a block of nodes at a time.
        constexpr size_t kBlock = 512;
        const size_t mine = std::min(per, n);
        bool ok = true;
        for (size_t at = 0; ok && at < mine; at += kBlock) {
            const size_t m = std::min(kBlock, mine - at);
            char* room = out.space(m * kMaxNode, error);
            if (room == nullptr)
                ok = false;
            else
                out.advance(formatNodes(nodes + at, m, room));
        }
        for (size_t k = 1; k <= started; ++k)
            if (helpers[k].joinable())
                helpers[k].join();
        for (size_t k = 1; ok && k <= started; ++k)
            ok = out.write(_aText[k].data(), _aLength[k], error);
        return ok;
    }

private:
    static constexpr size_t kMaxParts = 4;
    size_t _nParts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxParts);
    std::vector<char> _aText[kMaxParts];
    size_t _aLength[kMaxParts] = {};
};

} // namespace

bool readAscii(const std::string& path, GridFile& file, AsciiSink& sink, Error& error, size_t block)
{
    if (path.empty())
        return error.set(Code::FileEmptyName);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return error.set(Code::FileOpen, path);
    }
    // A small file needs no big buffer: a header read of a 1 KB file reads 1 KB.
    constexpr size_t kMaxBlock = size_t(1) << 22;
    if (block == 0)
        block = size_t(std::min<uint64_t>(uint64_t(st.st_size) + 1, kMaxBlock));
    LineReader reader(fd, block);
    bool ok = readAsciiLines(reader, file, sink, error);
    if (!ok && error.code == Code::FileRead)
        error.arg1 = path;
    ::close(fd);
    return ok;
}

bool readAsciiMemory(std::string_view text, GridFile& file, AsciiSink& sink, Error& error)
{
    LineReader reader(text);
    return readAsciiLines(reader, file, sink, error);
}

bool writeAscii(const std::string& target, const GridFile& file, NodeProvider& provider, Error& error)
{
    TargetFile out;
    return out.open(target, error) && writeAscii(out, file, provider, error);
}

bool writeAscii(TargetFile& out, const GridFile& file, NodeProvider& provider, Error& error)
{
    std::vector<size_t> order = file.canonicalOrder();
    std::string head = asciiOverview(file, order.size());
    if (!out.write(head.data(), head.size(), error))
        return false;
    std::vector<Node> chunk;
    NodeFormatter formatter;
    for (size_t index : order) {
        const SubGrid& g = file.grids[index];
        std::string gh = asciiGridHeader(g);
        if (!out.write(gh.data(), gh.size(), error))
            return false;
        const bool written =
            streamGridNodes(provider, index, uint64_t(g.gsCount), chunk, error,
                            [&](const Node* nodes, size_t n) { return formatter.write(out, nodes, n, error); });
        if (!written)
            return false;
    }
    if (!out.write("END\n", 4, error))
        return false;
    return out.commit(error);
}

std::string asciiText(const LoadedFile& loaded)
{
    const GridFile& file = loaded.file;
    std::vector<size_t> order = file.canonicalOrder();
    std::string out = asciiOverview(file, order.size());
    std::vector<char> text;
    for (size_t index : order) {
        out += asciiGridHeader(file.grids[index]);
        const auto& nodes = loaded.nodes[index];
        text.resize(nodes.size() * 4 * 40 + 1);
        out.append(text.data(), formatNodes(nodes.data(), nodes.size(), text.data()));
    }
    return out + "END\n";
}

} // namespace pravix
