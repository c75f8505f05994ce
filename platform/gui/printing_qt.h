// Private to the platform layer: the Qt side of print jobs, for the drawing layers that draw on
// printer pages.
#pragma once

#include "platform/gui/printing.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

struct PrinterJob
{
    std::unique_ptr<QPrinter> printer;
    QPainter painter; // active while the job runs (between the pages' PrinterExpose calls)
    // A PDF job prints into a file of the process's own (held in memory; see printing.cpp), and the
    // PDF file is saved from it when the job, or the run it belongs to, ends.
    int scratchFd = -1;
    bool saveTried = false; // its PDF file was saved, or tried to be: not again

    PrinterJob() = default;
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;
    ~PrinterJob();
};

// The painter of a running job's current page (null outside Start). Pixel (0,0) is the top left of
// the printable area; the transform is the identity.
QPainter* printerPainter(const Printer& job);

// The QPrinter for a device: CUPS or PDF output at the device's resolution.
std::unique_ptr<QPrinter> makeDefaultPrinter(const PrintingDevice& device);
