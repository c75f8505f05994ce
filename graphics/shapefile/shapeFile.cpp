// SHAPEFILE: the file, its header check and the two record walks that build and use the record table.
#include "graphics/shapefile/shapeFile.h"

#include "graphics/graphics.h"
#include "graphics/shapefile/shapeFormat.h"
#include "platform/sys/asciiCase.h"
#include "platform/sys/memory.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace shapefmt;

namespace {

class FdBytes : public ShapeBytes {
public:
    explicit FdBytes(int fd) : _fd(fd) {}
    ~FdBytes() override { ::close(_fd); }
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) override
    {
        std::size_t done = 0;
        auto* out = static_cast<char*>(buffer);
        while (done < n) {
            const ssize_t got = ::pread(_fd, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += std::size_t(got);
        }
        return done;
    }
    std::uint64_t size() const override
    {
        struct stat st {};
        return ::fstat(_fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    }

private:
    int _fd;
};

class MemoryBytes : public ShapeBytes {
public:
    explicit MemoryBytes(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) override
    {
        if (offset >= _bytes.size())
            return 0;
        const std::size_t count = std::min<std::uint64_t>(n, _bytes.size() - offset);
        std::memcpy(buffer, _bytes.data() + offset, count);
        return count;
    }
    std::uint64_t size() const override { return _bytes.size(); }

private:
    std::vector<std::uint8_t> _bytes;
};

// Reads through a window of 256 KiB, so that a walk over neighbouring records (forwards or backwards)
// costs one system read per window instead of one per header and content. Reads larger than the
// window go straight through.
class WindowedReader {
public:
    explicit WindowedReader(ShapeBytes& bytes) : _bytes(bytes) {}
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n)
    {
        if (n > kWindow)
            return _bytes.readAt(offset, buffer, n);
        if (offset < _start || offset + n > _start + _filled) {
            // A step back (records listed in reverse order) puts the window's end at the read, so
            // that the records before it fall in the same window.
            const bool back = offset < _start && offset + n >= kWindow;
            _window.resize(kWindow);
            _start = back ? offset + n - kWindow : offset;
            _filled = _bytes.readAt(_start, _window.data(), kWindow);
        }
        const std::size_t have = offset - _start < _filled ? std::min<std::size_t>(n, _filled - (offset - _start)) : 0;
        std::memcpy(buffer, _window.data() + (offset - _start), have);
        return have;
    }

private:
    static constexpr std::size_t kWindow = 256 * 1024;
    ShapeBytes& _bytes;
    std::vector<std::uint8_t> _window;
    std::uint64_t _start = 0;
    std::size_t _filled = 0;
};

std::function<std::uint64_t()>& freeMemorySource()
{
    static std::function<std::uint64_t()> source;
    return source;
}

std::uint64_t freePhysicalMemory()
{
    if (freeMemorySource())
        return freeMemorySource()();
    MEMORYSTATUSEX status;
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

bool endsWithShp(const std::string& path)
{
    if (path.size() < 4)
        return false;
    return asciiLower(path.substr(path.size() - 4)) == ".shp";
}

bool isFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int32_t be32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 |
                                     std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]));
}

} // namespace

std::unique_ptr<ShapeBytes> openShapeBytes(const std::string& path)
{
    // Only a regular file is read: a named pipe, a device or a folder is refused before it is opened
    // (opening a pipe waits for a writer). The open itself does not wait either, should the name
    // have been replaced meanwhile; the descriptor is checked again and then reads normally.
    if (!isFile(path))
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FdBytes>(fd);
}

std::unique_ptr<ShapeBytes> memoryShapeBytes(std::vector<std::uint8_t> bytes)
{
    return std::make_unique<MemoryBytes>(std::move(bytes));
}

