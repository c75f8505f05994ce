// The shape-file reader on files made in memory: header check, the first pass with and without index
// (hostile files included), the table's capacity, the index beside the main file, and the queries.
#include "graphics/shapefile/shapeFile.h"
#include "graphics/shapefile/shapeFormat.h"
#include "graphics/shapefile/shapeHandle.h"
#include "tests/graphics/shapefile/shapeFixtures.h"
#include "tests/graphics/shapefile/shapeOracle.h"
#include "tests/common/eventWait.h"
#include "tests/common/freshProcess.h"
#include "tests/common/processMemory.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <new>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shapetest;
namespace fs = std::filesystem;

// Replaced global allocation functions (malloc and free underneath, which GCC flags wrongly): while a
// test sets g_refuseFrom, every single allocation of at least that many bytes is refused and its size
// noted, as a machine whose memory is short refuses it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<std::size_t> g_refuseFrom{0};
std::array<std::atomic<std::size_t>, 16> g_refused{};
std::atomic<std::size_t> g_refusedCount{0};
} // namespace

void* operator new(std::size_t size)
{
    const std::size_t from = g_refuseFrom.load();
    if (from != 0 && size >= from) {
        const std::size_t n = g_refusedCount++;
        if (n < g_refused.size())
            g_refused[n] = size;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The form that does not throw (the toolkit allocates with it), on the same malloc and free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::unique_ptr<ShapeFile> fileOf(const Files& f, bool withIndex, Graphics* g = nullptr)
{
    return std::make_unique<ShapeFile>("T", nullptr, g, memoryShapeBytes(f.main),
                                       withIndex ? memoryShapeBytes(f.index) : nullptr);
}

std::vector<Record> threePolygons()
{
    return {{1, partsContent(5, {0}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}})},
            {2, partsContent(5, {0}, {{20, 20}, {30, 20}, {30, 30}, {20, 20}})},
            {3, partsContent(5, {0}, {{50, 50}, {90, 50}, {90, 90}, {50, 50}})}};
}

Bytes cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

// Index changes: the entries in another order, one entry set to another offset or length (words).
Files withEntries(Files f, const std::vector<std::size_t>& order)
{
    const Bytes old = f.index;
    for (std::size_t e = 0; e < order.size(); ++e)
        std::copy_n(old.begin() + std::ptrdiff_t(100 + 8 * order[e]), 8, f.index.begin() + std::ptrdiff_t(100 + 8 * e));
    return f;
}
Files withEntry(Files f, std::size_t entry, std::optional<std::int32_t> offsetWords, std::optional<std::int32_t> lengthWords)
{
    if (offsetWords)
        putBe(f.index, 100 + 8 * entry, *offsetWords);
    if (lengthWords)
        putBe(f.index, 104 + 8 * entry, *lengthWords);
    return f;
}
std::int32_t entryWords(const Files& f, std::size_t entry, std::size_t field)
{
    const std::uint8_t* p = f.index.data() + 100 + 8 * entry + 4 * field;
    return std::int32_t(std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]);
}
// The way shapelib's writer rewrites a record that grew: the new record goes to the end of the main
// file under the same record number and its entry moves there; the old bytes stay where they were.
Files grown(Files f, std::size_t entry, std::int32_t number, const Bytes& content)
{
    const std::int32_t at = std::int32_t(f.main.size() / 2);
    Bytes header(8, 0);
    putBe(header, 0, number);
    putBe(header, 4, std::int32_t(content.size() / 2));
    f.main.insert(f.main.end(), header.begin(), header.end());
    f.main.insert(f.main.end(), content.begin(), content.end());
    putBe(f.main, 24, std::int32_t(f.main.size() / 2));
    return withEntry(f, entry, at, std::int32_t(content.size() / 2));
}
// n records of five points each, numbered from 1: other sizes than the triangles'.
std::vector<Record> pentagons(int n)
{
    std::vector<Record> r;
    for (int i = 0; i < n; ++i)
        r.push_back({i + 1, partsContent(5, {0}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}})});
    return r;
}
// n small triangles numbered from first.
std::vector<Record> polygons(int n, int first = 1)
{
    std::vector<Record> r;
    for (int i = 0; i < n; ++i)
        r.push_back({first + i, partsContent(5, {0}, {{double(i), 0}, {i + 1.0, 0}, {i + 1.0, 1}, {double(i), 0}})});
    return r;
}
// The same triangles with measures (type 25): the M range and one M per point behind the points.
std::vector<Record> polygonsM(int n, int first = 1)
{
    std::vector<Record> r = polygons(n, first);
    for (Record& record : r) {
        record.content[0] = 25;
        for (int m = 0; m < 2 + 4; ++m)
            addDouble(record.content, m);
    }
    return r;
}
// Bytes that count the reads asked of them and the bytes they gave.
struct ReadCount {
    std::size_t calls = 0;
    std::uint64_t bytes = 0;
};
class CountedBytes : public ShapeBytes {
public:
    CountedBytes(const Bytes& bytes, ReadCount& count) : _bytes(memoryShapeBytes(bytes)), _count(count) {}
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) override
    {
        const std::size_t got = _bytes->readAt(offset, buffer, n);
        ++_count.calls;
        _count.bytes += got;
        return got;
    }
    std::uint64_t size() const override { return _bytes->size(); }

private:
    std::unique_ptr<ShapeBytes> _bytes;
    ReadCount& _count;
};

// The reads of the main file and of the index while the header is checked and the table built.
std::pair<ReadCount, ReadCount> firstPassReads(const Files& f, bool withIndex)
{
    ReadCount main, index;
    ShapeFile file("T", nullptr, nullptr, std::make_unique<CountedBytes>(f.main, main),
                   withIndex ? std::make_unique<CountedBytes>(f.index, index) : nullptr);
    EXPECT_TRUE(file.readFileHeader());
    EXPECT_TRUE(file.runShapeFirst(false));
    return {main, index};
}

} // namespace

TEST(ShapeHeader, RefusesWhatIsNotAUsableMainFile)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes main;
        bool ok;
    } cases[] = {
        {"valid, no records", build({}).main, true},
        {"99 bytes", cut(build({}).main, 99), false},
        {"empty file", Bytes{}, false},
        {"file code 9995", [] { Bytes b = build({}).main; b[3] = 0x0B; return b; }(), false},
        {"file code little-endian", [] { Bytes b = build({}).main; std::swap(b[0], b[3]); std::swap(b[1], b[2]); return b; }(), false},
        {"no width", build({}, 5, 0, 5, 10).main, false},
        {"no height", build({}, 0, 7, 10, 7).main, false},
        {"corners swapped", build({}, 10, 10, 0, 0).main, false},
        {"not-a-number corner", build({}, nan, 0, 10, 10).main, false},
    };
    for (const Case& c : cases) {
        ShapeFile f("T", nullptr, nullptr, memoryShapeBytes(c.main), nullptr);
        EXPECT_EQ(f.readFileHeader(), c.ok) << c.what;
    }
    ShapeFile unopened("T", nullptr, nullptr, std::string("/nonexistent/x.shp"));
    EXPECT_EQ(unopened._pFile, nullptr);
    EXPECT_FALSE(unopened.readFileHeader());
}

TEST(ShapeHeader, KeepsBoxAndLengthAndSetsTheViewBox)
{
    Files f = build(threePolygons(), -1.5, -2.5, 101, 102);
    auto file = fileOf(f, false);
    ASSERT_TRUE(file->readFileHeader());
    EXPECT_EQ(file->_nFileLength, f.main.size());
    EXPECT_EQ(file->_r8FileXMin, -1.5);
    EXPECT_EQ(file->_r8FileYMax, 102);
    EXPECT_EQ(file->_r8ViewXMin, -1.5);
    EXPECT_EQ(file->_r8ViewYMax, 102);
    // A length of 0xFFFFFFFF words is taken unsigned and doubled without wrapping.
    putBe(f.main, 24, -1);
    auto huge = fileOf(f, false);
    ASSERT_TRUE(huge->readFileHeader());
    EXPECT_EQ(huge->_nFileLength, 2 * 0xFFFFFFFFull);
    EXPECT_TRUE(huge->runShapeFirst(false)); // the walk stops at the real end of the file
    EXPECT_EQ(huge->_nFigCount, 3u);
}

