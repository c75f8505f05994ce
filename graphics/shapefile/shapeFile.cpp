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
#include <limits>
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
// costs one system read per window instead of one per header and content. Each byte is read once
// while the reads move on: on a miss the bytes the old window shares with the new one stay and only
// the others are read, and nothing is asked for again past the end of the file once a read found it.
// A read larger than the window takes what the window holds and the rest straight from the file.
class WindowedReader {
public:
    explicit WindowedReader(ShapeBytes& bytes) : _bytes(bytes) {}

    // Up to n bytes at offset; ahead: how many bytes from offset on the caller means to read next, so
    // that a miss reads no more than that (nor less than n).
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n, std::uint64_t ahead = kWindow)
    {
        auto* out = static_cast<std::uint8_t*>(buffer);
        if (n > kWindow) {
            const std::size_t held = copyHeld(offset, out, n);
            return held + _bytes.readAt(offset + held, out + held, n - held);
        }
        if (offset < _start || offset + n > _start + _filled)
            move(offset, n, ahead);
        return copyHeld(offset, out, n);
    }

    // Forgets the window: the next read starts a new one where it reads.
    void reset() { _start = _filled = 0; }

private:
    static constexpr std::size_t kWindow = 256 * 1024;

    std::size_t copyHeld(std::uint64_t offset, std::uint8_t* out, std::size_t n) const
    {
        if (offset < _start || offset - _start >= _filled)
            return 0;
        const std::size_t have = std::min<std::uint64_t>(n, _filled - (offset - _start));
        std::memcpy(out, _window.data() + (offset - _start), have);
        return have;
    }

    // A new window that holds [offset, offset + n) as far as the file has it.
    void move(std::uint64_t offset, std::size_t n, std::uint64_t ahead)
    {
        _window.resize(kWindow);
        std::uint64_t start = offset;
        std::uint64_t size = std::clamp<std::uint64_t>(ahead, n, kWindow);
        // A step back (records listed in reverse order) puts the window's end at the read (or its
        // start at the file's), so that the records before it fall in the same window.
        if (offset < _start) {
            start = offset + n > kWindow ? offset + n - kWindow : 0;
            size = kWindow;
        }
        size = std::min(size, _end > start ? _end - start : 0);
        const std::uint64_t keepFrom = std::max(start, _start);
        const std::uint64_t keepTo = std::min(start + size, _start + _filled);
        std::size_t filled = 0;
        if (keepFrom < keepTo) {
            std::memmove(_window.data() + (keepFrom - start), _window.data() + (keepFrom - _start), keepTo - keepFrom);
            const std::size_t before = std::size_t(keepFrom - start);
            filled = fill(start, 0, before);
            if (filled == before)
                filled = std::size_t(keepTo - start);
            else
                size = filled; // the file now ends before the bytes kept
        }
        filled += fill(start, filled, std::size_t(size) - filled);
        _start = start;
        _filled = filled;
    }

    // Reads count bytes of the file at start + from into the window at from; notes where the file
    // ends when it gives fewer.
    std::size_t fill(std::uint64_t start, std::size_t from, std::size_t count)
    {
        if (count == 0)
            return 0;
        const std::size_t got = _bytes.readAt(start + from, _window.data() + from, count);
        if (got < count)
            _end = std::min(_end, start + from + got);
        return got;
    }

    ShapeBytes& _bytes;
    std::vector<std::uint8_t> _window;
    std::uint64_t _start = 0;
    std::size_t _filled = 0;
    std::uint64_t _end = std::numeric_limits<std::uint64_t>::max(); // the end of the file, once a read met it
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

// The memory of one first pass: the scratch rows and, walking an index, what the walk keeps per
// entry: the entries, their order by offset, and the order and search tree of one group of entries
// whose records may overlap (never more than there are entries). All of it is reserved before the
// pass reads anything, so that no later step runs out of it.
struct ShapeFirstPassMemory {
    // One index entry as the walk through the index sees it.
    struct Entry {
        enum State : std::uint8_t {
            Alone,      // its record overlaps no other entry's: the walk reads it
            Held,       // its record may overlap another entry's, and this entry holds it
            NotHeld,    // ... and another entry holds it, or it points into the file header: a
                        // row of zeros
        };
        std::uint64_t at = 0;         // offset of the record header
        std::uint64_t reach = 0;      // end of the bytes its record reaches (an upper bound until read)
        std::uint32_t words = 0;      // content length taken, in words
        std::uint32_t rank = 0;       // place in its overlap group, by offset
        std::int32_t number = 0;      // from the record header, once read
        State state = Alone;
        bool shape = false;           // a shape, not a null record (once read)
    };

