// The printer canvas: the drawing area from page percentages, and a page printed to PDF.
#include "graphics/canvases/gPrinter.h"

#include "graphics/graphicsUtil.h"
#include "platform/gui/printerCanvas.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include "tests/common/require.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

std::string artifact(const std::string& name)
{
    const std::string dir = std::string(MVK_BINARY_DIR) + "/artifacts/graphics";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

class SquarePrinter : public GPrinter {
public:
    using GPrinter::GPrinter;
    int paints = 0;
    bool PrinterExpose(Event&) override
    {
        paintNew();
        // A page text after the picture, far outside its area: not cut by the picture's clip.
        SetFont(Font("Arial", 20));
        TextPrint("MMMM", POINT{100, 100});
        return false;
    }
    void paint() override
    {
        ++paints;
        // Black everywhere (the clip keeps it inside the drawing area), a red square in its middle.
        _oGraphics->setFillColor(16).setLineColor(16);
        _oGraphics->paintRectangle(-100000, -100000, 300000, 300000, 1);
        _oGraphics->setFillColor(Color(255, 0, 0)).setLineColor(Color(255, 0, 0));
        const double w = _oGraphics->_oDim.cx, h = _oGraphics->_oDim.cy;
        _oGraphics->paintRectangle(w / 4, h / 4, w / 2, h / 2, 1);
    }
};

TEST(GPrinterTest, DrawingAreaFromPagePercentages)
{
    PrintingDevice device("PDF,PDF," + artifact("area.pdf"));
    const SIZE page = PrinterCanvasSize(&device);
    ASSERT_GT(page.cx, 1000);
    const double W = page.cx, H = page.cy;
    using P = GPrinter::Percent;
    struct Case {
        P x, y, w, h;
        LONG ex, ey, ew, eh;
    };
    const Case cases[] = {
        {22.0, 10.0, 56.0, -1.0, whole(W * 0.22), whole(H * 0.10), whole(W * 0.56), whole(W * 0.56)},
        {-1.0, 20.0, 75.0, 75.0, whole(H * 0.20), whole(H * 0.20), whole(W * 0.75), whole(H * 0.75)},
        {P{}, P{}, P{}, P{}, 0, 0, page.cx, page.cy},
        {10.0, 10.0, 0.0, 50.0, whole(W * 0.1), whole(H * 0.1), page.cx, whole(H * 0.5)},
        {-5.0, 0.0, -5.0, 0.0, 0, 0, page.cx, page.cy},
        {12.5, 20.0, -1.0, 40.0, whole(W * 0.125), whole(H * 0.2), whole(H * 0.4), whole(H * 0.4)},
    };
    for (const Case& c : cases) {
        GPrinter job("area", &device, c.x, c.y, c.w, c.h);
        EXPECT_EQ(job.areaX(), c.ex);
        EXPECT_EQ(job.areaY(), c.ey);
        EXPECT_EQ(job.areaWidth(), c.ew);
        EXPECT_EQ(job.areaHeight(), c.eh);
        EXPECT_EQ(job._oGraphics->_oOrigin.x, c.ex);
        EXPECT_EQ(job._oGraphics->_oDim.cx, c.ew);
        EXPECT_EQ(job._oGraphics->getDeviceType(), 1);
        EXPECT_EQ(job._oGraphics->_nPixProInchX, 600u);
    }
    // Without a device the job makes a default one.
    GPrinter own("own", nullptr);
    EXPECT_NE(own.Device(), nullptr);
}

TEST(GPrinterTest, PagePrintedToPdfShowsThePictureInItsArea)
{
    const std::string pdf = artifact("gprinter_page.pdf");
    std::filesystem::remove(pdf);
    PrintingDevice device("PDF,PDF," + pdf);
    SquarePrinter job("square", &device, 22.0, 10.0, 56.0, -1.0);
    ASSERT_TRUE(job.Start());
    EXPECT_EQ(job.paints, 1);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    job.Destroy();
    EXPECT_EQ(job._oGraphics, nullptr);

    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    MVK_REQUIRE(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils)");
    const std::string stem = artifact("gprinter_page");
    // 60 dpi: one tenth of the printer's pixels.
    ASSERT_EQ(QProcess::execute(pdftoppm, {"-r", "60", "-png", "-singlefile", QString::fromStdString(pdf),
                                           QString::fromStdString(stem)}),
              0);
    QImage img(QString::fromStdString(stem + ".png"));
    ASSERT_FALSE(img.isNull());
    const SIZE page = PrinterCanvasSize(&device);
    // The page's printable area may have margins: find the black area and check its size.
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height() - 45; ++y) // above the page text
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 40 && qRed(img.pixel(x, y)) < 40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    const double side = page.cx * 0.56 / 10.0;
    EXPECT_NEAR(right - left + 1, side, 2.0);
    EXPECT_NEAR(bottom - top + 1, side, 2.0);
    // The area's lower edge lies 10 % of the printable height above the printable area's bottom:
    // the page is larger than the printable area by its margins, equal on top and bottom.
    const double marginY = (img.height() - page.cy / 10.0) / 2.0;
    EXPECT_NEAR(img.height() - marginY - (bottom + 1), page.cy * 0.10 / 10.0, 3.0);
    // The page text at the lower left of the printable area is printed (dark pixels there).
    int dark = 0;
    for (int y = img.height() - 40; y < img.height(); ++y)
        for (int x = 0; x < 60; ++x)
            dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 5);
    // The red square in the middle of the area.
    const QRgb mid = img.pixel((left + right) / 2, (top + bottom) / 2);
    EXPECT_GT(qRed(mid), 200);
    EXPECT_LT(qGreen(mid), 60);
}

} // namespace