std::string shapeIndexPath(const std::string& mainPath)
{
    if (!endsWithShp(mainPath))
        return {};
    const std::string stem = mainPath.substr(0, mainPath.size() - 4);
    for (const char* ext : {".shx", ".SHX"})
        if (isFile(stem + ext))
            return stem + ext;
    // Another spelling: look through the folder for the name with the extension ".shx" in any
    // letter case, the stem first as it is, then in any letter case (files copied from systems
    // that do not tell cases apart).
    const std::size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? stem : stem.substr(slash + 1);
    // Letter case by the ASCII rule, whatever the locale: a byte of a UTF-8 name never matches another.
    const std::string wanted = asciiLower(base + ".shx");
    std::string found, foundAnyCase;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() != base.size() + 4 || asciiLower(name) != wanted)
                continue;
            const std::string candidate = (slash == std::string::npos ? std::string() : folder) + name;
            if (!isFile(candidate))
                continue;
            if (name.compare(0, base.size(), base) == 0) {
                found = candidate;
                break;
            }
            if (foundAnyCase.empty() || candidate < foundAnyCase)
                foundAnyCase = candidate; // the same choice whatever order the folder lists its names in
        }
        ::closedir(dir);
    }
    if (found.empty())
        found = foundAnyCase;
    return found;
}

void ShapeFile::setFreeMemorySource(std::function<std::uint64_t()> source) { freeMemorySource() = std::move(source); }

// ---- Life ----

ShapeFile::ShapeFile(std::string name, ShapeHandle* handle, Graphics* graphics, std::string path)
    : _oGraphics(graphics), _oHandle(handle), _cName(std::move(name)), _cFile(std::move(path))
{
    initControls();
    _pFile = openShapeBytes(_cFile);
}

ShapeFile::ShapeFile(std::string name, ShapeHandle* handle, Graphics* graphics, std::unique_ptr<ShapeBytes> main,
                     std::unique_ptr<ShapeBytes> index)
    : _oGraphics(graphics), _oHandle(handle), _pFile(std::move(main)), _cName(std::move(name)),
      _pIndex(std::move(index))
{
    initControls();
}

ShapeFile::~ShapeFile() { destroy(); }

void ShapeFile::initControls()
{
    _nFigCount = 0;
    _wFill = 0;
    _wColorMode = 0;
    _lViewBox = _lSelect = _lExtract = _lExtractInvert = _lRecColor = _lArea = false;
    _fAreaX = _fAreaY = 0;
    _fAreaWidth = _oGraphics ? _oGraphics->getDeviceWidth() : 0;
    _fAreaHeight = _oGraphics ? _oGraphics->getDeviceHeight() : 0;
    _aColors.clear();
    _aExtract.clear();
}

void ShapeFile::destroy()
{
    _pFile.reset();
    _pIndex.reset();
    _pFigTable.clear();
    _pFigTable.shrink_to_fit();
    _aRecord.clear();
    _aRecord.shrink_to_fit();
    _nFigCount = 0;
    _oGraphics = nullptr;
    _oHandle = nullptr;
    _aColors.clear();
}

// ---- Header ----

bool ShapeFile::readFileHeader()
{
    if (!_pFile)
        return false;
    std::uint8_t h[100];
    if (_pFile->readAt(0, h, sizeof h) < sizeof h)
        return false;
    if (be32(h) != 9994)
        return false;
    // The length in 16-bit words, taken unsigned and doubled in 64 bits so that it cannot wrap.
    _nFileLength = std::uint64_t(std::uint32_t(be32(h + 24))) * 2;
    _r8ViewXMin = _r8FileXMin = le64f(h + 36);
    _r8ViewYMin = _r8FileYMin = le64f(h + 44);
    _r8ViewXMax = _r8FileXMax = le64f(h + 52);
    _r8ViewYMax = _r8FileYMax = le64f(h + 60);
    // Written as "not smaller" so that a box with a not-a-number corner is refused too.
    return _r8FileXMin < _r8FileXMax && _r8FileYMin < _r8FileYMax;
}

// ---- First pass ----