    std::vector<ShapeFigEntry> rows;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> byOffset, byPriority, tree;

    bool reserve(std::uint64_t capacity, bool withIndex)
    {
        try {
            rows.reserve(capacity);
            if (withIndex) {
                entries.reserve(capacity);
                byOffset.reserve(capacity);
                byPriority.resize(capacity);
                tree.resize(capacity);
            }
            return true;
        } catch (const std::bad_alloc&) {
            *this = ShapeFirstPassMemory();
            return false;
        }
    }
};

namespace {

using IndexEntry = ShapeFirstPassMemory::Entry;

// The rows reserved: as many as a quarter of the free memory holds in rows of 56 bytes (the row's
// size in the file format's terms; ours keeps a 64-bit offset), at least 10000, but never more than
// the walked file has 8-byte steps after its header (every record has an 8-byte header, every index
// entry is 8 bytes) nor than a row count holds. While the memory refuses them, the rows are halved as
// long as more than 500 remain: from 10000 the sizes tried are 10000, 5000, 2500, 1250 and 625 (a
// small file's one size is always tried). Answers the rows reserved, or nothing when none fit.
std::optional<std::uint64_t> reserveTable(ShapeFirstPassMemory& memory, std::uint64_t walkedSize, bool withIndex)
{
    constexpr std::uint64_t kRowSize = 56;
    const std::uint64_t fileRows = walkedSize > 100 ? (walkedSize - 100) / 8 : 0;
    const std::uint64_t freeBytes = freePhysicalMemory();
    std::uint64_t capacity = 10000;
    if (freeBytes > 0)
        capacity = std::max<std::uint64_t>(freeBytes / 4 / kRowSize, 10000);
    capacity = std::min({capacity, fileRows, std::uint64_t(std::numeric_limits<std::uint32_t>::max())});
    if (capacity == 0)
        return capacity;
    while (!memory.reserve(capacity, withIndex)) {
        if (capacity / 2 <= 500)
            return std::nullopt;
        capacity /= 2;
    }
    return capacity;
}

// A record the walk has reached: its number, where its content starts and how long it is.
struct FoundRecord {
    std::int32_t number = 0;
    std::uint64_t contentAt = 0;
    std::uint64_t length = 0;
};

// The row of a record from its content, the one reading of a record in both walks: the type (a
// content too short for what its type needs counts as a null record), the box, the part count and
// where the data part lies. Reads none of the content past its length or its first 40 bytes.
ShapeFigEntry recordRow(const FoundRecord& found, const std::uint8_t* c)
{
    ShapeFigEntry row{found.number, kNull, 0, 0, 0, 0, 0, 0, ShapeFile::kNoColor, 0};
    if (found.length < 4)
        return row;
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

// How many content bytes of a record whose row is given the reader reads: a null record its type
// (no more than its length); a shape whose counts fit its length the bytes up to the end of its X and
// Y; any other shape its type, box and counts, since no drawer or coordinate query reads on.
std::uint64_t recordReach(const ShapeFigEntry& row, const std::uint8_t* c, std::uint64_t length)
{
    if (row.type == kNull)
        return std::min<std::uint64_t>(length, 4);
    if (row.type == kPoint)
        return minContent(kPoint);
    const std::int64_t first = le32(c + 36); // multipoints: points; the others: parts
    const std::int64_t points = row.type == kMultiPoint ? 0 : le32(c + 40);
    if (first < 0 || points < 0)
        return minContent(row.type);
    const std::uint64_t need = row.type == kMultiPoint
                                   ? 40 + 16 * std::uint64_t(first)
                                   : 44 + (row.type == kMultiPatch ? 8 : 4) * std::uint64_t(first) + 16 * std::uint64_t(points);
    return need <= length ? need : minContent(row.type);
}

// The walk over the records: through the index when there is one, else from record to record in the
// main file. Each record is taken with the length the format allows: the entry's when it differs
// from the record header's and the record then ends within the declared file length, else the
// header's when that fits (in 64 bits: no length wraps into one that fits). A record that fits
// neither, or whose header or content the file cuts short, fails the walk there; a record of length
// 0 is a row of zeros. An entry at or beyond the declared length ends the walk; one that points into
// the file header is a row of zeros. Both walks read a record the same way (recordRow): a record of
// a type that is no shape (0, 2, 4, ...) or too short for its type is a null row with its record
// number; a shape keeps its number, type and box whatever the file's kind, and one whose counts do
// not fit its length is a row that no drawer or coordinate query reads past that length.
//
// Through an index, the order of the entries says nothing about the place of a record: editors
// append a record that grew at the end of the main file and move its entry there. An entry reads
// the bytes at its place as the walk without an index reads a record there, whatever they are,
// unless its record shares a byte with the record of another entry. A record reaches over its header
// and the content bytes the reader reads of it (recordReach): its type, box and counts, and its X
// and Y when its counts fit its length; a record that ends where the next begins shares no byte with
// it. Where the records of several entries share a byte (entries that repeat one record, an entry
// inside another's record), the entries are taken one by one, a shape before a null record, then the
// entry whose position is nearest its record number (records are numbered from 1, some writers from
// 0), then the earlier entry, and an entry whose record shares a byte with one taken already is a row
// of zeros: no two rows read the same bytes. Records that share no byte are all taken, whatever their
// numbers and order: an entry length longer than the record hides none of the records behind it,
// and its drawer uses the counts.
//
// Every record is read once: before the walk, the survey reads only the index entries and finds the
// groups of entries whose records may share a byte (with the length taken as the reach); the record
// headers and first content bytes are read beforehand only in such groups, or where the entry's
// length does not fit and the header's decides. The walk then reads each record's header and content
// once and draws the record from the bytes it checked.
class RecordWalk {
public:
    enum Step { Record, ZeroRow, End, Broken };

    RecordWalk(ShapeBytes& main, std::uint64_t fileLength, ShapeFirstPassMemory& memory)
        : _bytes(main), _main(main), _realSize(main.size()), _fileLength(fileLength), _memory(memory),
          _entries(memory.entries)
    {
    }

    // Reads the index (at most capacity entries) and decides, where records may overlap, which
    // entries hold one. Uses only the memory reserved.
    void survey(ShapeBytes& indexBytes, std::uint64_t capacity)
    {
        _hasIndex = true;
        WindowedReader index(indexBytes);
        _stop = readEntries(index, capacity);
        std::vector<std::uint32_t>& order = _memory.byOffset;
        for (std::uint32_t k = 0; k < _entries.size(); ++k)
            if (_entries[k].state == IndexEntry::Alone)
                order.push_back(k);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return _entries[a].at != _entries[b].at ? _entries[a].at < _entries[b].at : a < b;
        });
        // The groups are read in the order of the file, each only as far as its records' starts.
        for (std::size_t from = 0; from < order.size();) {
            std::size_t to = from + 1;
            std::uint64_t end = _entries[order[from]].reach;
            while (to < order.size() && _entries[order[to]].at < end)
                end = std::max(end, _entries[order[to++]].reach);
            if (to - from > 1)
                settleGroup(from, to);
            from = to;
        }
        _main.reset();
    }

