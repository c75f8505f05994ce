// SHAPEFILE: the file, its header check and the two record walks that build and use the record table.
#include "graphics/shapefile/shapeFile.h"

#include "graphics/graphics.h"
#include "graphics/shapefile/shapeFormat.h"
#include "platform/sys/memory.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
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

// Reads through a window of 256 KiB, so that a walk over neighbouring records costs one system read
// per window instead of one per header and content. Reads larger than the window go straight through.
class WindowedReader {
public:
    explicit WindowedReader(ShapeBytes& bytes) : _bytes(bytes) {}
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n)
    {
        if (n > kWindow)
            return _bytes.readAt(offset, buffer, n);
        if (offset < _start || offset + n > _start + _filled) {
            _window.resize(kWindow);
            _start = offset;
            _filled = _bytes.readAt(offset, _window.data(), kWindow);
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
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".shp";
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
    const auto lower = [](std::string t) {
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return t;
    };
    const std::string wanted = lower(base + ".shx");
    std::string found, foundAnyCase;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() != base.size() + 4 || lower(name) != wanted)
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

// The walk over the records: through the index when there is one, else from record to record in the
// main file. Each step checks that the record's header and length fit the file and, through an index,
// that the record fits its place.
class RecordWalk {
public:
    enum Step { Record, NullRow, End, Broken };

    RecordWalk(ShapeBytes& main, ShapeBytes* index, std::uint64_t fileLength)
        : _main(main), _realSize(main.size()), _fileLength(fileLength), _hasIndex(index != nullptr)
    {
        if (index)
            _index.emplace(*index);
    }

    // The record at the 1-based position i.
    Step next(std::uint64_t i, FoundRecord& found)
    {
        std::int64_t indexLength = -1;
        if (_hasIndex) {
            std::uint8_t entry[8];
            if (_index->readAt(_indexAt, entry, 8) < 8)
                return End; // the index ends (a cut last entry ends it too)
            _indexAt += 8;
            _p = std::uint64_t(std::uint32_t(be32(entry))) * 2;
            indexLength = be32(entry + 4);
            if (_p < 100)
                return End; // an entry pointing into the header ends the walk
        }
        if (_p >= _fileLength)
            return End;
        std::uint8_t header[8];
        const std::size_t got = _main.readAt(_p, header, 8);
        if (got == 0)
            return End;
        if (got < 8)
            return Broken;
        _p += 8;
        const std::int32_t recordNumber = be32(header);
        const std::int64_t headerLength = be32(header + 4);
        auto fits = [&](std::int64_t words) { return words >= 0 && _p + 2 * std::uint64_t(words) <= _fileLength; };
        std::int64_t words = -1;
        if (_hasIndex && indexLength != headerLength && fits(indexLength))
            words = indexLength;
        else if (fits(headerLength))
            words = headerLength;
        if (words < 0)
            return Broken;
        const std::uint64_t length = 2 * std::uint64_t(words);
        if (length == 0)
            return NullRow;

        // A record that does not fit its place is a null row of its own, never another record's data
        // or bytes of another kind read as a shape. An index may point elsewhere (an index of another
        // file, entries that repeat one record). A record reached by it fits when it starts after the
        // record taken before it, and its header agrees with the entry on its number (the entry's
        // position) or on its length. (Walking the file itself, each record starts where the one
        // before ends.)
        if (_hasIndex && (_p - 8 < _takenEnd || (recordNumber != std::int64_t(i) && headerLength != indexLength)))
            return NullRow;
        _takenEnd = _p + length;
        found = FoundRecord{recordNumber, _p, length};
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
    WindowedReader _main;
    std::optional<WindowedReader> _index;
    const std::uint64_t _realSize;
    const std::uint64_t _fileLength;
    const bool _hasIndex;
    std::uint64_t _p = 100;
    std::uint64_t _indexAt = 100;
    std::uint64_t _takenEnd = 100; // where the last record taken by the index ends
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