namespace {

// The record table's rows reserved: never more than the walked file has 8-byte steps after its header
// (every record has an 8-byte header, every index entry is 8 bytes), nor more than a quarter of the
// free memory holds (at least 10000); halved while the memory refuses, down to 500 rows. Answers the
// rows reserved, or nothing when not even those fit.
std::optional<std::uint64_t> reserveTable(std::vector<ShapeFigEntry>& table, std::uint64_t walkedSize)
{
    const std::uint64_t fileRows = walkedSize > 100 ? (walkedSize - 100) / 8 : 0;
    const std::uint64_t freeBytes = freePhysicalMemory();
    std::uint64_t capacity = 10000;
    if (freeBytes > 0)
        capacity = std::max<std::uint64_t>(freeBytes / 4 / sizeof(ShapeFigEntry), 10000);
    capacity = std::min(capacity, fileRows);
    if (capacity == 0)
        return capacity;
    while (true) {
        try {
            table.reserve(capacity);
            return capacity;
        } catch (const std::bad_alloc&) {
            if (capacity <= 500)
                return std::nullopt;
            capacity /= 2;
        }
    }
}

// A record the walk has reached: its number, where its content starts and how long it is.
struct FoundRecord {
    std::int32_t number = 0;
    std::uint64_t contentAt = 0;
    std::uint64_t length = 0;
};

// A record an index entry points at, as the survey of the index finds it (32 bytes an entry).
struct IndexedRecord {
    std::uint64_t at = 0;         // offset of the record header
    std::int32_t number = 0;      // from the record header
    std::int32_t headerWords = 0; // content length of the record header, in words
    std::int32_t indexWords = 0;  // content length of the entry, in words
    std::uint32_t ownWords = 0;   // the record's own length: the header's when it fits, else the entry's
    std::uint32_t words = 0;      // content length taken for the row
    bool ofFile = false;          // its bytes can be a record of this file
    bool shape = false;           // ... and it is not a null record
    bool taken = false;           // the entry's row holds the record

    std::uint64_t ownEnd() const { return at + 8 + 2 * std::uint64_t(ownWords); }
};

// The walk over the records: through the index when there is one, else from record to record in the
// main file. Each step checks that the record's header and length fit the declared file length.
//
// Through an index, the order of the entries says nothing about the place of a record: editors
// append a record that grew at the end of the main file and move its entry there, and an index
// length may differ from the record header's. An entry is a null row only when the bytes it points
// at cannot be a record of this file, so that an index of another file, or entries that repeat one
// record, never give another record's data, bytes from the middle of one read as a shape, or data
// of another kind. Before any record is drawn the survey reads every entry and the record header it
// points at, and decides:
// - The bytes are a record of this file when its type is null, or a shape whose counts fit its length
//   and whose kind is the file's (the header's shape type; any kind when that is null). A shape of
//   another kind is believed only when the entry and the record header agree on its length: a
//   file that mixes kinds is read whole, while bytes inside a record, which hold a small number at
//   the place of a type now and then, are not read as a shape.
// - Such a record occupies its header and its own length (the header's when that fits, else the
//   entry's). Where records of several entries overlap, the entries are taken one by one, a shape
//   before a null record, then the entry whose position is nearest its record number (records are
//   numbered from 1, some writers from 0), then the earlier entry; an entry whose record overlaps
//   one taken already is a null row. Records that do not overlap are all taken, whatever their
//   numbers and order.
// - The entry's length is taken when it differs from the header's and the record then still ends
//   within the declared file length and before the next record taken; else the header's length.
//   So no two rows share a byte of the main file.
class RecordWalk {
public:
    enum Step { Record, NullRow, End, Broken };

    RecordWalk(ShapeBytes& main, ShapeBytes* index, std::uint64_t fileLength)
        : _main(main), _realSize(main.size()), _fileLength(fileLength), _hasIndex(index != nullptr), _indexBytes(index)
    {
    }

