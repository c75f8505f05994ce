// Flood fill of a 2000 x 2000 area with walls to go round: the drawing layer's ExtFloodFill
// (surface mode, solid brush) against a plain 4-connected span fill written here over the raw
// QImage. Prints the ratio of the two (goal: at most 2).
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "ratioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 2000;
constexpr QRgb kWall = 0xff0000ffu;
constexpr QRgb kFirst = 0xffffffffu;
constexpr QRgb kSecond = 0xffff0000u;

// White canvas with horizontal walls every 50 rows, each with one gap at alternating ends, so the
// area snakes through the whole canvas.
QImage canvas()
{
    QImage img(kSize, kSize, QImage::Format_RGB32);
    img.fill(kFirst);
    for (int y = 25, k = 0; y < kSize; y += 50, ++k) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kSize; ++x)
            line[x] = kWall;
        line[k % 2 ? 5 : kSize - 6] = kFirst;
    }
    return img;
}

// The reference: scanline fill with a stack of seeds, written straight into the image.
void spanFill(QImage& img, int sx, int sy, QRgb from, QRgb to)
{
    const int w = img.width(), h = img.height();
    std::vector<std::pair<int, int>> seeds{{sx, sy}};
    while (!seeds.empty()) {
        auto [x, y] = seeds.back();
        seeds.pop_back();
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        if (line[x] != from)
            continue;
        int l = x, r = x;
        while (l > 0 && line[l - 1] == from)
            --l;
        while (r < w - 1 && line[r + 1] == from)
            ++r;
        for (int i = l; i <= r; ++i)
            line[i] = to;
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const QRgb* n = reinterpret_cast<const QRgb*>(img.constScanLine(ny));
            bool run = false;
            for (int i = l; i <= r; ++i) {
                const bool open = n[i] == from;
                if (open && !run)
                    seeds.emplace_back(i, ny);
                run = open;
            }
        }
    }
}

void BM_ExtFloodFill(benchmark::State& state)
{
    QImage img = canvas();
    HDC dc = gdiCreateDcForImage(&img);
    HBRUSH brushes[2] = {CreateSolidBrush(gdiColorOf(kSecond)), CreateSolidBrush(gdiColorOf(kFirst))};
    HGDIOBJ old = SelectObject(dc, brushes[0]);
    int k = 0;
    for (auto _ : state) {
        // Alternately white to red and back, so every run fills the same area.
        SelectObject(dc, brushes[k]);
        ExtFloodFill(dc, 0, 0, gdiColorOf(k ? kSecond : kFirst), FLOODFILLSURFACE);
        k ^= 1;
        benchmark::ClobberMemory();
    }
    SelectObject(dc, old);
    DeleteObject(brushes[0]);
    DeleteObject(brushes[1]);
    DeleteDC(dc);
}
BENCHMARK(BM_ExtFloodFill)->Unit(benchmark::kMillisecond);

void BM_PlainSpanFill(benchmark::State& state)
{
    QImage img = canvas();
    int k = 0;
    for (auto _ : state) {
        spanFill(img, 0, 0, k ? kSecond : kFirst, k ? kFirst : kSecond);
        k ^= 1;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainSpanFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv, [](const RatioReporter& r) {
        r.ratio("ExtFloodFill / plain span fill time ratio", "BM_ExtFloodFill", "BM_PlainSpanFill", "at most 2.00");
    });
}
