// Private to the gdi implementation: the recorder behind a metafile DC (CreateEnhMetaFileA). The
// gdi calls hand it what they are asked to do, before any pixel work, and return at once: a
// recording DC has no pixels of its own.
#pragma once

#include "platform/gdi/emfDcSink.h"
#include "platform/gdi/emfWriter.h"
#include "platform/gdi/gdiObjects_qt.h"

#include <array>
#include <string>

namespace gdi {

class Recorder {
public:
    Recorder(const emf::WriterHeader& header, std::string file);

    emf::Writer& writer() { return _oWriter; }
    const std::string& file() const { return _cFile; }

    // A pen, brush or font selected into the DC: the same object in the metafile, selected there.
    void select(Obj* object);
    // FillRect with a brush of its own: recorded as a rectangle without pen in copy mode, which
    // every reader draws (the DC's selection and raster operation stay as they were).
    void fillRect(HDC__* dc, const RECT& rect, Brush* brush);
    // A figure's box with its corners in the order that gives it positive device extents (the same
    // figure for GDI; readers that do not normalise boxes draw it too).
    RECT box(HDC__* dc, int left, int top, int right, int bottom) const;
    // A block copy or stretch: the source pixels as they land in the destination's device rectangle,
    // recorded as a picture over that rectangle. The destination's mapping is the DC's own.
    void picture(HDC__* dest, const QRect& deviceRect, const QImage& pixels, DWORD rop);
    // The DC's clip region as it is now.
    void clip(HDC__* dc);

private:
    emf::Writer _oWriter;
    std::string _cFile;
    std::array<HGDIOBJ, 3> _aMade{}; // metafile object made for the selected pen, brush, font
};

inline Recorder* recorderOf(HDC__* dc) { return dc && dc->target ? dc->target->recorder() : nullptr; }

// The metafile handle for finished bytes (null when they hold no valid metafile).
HENHMETAFILE enhMetaFromBytes(std::vector<std::uint8_t> bytes);

} // namespace gdi
