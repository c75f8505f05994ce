// A generated polygon shape file of 100,000 records and 5 million points painted onto a 2000 x 2000
// memory canvas: the first paint (record table built while drawing) against gdal_rasterize of the same
// file to the same size (goal: at most 2 x), and a later paint over the kept table (goal: faster than
// the first), each in interleaved pairs. Also prints how much the resident memory grew with the first paint (goal: the record
// table plus one record, not the file). The file is made once under the build folder.
#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <benchmark/benchmark.h>

#include "benchMemoryDevice.h"
#include "pairedRatio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSide = 2000;
constexpr int kRecords = 100000;
constexpr int kPoints = 50; // per record, the last closing the ring

const std::string& shapePath()
{
    static const std::string path = std::string(MVK_BINARY_DIR) + "/bench/shape-100k.shp";
    return path;
}

void putBe(std::vector<char>& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(std::uint32_t(v) >> (24 - 8 * i));
}
template <typename T>
void addLe(std::vector<char>& b, T v)
{
    const char* p = reinterpret_cast<const char*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// Records on a 317 x 316 grid over (0, 0)-(1000, 1000): each a ring of 49 points around its cell's
// centre with a wavy radius, so that the polygons are neither rectangles nor all alike.
void makeFile()
{
    if (std::filesystem::exists(shapePath()) && std::filesystem::exists(shapePath().substr(0, shapePath().size() - 4) + ".shx"))
        return;
    const int columns = 317;
    const double cell = 1000.0 / columns;
    std::vector<char> main(100, 0), index(100, 0);
    for (int r = 0; r < kRecords; ++r) {
        const double cx = (r % columns + 0.5) * cell, cy = (r / columns + 0.5) * cell;
        std::vector<char> content;
        addLe<std::int32_t>(content, 5);
        addLe<double>(content, cx - cell / 2);
        addLe<double>(content, cy - cell / 2);
        addLe<double>(content, cx + cell / 2);
        addLe<double>(content, cy + cell / 2);
        addLe<std::int32_t>(content, 1);
        addLe<std::int32_t>(content, kPoints);
        addLe<std::int32_t>(content, 0);
        for (int k = 0; k < kPoints; ++k) {
            const int j = k == kPoints - 1 ? 0 : k;
            const double a = -2 * M_PI * j / (kPoints - 1);
            const double rad = cell * (0.3 + 0.15 * std::sin(5 * a + r));
            addLe<double>(content, cx + rad * std::cos(a));
            addLe<double>(content, cy + rad * std::sin(a));
        }
        std::vector<char> entry(8), header(8);
        putBe(entry, 0, std::int32_t(main.size() / 2));
        putBe(entry, 4, std::int32_t(content.size() / 2));
        putBe(header, 0, r + 1);
        putBe(header, 4, std::int32_t(content.size() / 2));
        index.insert(index.end(), entry.begin(), entry.end());
        main.insert(main.end(), header.begin(), header.end());
        main.insert(main.end(), content.begin(), content.end());
    }
    for (std::vector<char>* f : {&main, &index}) {
        std::vector<char> h;
        addLe<std::int32_t>(h, 1000);
        addLe<std::int32_t>(h, 5);
        addLe<double>(h, 0);
        addLe<double>(h, 0);
        addLe<double>(h, 1000);
        addLe<double>(h, 1000);
        std::memcpy(f->data() + 28, h.data(), h.size());
        putBe(*f, 0, 9994);
        putBe(*f, 24, std::int32_t(f->size() / 2));
    }
    std::filesystem::create_directories(std::filesystem::path(shapePath()).parent_path());
    std::ofstream(shapePath(), std::ios::binary).write(main.data(), std::streamsize(main.size()));
    std::ofstream(shapePath().substr(0, shapePath().size() - 4) + ".shx", std::ios::binary)
        .write(index.data(), std::streamsize(index.size()));
}

// The resident memory now, in KiB.
long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long gRssGrowthKb = -1;

// The first paint: the file opened and its record table built while drawing, closed again untimed.
struct FirstPaint {
    BenchMemoryDevice dev{kSide, kSide};
    Graphics g{&dev};
    bool open = false;
    pairs::Side side()
    {
        return {[this] {
                    const long before = residentKb();
                    g.setShapeFileObject("bench", shapePath()).setShapeColorNormal("bench").paintShapeFigures("bench");
                    if (gRssGrowthKb < 0)
                        gRssGrowthKb = residentKb() - before;
                    open = true;
                },
                [this] { close(); }};
    }
    void close()
    {
        if (open)
            g.setShapeFileClose("bench");
        open = false;
    }
};

void BM_FirstPaintVsGdalRasterize(benchmark::State& state)
{
    makeFile();
    FirstPaint first;
    const QString out = QString::fromStdString(std::string(MVK_BINARY_DIR) + "/bench/shape-100k-gdal.raw");
    const QStringList args{"-q", "-burn", "1", "-ot", "Byte", "-of", "ENVI", "-ts", QString::number(kSide),
                           QString::number(kSide), QString::fromStdString(shapePath()), out};
    bool failed = false;
    const pairs::Side gdal{[&] { failed = failed || QProcess::execute("gdal_rasterize", args) != 0; },
                           [&] { std::filesystem::remove(out.toStdString()); }};
    pairs::comparePairs(state, "first paint / gdal_rasterize", 2.0, "at most 2.00", first.side(), gdal,
                        {.pairs = 5});
    first.close();
    if (failed)
        state.SkipWithError("gdal_rasterize failed or is missing");
}
BENCHMARK(BM_FirstPaintVsGdalRasterize)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LaterPaintVsFirstPaint(benchmark::State& state)
{
    makeFile();
    FirstPaint first;
    BenchMemoryDevice dev(kSide, kSide);
    Graphics g(&dev);
    g.setShapeFileObject("bench", shapePath()).setShapeColorNormal("bench").paintShapeFigures("bench");
    const pairs::Side later{[&] { g.paintShapeFigures("bench"); }};
    pairs::comparePairs(state, "later paint / first paint", 0.999, "below 1.00", later, first.side(), {.pairs = 5});
    first.close();
    dev.image().save(QString::fromStdString(std::string(MVK_BINARY_DIR) + "/bench/shape-100k.png"));
}
BENCHMARK(BM_LaterPaintVsFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int result = pairs::runPairedBenchmarks(argc, argv);
    if (gRssGrowthKb >= 0)
        std::printf("resident memory growth of the first paint: %ld KiB (file: %ld KiB)\n", gRssGrowthKb,
                    long(std::filesystem::file_size(shapePath()) / 1024));
    return result;
}
