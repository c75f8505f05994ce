// Print-job pages for the gdi layer: the page size before a job runs and a DC on the running page.
#include "platform/gui/printerCanvas.h"

#include "platform/gdi/gdi_qt.h"
#include "platform/gui/printing_qt.h"

#include <QPageLayout>

namespace {

// Drawing surface for the gdi layer on the job's running page; it keeps a reference to the
// Printer, so the Printer must outlive the DC.
class PrinterPageTarget : public GdiTarget {
public:
    explicit PrinterPageTarget(const Printer& job) : job_(job)
    {
        // The resolution and fallback size are fixed once here from the device; without a device
        // the resolution is 600 and the fallback is {0, 0}.
        dpi_ = job.Device() != nullptr ? job.Device()->Resolution() : 600;
        fallback_ = PrinterCanvasSize(job.Device());
    }
    // Null outside a running job, so drawing through the DC then does nothing.
    QPainter* painter() override { return printerPainter(job_); }
    QSize size() override
    {
        SIZE s = job_.PageSize();
        // Outside a job PageSize is {0, 0}, so the device's canvas size is reported instead.
        if (s.cx <= 0 || s.cy <= 0)
            s = fallback_;
        return QSize(s.cx, s.cy);
    }
    int dpiX() const override { return dpi_; }
    int dpiY() const override { return dpi_; }
    int technology() const override { return DT_RASPRINTER; }

private:
    const Printer& job_;
    int dpi_ = 600;
    SIZE fallback_{};
};

} // namespace

SIZE PrinterCanvasSize(const PrintingDevice* device)
{
    if (device == nullptr || !device->IsValid())
        return SIZE{};
    std::unique_ptr<QPrinter> printer = makeDefaultPrinter(*device);
    if (!printer)
        return SIZE{};
    const QRect r = printer->pageLayout().paintRectPixels(printer->resolution());
    return SIZE{r.width(), r.height()};
}

HDC CreatePrinterPageDC(const Printer& job) { return gdiCreateDcForTarget(std::make_unique<PrinterPageTarget>(job)); }

void EndPrinterPageClip(const Printer& job, HDC pageDc)
{
    // The DC clip and the painter clip are cleared separately; either step is skipped when its
    // target is absent.
    if (pageDc)
        SelectClipRgn(pageDc, nullptr);
    if (QPainter* p = printerPainter(job))
        p->setClipping(false);
}