    // The record at the 1-based position i: its header and, when it is at least 4 bytes long, its
    // content read into record, one behind the other.
    Step next(std::uint64_t i, FoundRecord& found, std::vector<std::uint8_t>& record)
    {
        if (_hasIndex) {
            if (i > _entries.size())
                return _stop;
            const IndexEntry& e = _entries[i - 1];
            if (e.state == IndexEntry::NotHeld)
                return ZeroRow;
            const std::uint64_t length = 2 * std::uint64_t(e.words);
            if (!readRecord(e.at, length, record))
                return Broken; // the file was cut since the survey
            found = FoundRecord{be32(record.data()), e.at + 8, length};
            return length == 0 ? ZeroRow : Record;
        }
        if (_p >= _fileLength)
            return End;
        std::uint8_t header[8];
        const std::size_t got = _main.readAt(_p, header, 8);
        if (got == 0)
            return End;
        if (got < 8)
            return Broken;
        const std::uint32_t words = std::uint32_t(be32(header + 4));
        if (!fits(_p, words))
            return Broken;
        found = FoundRecord{be32(header), _p + 8, 2 * std::uint64_t(words)};
        _p = found.contentAt + found.length; // the next record follows the content directly
        if (words == 0)
            return ZeroRow;
        if (!readRecord(found.contentAt - 8, found.length, record)) // the header again, from the window
            return Broken;
        return Record;
    }

private:
    // Whether a record whose header is at `at` with a content of `words` words ends within the
    // declared file length.
    bool fits(std::uint64_t at, std::uint32_t words) const { return at + 8 + 2 * std::uint64_t(words) <= _fileLength; }

