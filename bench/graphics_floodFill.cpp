// Flood fill of a 2000 x 2000 area with walls to go round: the drawing layer's ExtFloodFill
// (surface mode, solid brush) against a plain 4-connected span fill written here over the raw
// QImage, in interleaved pairs. Prints the median ratio of the two and its range (goal: at most 2).
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "pairedRatio.h"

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

// Both sides fill the same snaking area of their own canvas, alternately white to red and back, so
// that every run fills the same pixels.
void BM_FloodFillPairs(benchmark::State& state)
{
    QImage ours = canvas(), plain = canvas();
    HDC dc = gdiCreateDcForImage(&ours);
    HBRUSH brushes[2] = {CreateSolidBrush(gdiColorOf(kSecond)), CreateSolidBrush(gdiColorOf(kFirst))};
    HGDIOBJ old = SelectObject(dc, brushes[0]);
    int k = 0, j = 0;
    const pairs::Side extFloodFill{[&] {
        SelectObject(dc, brushes[k]);
        ExtFloodFill(dc, 0, 0, gdiColorOf(k ? kSecond : kFirst), FLOODFILLSURFACE);
        k ^= 1;
    }};
    const pairs::Side spanFillSide{[&] {
        spanFill(plain, 0, 0, j ? kSecond : kFirst, j ? kFirst : kSecond);
        j ^= 1;
    }};
    pairs::comparePairs(state, "ExtFloodFill / plain span fill", 2.0, "at most 2.00", extFloodFill, spanFillSide,
                        {.pairs = 15});
    if (ours != plain)
        state.SkipWithError("the two fills left different pixels");
    SelectObject(dc, old);
    DeleteObject(brushes[0]);
    DeleteObject(brushes[1]);
    DeleteDC(dc);
}
BENCHMARK(BM_FloodFillPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return pairs::runPairedBenchmarks(argc, argv);
}