    // Reads the index (at most capacity entries) and decides which entries hold a record and how
    // long. False when there is no memory for the entries.
    bool survey(std::uint64_t capacity)
    {
        if (!_hasIndex)
            return true;
        std::uint8_t type[4];
        const std::uint32_t fileKind = _main.readAt(32, type, 4) == 4 ? normaliseType(le32(type)) : kNull;
        WindowedReader index(*_indexBytes);
        try {
            _entries.reserve(std::min<std::uint64_t>(capacity, _indexBytes->size() / 8));
            for (std::uint64_t i = 1; i <= capacity; ++i) {
                IndexedRecord e;
                _stop = read(index, i, fileKind, e);
                if (_stop != Record)
                    break;
                _entries.push_back(e);
            }
            if (_stop == Record)
                _stop = End; // as many entries as the table has rows
            settleOverlaps();
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // The record at the 1-based position i.
    Step next(std::uint64_t i, FoundRecord& found)
    {
        if (_hasIndex) {
            if (i > _entries.size())
                return _stop;
            const IndexedRecord& e = _entries[i - 1];
            if (!e.taken || e.words == 0)
                return NullRow;
            found = FoundRecord{e.number, e.at + 8, 2 * std::uint64_t(e.words)};
            return Record;
        }
        if (_p >= _fileLength)
            return End;
        std::uint8_t header[8];
        const std::size_t got = _main.readAt(_p, header, 8);
        if (got == 0)
            return End;
        if (got < 8)
            return Broken;
        const std::int64_t words = be32(header + 4);
        if (!fits(_p, words))
            return Broken;
        found = FoundRecord{be32(header), _p + 8, 2 * std::uint64_t(words)};
        if (words == 0) {
            _p += 8; // the next record header follows right behind
            return NullRow;
        }
        return Record;
    }

    // The content of the record found, read into content; false when the file cuts it short.
    bool readContent(const FoundRecord& found, std::vector<std::uint8_t>& content)
    {
        if (found.contentAt + found.length > _realSize)
            return false;
        content.resize(found.length);
        return _main.readAt(found.contentAt, content.data(), found.length) >= found.length;
    }

    // Past the record found: walking the file itself, the next record starts there.
    void pass(const FoundRecord& found) { _p = found.contentAt + found.length; }

private:
    // Whether a record whose header is at `at` with a content of `words` words ends within the
    // declared file length.
    bool fits(std::uint64_t at, std::int64_t words) const
    {
        return words >= 0 && at + 8 + 2 * std::uint64_t(words) <= _fileLength;
    }

    // The entry of position i and the record it points at; Record when there is one to survey.
    Step read(WindowedReader& index, std::uint64_t i, std::uint32_t fileKind, IndexedRecord& e)
    {
        std::uint8_t entry[8];
        if (index.readAt(100 + 8 * (i - 1), entry, 8) < 8)
            return End; // the index ends (a cut last entry ends it too)
        e.at = std::uint64_t(std::uint32_t(be32(entry))) * 2;
        e.indexWords = be32(entry + 4);
        if (e.at < 100 || e.at >= _fileLength)
            return End; // an entry pointing into the header, or past the declared length
        std::uint8_t head[8 + 44];
        const std::size_t got = _main.readAt(e.at, head, sizeof head);
        if (got == 0)
            return End;
        if (got < 8)
            return Broken;
        e.number = be32(head);
        e.headerWords = be32(head + 4);
        const bool headerFits = fits(e.at, e.headerWords);
        if (!headerFits && !fits(e.at, e.indexWords))
            return Broken;
        e.ownWords = std::uint32_t(headerFits ? e.headerWords : e.indexWords);
        e.ofFile = recordOfFile(head + 8, got - 8, 2 * std::uint64_t(e.ownWords), fileKind,
                                e.headerWords == e.indexWords, e.shape);
        return Record;
    }

    // Whether a content of the given length whose first bytes are `have` bytes at c can be a record of
    // a file of the given kind: a null record, or a shape whose counts fit its length and whose kind is
    // the file's (any when that is null), or of another kind when the entry and the record header
    // agree on its length. A content the file cuts short before its counts counts as one: the pass
    // then fails on it when its turn comes.
    static bool recordOfFile(const std::uint8_t* c, std::size_t have, std::uint64_t length, std::uint32_t fileKind,
                             bool lengthsAgree, bool& shape)
    {
        shape = false;
        if (length < 4)
            return true; // too short for a type: a null record
        if (have < std::min<std::uint64_t>(length, 44))
            return true;
        const std::int32_t raw = le32(c);
        if (raw == 0)
            return true;
        const std::uint32_t kind = normaliseType(raw);
        if (kind == kNull || length < minContent(kind))
            return false;
        if (fileKind != kNull && kind != fileKind && !lengthsAgree)
            return false;
        shape = true;
        if (kind == kPoint)
            return true;
        const std::int64_t first = le32(c + 36); // multipoints: points; the others: parts
        if (kind == kMultiPoint)
            return first >= 0 && 40 + 16 * std::uint64_t(first) <= length;
        const std::int64_t points = le32(c + 40);
        const std::uint64_t perPart = kind == kMultiPatch ? 8 : 4;
        return first >= 0 && points >= 0 && 44 + perPart * std::uint64_t(first) + 16 * std::uint64_t(points) <= length;
    }

    // Which entries hold their record, and the length each takes (see the class comment).
    void settleOverlaps()
    {
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < _entries.size(); ++k)
            if (_entries[k].ofFile)
                order.push_back(k);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return _entries[a].at != _entries[b].at ? _entries[a].at < _entries[b].at : a < b;
        });
        const auto before = [&](std::size_t a, std::size_t b) {
            const IndexedRecord &x = _entries[a], &y = _entries[b];
            if (x.shape != y.shape)
                return x.shape;
            const auto distance = [](const IndexedRecord& r, std::size_t k) {
                const std::int64_t d = std::int64_t(r.number) - std::int64_t(k + 1);
                return d < 0 ? -d : d;
            };
            const std::int64_t dx = distance(x, a), dy = distance(y, b);
            return dx != dy ? dx < dy : a < b;
        };
        std::vector<std::size_t> taken;
        for (std::size_t from = 0; from < order.size();) {
            // A group of entries whose records overlap one another in a chain.
            std::size_t to = from + 1;
            std::uint64_t end = _entries[order[from]].ownEnd();
            while (to < order.size() && _entries[order[to]].at < end) {
                end = std::max(end, _entries[order[to]].ownEnd());
                ++to;
            }
            if (to - from == 1) {
                taken.push_back(order[from]);
            } else {
                std::vector<std::size_t> group(order.begin() + std::ptrdiff_t(from), order.begin() + std::ptrdiff_t(to));
                std::sort(group.begin(), group.end(), before);
                std::map<std::uint64_t, std::uint64_t> held; // start -> end of the records taken
                for (const std::size_t k : group) {
                    const IndexedRecord& e = _entries[k];
                    auto next = held.lower_bound(e.at);
                    if (next != held.end() && next->first < e.ownEnd())
                        continue;
                    if (next != held.begin() && std::prev(next)->second > e.at)
                        continue;
                    held.emplace(e.at, e.ownEnd());
                    taken.push_back(k);
                }
            }
            from = to;
        }
        std::sort(taken.begin(), taken.end(), [&](std::size_t a, std::size_t b) { return _entries[a].at < _entries[b].at; });
        for (std::size_t t = 0; t < taken.size(); ++t) {
            IndexedRecord& e = _entries[taken[t]];
            const std::uint64_t limit = t + 1 < taken.size() ? _entries[taken[t + 1]].at : _fileLength;
            e.taken = true;
            if (e.indexWords != e.headerWords && fits(e.at, e.indexWords) &&
                e.at + 8 + 2 * std::uint64_t(e.indexWords) <= limit)
                e.words = std::uint32_t(e.indexWords);
            else
                e.words = e.ownWords; // the header's length, or the entry's when only that fits
        }
    }