    // The header at `at` of a record of the given content length and, when it is at least 4 bytes
    // long, its content, read into record in one; false when the file cuts them short.
    bool readRecord(std::uint64_t at, std::uint64_t length, std::vector<std::uint8_t>& record)
    {
        const std::uint64_t size = 8 + (length >= 4 ? length : 0);
        if (at + size > _realSize)
            return false;
        record.resize(size);
        return _main.readAt(at, record.data(), size) >= size;
    }

    // The entries up to the first that ends the walk; answers what the position after them answers.
    // Where the walk would fail (a record header or content cut short, a length that fits neither
    // claim), the survey stops, so that the walk fails there after the records before it.
    Step readEntries(WindowedReader& index, std::uint64_t capacity)
    {
        for (std::uint64_t k = 0; k < capacity; ++k) {
            std::uint8_t entry[8];
            if (index.readAt(100 + 8 * k, entry, 8) < 8)
                return End; // the index ends (a cut last entry ends it too)
            IndexEntry e;
            e.at = 2 * std::uint64_t(std::uint32_t(be32(entry)));
            const std::uint32_t indexWords = std::uint32_t(be32(entry + 4));
            if (e.at >= _fileLength)
                return End;
            if (e.at < 100) {
                e.state = IndexEntry::NotHeld;
                _entries.push_back(e);
                continue;
            }
            if (e.at >= _realSize)
                return End; // no byte of a record header there
            if (e.at + 8 > _realSize)
                return Broken;
            if (fits(e.at, indexWords)) {
                e.words = indexWords; // the entry's length, or the header's when they agree
            } else {
                std::uint8_t header[8]; // read alone: such entries are rare and lie anywhere
                if (_bytes.readAt(e.at, header, 8) < 8)
                    return Broken;
                e.words = std::uint32_t(be32(header + 4));
                if (!fits(e.at, e.words))
                    return Broken;
            }
            const std::uint64_t length = 2 * std::uint64_t(e.words);
            if (length >= 4 && e.at + 8 + length > _realSize)
                return Broken; // the content is cut short
            e.reach = e.at + 8 + length;
            _entries.push_back(e);
        }
        return End; // as many entries as the table has rows
    }

