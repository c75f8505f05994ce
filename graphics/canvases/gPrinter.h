// GPRINTER: a print job with a drawing context (device type 1) on a rectangle of the printed page,
// the drawing area, given in percent of the page. It has the PAINT / PAINTNEW protocol of the graphic
// windows, so a picture that a window draws in its paint() can be drawn on paper by the same code:
//
//   class ViewPrinter : public GPrinter {
//   public:
//       ViewPrinter(PrintingDevice* device) : GPrinter("Map", device, 12.5, 20, 75, -1) {}
//       bool PrinterExpose(Event& page) override
//       {
//           TextPrint("Caption", POINT{100, 100});   // page texts first
//           paintNew();                               // then the picture through paint()
//           return false;                             // one page
//       }
//       void paint() override { _oGraphics->paintFrameCanvas(); }
//   };
//   ViewPrinter job(&device);
//   job.Start();
//
// The drawing area: left edge x % of the page width; lower edge y % of the page height above the
// page's lower edge; width w % of the page width; height h % of the page height. A negative x takes
// y % of the page height (when y > 0), a negative y the left edge just computed; a negative w takes
// h % of the page height (when h > 0), a negative h the width just computed (a square area). A
// missing percentage, an edge below 0 gives 0; a size of 0 or less gives the whole page.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_CANVASES
#error "graphics/canvases/ is for targets that link mvk_graphics_canvases"
#endif

#include "graphics/graphics.h"
#include "platform/gui/printing.h"

#include <memory>
#include <optional>

namespace gprinter_detail {
// Holds the printing device a job makes for itself when it is given none.
struct OwnDevice {
    std::unique_ptr<PrintingDevice> device;
    PrintingDevice* pick(PrintingDevice* given);
};
} // namespace gprinter_detail

class GPrinter : private gprinter_detail::OwnDevice, public Printer, public GraphicsDevice {
public:
    using Percent = std::optional<double>;
    // A missing or null device: a new PrintingDevice made without arguments (the default printer).
    GPrinter(const std::string& jobName, PrintingDevice* device, Percent xPercent = {}, Percent yPercent = {},
             Percent widthPercent = {}, Percent heightPercent = {});
    ~GPrinter() override;

    Graphics* _oGraphics = nullptr; // null after Destroy
    int _nDeviceTyp = 1;

    // Empty hook: the subclass draws the page's picture here through _oGraphics.
    virtual void paint() {}
    // Draws the picture now: clipped to the drawing area, through paint(). Call it from the page
    // callback (PrinterExpose).
    void paintNew();
    void Destroy() override;

    // ---- Device protocol ----
    int deviceType() const override { return _nDeviceTyp; }
    BoundingBox canvasArea() const override;
    void draw(ObjectShape& object) override;

    LONG areaX() const { return _nAreaX; }
    LONG areaY() const { return _nAreaY; }
    LONG areaWidth() const { return _nAreaWidth; }
    LONG areaHeight() const { return _nAreaHeight; }

protected:
    LONG _nAreaX = 0;
    LONG _nAreaY = 0;
    LONG _nAreaWidth = 0;
    LONG _nAreaHeight = 0;

private:
    SIZE pageSize() const;
    void releaseKit();

    HDC _hPageDc = nullptr;
    LONG _nMappedHeight = -1;
    LONG _nMappedWidth = -1;
    SIZE _oInitPage{};
};