// Every hand-made hostile file gives its expected result and row count; none crashes, reads out of
// bounds (the sanitizer builds run this too) or hangs. Each case is walked with drawing on.
TEST(ShapeFirstPass, HostileFilesTable)
{
    const auto poly = threePolygons();
    auto with = [&](std::size_t i, auto change) {
        std::vector<Record> r = poly;
        change(r[i]);
        return r;
    };
    auto indexEntry = [](Files f, std::size_t entry, std::int32_t offsetWords) {
        putBe(f.index, 100 + 8 * entry, offsetWords);
        return f;
    };
    const std::size_t rec2 = 100 + 8 + poly[0].content.size();
    const std::size_t rec3 = rec2 + 8 + poly[1].content.size();
    struct Case {
        const char* what;
        Files files;
        bool withIndex;
        bool ok;
        std::uint32_t rows;
    } cases[] = {
        {"no records", build({}), false, true, 0},
        {"three records", build(poly), false, true, 3},
        {"three records by index", build(poly), true, true, 3},
        {"length 0 mid-file", build(with(1, [](Record& r) { r.content.clear(); })), false, true, 3},
        {"length 1 word", build(with(1, [](Record& r) { r.content = {0, 0}; })), false, true, 3},
        {"type 2 is null", build(with(1, [](Record& r) { r.content[0] = 2; })), false, true, 3},
        {"negative length", build(with(1, [](Record& r) { r.headerWords = -2; })), false, false, 0},
        {"length 0x7fffffff words", build(with(1, [](Record& r) { r.headerWords = 0x7fffffff; })), false, false, 0},
        {"length 0x80000002 words", build(with(1, [](Record& r) { r.headerWords = std::int32_t(0x80000002u); })), false, false, 0},
        {"header length 0x80000002 words, good index length", build(with(1, [](Record& r) { r.headerWords = std::int32_t(0x80000002u); })), true, true, 3},
        {"index length 0x80000002 words, good header length", build(with(1, [](Record& r) { r.indexWords = std::int32_t(0x80000002u); })), true, true, 3},
        {"both lengths 0x80000002 words", build(with(1, [](Record& r) { r.indexWords = r.headerWords = std::int32_t(0x80000002u); })), true, false, 0},
        {"index offset 0x80000032 words (100 bytes when doubled in 32 bits)", withEntry(build(poly), 1, std::int32_t(0x80000032u), std::nullopt), true, true, 1},
        {"negative header length, good index length", build(with(1, [](Record& r) { r.headerWords = -2; })), true, true, 3},
        {"oversize index length, good header length", build(with(1, [](Record& r) { r.indexWords = 0x7ffffff0; })), true, true, 3},
        {"both lengths oversize", build(with(1, [](Record& r) { r.indexWords = 0x7ffffff0; r.headerWords = -7; })), true, false, 0},
        {"record header cut", Files{cut(build(poly).main, rec2 + 5), build(poly).index}, false, false, 0},
        {"content cut", Files{cut(build(poly).main, rec2 + 20), build(poly).index}, false, false, 0},
        {"declared length beyond the file", build(poly, 0, 0, 100, 100, 100000), false, true, 3},
        {"declared length ends before a record", build(poly, 0, 0, 100, 100, std::int64_t(rec2 / 2)), false, true, 1},
        {"declared length cuts a record", build(poly, 0, 0, 100, 100, std::int64_t(rec2 / 2 + 10)), false, false, 0},
        {"index entry into the header", indexEntry(build(poly), 1, 10), true, true, 3},
        {"index entry at offset 0", indexEntry(build(poly), 0, 0), true, true, 3},
        {"index entry past the end", indexEntry(build(poly), 1, 1 << 30), true, true, 1},
        {"index entry at the declared end", build(poly, 0, 0, 100, 100, std::int64_t(rec3 / 2)), true, true, 2},
        {"index entry one word past the declared end", indexEntry(build(poly, 0, 0, 100, 100, std::int64_t(rec3 / 2)), 2, std::int32_t(rec3 / 2 + 1)), true, true, 2},
        {"index entry one word before the declared end", build(poly, 0, 0, 100, 100, std::int64_t(rec3 / 2 + 1)), true, false, 0},
        {"index length -1, good header length", build(with(1, [](Record& r) { r.indexWords = -1; })), true, true, 3},
        {"header length 2 words, good index length", build(with(1, [](Record& r) { r.headerWords = 2; })), true, true, 3},
        {"type 4 through the index", build(with(1, [](Record& r) { r.content[0] = 4; })), true, true, 3},
        {"index entries repeat one record", indexEntry(indexEntry(build(poly), 1, 50), 2, 50), true, true, 3},
        {"index cut inside its last entry", Files{build(poly).main, cut(build(poly).index, 100 + 8 * 2 + 5)}, true, true, 2},
        {"index entries swapped", withEntries(build(poly), {1, 0, 2}), true, true, 3},
        {"index entries reversed", withEntries(build(poly), {2, 1, 0}), true, true, 3},
        {"record grown and appended", grown(build(poly), 1, 2, partsContent(5, {0}, {{20, 20}, {95, 20}, {95, 95}, {20, 95}, {20, 20}})), true, true, 3},
        {"index length 1000 words longer", withEntry(build(polygons(40)), 0, std::nullopt, entryWords(build(polygons(40)), 0, 1) + 1000), true, true, 40},
        {"records numbered from 0, shorter index lengths", [&] { Files f = build(polygons(3, 0)); for (std::size_t e = 0; e < 3; ++e) f = withEntry(f, e, std::nullopt, entryWords(f, e, 1) - 4); return f; }(), true, true, 3},
        {"index entries all on the second record", withEntries(build(poly), {1, 1, 1}), true, true, 3},
        {"index entry inside a record", withEntry(build(poly), 1, std::int32_t(rec2 / 2 - 20), std::nullopt), true, true, 3},
        {"index of another file", Files{build(poly).main, build(pentagons(12)).index}, true, true, 3},
        {"index of a file of points", Files{build(poly).main, build({{1, pointContent(1, 2)}, {2, pointContent(3, 4)}, {3, pointContent(5, 6)}, {4, pointContent(7, 8)}}).index}, true, true, 4},
        {"point shorter than a point", build({{1, cut(pointContent(1, 2), 12)}}), false, true, 1},
        {"polygon shorter than its counts", build({{1, cut(partsContent(5, {0}, {{0, 0}, {1, 1}}), 40)}}), false, true, 1},
        {"part count beyond the record", build(with(0, [](Record& r) { r.content[36] = 0xff; r.content[37] = 0xff; })), false, true, 3},
        {"point count beyond the record", build(with(0, [](Record& r) { r.content[43] = 0x7f; })), false, true, 3},
        {"negative part count", build(with(0, [](Record& r) { r.content[39] = 0x80; })), false, true, 3},
        // -2 parts and no points: the part starts would end, taken in 64 bits, where they begin.
        {"part count -2, no points", build(with(0, [](Record& r) { std::fill_n(r.content.begin() + 36, 4, 0xff); r.content[36] = 0xfe; std::fill_n(r.content.begin() + 40, 4, 0); })), false, true, 3},
        {"part count -2, no points, by index", build(with(0, [](Record& r) { std::fill_n(r.content.begin() + 36, 4, 0xff); r.content[36] = 0xfe; std::fill_n(r.content.begin() + 40, 4, 0); })), true, true, 3},
        {"part starts descending", build({{1, partsContent(5, {0, 3, 1}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}})}}), false, true, 1},
        {"multipoint count beyond the record", build({{1, [] { Bytes b = multiPointContent({{1, 1}, {2, 2}}); b[39] = 0x10; return b; }()}}), false, true, 1},
        {"multipatch part types cut", build({{1, cut(partsContent(31, {0, 2}, {{0, 0}, {1, 1}, {2, 2}}, {0, 1}), 52)}}), false, true, 1},
    };
    for (const Case& c : cases) {
        TestMemoryDevice device(64, 64);
        Graphics g(&device);
        auto file = fileOf(c.files, c.withIndex, &g);
        ASSERT_TRUE(file->readFileHeader()) << c.what;
        file->setShapeColorNormal();
        EXPECT_EQ(file->paintShapeFigures(), c.ok) << c.what;
        EXPECT_EQ(file->_nFigCount, c.rows) << c.what;
        // Every row can be asked for without reading outside its record.
        for (std::uint32_t p = 1; p <= file->_nFigCount; ++p) {
            std::int32_t number = 0;
            int type = 0;
            ShapeCoords coords;
            file->getShapeFigCoordRec(p, number, type, coords);
            EXPECT_TRUE(type == -1 || type == int(file->figTable()[p - 1].type)) << c.what << " position " << p;
        }
        if (file->_nFigCount > 0) {
            EXPECT_TRUE(file->paintShapeFigures()) << c.what; // the later pass over the kept table
        }
    }
}