    WindowedReader _main;
    const std::uint64_t _realSize;
    const std::uint64_t _fileLength;
    const bool _hasIndex;
    ShapeBytes* _indexBytes;
    std::uint64_t _p = 100;
    std::vector<IndexedRecord> _entries;
    Step _stop = End; // what the position after the last entry surveyed answers
};

// The row of a record from its content: the type (a content too short for what its type needs counts
// as a null record), the box, the part count and where the data part lies.
ShapeFigEntry checkedRow(const FoundRecord& found, const std::vector<std::uint8_t>& content)
{
    ShapeFigEntry row{found.number, kNull, 0, 0, 0, 0, 0, 0, ShapeFile::kNoColor, 0};
    if (found.length < 4)
        return row;
    const std::uint8_t* c = content.data();
    row.type = normaliseType(le32(c));
    if (row.type != kNull && found.length < minContent(row.type))
        row.type = kNull;
    if (row.type == kNull)
        return row;
    if (row.type == kPoint) {
        row.xmin = row.xmax = le64f(c + 4);
        row.ymin = row.ymax = le64f(c + 12);
    } else {
        row.xmin = le64f(c + 4);
        row.ymin = le64f(c + 12);
        row.xmax = le64f(c + 20);
        row.ymax = le64f(c + 28);
        if (row.type != kMultiPoint)
            row.partCount = std::uint32_t(le32(c + 36));
    }
    const std::uint32_t start = dataStart(row.type);
    row.dataOffset = found.contentAt + start;
    row.dataLength = std::uint32_t(found.length - start);
    return row;
}

} // namespace

bool ShapeFile::runShapeFirst(bool draw)
{
    std::unique_ptr<ShapeBytes> ownIndex;
    ShapeBytes* index = indexForWalk(ownIndex);
    std::vector<ShapeFigEntry> table;
    const std::optional<std::uint64_t> capacity =
        reserveTable(table, index ? index->size() : (_pFile ? _pFile->size() : 0));
    if (!capacity || !_pFile)
        return false;
    const bool result = walkRecords(index, *capacity, draw, table) && keepTable(table);
    _aRecord.clear();
    _aRecord.shrink_to_fit();
    return result;
}

