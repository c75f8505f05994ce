// The pages of a print job as a drawing surface of the gdi layer.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gui/printing.h"

// The printable area of the device's pages in printer pixels, as the pages of a job on the device
// will have it (known before the job runs). {0, 0} for a missing or invalid device.
SIZE PrinterCanvasSize(const PrintingDevice* device);

// A DC that draws on the current page of the job while it runs (Start) and does nothing outside it.
// Pixel (0, 0) is the top left of the printable area; the resolution is the device's. The DC may be
// kept across pages and jobs; the caller deletes it with DeleteDC.
HDC CreatePrinterPageDC(const Printer& job);

// Ends the clipping that drawing through such a DC left on the running page, so that the job's own
// page texts (Printer::TextPrint) are not cut by it. Nothing outside a job.
void EndPrinterPageClip(const Printer& job, HDC pageDc);