// Through an index every record the main file holds is read, whatever the order of the entries, their
// lengths, the record headers' lengths and the record numbers; an entry is a row of zeros only when
// it points into the file header. Any other entry reads the bytes at its own place as a record,
// whatever the other entries point at (an entry that repeats another gives its record again): of a
// type that is no shape, a null row with its number; a shape of any kind, a row with its number,
// type and box.
TEST(ShapeFirstPass, AnIndexKeepsEveryRecordItPointsAt)
{
    const auto poly = threePolygons();
    const Files good = build(poly);
    const std::int32_t words2 = entryWords(good, 1, 1);
    Files fromZero = build(polygonsM(3, 0)); // the index lengths without the M values
    for (std::size_t e = 0; e < 3; ++e)
        fromZero = withEntry(fromZero, e, std::nullopt, entryWords(fromZero, e, 1) - (16 + 8 * 4) / 2);
    Files cutPoints = build(polygons(3, 0)); // the index lengths 4 words short of the last point's end
    for (std::size_t e = 0; e < 3; ++e)
        cutPoints = withEntry(cutPoints, e, std::nullopt, entryWords(cutPoints, e, 1) - 4);
    auto header = [&](std::size_t i, std::int32_t more) {
        std::vector<Record> r = poly;
        r[i].headerWords = std::int32_t(r[i].content.size() / 2) + more;
        return build(r);
    };
    std::vector<Record> longer = poly; // every header length 4 words too long
    for (Record& r : longer)
        r.headerWords = std::int32_t(r.content.size() / 2) + 4;
    auto typed = [&](std::int32_t type) {
        std::vector<Record> r = poly;
        r[1].content[0] = std::uint8_t(type);
        return build(r);
    };
    std::vector<Record> mixed = poly; // a point among the polygons
    mixed[1] = {2, pointContent(25, 25)};
    std::vector<Record> counts = poly; // 64 points in a record of 4
    counts[1].content[40] = 0x40;
    struct Case {
        const char* what;
        Files files;
        std::vector<std::uint32_t> types;
        std::vector<std::int32_t> numbers;
        std::vector<double> xmax = {};
    } cases[] = {
        {"index of the file", good, {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        {"entries swapped", withEntries(good, {1, 0, 2}), {5, 5, 5}, {2, 1, 3}, {30, 10, 90}},
        {"entries reversed", withEntries(good, {2, 1, 0}), {5, 5, 5}, {3, 2, 1}, {90, 30, 10}},
        {"record 1 grown and appended at the end",
         grown(good, 0, 1, partsContent(5, {0}, {{0, 0}, {12, 0}, {12, 12}, {0, 12}, {0, 0}})), {5, 5, 5}, {1, 2, 3}, {12, 30, 90}},
        {"records numbered from 0, index lengths without M", fromZero, {5, 5, 5}, {0, 1, 2}, {1, 2, 3}},
        // The record headers hold the points: the rows keep their records, which no drawer can draw.
        {"index lengths that cut the points", cutPoints, {5, 5, 5}, {0, 1, 2}},
        {"record 2's header length 2 words", header(1, 2 - std::int32_t(poly[1].content.size() / 2)), {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        {"record 2's header length one word short", header(1, -1), {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        {"record 2's header length one word long", header(1, 1), {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        {"record 2's header length four words long", header(1, 4), {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        {"every header length four words long", build(longer), {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        // Entry 3 points into record 2's box: bytes that read as record number 0x3440 and a type
        // that is no shape, with the entry's length.
        {"record 2's header length 2 words, entry 3 inside its box",
         withEntry(header(1, 2 - std::int32_t(poly[1].content.size() / 2)), 2, (220 + 8 + 8) / 2, 10), {5, 5, 0}, {1, 2, 0x3440}},
        {"entry 2 at offset 0", withEntry(good, 1, 0, 0), {5, 0, 5}, {1, 0, 3}, {10, 0, 90}},
        {"record 2 of type 2", typed(2), {5, 0, 5}, {1, 2, 3}, {10, 0, 90}},
        {"record 2 of type 4", typed(4), {5, 0, 5}, {1, 2, 3}, {10, 0, 90}},
        {"record 2 of type 99", typed(99), {5, 0, 5}, {1, 2, 3}, {10, 0, 90}},
        // Record 1's longer entry length reaches into record 2, which two entries give.
        {"record 1's entry longer, entries 2 and 3 on record 2",
         withEntry(withEntry(good, 0, std::nullopt, entryWords(good, 0, 1) + 4), 2, std::int32_t((100 + 120) / 2), words2),
         {5, 5, 5}, {1, 2, 2}, {10, 30, 30}},
        {"entries all on record 1", withEntries(good, {0, 0, 0}), {5, 5, 5}, {1, 1, 1}, {10, 10, 10}},
        {"entries all on record 2", withEntries(good, {1, 1, 1}), {5, 5, 5}, {2, 2, 2}, {30, 30, 30}},
        // Entry 2 points at record 2's first point: bytes that read as record number 0, a header
        // length of 0 and a type that is no shape, with the entry's length.
        {"entry inside record 2", withEntry(good, 1, std::int32_t((100 + 120 + 8 + 44) / 2), std::nullopt), {5, 0, 5}, {1, 0, 3}},
        {"entries 2 and 3 on record 2", withEntry(good, 2, std::int32_t((100 + 120) / 2), words2), {5, 5, 5}, {1, 2, 2}},
        // The first entry is at its place, but its length (preferred when it fits) cuts the polygon short.
        {"index of another file", Files{good.main, build({{1, pointContent(1, 2)}, {2, pointContent(3, 4)}, {3, pointContent(5, 6)}}).index},
         {0, 0, 0}, {1, 0, 0}},
        {"record 2's counts reach past its length", build(counts), {5, 5, 5}, {1, 2, 3}, {10, 30, 90}},
        // A shape of another kind than the file's, whether or not the entry agrees on its length; its
        // entry 2 words longer reaches into record 3's header, which the point's bytes do not.
        {"a point in a file of polygons", build(mixed), {5, 1, 5}, {1, 2, 3}, {10, 25, 90}},
        {"a point in a file of polygons, another length", withEntry(build(mixed), 1, std::nullopt, 12), {5, 1, 5}, {1, 2, 3}, {10, 25, 90}},
    };
    for (const Case& c : cases) {
        auto file = fileOf(c.files, true);
        ASSERT_TRUE(file->readFileHeader()) << c.what;
        ASSERT_TRUE(file->runShapeFirst(false)) << c.what;
        ASSERT_EQ(file->_nFigCount, c.types.size()) << c.what;
        for (std::size_t r = 0; r < c.types.size(); ++r) {
            const ShapeFigEntry& row = file->figTable()[r];
            EXPECT_EQ(row.type, c.types[r]) << c.what << " row " << r;
            EXPECT_EQ(row.recordNumber, c.numbers[r]) << c.what << " row " << r;
            if (row.type == 0) {
                EXPECT_EQ(row.dataLength, 0u) << c.what << " row " << r;
            } else if (!c.xmax.empty()) {
                EXPECT_EQ(row.xmax, c.xmax[r]) << c.what << " row " << r; // its own record, not another's
            }
        }
    }
}

// A file larger than the reader's window, through an index in reverse order: every row holds its
// own record, in both passes, and the records are read window by window backwards: in about as
// many reads as in file order, not one read per record.
TEST(ShapeFirstPass, AReversedIndexOverABigFile)
{
    const int n = 6000; // 720 KB of records
    std::vector<std::size_t> reversed;
    for (int e = n - 1; e >= 0; --e)
        reversed.push_back(std::size_t(e));
    const Files inOrder = build(polygons(n), 0, 0, n + 1.0, 1);
    const Files backwards = withEntries(inOrder, reversed);
    const ReadCount forwardReads = firstPassReads(inOrder, true).first;
    ASSERT_GT(forwardReads.calls, 3u);
    TestMemoryDevice device(64, 64);
    Graphics g(&device);
    ReadCount reads, unused;
    auto file = std::make_unique<ShapeFile>("T", nullptr, &g, std::make_unique<CountedBytes>(backwards.main, reads),
                                            std::make_unique<CountedBytes>(backwards.index, unused));
    ASSERT_TRUE(file->readFileHeader());
    reads = ReadCount();
    ASSERT_TRUE(file->runShapeFirst(false));
    EXPECT_LE(reads.calls, forwardReads.calls + 2);
    EXPECT_LE(reads.bytes, backwards.main.size());
    ASSERT_EQ(file->_nFigCount, std::uint32_t(n));
    for (int r = 0; r < n; ++r) {
        ASSERT_EQ(file->figTable()[std::size_t(r)].recordNumber, n - r) << r;
        ASSERT_EQ(file->figTable()[std::size_t(r)].xmin, double(n - 1 - r)) << r;
    }
    for (double position : {1.0, 1500.0, 3000.0}) {
        std::int32_t number = 0;
        int type = 0;
        ShapeCoords coords;
        file->getShapeFigCoordRec(position, number, type, coords);
        ASSERT_EQ(coords.kind, ShapeCoords::Parts) << position;
        EXPECT_EQ(coords.parts[0][0], (ShapeXY{double(n) - position, 0})) << position;
    }
    // The later pass reads every row's data back to front.
    reads = ReadCount();
    EXPECT_TRUE(file->paintShapeFigures());
    EXPECT_LE(reads.calls, forwardReads.calls + 2);
}

// Records listed in no order over a file larger than the read window: each record costs about one read
// of its own bytes, not a window each, so that the bytes read stay within twice the file's, in both
// passes (a window each would read 6000 x 256 KiB).
TEST(ShapeFirstPass, AShuffledIndexOverABigFileReadsAboutItsOwnBytes)
{
    const int n = 6000; // 720 KB of records
    std::vector<std::size_t> shuffled;
    for (int e = 0; e < n; ++e)
        shuffled.push_back(std::size_t(e) * 2477 % n); // 2477 is prime: every record once
    const Files f = withEntries(build(polygons(n), 0, 0, n + 1.0, 1), shuffled);
    TestMemoryDevice device(64, 64);
    Graphics g(&device);
    ReadCount reads, unused;
    ShapeFile file("T", nullptr, &g, std::make_unique<CountedBytes>(f.main, reads),
                   std::make_unique<CountedBytes>(f.index, unused));
    ASSERT_TRUE(file.readFileHeader());
    reads = ReadCount();
    ASSERT_TRUE(file.runShapeFirst(false));
    EXPECT_LE(reads.bytes, 2 * f.main.size());
    ASSERT_EQ(file._nFigCount, std::uint32_t(n));
    for (int r = 0; r < n; ++r) {
        ASSERT_EQ(file.figTable()[std::size_t(r)].recordNumber, std::int32_t(shuffled[std::size_t(r)] + 1)) << r;
        ASSERT_EQ(file.figTable()[std::size_t(r)].xmin, double(shuffled[std::size_t(r)])) << r;
    }
    reads = ReadCount();
    EXPECT_TRUE(file.paintShapeFigures());
    EXPECT_LE(reads.bytes, 2 * f.main.size());
}

// An index length longer than the record's is taken while it ends within the declared file length; it
// hides no record after it.
TEST(ShapeFirstPass, ALongerIndexLengthHidesNoRecord)
{
    const Files f = build(polygons(40));
    const std::int32_t words = entryWords(f, 0, 1);
    auto file = fileOf(withEntry(f, 0, std::nullopt, words + 1000), true);
    ASSERT_TRUE(file->readFileHeader());
    ASSERT_TRUE(file->runShapeFirst(false));
    ASSERT_EQ(file->_nFigCount, 40u);
    for (std::uint32_t r = 0; r < 40; ++r) {
        EXPECT_EQ(file->figTable()[r].type, 5u) << r;
        EXPECT_EQ(file->figTable()[r].recordNumber, std::int32_t(r + 1)) << r;
        EXPECT_EQ(file->figTable()[r].xmin, double(r)) << r;
    }
    // Record 1 takes the entry's length (it ends within the file); its counts say where its points
    // end, so the records behind it are its neighbours, not parts of it.
    EXPECT_EQ(file->figTable()[0].dataLength, 2u * std::uint32_t(words + 1000) - 36);
    std::int32_t number = 0;
    int type = 0;
    ShapeCoords coords;
    file->getShapeFigCoordRec(1, number, type, coords);
    ASSERT_EQ(coords.kind, ShapeCoords::Parts);
    EXPECT_EQ(coords.parts, (std::vector<std::vector<ShapeXY>>{{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}));
    // The same when the index lists only record 1 and record 40.
    Files two = withEntries(withEntry(f, 0, std::nullopt, words + 1000), {0, 39});
    two.index.resize(100 + 16);
    auto longer = fileOf(two, true);
    ASSERT_TRUE(longer->readFileHeader());
    ASSERT_TRUE(longer->runShapeFirst(false));
    ASSERT_EQ(longer->_nFigCount, 2u);
    EXPECT_EQ(longer->figTable()[0].dataLength, 2u * std::uint32_t(words + 1000) - 36);
    EXPECT_EQ(longer->figTable()[1].recordNumber, 40);
}

// The length a record is taken with through an index: the entry's when it differs from the record
// header's and ends within the declared file length, else the header's. Each case changes one record
// (8 spare bytes behind its content where the case needs them); every record is read whole, and the
// changed one with the length given.
TEST(ShapeFirstPass, TheLengthTakenThroughAnIndex)
{
    const std::vector<Record> poly = threePolygons();
    const std::int32_t words = std::int32_t(poly[1].content.size() / 2); // the same for all three
    auto changed = [&](std::size_t i, std::optional<std::int32_t> headerWords, std::optional<std::int32_t> indexWords,
                       bool spare = false) {
        std::vector<Record> r = poly;
        if (spare)
            r[i].content.resize(r[i].content.size() + 8, 0);
        r[i].headerWords = headerWords.value_or(words);
        r[i].indexWords = indexWords;
        return build(r);
    };
    struct Case {
        const char* what;
        Files files;
        std::size_t row;
        std::int32_t takenWords;
    } cases[] = {
        {"header 2 words", changed(1, 2, words), 1, words},
        {"header one word short", changed(1, words - 1, words), 1, words},
        {"header one word long", changed(1, words + 1, words), 1, words},
        {"header four words long", changed(1, words + 4, words), 1, words},
        {"entry length -1", changed(1, words, -1), 1, words},
        // Entry lengths around the one whose double first wraps in 32 bits (0x80000000 words: 0, then
        // 2, 4 and 6 bytes): in the file's own terms they reach gigabytes past its end.
        {"entry length 0x7fffffff", changed(1, words, 0x7fffffff), 1, words},
        {"entry length 0x80000000", changed(1, words, std::int32_t(0x80000000u)), 1, words},
        {"entry length 0x80000001", changed(1, words, std::int32_t(0x80000001u)), 1, words},
        {"entry length 0x80000002", changed(1, words, std::int32_t(0x80000002u)), 1, words},
        {"entry length 0x80000003", changed(1, words, std::int32_t(0x80000003u)), 1, words},
        // Spare bytes behind record 2: the entry's length ends exactly at record 3, one word before
        // it, or one word inside it.
        {"entry ends at the next record", changed(1, words, words + 4, true), 1, words + 4},
        {"entry ends one word before the next record", changed(1, words, words + 3, true), 1, words + 3},
        {"entry ends one word into the next record", changed(1, words, words + 5, true), 1, words + 5},
        // Spare bytes behind the last record, inside the declared length.
        {"entry ends at the declared end", changed(2, words, words + 4, true), 2, words + 4},
        {"entry ends one word before the declared end", changed(2, words, words + 3, true), 2, words + 3},
        {"entry ends one word past the declared end", changed(2, words, words + 5, true), 2, words},
    };
    for (const Case& c : cases) {
        TestMemoryDevice device(64, 64);
        Graphics g(&device);
        auto file = fileOf(c.files, true, &g);
        ASSERT_TRUE(file->readFileHeader()) << c.what;
        ASSERT_TRUE(file->runShapeFirst(false)) << c.what;
        ASSERT_EQ(file->_nFigCount, 3u) << c.what;
        const double xmax[] = {10, 30, 90};
        for (std::size_t r = 0; r < 3; ++r) {
            const ShapeFigEntry& row = file->figTable()[r];
            EXPECT_EQ(row.type, 5u) << c.what << " row " << r;
            EXPECT_EQ(row.recordNumber, std::int32_t(r + 1)) << c.what << " row " << r;
            EXPECT_EQ(row.xmax, xmax[r]) << c.what << " row " << r;
            const std::int32_t taken = r == c.row ? c.takenWords : words;
            EXPECT_EQ(row.dataLength, 2u * std::uint32_t(taken) - 36) << c.what << " row " << r;
        }
        EXPECT_TRUE(file->paintShapeFigures()) << c.what; // the later pass reads every data part
    }
}

// ---- Judged by pyshp through the same index ----

namespace {

// A shape as pyshp reads it through the index: its type, box (a point's: the point), part starts and
// X and Y.
struct PyshpShape {
    int type = 0;
    std::vector<double> box;
    std::vector<int> parts;
    std::vector<ShapeXY> points;
};

double fromHex(const QJsonValue& v) { return std::strtod(v.toString().toStdString().c_str(), nullptr); }

// Writes the files as name.shp and name.shx into this process's fixture folder and reads them
// through the index with pyshp; empty when pyshp fails on them.
std::optional<std::vector<PyshpShape>> readWithPyshp(const Files& f, const std::string& name)
{
    const std::string stem = shapeoracle::fixtureFolder() + "/" + name;
    fs::create_directories(shapeoracle::fixtureFolder());
    writeFile(stem + ".shp", f.main);
    writeFile(stem + ".shx", f.index);
    std::string out;
    if (!shapeoracle::runTool(MVK_SYSTEM_PYTHON,
                              {QStringLiteral(MVK_SOURCE_DIR "/tests/graphics/shapefile/readWithPyshp.py"),
                               QString::fromStdString(stem)},
                              out))
        return std::nullopt;
    std::vector<PyshpShape> shapes;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(out)).array()) {
        const QJsonObject o = v.toObject();
        PyshpShape s;
        s.type = o.value("type").toInt();
        for (const QJsonValue& b : o.value("box").toArray())
            s.box.push_back(fromHex(b));
        for (const QJsonValue& p : o.value("parts").toArray())
            s.parts.push_back(p.toInt());
        for (const QJsonValue& p : o.value("points").toArray())
            s.points.push_back({fromHex(p.toArray()[0]), fromHex(p.toArray()[1])});
        shapes.push_back(s);
    }
    return shapes;
}

// Every position reads what pyshp reads through the same index, bit for bit: the type, the box and
// the coordinates (cut into parts at pyshp's part starts; points and multipoints: one group).
void expectAsPyshp(ShapeFile& file, const std::vector<PyshpShape>& theirs, const std::string& what)
{
    ASSERT_EQ(file._nFigCount, theirs.size()) << what;
    for (std::uint32_t k = 0; k < file._nFigCount; ++k) {
        const std::string where = what + " position " + std::to_string(k + 1);
        const PyshpShape& s = theirs[k];
        const ShapeFigEntry row = file.figTable()[k];
        const std::uint32_t kind = shapefmt::normaliseType(s.type);
        ASSERT_EQ(row.type, kind) << where;
        if (kind == 0)
            continue;
        ASSERT_EQ(s.box.size(), 4u) << where;
        EXPECT_EQ((std::vector<double>{row.xmin, row.ymin, row.xmax, row.ymax}), s.box) << where;
        std::int32_t number = 0;
        int type = -2;
        ShapeCoords coords;
        file.getShapeFigCoordRec(k + 1, number, type, coords);
        EXPECT_EQ(type, int(kind)) << where;
        EXPECT_EQ(shapeoracle::partsOf(coords), shapeoracle::cutAtStarts(s.points, s.parts)) << where;
    }
}

// The files read through their index and painted once, expected to read as pyshp reads them through
// the same index, then checked further and painted again (the later pass reads every data part); a
// failure is recorded where either side cannot read them.
void expectReadThroughIndexAsPyshp(const Files& files, const std::string& tag, const std::string& what,
                                   const std::function<void(const ShapeFile&)>& check)
{
    const std::optional<std::vector<PyshpShape>> theirs = readWithPyshp(files, tag);
    EXPECT_TRUE(theirs) << what;
    TestMemoryDevice device(64, 64);
    Graphics g(&device);
    auto file = fileOf(files, true, &g);
    const bool read = file->readFileHeader() && file->paintShapeFigures();
    EXPECT_TRUE(read) << what;
    if (!theirs || !read)
        return;
    expectAsPyshp(*file, *theirs, what);
    check(*file);
    EXPECT_TRUE(file->paintShapeFigures()) << what;
}

// Record 2 of three polygons grown by extra points over the bytes behind it: spare bytes of its own,
// then those of record 3 (its header's and its entry's lengths grown to match); tail: bytes behind
// record 3 (whose lengths stay its own).
Files grownOver(const Bytes& spare, int extra, std::int32_t number = 2, std::size_t tail = 0)
{
    std::vector<Record> r = threePolygons();
    const std::int32_t own = std::int32_t(r[2].content.size() / 2);
    r[1].number = number;
    r[1].headerWords = r[1].indexWords = std::int32_t(r[1].content.size() / 2) + 8 * extra;
    r[1].content[40] = std::uint8_t(r[1].content[40] + extra); // the point count
    r[1].content.insert(r[1].content.end(), spare.begin(), spare.end());
    r[2].content.resize(r[2].content.size() + tail, 0);
    r[2].headerWords = r[2].indexWords = own;
    return build(r);
}

} // namespace

// Records whose bytes are shared, through the index: every entry reads the record at its own offset
// with its own length, as pyshp does, so both records come back (the grown one with the points its
// counts say) and a repeated entry gives its record again. Record 2 of three polygons (records of
// 120 bytes at 100, 220 and 340) is grown by points over the bytes behind it, ending where record 3
// begins, one word into its header, over its header, or over the whole of it; a copy of record 3
// written into record 2's points has entry 3 pointing there.
TEST(ShapeFirstPass, RecordsThatShareBytesAllComeBackAsPyshpReadsThem)
{
    if (!shapeoracle::havePyshp())
        return;
    const Files plain = build(threePolygons());
    Bytes point25; // a point (25, 25)
    addDouble(point25, 25);
    addDouble(point25, 25);
    Bytes copy(plain.main.begin() + 340, plain.main.end()); // record 3, header and content
    copy.resize(copy.size() + 8, 0);                         // to a whole number of points
    struct Case {
        const char* what;
        Files files;
        std::vector<std::int32_t> numbers;
    } cases[] = {
        {"record 2 grown over its own spare bytes, ending where record 3 begins", grownOver(point25, 1), {1, 2, 3}},
        {"record 2 grown one word into record 3's header", grownOver(cut(point25, 14), 1), {1, 2, 3}},
        {"record 2 grown over record 3's header", grownOver({}, 1), {1, 2, 3}},
        {"record 2 grown over record 3's header, numbered far from its place", grownOver({}, 1, 77), {1, 77, 3}},
        {"record 2 grown over the whole of record 3", grownOver({}, 8, 2, 8), {1, 2, 3}},
        {"a copy of record 3 in record 2's points, entry 3 on the copy", withEntry(grownOver(copy, 8), 2, 340 / 2, std::nullopt),
         {1, 2, 3}},
        {"entries 2 and 3 on record 2", withEntry(plain, 2, 220 / 2, entryWords(plain, 1, 1)), {1, 2, 2}},
        {"every entry on record 1", withEntries(plain, {0, 0, 0}), {1, 1, 1}},
    };
    int k = 0;
    for (const Case& c : cases)
        expectReadThroughIndexAsPyshp(c.files, "shared-" + std::to_string(k++), c.what, [&](const ShapeFile& file) {
            for (std::size_t r = 0; r < c.numbers.size() && r < file._nFigCount; ++r)
                EXPECT_EQ(file.figTable()[r].recordNumber, c.numbers[r]) << c.what << " row " << r;
            EXPECT_EQ(file.unreadEntries(), 0u) << c.what;
        });
}

// An entry's length is taken only where its record then ends within the bytes the file really has
// as well as within its declared length; else the record header's length decides and every record is
// read, as pyshp reads them, however large the declared length (0xFFFFFFFF words). Three polygons
// with 8 spare bytes behind the last (468 bytes, record 3 at 340): the entry's length ends exactly
// at the real end (declared there or one word short of it), one word past it, or at a declared end
// past it.
TEST(ShapeFirstPass, AnEntryLengthFitsOnlyWithinTheRealFile)
{
    if (!shapeoracle::havePyshp())
        return;
    const std::int32_t own = std::int32_t(threePolygons()[2].content.size() / 2); // 56 words, all three
    auto files = [&](std::size_t entry, std::int32_t entryWords, std::int64_t declaredWords) {
        std::vector<Record> r = threePolygons();
        r[2].content.resize(r[2].content.size() + 8, 0);
        r[2].headerWords = own;
        r[2].indexWords = own;
        r[entry].indexWords = entryWords;
        return build(r, 0, 0, 100, 100, declaredWords);
    };
    const std::int64_t real = 468 / 2, huge = 0xFFFFFFFF;
    struct Case {
        const char* what;
        Files files;
        std::size_t row;
        std::int32_t takenWords;
    } cases[] = {
        {"entry 3 ends at the real end, declared there", files(2, own + 4, real), 2, own + 4},
        {"entry 3 ends at the real end, declared one word short of it", files(2, own + 4, real - 1), 2, own},
        {"entry 3 ends one word past the real end, declared further", files(2, own + 5, real + 100), 2, own},
        {"entry 3 ends at the declared end past the real end", files(2, std::int32_t(real + 100 - 340 / 2 - 4), real + 100), 2, own},
        {"declared 0xFFFFFFFF words, entry 2 of 0x80000000 words", files(1, std::int32_t(0x80000000u), huge), 1, own},
        {"declared 0xFFFFFFFF words, entry 3 ends at the real end", files(2, own + 4, huge), 2, own + 4},
        {"declared 0xFFFFFFFF words, entry 3 ends one word past the real end", files(2, own + 5, huge), 2, own},
    };
    int k = 0;
    for (const Case& c : cases)
        expectReadThroughIndexAsPyshp(c.files, "fit-" + std::to_string(k++), c.what, [&](const ShapeFile& file) {
            for (std::size_t r = 0; r < file._nFigCount; ++r) {
                EXPECT_EQ(file.figTable()[r].recordNumber, std::int32_t(r + 1)) << c.what << " row " << r;
                const std::int32_t taken = r == c.row ? c.takenWords : own;
                EXPECT_EQ(file.figTable()[r].dataLength, 2u * std::uint32_t(taken) - 36) << c.what << " row " << r;
            }
        });
}

// An index whose entries all point at one record larger than the read window: the walk reads that
// record while the bytes of records it has read stay within four times the main file's size (a record
// that takes them exactly there is read), and leaves the entries after as rows of zeros, which it
// counts; those entries still end the walk where they would (an entry past the declared length) or
// fail it (a record header cut short).
TEST(ShapeFirstPass, EntriesOnOneHugeRecordAreReadWithinABound)
{
    std::vector<XY> ring;
    for (int i = 0; i < 20000; ++i) // 320 KB of points
        ring.push_back({std::cos(i * 0.0003), std::sin(i * 0.0003)});
    ring.push_back(ring.front());
    const Files one = build({{1, partsContent(5, {0}, ring)}}, -1, -1, 1, 1);
    const std::int32_t words = entryWords(one, 0, 1);
    const std::uint64_t size = one.main.size();
    // The files of on with an index of n entries on its one record, then the entries after.
    auto indexOf = [](const Files& on, int n, std::vector<std::array<std::int32_t, 2>> after) {
        Files f = on;
        f.index.resize(100);
        for (int e = 0; e < n; ++e)
            after.insert(after.begin(), {50, entryWords(on, 0, 1)});
        for (const auto& [offset, length] : after) {
            f.index.resize(f.index.size() + 8);
            putBe(f.index, f.index.size() - 8, offset);
            putBe(f.index, f.index.size() - 4, length);
        }
        putBe(f.index, 24, std::int32_t(f.index.size() / 2));
        return f;
    };
    const std::uint32_t read = std::uint32_t(4 * size / (size - 100)); // records that fit the bound: 4
    ASSERT_EQ(read, 4u);
    ReadCount reads, unused;
    const Files many = indexOf(one, 1000, {});
    ShapeFile file("T", nullptr, nullptr, std::make_unique<CountedBytes>(many.main, reads),
                   std::make_unique<CountedBytes>(many.index, unused));
    ASSERT_TRUE(file.readFileHeader());
    ASSERT_TRUE(file.runShapeFirst(false));
    ASSERT_EQ(file._nFigCount, 1000u);
    EXPECT_EQ(file.unreadEntries(), 1000u - read);
    EXPECT_LE(reads.bytes, 5 * size); // the bound and the header, window by window
    for (std::uint32_t r = 0; r < 1000; ++r) {
        EXPECT_EQ(file.figTable()[r].type, r < read ? 5u : 0u) << r;
        EXPECT_EQ(file.figTable()[r].recordNumber, r < read ? 1 : 0) << r;
    }
    EXPECT_TRUE(file.runShapeArray());
    // An entry past the declared length after them ends the walk; one on a record header the file
    // cuts short fails it.
    auto walked = [&](const Files& f) {
        auto other = fileOf(f, true);
        EXPECT_TRUE(other->readFileHeader());
        const bool ok = other->runShapeFirst(false);
        return std::pair{ok, other->_nFigCount};
    };
    const std::int32_t end = std::int32_t(size / 2);
    EXPECT_EQ(walked(indexOf(one, 10, {{end, 10}, {50, words}})), (std::pair{true, 10u}));
    Files cutHeader = indexOf(one, 10, {{end, 10}});
    cutHeader.main.resize(size + 4);
    putBe(cutHeader.main, 24, end + 100);
    EXPECT_EQ(walked(cutHeader), (std::pair{false, 0u}));
    // A walk that comes exactly to the bound reads the record that takes it there: on a record of
    // 200 bytes in a file of 300 (a bound of 1200 bytes), six entries are read, the seventh is not.
    // The record headers count: on a record of 408 bytes in a file of 508 (a bound of 2032), four
    // are read, since a fifth would take 2040 bytes (its content alone would fit).
    for (const auto& [points, fileSize, entries] : {std::array<std::size_t, 3>{9, 300, 6}, {22, 508, 4}}) {
        const Files small = build({{1, partsContent(5, {0}, std::vector<XY>(points, XY{0.5, 0.5}))}}, 0, 0, 1, 1);
        ASSERT_EQ(small.main.size(), fileSize);
        auto exact = fileOf(indexOf(small, int(entries) + 1, {}), true);
        ASSERT_TRUE(exact->readFileHeader());
        ASSERT_TRUE(exact->runShapeFirst(false));
        ASSERT_EQ(exact->_nFigCount, entries + 1) << fileSize;
        EXPECT_EQ(exact->unreadEntries(), 1u) << fileSize;
        EXPECT_EQ(exact->figTable()[entries - 1].type, 5u) << fileSize;
        EXPECT_EQ(exact->figTable()[entries].type, 0u) << fileSize;
    }
}

// The bound on the bytes one walk reads is four times the bytes the main file really has, whatever
// length its header declares, and once a record is left unread for it every entry after it is a row
// of zeros, a smaller record that would still fit the bytes left included. A file of a 320 KB
// polygon (record 1) and a small triangle (record 2) behind it, walked through an index: four times
// its size takes four reads of the polygon, not a fifth; the triangle's 140 bytes would fit what is
// left. The header declares the real length or 0xFFFFFFFF words (8 GB, a bound that would let every
// entry be read).
TEST(ShapeFirstPass, TheBoundComesFromTheRealSizeAndEndsTheReadsForGood)
{
    std::vector<XY> ring;
    for (int i = 0; i < 20000; ++i)
        ring.push_back({std::cos(i * 0.0003), std::sin(i * 0.0003)});
    ring.push_back(ring.front());
    const std::vector<Record> records = {{1, partsContent(5, {0}, ring)},
                                         {2, partsContent(5, {0}, {{0, 0}, {1, 0}, {1, 1}, {0, 0}})}};
    const std::int64_t huge = 0xFFFFFFFF;
    // The index: `big` entries on the polygon, then the given record numbers (1 or 2) in turn.
    auto files = [&](std::int64_t declaredWords, int big, const std::vector<int>& after) {
        const Files two = build(records, -1, -1, 1, 1, declaredWords);
        Files f = two;
        f.index.resize(100);
        std::vector<int> entries(std::size_t(big), 1);
        entries.insert(entries.end(), after.begin(), after.end());
        for (int r : entries) {
            f.index.resize(f.index.size() + 8);
            putBe(f.index, f.index.size() - 8, entryWords(two, std::size_t(r - 1), 0));
            putBe(f.index, f.index.size() - 4, entryWords(two, std::size_t(r - 1), 1));
        }
        putBe(f.index, 24, std::int32_t(f.index.size() / 2));
        return f;
    };
    const std::uint64_t size = build(records).main.size();
    const std::uint64_t polygon = 8 + records[0].content.size(), triangle = 8 + records[1].content.size();
    ASSERT_LE(4 * polygon, 4 * size);
    ASSERT_GT(5 * polygon, 4 * size);
    ASSERT_LE(triangle, 4 * size - 4 * polygon) << "the triangle must fit the bytes left after four polygons";

    struct Case {
        const char* what;
        Files files;
        std::vector<std::int32_t> numbers; // record number of each row; 0 for a row of zeros
    } cases[] = {
        {"1000 entries on the polygon, declared 0xFFFFFFFF words", files(huge, 1000, {}), {}},
        {"the triangle after the fifth polygon, declared as it is", files(-1, 5, {2, 1, 2}),
         {1, 1, 1, 1, 0, 0, 0, 0}},
        {"the triangle after the fifth polygon, declared 0xFFFFFFFF words", files(huge, 5, {2}), {1, 1, 1, 1, 0, 0}},
        {"the triangle before the bound is met, declared 0xFFFFFFFF words", files(huge, 4, {2, 1, 2}),
         {1, 1, 1, 1, 2, 0, 0}},
    };
    cases[0].numbers.assign(1000, 0);
    std::fill_n(cases[0].numbers.begin(), 4, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadCount reads, unused;
        ShapeFile file("T", nullptr, nullptr, std::make_unique<CountedBytes>(c.files.main, reads),
                       std::make_unique<CountedBytes>(c.files.index, unused));
        ASSERT_TRUE(file.readFileHeader());
        ASSERT_TRUE(file.runShapeFirst(false));
        ASSERT_EQ(file._nFigCount, c.numbers.size());
        std::vector<std::int32_t> numbers;
        for (std::uint32_t r = 0; r < file._nFigCount; ++r)
            numbers.push_back(file.figTable()[r].recordNumber);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(file.unreadEntries(), std::uint32_t(std::count(c.numbers.begin(), c.numbers.end(), 0)));
        EXPECT_LE(reads.bytes, 5 * size); // the bound and the headers, window by window
        EXPECT_TRUE(file.runShapeArray());
    }
}

// One reading of a record in both walks: the record 2 of each case, between two polygons of a file
// of polygons, gives the same row through the index as without it: its record number, type, box and
// part count, its coordinates or none where its counts do not fit its length, and a search by its
// number finds it. An entry length one word longer than the record header's (the index walk takes it,
// the walk without index the header's) changes none of it; nor does a type of another kind than the
// file's. A type that is no shape is a null row with its number (colour none), never a row of zeros.
TEST(ShapeFirstPass, BothWalksReadARecordAlike)
{
    const Bytes triangle = threePolygons()[1].content; // (20, 20) (30, 20) (30, 30) (20, 20)
    auto with = [](Bytes b, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
        return b;
    };
    const std::vector<std::vector<ShapeXY>> triangleParts = {{{20, 20}, {30, 20}, {30, 30}, {20, 20}}};
    const Bytes polyline = partsContent(3, {0, 2}, {{21, 22}, {23, 24}, {25, 26}, {27, 28}, {29, 30}});
    const Bytes multiPoint = multiPointContent({{40, 41}, {42, 43}});
    const Bytes multiPatch = partsContent(31, {0}, {{20, 20}, {30, 20}, {30, 30}, {20, 20}}, {5});
    struct Case {
        const char* what;
        Bytes content;
        std::optional<std::int32_t> longerEntry; // the entry's length this many words more
        int type;
        std::optional<std::array<ShapeXY, 2>> box;
        std::uint32_t parts;
        int coordsType; // the type the coordinate query answers: -1 where the counts do not fit
    } cases[] = {
        {"a polygon", triangle, {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, 5},
        {"a polygon, its entry one word longer", triangle, 1, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, 5},
        {"a point in a file of polygons", pointContent(25, 26), {}, 1, std::array<ShapeXY, 2>{ShapeXY{25, 26}, ShapeXY{25, 26}}, 0, 1},
        {"a point M, its entry one word longer", pointContent(25, 26, 21), 1, 1, std::array<ShapeXY, 2>{ShapeXY{25, 26}, ShapeXY{25, 26}}, 0, 1},
        {"a polyline in a file of polygons", polyline, {}, 3, std::array<ShapeXY, 2>{ShapeXY{21, 22}, ShapeXY{29, 30}}, 2, 3},
        {"a polyline, its entry one word longer", polyline, 1, 3, std::array<ShapeXY, 2>{ShapeXY{21, 22}, ShapeXY{29, 30}}, 2, 3},
        {"a multipoint, its entry one word longer", multiPoint, 1, 8, std::array<ShapeXY, 2>{ShapeXY{40, 41}, ShapeXY{42, 43}}, 0, 8},
        {"the polygon retyped to a polyline, its entry one word longer", with(triangle, 0, 13), 1, 3, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, 3},
        // Counts that reach past the length: 64 points, one point more than the record holds, a
        // negative point count, part starts that descend.
        {"a polygon of 64 points in a record of 4", with(triangle, 40, 64), {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, -1},
        {"a polygon of 64 points, its entry one word longer", with(triangle, 40, 64), 1, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, -1},
        {"a polygon one point past its length", with(triangle, 40, 5), {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, -1},
        {"a polygon of -1 points", with(triangle, 40, -1), {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, -1},
        // Negative part counts whose part starts, taken in 64 bits, would end where the data part
        // begins (-2 parts and no points, -4 parts and one point; a multipatch's -1 and -3 parts with
        // their part types): no part is read.
        {"a polygon of -2 parts and no points", with(with(triangle, 36, -2), 40, 0), {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 0xFFFFFFFEu, -1},
        {"a polygon of -4 parts and one point", with(with(triangle, 36, -4), 40, 1), {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 0xFFFFFFFCu, -1},
        {"a multipatch of -1 parts and no points", with(with(multiPatch, 36, -1), 40, 0), {}, 31, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 0xFFFFFFFFu, -1},
        {"a multipatch of -3 parts and one point", with(with(multiPatch, 36, -3), 40, 1), {}, 31, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 0xFFFFFFFDu, -1},
        {"a polyline whose part starts descend, retyped", with(with(polyline, 0, 15), 44, 3), {}, 5, std::array<ShapeXY, 2>{ShapeXY{21, 22}, ShapeXY{29, 30}}, 2, -1},
        {"a multipoint of 3 points in a record of 2", with(multiPoint, 36, 3), {}, 8, std::array<ShapeXY, 2>{ShapeXY{40, 41}, ShapeXY{42, 43}}, 0, -1},
        // Types that are no shape, and a content too short for its type.
        {"type 4", with(triangle, 0, 4), {}, 0, std::nullopt, 0, 0},
        {"type 4, its entry one word longer", with(triangle, 0, 4), 1, 0, std::nullopt, 0, 0},
        {"type 4, its entry one word shorter", with(triangle, 0, 4), -1, 0, std::nullopt, 0, 0},
        {"type 2, its entry one word longer", with(triangle, 0, 2), 1, 0, std::nullopt, 0, 0},
        {"a polygon cut to its box", cut(triangle, 40), {}, 0, std::nullopt, 0, 0},
        // The least content a type needs, exactly and one word short: its counts, a point's Y.
        {"a polygon cut one word short of its counts", cut(triangle, 42), {}, 0, std::nullopt, 0, 0},
        {"a polygon cut to its counts", cut(triangle, 44), {}, 5, std::array<ShapeXY, 2>{ShapeXY{20, 20}, ShapeXY{30, 30}}, 1, -1},
        {"a point cut one word short of its Y", cut(pointContent(25, 26), 18), {}, 0, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<Record> records = threePolygons();
        records[1].content = c.content;
        if (c.longerEntry)
            records[1].indexWords = std::int32_t(c.content.size() / 2) + *c.longerEntry;
        const Files files = build(records);
        std::optional<ShapeCoords> withoutIndex;
        for (const bool withIndex : {false, true}) {
            const std::string what = std::string(c.what) + (withIndex ? ", with the index" : ", without the index");
            auto file = fileOf(files, withIndex);
            ASSERT_TRUE(file->readFileHeader()) << what;
            ASSERT_TRUE(file->runShapeFirst(false)) << what;
            ASSERT_EQ(file->_nFigCount, 3u) << what;
            EXPECT_EQ(file->figTable()[0].xmax, 10) << what; // its neighbours are read whole
            EXPECT_EQ(file->figTable()[2].xmax, 90) << what;
            EXPECT_EQ(file->figTable()[1].color, ShapeFile::kNoColor) << what; // no row of zeros
            std::int32_t number = 0;
            int type = -2;
            std::uint32_t parts = 99;
            ShapeBox box;
            file->getShapeFigBoxRec(2, number, type, box, parts);
            EXPECT_EQ(number, 2) << what;
            EXPECT_EQ(type, c.type) << what;
            EXPECT_EQ(box, c.box) << what;
            EXPECT_EQ(parts, c.parts) << what;
            std::uint32_t position = 0;
            file->getShapeFigBoxId(2, position, type, box, parts);
            EXPECT_EQ(position, 2u) << what;
            EXPECT_EQ(type, c.type) << what;
            ShapeCoords coords;
            file->getShapeFigCoordRec(2, number, type, coords);
            EXPECT_EQ(type, c.coordsType) << what;
            EXPECT_EQ(coords.kind == ShapeCoords::None, c.coordsType <= 0) << what;
            if (c.content == triangle) {
                EXPECT_EQ(coords.parts, triangleParts) << what;
            }
            if (!withoutIndex) {
                withoutIndex = coords;
                continue;
            }
            EXPECT_EQ(coords.kind, withoutIndex->kind) << what;
            EXPECT_EQ(coords.point, withoutIndex->point) << what;
            EXPECT_EQ(coords.rows, withoutIndex->rows) << what;
            EXPECT_EQ(coords.parts, withoutIndex->parts) << what;
        }
    }
}

// A type that is no shape keeps the record's number, so a lookup by that number finds its row.
TEST(ShapeQueries, ANullTypeThroughAnIndexIsFoundByItsNumber)
{
    std::vector<Record> recs = threePolygons();
    recs[1].content[0] = 2;
    auto file = fileOf(build(recs), true);
    ASSERT_TRUE(file->readFileHeader());
    std::uint32_t position = 0, parts = 7;
    int type = -2;
    ShapeBox box;
    file->getShapeFigBoxId(2, position, type, box, parts);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(box);
}

// The first pass reads each byte of the main file once, through an index in file order as without
// one: no more bytes than the file has, in no more reads than the walk without index, and window by
// window: the windows of 256 KiB the file fills, after the 11 doublings that grow the first window
// from a record of 136 bytes to that size, and a few more (a read per record would be 12000). An
// index that lists every other record reads window by window too: a gap of a record is no jump.
TEST(ShapeFirstPass, AnIndexInFileOrderReadsEachByteOnce)
{
    const Files f = build(pentagons(12000)); // 1.6 MB
    const auto [plain, unused] = firstPassReads(f, false);
    const auto [main, index] = firstPassReads(f, true);
    EXPECT_LE(plain.bytes, f.main.size());
    EXPECT_LE(main.bytes, f.main.size());
    EXPECT_LE(main.calls, plain.calls);
    EXPECT_LE(index.bytes, f.index.size());
    EXPECT_GT(plain.calls, 3u); // the file is larger than what one read takes
    EXPECT_LE(plain.calls, f.main.size() / (256 * 1024) + 16);
    std::vector<std::size_t> skipping;
    for (std::size_t e = 0; e < 12000; e += 2)
        skipping.push_back(e);
    Files everyOther = withEntries(f, skipping);
    everyOther.index.resize(100 + 8 * skipping.size());
    EXPECT_LE(firstPassReads(everyOther, true).first.calls, plain.calls);
}

#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
namespace {

// n point records with an index in file order, made straight into their bytes.
Files pointFiles(int n)
{
    Files f{header100(0, 0, 0, 1000, 1000, 1), header100(0, 0, 0, 1000, 1000, 1)};
    f.main.reserve(100 + std::size_t(n) * 28);
    f.index.reserve(100 + std::size_t(n) * 8);
    for (int i = 1; i <= n; ++i) {
        const std::size_t at = f.main.size();
        f.index.resize(f.index.size() + 8);
        putBe(f.index, f.index.size() - 8, std::int32_t(at / 2));
        putBe(f.index, f.index.size() - 4, 10);
        f.main.resize(at + 8);
        putBe(f.main, at, i);
        putBe(f.main, at + 4, 10);
        addLe(f.main, 1);
        addDouble(f.main, i % 1000);
        addDouble(f.main, i % 999);
    }
    putBe(f.main, 24, std::int32_t(f.main.size() / 2));
    putBe(f.index, 24, std::int32_t(f.index.size() / 2));
    return f;
}

} // namespace

// The walk through an index keeps nothing per entry beside the record table's rows: with the memory
// capped where the scratch rows of every entry and the table they are copied into fit, and little
// more, the pass succeeds with a row per entry. Run in a fresh process of this test program whose
// address space is capped (so that no memory another test left free in the heap counts; the
// sanitizer build reserves too much of it).
TEST(ShapeFirstPass, AnIndexTakesNoMemoryPerEntryBesideTheTable)
{
    const int n = 800000; // rows of 64 bytes: 51 MB, twice with the table kept
    if (freshrun::inFreshRun("MVK_SHAPE_CAPPED_RUN")) {
        ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); // every large block mapped on its own, given back when freed
        ShapeFile::setFreeMemorySource([] { return std::uint64_t(1) << 40; }); // capped by the file alone
        Files f = pointFiles(n);
        ShapeFile file("T", nullptr, nullptr, memoryShapeBytes(std::move(f.main)), memoryShapeBytes(std::move(f.index)));
        ASSERT_TRUE(testmem::capAddressSpaceAbove(112 * 1024)); // the rows, their copy and the read windows
        ASSERT_TRUE(file.readFileHeader());
        ASSERT_TRUE(file.runShapeFirst(false));
        ASSERT_EQ(file._nFigCount, std::uint32_t(n));
        EXPECT_EQ(file.figTable()[n - 1].recordNumber, n);
        return;
    }
    freshrun::runThisTestInAFreshProcess("MVK_SHAPE_CAPPED_RUN");
}
#endif

// A named pipe (or any file that is not a regular file) given as the main file is refused at once,
// as a file that cannot be opened: the reader never waits for a writer.
TEST(ShapeOpen, APipeIsRefusedWithoutWaiting)
{
    const fs::path dir = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / "pipe";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pipe = (dir / "roads.shp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [&] {
        ShapeFile f("P", nullptr, nullptr, pipe);
        return f.readFileHeader();
    });
    if (opened.wait_for(kEventWait) != std::future_status::ready) {
        // Blocked in the open: let it go by opening the writing end, then fail.
        const int w = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "opening a pipe waited for a writer";
        if (w >= 0)
            ::close(w);
    }
    EXPECT_FALSE(opened.get());
    TestMemoryDevice device(10, 10);
    Graphics g(&device);
    g.setShapeFileObject("p", pipe);
    EXPECT_EQ(g.shapeHandle() ? g.shapeHandle()->find("p") : nullptr, nullptr);
    EXPECT_EQ(openShapeBytes(dir.string()), nullptr); // a folder neither
}

// A later pass over a file cut since the table was built draws the rows before the cut and fails at
// the first data part the file no longer holds; a row claiming a data part of gigabytes past the end
// of the file fails the pass the same way, without asking memory for it.
TEST(ShapeLaterPass, AFileCutSinceTheFirstPassFailsAtTheCut)
{
    const fs::path dir = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / "later-cut";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "cut.shp").string();
    const Files f = build(threePolygons());
    writeFile(path, f.main);
    TestMemoryDevice device(10, 10);
    Graphics g(&device);
    ShapeFile file("C", nullptr, &g, path);
    ASSERT_TRUE(file.readFileHeader());
    ASSERT_TRUE(file.runShapeFirst(false));
    ASSERT_EQ(file._nFigCount, 3u);
    EXPECT_TRUE(file.runShapeArray());
    const ShapeFigEntry second = file.figTable()[1];
    fs::resize_file(path, second.dataOffset + second.dataLength - 1);
    EXPECT_FALSE(file.runShapeArray());
    fs::resize_file(path, f.main.size());
    EXPECT_TRUE(file.runShapeArray());
    file._pFigTable[2].dataLength = 0xFFFFFFF0u;
    EXPECT_FALSE(file.runShapeArray());
}

TEST(ShapeFirstPass, RowsOfNullEmptyAndShortRecords)
{
    std::vector<Record> recs = threePolygons();
    recs.insert(recs.begin() + 1, Record{7, {}});              // length 0
    recs.insert(recs.begin() + 2, Record{8, {0, 0}});          // one word
    recs.insert(recs.begin() + 3, Record{9, nullContent()});   // type 0
    recs.insert(recs.begin() + 4, Record{10, cut(pointContent(3, 4), 12)}); // too short for a point
    recs.push_back(Record{11, pointContent(3, 4, 21)});        // point M: the row covers the whole rest
    auto file = fileOf(build(recs), false);
    ASSERT_TRUE(file->readFileHeader());
    ASSERT_TRUE(file->runShapeFirst(false));
    ASSERT_EQ(file->_nFigCount, 8u);
    const auto& t = file->figTable();
    EXPECT_EQ(t[1].recordNumber, 0); // a row of zeros
    EXPECT_EQ(t[1].color, 0u);
    for (int i : {2, 3, 4}) {
        EXPECT_EQ(t[i].recordNumber, 8 + i - 2);
        EXPECT_EQ(t[i].type, 0u);
        EXPECT_EQ(t[i].dataLength, 0u);
        EXPECT_EQ(t[i].color, ShapeFile::kNoColor);
    }
    EXPECT_EQ(t[5].recordNumber, 2); // the walk went on right behind each of them
    EXPECT_EQ(t[7].type, 1u);
    EXPECT_EQ(t[7].dataLength, 24u);
    EXPECT_EQ(t[7].xmin, 3);
    EXPECT_EQ(t[7].ymax, 4);
    EXPECT_EQ(t[0].dataOffset, 100u + 8 + 36);
    EXPECT_EQ(t[0].partCount, 1u);
}

TEST(ShapeFirstPass, IndexLengthIsPreferredWhenItFits)
{
    // The index claims 4 words less than the record header (8 spare bytes behind the points); it
    // fits, so the row keeps its length.
    std::vector<Record> recs = threePolygons();
    recs[0].content.resize(recs[0].content.size() + 8, 0);
    recs[0].indexWords = std::int32_t(recs[0].content.size() / 2 - 4);
    auto file = fileOf(build(recs), true);
    ASSERT_TRUE(file->readFileHeader());
    ASSERT_TRUE(file->runShapeFirst(false));
    EXPECT_EQ(file->figTable()[0].dataLength, recs[0].content.size() - 8 - 36);
}

// The rows are counted in rows of 56 bytes: a free memory of 4 x 56 x 12000 bytes gives 12000 rows.
// While the memory refuses the table, it is asked for with 10000, 5000, 2500, 1250 and 625 rows, and
// then the pass fails without reading.
TEST(ShapeFirstPass, TheCapacityRuleCountsRowsOf56BytesAndHalvesDownTo625)
{
    std::vector<Record> recs;
    for (int i = 1; i <= 13000; ++i)
        recs.push_back({i, pointContent(i % 100, i % 50)});
    const Files files = build(recs);
    ShapeFile::setFreeMemorySource([] { return std::uint64_t(4) * 56 * 12000; });
    auto file = fileOf(files, false);
    ASSERT_TRUE(file->readFileHeader());
    EXPECT_TRUE(file->runShapeFirst(false));
    EXPECT_EQ(file->_nFigCount, 12000u);

    ShapeFile::setFreeMemorySource([] { return std::uint64_t(0); }); // no figure: 10000 rows
    auto refused = fileOf(files, false);
    ASSERT_TRUE(refused->readFileHeader());
    g_refusedCount = 0;
    g_refuseFrom = 600 * sizeof(ShapeFigEntry); // any table of more than 599 rows
    const bool passed = refused->runShapeFirst(false);
    g_refuseFrom = 0;
    ShapeFile::setFreeMemorySource({});
    EXPECT_FALSE(passed);
    EXPECT_EQ(refused->_nFigCount, 0u);
    std::vector<std::size_t> rowsTried;
    for (std::size_t k = 0; k < std::min(g_refusedCount.load(), g_refused.size()); ++k)
        rowsTried.push_back(g_refused[k] / sizeof(ShapeFigEntry));
    EXPECT_EQ(rowsTried, (std::vector<std::size_t>{10000, 5000, 2500, 1250, 625}));
}

TEST(ShapeFirstPass, CapacityLimitsTheRows)
{
    std::vector<Record> recs;
    for (int i = 1; i <= 10001; ++i)
        recs.push_back({i, pointContent(i % 100, i % 50)});
    ShapeFile::setFreeMemorySource([] { return std::uint64_t(0); }); // no figure: 10000 rows
    auto file = fileOf(build(recs), false);
    ASSERT_TRUE(file->readFileHeader());
    EXPECT_TRUE(file->runShapeFirst(false));
    EXPECT_EQ(file->_nFigCount, 10000u);
    // A big machine's figure is capped by what the file can hold: no gigabyte table for 10001 records.
    ShapeFile::setFreeMemorySource([] { return std::uint64_t(1) << 40; });
    auto big = fileOf(build(recs), false);
    ASSERT_TRUE(big->readFileHeader());
    EXPECT_TRUE(big->runShapeFirst(false));
    EXPECT_EQ(big->_nFigCount, 10001u);
    ShapeFile::setFreeMemorySource({});
}

TEST(ShapeIndexName, SameNameInAnyLetterCase)
{
    const fs::path dir = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / "names";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Files f = build(threePolygons());
    writeFile((dir / "Upper.SHP").string(), f.main);
    writeFile((dir / "Upper.shx").string(), f.index);
    writeFile((dir / "lower.shp").string(), f.main);
    writeFile((dir / "lower.SHX").string(), f.index);
    writeFile((dir / "Mixed.Shp").string(), f.main);
    writeFile((dir / "Mixed.sHx").string(), f.index);
    writeFile((dir / "ROADS.SHP").string(), f.main);
    writeFile((dir / "roads.shx").string(), f.index); // copied from a system that does not tell cases apart
    writeFile((dir / "Both.shp").string(), f.main);
    writeFile((dir / "BOTH.SHX").string(), f.index);
    writeFile((dir / "Both.SHX").string(), f.index); // the stem as it is comes first
    writeFile((dir / "plain").string(), f.main);
    writeFile((dir / "plain.shx").string(), f.index);
    EXPECT_EQ(shapeIndexPath((dir / "Upper.SHP").string()), (dir / "Upper.shx").string());
    EXPECT_EQ(shapeIndexPath((dir / "lower.shp").string()), (dir / "lower.SHX").string());
    EXPECT_EQ(shapeIndexPath((dir / "Mixed.Shp").string()), (dir / "Mixed.sHx").string());
    EXPECT_EQ(shapeIndexPath((dir / "ROADS.SHP").string()), (dir / "roads.shx").string());
    EXPECT_EQ(shapeIndexPath((dir / "Both.shp").string()), (dir / "Both.SHX").string());
    EXPECT_EQ(shapeIndexPath((dir / "plain").string()), ""); // no ".shp": no index
    EXPECT_EQ(shapeIndexPath("x.shp"), "");

    // The walk uses the index it finds: an index that lists only the last record gives one row.
    Files one = build(threePolygons());
    one.index.resize(100 + 8);
    putBe(one.index, 100, std::int32_t((100 + 2 * (8 + threePolygons()[0].content.size())) / 2));
    writeFile((dir / "Upper.shx").string(), one.index);
    ShapeFile upper("U", nullptr, nullptr, (dir / "Upper.SHP").string());
    ASSERT_TRUE(upper.readFileHeader());
    ASSERT_TRUE(upper.runShapeFirst(false));
    ASSERT_EQ(upper._nFigCount, 1u);
    EXPECT_EQ(upper.figTable()[0].recordNumber, 3);
}

// Letter case is told apart by the ASCII rule: under a single-byte locale where the byte 0xC4 (a
// capital A with umlaut in Latin-1) lowers to 0xE4, a name with the one byte is no match for an
// index whose name has the other. The locale is made with localedef into the build folder.
TEST(ShapeIndexName, LetterCaseByTheAsciiRuleWhateverTheLocale)
{
    const fs::path dir = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / "locale";
    const std::string locale = "de_DE.ISO-8859-1";
    if (!fs::exists(dir / locale / "LC_CTYPE")) {
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        std::string out;
        int code = 0;
        fs::create_directories(dir);
        if (!localedef.isEmpty())
            shapeoracle::runTool(localedef.toUtf8().constData(),
                                 {"-i", "de_DE", "-f", "ISO-8859-1", QString::fromStdString((dir / locale).string())}, out, &code);
    }
    const char* previousPath = std::getenv("LOCPATH");
    const std::string keptPath = previousPath ? previousPath : "";
    ::setenv("LOCPATH", dir.c_str(), 1);
    const std::string keptLocale = std::setlocale(LC_CTYPE, nullptr);
    const bool latin1 = std::setlocale(LC_CTYPE, locale.c_str()) != nullptr;
    const fs::path names = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / "latin1";
    std::string found, plain;
    if (latin1) {
        fs::remove_all(names);
        fs::create_directories(names);
        const Files f = build(threePolygons());
        writeFile((names / "\xC4rger.shp").string(), f.main);
        writeFile((names / "\xE4rger.shx").string(), f.index);
        writeFile((names / "Rivers.shp").string(), f.main);
        writeFile((names / "RIVERS.shx").string(), f.index);
        found = shapeIndexPath((names / "\xC4rger.shp").string());
        plain = shapeIndexPath((names / "Rivers.shp").string());
    }
    std::setlocale(LC_CTYPE, keptLocale.c_str());
    if (previousPath)
        ::setenv("LOCPATH", keptPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    if (!latin1) {
        if (shapeoracle::inCi())
            ADD_FAILURE() << "missing in CI: localedef and the locale sources for " << locale;
        else
            GTEST_SKIP() << "missing: localedef and the locale sources for " << locale;
        return;
    }
    EXPECT_EQ(found, "");
    EXPECT_EQ(plain, (names / "RIVERS.shx").string()); // ASCII letters still match in any case
}

// ---- Queries ----

namespace {

std::vector<Record> queryRecords()
{
    return {{7, partsContent(5, {0, 4}, {{0, 0}, {4, 0}, {4, 4}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1.5}, {1, 1}})},
            {3, nullContent()},
            {5, pointContent(2.5, 3.5, 11)},
            {3, multiPointContent({{1, 2}, {3, 4}, {5, 6}}, 28)},
            {9, partsContent(31, {0}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}, {0})},
            {10, partsContent(13, {0, 2}, {{0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, 7}})}};
}

} // namespace

TEST(ShapeQueries, FileBoxAndRecordBoxes)
{
    auto file = fileOf(build(queryRecords(), -1, -2, 10, 20), false);
    ASSERT_TRUE(file->readFileHeader());
    std::uint32_t count = 99;
    ShapeBox box;
    file->setShapeSelectBox(0, 0, 1, 1);
    file->getShapeFileBox(count, box); // builds the table; the header's box, not the view box
    EXPECT_EQ(count, 6u);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)[0], (ShapeXY{-1, -2}));
    EXPECT_EQ((*box)[1], (ShapeXY{10, 20}));

    struct Case {
        double position;
        int type;
        std::int32_t number;
        std::uint32_t parts;
        std::optional<std::array<ShapeXY, 2>> box;
    } cases[] = {
        {1, 5, 7, 2, std::array<ShapeXY, 2>{ShapeXY{0, 0}, ShapeXY{4, 4}}},
        {2, 0, 3, 0, std::nullopt},
        {3, 1, 5, 0, std::array<ShapeXY, 2>{ShapeXY{2.5, 3.5}, ShapeXY{2.5, 3.5}}},
        {4, 8, 3, 0, std::array<ShapeXY, 2>{ShapeXY{1, 2}, ShapeXY{5, 6}}},
        {0, -1, 0, 1234, std::nullopt},
        {7, -1, 0, 1234, std::nullopt},
        {1.5, -1, 0, 1234, std::nullopt},
    };
    for (const Case& c : cases) {
        std::int32_t number = 42;
        int type = 42;
        std::uint32_t parts = 1234;
        ShapeBox got = std::array<ShapeXY, 2>{};
        file->getShapeFigBoxRec(c.position, number, type, got, parts);
        EXPECT_EQ(type, c.type) << c.position;
        EXPECT_EQ(number, c.number) << c.position;
        EXPECT_EQ(parts, c.parts) << c.position;
        EXPECT_EQ(got, c.box) << c.position;
    }

    // By record number: the first row that carries it; a null row answers type 0 and no box.
    std::uint32_t position = 99, parts = 77;
    int type = 0;
    file->getShapeFigBoxId(3, position, type, box, parts);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(box);
    EXPECT_EQ(parts, 77u);
    file->getShapeFigBoxId(10, position, type, box, parts);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(parts, 2u);
    file->getShapeFigBoxId(4, position, type, box, parts);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(type, -1);
    EXPECT_FALSE(box);
}

TEST(ShapeQueries, CoordinatesPartByPart)
{
    auto file = fileOf(build(queryRecords()), true);
    ASSERT_TRUE(file->readFileHeader());
    std::int32_t number = 0;
    int type = 0;
    ShapeCoords c;
    file->getShapeFigCoordRec(1, number, type, c);
    EXPECT_EQ(type, 5);
    ASSERT_EQ(c.kind, ShapeCoords::Parts);
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_EQ(c.parts[0].size(), 4u);
    EXPECT_EQ(c.parts[1].size(), 6u);
    EXPECT_EQ(c.parts[1][5], (ShapeXY{1, 1}));

    file->getShapeFigCoordRec(3, number, type, c);
    EXPECT_EQ(c.kind, ShapeCoords::Point);
    EXPECT_EQ(c.point, (ShapeXY{2.5, 3.5}));

    file->getShapeFigCoordRec(4, number, type, c);
    ASSERT_EQ(c.kind, ShapeCoords::Rows);
    EXPECT_EQ(c.rows, (std::vector<ShapeXY>{{1, 2}, {3, 4}, {5, 6}}));

    file->getShapeFigCoordRec(5, number, type, c); // a strip comes back as its points
    EXPECT_EQ(type, 31);
    ASSERT_EQ(c.parts.size(), 1u);
    EXPECT_EQ(c.parts[0].size(), 5u);

    file->getShapeFigCoordRec(2, number, type, c);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(c.kind, ShapeCoords::None);

    std::uint32_t position = 55;
    file->getShapeFigCoordId(10, position, type, c);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(type, 3);
    ASSERT_EQ(c.parts.size(), 2u);
    EXPECT_EQ(c.parts[1], (std::vector<ShapeXY>{{5, 5}, {6, 6}, {7, 7}}));
    file->getShapeFigCoordId(99, position, type, c);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(c.kind, ShapeCoords::None);
}

TEST(ShapeQueries, FailuresLeaveTheDocumentedValues)
{
    // A file whose first pass fails: every query fails, and the next query tries the pass again.
    std::vector<Record> recs = threePolygons();
    recs[1].headerWords = -2;
    auto file = fileOf(build(recs), false);
    ASSERT_TRUE(file->readFileHeader());
    std::uint32_t count = 5;
    ShapeBox box = std::array<ShapeXY, 2>{};
    file->getShapeFileBox(count, box);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(box);
    std::uint32_t position = 17;
    int type = 0;
    ShapeCoords c;
    file->getShapeFigCoordId(1, position, type, c);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(position, 17u); // the search never ran

    // A record whose counts reach beyond its data part answers -1 instead of reading past it.
    std::vector<Record> bad = threePolygons();
    bad[2].content[40] = 0x40; // 64 points in a record of 4
    auto broken = fileOf(build(bad), false);
    ASSERT_TRUE(broken->readFileHeader());
    std::int32_t number = 9;
    broken->getShapeFigCoordRec(3, number, type, c);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(number, 0);
    broken->getShapeFigCoordRec(2, number, type, c);
    EXPECT_EQ(type, 5);
}