    // The entries byOffset[from, to), whose records may overlap in a chain: each record is read far
    // enough to know what it is and how far it reaches, as the walk reads it (recordRow), then the
    // entries are taken in the order of the class comment, each unless its record shares a byte with
    // one taken already. The records taken share no byte, so among those that start before a
    // record's end only the last can reach into it: a tree over the ranks by offset answers that one.
    void settleGroup(std::size_t from, std::size_t to)
    {
        const std::uint32_t* order = _memory.byOffset.data();
        std::uint32_t* priority = _memory.byPriority.data();
        std::size_t candidates = 0;
        constexpr std::size_t kHead = 8 + 44;
        const std::uint64_t last = _entries[order[to - 1]].at + kHead;
        for (std::size_t r = from; r < to; ++r) {
            IndexEntry& e = _entries[order[r]];
            e.rank = std::uint32_t(r - from);
            e.state = IndexEntry::NotHeld;
            std::uint8_t head[kHead];
            const std::size_t got = _main.readAt(e.at, head, kHead, last - e.at);
            const std::uint64_t length = 2 * std::uint64_t(e.words);
            if (got < 8 + std::min<std::uint64_t>(length, kHead - 8))
                continue; // the file was cut since the survey began: a row of zeros
            const ShapeFigEntry row = recordRow(FoundRecord{be32(head), e.at + 8, length}, head + 8);
            e.number = row.recordNumber;
            e.shape = row.type != kNull;
            e.reach = e.at + 8 + recordReach(row, head + 8, length);
            priority[candidates++] = order[r];
        }
        std::sort(priority, priority + candidates, [&](std::uint32_t a, std::uint32_t b) {
            const IndexEntry &x = _entries[a], &y = _entries[b];
            if (x.shape != y.shape)
                return x.shape;
            const auto distance = [](const IndexEntry& r, std::uint32_t k) {
                const std::int64_t d = std::int64_t(r.number) - (std::int64_t(k) + 1);
                return d < 0 ? -d : d;
            };
            const std::int64_t dx = distance(x, a), dy = distance(y, b);
            return dx != dy ? dx < dy : a < b;
        });
        // A tree of maxima over the ranks: the last rank taken below a given rank, plus 1 (0: none).
        std::uint32_t* tree = _memory.tree.data();
        const std::size_t size = to - from;
        std::fill(tree, tree + size, 0u);
        for (std::size_t c = 0; c < candidates; ++c) {
            IndexEntry& e = _entries[priority[c]];
            const std::size_t below = std::size_t(
                std::lower_bound(order + from, order + to, e.reach,
                                 [&](std::uint32_t k, std::uint64_t end) { return _entries[k].at < end; }) -
                (order + from));
            std::uint32_t taken = 0;
            for (std::size_t i = below; i > 0; i &= i - 1)
                taken = std::max(taken, tree[i - 1]);
            if (taken > 0 && _entries[order[from + taken - 1]].reach > e.at)
                continue; // shares a byte with a record taken already
            e.state = IndexEntry::Held;
            for (std::size_t i = e.rank + 1; i <= size; i += i & (~i + 1))
                tree[i - 1] = std::max(tree[i - 1], e.rank + 1);
        }
    }

    ShapeBytes& _bytes;
    WindowedReader _main;
    const std::uint64_t _realSize;
    const std::uint64_t _fileLength;
    ShapeFirstPassMemory& _memory;
    std::vector<IndexEntry>& _entries;
    bool _hasIndex = false;
    std::uint64_t _p = 100;
    Step _stop = End; // what the position after the last entry surveyed answers
};

} // namespace

bool ShapeFile::runShapeFirst(bool draw)
{
    std::unique_ptr<ShapeBytes> ownIndex;
    ShapeBytes* index = indexForWalk(ownIndex);
    ShapeFirstPassMemory memory;
    const std::optional<std::uint64_t> capacity =
        reserveTable(memory, index ? index->size() : (_pFile ? _pFile->size() : 0), index != nullptr);
    if (!capacity || !_pFile)
        return false;
    bool result = false;
    try {
        result = walkRecords(index, *capacity, draw, memory) && keepTable(memory.rows);
    } catch (const std::bad_alloc&) {
        result = false; // a record larger than the memory left: the pass fails there
    }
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

bool ShapeFile::walkRecords(ShapeBytes* index, std::uint64_t capacity, bool draw, ShapeFirstPassMemory& memory)
{
    std::vector<ShapeFigEntry>& table = memory.rows;
    RecordWalk walk(*_pFile, _nFileLength, memory);
    if (index)
        walk.survey(*index, capacity);
    for (std::uint64_t i = 1; i <= capacity; ++i) {
        FoundRecord found;
        const RecordWalk::Step step = walk.next(i, found, _aRecord);
        if (step == RecordWalk::End)
            return true;
        if (step == RecordWalk::Broken)
            return false;
        if (step == RecordWalk::ZeroRow) {
            table.push_back(ShapeFigEntry{0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            continue;
        }
        const std::uint8_t* content = _aRecord.data() + 8; // behind the record header
        ShapeFigEntry row = recordRow(found, content);
        if (row.type != kNull)
            drawFirst(row, i, content, draw);
        table.push_back(row);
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
    const std::uint64_t fileSize = _pFile->size();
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
        // The file may have been cut since the first pass: a data part it no longer holds is not
        // asked memory for, and one the memory cannot hold fails the pass as a cut one does.
        bool read = row.dataOffset + row.dataLength <= fileSize;
        if (read) {
            try {
                _aRecord.resize(row.dataLength);
            } catch (const std::bad_alloc&) {
                read = false;
            }
        }
        if (!read || reader.readAt(row.dataOffset, _aRecord.data(), row.dataLength) < row.dataLength) {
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
