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

// Reads through a window of up to 256 KiB, so that a walk over neighbouring records (forwards or
// backwards) costs one system read per window instead of one per header and content. Each byte is
// read once while the reads move on: on a miss the bytes the old window shares with the new one stay
// and only the others are read, and nothing is asked for again past the end of the file once a read
// found it. While the reads go on near the window (forwards, or backwards onto the bytes before it),
// each new window is twice the last, up to the full size; a read elsewhere (a jump) reads only what
// the caller means to read, and the windows grow again from there. So records listed in no order
// cost one read of their own bytes each, not a whole window each, and the bytes read beyond those
// the caller asks for stay below about twice those it asks for. A read larger than the window takes
// what the window holds and the rest straight from the file.
class WindowedReader {
public:
    explicit WindowedReader(ShapeBytes& bytes) : _bytes(bytes) {}

    // Up to n bytes at offset; ahead: how many bytes from offset on the caller means to read next (a
    // record header and its content), so that a miss reads them in one.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n, std::uint64_t ahead = 0)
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

    // A new window that holds [offset, offset + n) as far as the file has it. Near the old window
    // means within the bytes the last window's size reaches past its end or before its start.
    void move(std::uint64_t offset, std::size_t n, std::uint64_t ahead)
    {
        _window.resize(kWindow);
        const std::uint64_t want = std::clamp<std::uint64_t>(ahead, n, kWindow);
        const bool forward = _filled > 0 && offset >= _start && offset <= _start + _filled + _size;
        const bool backward = _filled > 0 && offset < _start && offset + want + _size >= _start;
        _size = forward || backward ? std::clamp<std::uint64_t>(2 * _size, want, kWindow) : want;
        std::uint64_t start = offset;
        // A step back (records listed in reverse order) puts the window's end at the end of what the
        // caller means to read (or its start at the file's), so that the records before it fall in
        // the same window.
        if (backward)
            start = offset + want > _size ? offset + want - _size : 0;
        std::uint64_t size = std::min<std::uint64_t>(_size, _end > start ? _end - start : 0);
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
    std::uint64_t _size = 0; // the size of the last window asked for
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

namespace {

// The rows reserved: as many as a quarter of the free memory holds in rows of 56 bytes (the row's
// size in the file format's terms; ours keeps a 64-bit offset), at least 10000, but never more than
// the walked file has 8-byte steps after its header (every record has an 8-byte header, every index
// entry is 8 bytes) nor than a row count holds. While the memory refuses them, the rows are halved as
// long as more than 500 remain: from 10000 the sizes tried are 10000, 5000, 2500, 1250 and 625 (a
// small file's one size is always tried). Answers the rows reserved, or nothing when none fit. The
// walk keeps nothing else per record or per index entry.
std::optional<std::uint64_t> reserveTable(std::vector<ShapeFigEntry>& rows, std::uint64_t walkedSize)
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
    for (;;) {
        try {
            rows.reserve(capacity);
            return capacity;
        } catch (const std::bad_alloc&) {
            if (capacity / 2 <= 500)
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

// The walk over the records: through the index when there is one, else from record to record in the
// main file. Both read a record the same way (recordRow): a record of a type that is no shape (0, 2,
// 4, ...) or too short for its type is a null row with its record number; a shape keeps its number,
// type and box whatever the file's kind, and one whose counts do not fit its length is a row that no
// drawer or coordinate query reads past that length. A record of length 0 is a row of zeros.
//
// The length a record is taken with: through an index, the entry's when it differs from the record
// header's and the record then ends within both the declared file length and the bytes the file
// really has; else the header's when the record then ends within the declared length (in 64 bits: no
// length wraps into one that fits). A record that fits neither, or whose header or content the file
// cuts short, fails the walk there.
//
// Through an index, every entry reads the record at its own offset with its own length, as the walk
// without an index reads a record there, whatever the other entries point at: the order of the
// entries says nothing about the place of a record (editors append a record that grew at the end of
// the main file and move its entry there), records may share bytes (a record grown over its
// neighbour, a copy of a record inside another's points), and an entry that repeats another gives
// its record again. An entry at or beyond the declared length, or where the file has no byte, ends
// the walk; one that points into the file header is a row of zeros.
//
// Since entries may point at one record any number of times, the bytes of records one walk reads
// are bounded: at most kReadBound times the bytes the main file has. Once the next record would take
// the walk past that, it and every entry left are rows of zeros, and the walk counts them (unread);
// their record headers are still read, so that the walk ends or fails where it would have. The walk
// without an index reads each byte at most once and never meets the bound.
class RecordWalk {
public:
    enum Step { Record, ZeroRow, End, Broken };
    static constexpr std::uint64_t kReadBound = 4;

    RecordWalk(ShapeBytes& main, ShapeBytes* index, std::uint64_t fileLength)
        : _main(main), _realSize(main.size()), _fileLength(fileLength), _budget(kReadBound * _realSize)
    {
        if (index)
            _index.emplace(*index);
    }

    // The next record: its header and, when it is at least 4 bytes long, its content read into
    // record, one behind the other.
    Step next(FoundRecord& found, std::vector<std::uint8_t>& record)
    {
        std::uint64_t at = _p;
        std::uint32_t entryWords = 0;
        if (_index) {
            std::uint8_t entry[8];
            if (_index->readAt(100 + 8 * _entry++, entry, 8) < 8)
                return End; // the index ends (a cut last entry ends it too)
            at = 2 * std::uint64_t(std::uint32_t(be32(entry)));
            entryWords = std::uint32_t(be32(entry + 4));
        }
        if (at >= _fileLength)
            return End;
        if (at < 100)
            return ZeroRow; // only an entry points into the file header
        // The header is read with the content the entry says, where that fits the file and the
        // record will be read.
        const bool entryFits = _index && fits(at, entryWords, std::min(_fileLength, _realSize));
        std::uint8_t header[8];
        const std::size_t got = _main.readAt(at, header, 8, entryFits && _unread == 0 ? 8 + 2 * std::uint64_t(entryWords) : 8);
        if (got == 0)
            return End;
        if (got < 8)
            return Broken;
        const std::uint32_t headerWords = std::uint32_t(be32(header + 4));
        std::uint32_t words = headerWords;
        if (entryFits && entryWords != headerWords)
            words = entryWords;
        else if (!fits(at, headerWords, _fileLength))
            return Broken;
        const std::uint64_t length = 2 * std::uint64_t(words);
        const std::uint64_t size = 8 + (length >= 4 ? length : 0);
        if (at + size > _realSize)
            return Broken; // the content is cut short
        _p = at + 8 + length; // without an index, the next record follows the content directly
        if (_unread > 0 || size > _budget - _spent) {
            ++_unread;
            return ZeroRow;
        }
        _spent += size;
        found = FoundRecord{be32(header), at + 8, length};
        if (length == 0)
            return ZeroRow;
        record.resize(size);
        if (_main.readAt(at, record.data(), size) < size) // the header again, from the window
            return Broken;
        return Record;
    }

    // How many entries the bound on the bytes read left as rows of zeros.
    std::uint64_t unread() const { return _unread; }

private:
    // Whether a record whose header is at `at` with a content of `words` words ends within limit.
    static bool fits(std::uint64_t at, std::uint32_t words, std::uint64_t limit)
    {
        return at + 8 + 2 * std::uint64_t(words) <= limit;
    }

    WindowedReader _main;
    std::optional<WindowedReader> _index;
    const std::uint64_t _realSize;
    const std::uint64_t _fileLength;
    const std::uint64_t _budget;
    std::uint64_t _spent = 0;  // bytes of records read so far
    std::uint64_t _unread = 0; // entries left as rows of zeros by the bound
    std::uint64_t _p = 100;    // without an index: the next record header
    std::uint64_t _entry = 0;  // with an index: the next entry
};

} // namespace

bool ShapeFile::runShapeFirst(bool draw)
{
    _nUnreadEntries = 0;
    std::unique_ptr<ShapeBytes> ownIndex;
    ShapeBytes* index = indexForWalk(ownIndex);
    std::vector<ShapeFigEntry> rows;
    const std::optional<std::uint64_t> capacity = reserveTable(rows, index ? index->size() : (_pFile ? _pFile->size() : 0));
    if (!capacity || !_pFile)
        return false;
    bool result = false;
    try {
        result = walkRecords(index, *capacity, draw, rows) && keepTable(rows);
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

bool ShapeFile::walkRecords(ShapeBytes* index, std::uint64_t capacity, bool draw, std::vector<ShapeFigEntry>& table)
{
    RecordWalk walk(*_pFile, index, _nFileLength);
    RecordWalk::Step step = RecordWalk::Record;
    for (std::uint64_t i = 1; i <= capacity; ++i) {
        FoundRecord found;
        step = walk.next(found, _aRecord);
        if (step == RecordWalk::End || step == RecordWalk::Broken)
            break;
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
    _nUnreadEntries = std::uint32_t(walk.unread());
    return step != RecordWalk::Broken;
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