ShapeBytes* ShapeFile::indexForWalk(std::unique_ptr<ShapeBytes>& own) const
{
    if (_pIndex || !_pFile)
        return _pIndex.get();
    const std::string indexPath = _cFile.empty() ? std::string() : shapeIndexPath(_cFile);
    if (!indexPath.empty())
        own = openShapeBytes(indexPath);
    return own.get();
}

bool ShapeFile::walkRecords(ShapeBytes* index, std::uint64_t capacity, bool draw, std::vector<ShapeFigEntry>& table)
{
    RecordWalk walk(*_pFile, index, _nFileLength);
    if (!walk.survey(capacity))
        return false;
    for (std::uint64_t i = 1; i <= capacity; ++i) {
        FoundRecord found;
        const RecordWalk::Step step = walk.next(i, found);
        if (step == RecordWalk::End)
            return true;
        if (step == RecordWalk::Broken)
            return false;
        if (step == RecordWalk::NullRow) {
            table.push_back(ShapeFigEntry{0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            continue;
        }
        if (found.length >= 4 && !walk.readContent(found, _aRecord))
            return false; // the content is cut short
        ShapeFigEntry row = checkedRow(found, _aRecord);
        if (row.type != kNull)
            drawFirst(row, i, _aRecord.data(), draw);
        table.push_back(row);
        walk.pass(found);
    }
    return true;
}

void ShapeFile::drawFirst(ShapeFigEntry& row, std::uint64_t position, const std::uint8_t* content, bool draw)
{
    if (_lRecColor) {
        row.color = getShapeColor(position);
        applyRecordColor(row.type, row.color);
    }
    bool drawIt = draw;
    if (drawIt && _lSelect)
        drawIt = testSelection(row.xmin, row.ymin, row.xmax, row.ymax);
    if (drawIt && _lExtract)
        drawIt = testExtraction(position);
    if (drawIt)
        drawData(row.type, content + dataStart(row.type), row.dataLength);
}

bool ShapeFile::keepTable(const std::vector<ShapeFigEntry>& table)
{
    try {
        _pFigTable.assign(table.begin(), table.end());
        _nFigCount = std::uint32_t(_pFigTable.size());
        return true;
    } catch (const std::bad_alloc&) {
        _pFigTable.clear();
        _nFigCount = 0;
        return false;
    }
}

// ---- Later pass ----

bool ShapeFile::runShapeArray()
{
    if (!_pFile)
        return false;
    bool result = true;
    WindowedReader reader(*_pFile);
    for (std::uint32_t i = 0; i < _nFigCount; ++i) {
        ShapeFigEntry& row = _pFigTable[i];
        if (row.type == kNull)
            continue;
        bool drawIt = true;
        if (_lSelect)
            drawIt = testSelection(row.xmin, row.ymin, row.xmax, row.ymax);
        if (drawIt && _lExtract)
            drawIt = testExtraction(std::uint64_t(i) + 1);
        if (!drawIt)
            continue;
        if (_lRecColor && row.color == kNoColor)
            row.color = getShapeColor(std::uint64_t(i) + 1);
        _aRecord.resize(row.dataLength);
        if (reader.readAt(row.dataOffset, _aRecord.data(), row.dataLength) < row.dataLength) {
            result = false;
            break;
        }
        if (_lRecColor)
            applyRecordColor(row.type, row.color);
        drawData(row.type, _aRecord.data(), row.dataLength);
    }
    return result;
}

void ShapeFile::applyRecordColor(std::uint32_t type, std::uint32_t color)
{
    if (!_oGraphics)
        return;
    if (type == kPolygon || type == kMultiPatch)
        _oGraphics->_nFillColor = color;
    else
        _oGraphics->_nLineColor = color;
}

void ShapeFile::drawData(std::uint32_t type, const std::uint8_t* data, std::size_t size)
{
    if (!_oGraphics)
        return;
    switch (type) {
    case kPoint: drawPoint(data, size); break;
    case kMultiPoint: drawMultiPoint(data, size); break;
    case kPolyline: drawPolyline(data, size); break;
    case kPolygon: drawPolygon(data, size); break;
    case kMultiPatch: drawMultiPatch(data, size); break;
    default: break;
    }
}
