// Private to the gdi implementation: the records behind GDI handles and device contexts.
#pragma once

#include "platform/gdi/gdi_qt.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette };

// Records are never given back to the system: a deleted one waits in a pool of its kind for reuse,
// so a stale handle still points at a record and is refused by its `alive` flag. The magic number
// at the very start tells object records from DC records (neither type is polymorphic).
constexpr std::uint32_t kObjMagic = 0x4F424A31; // "OBJ1"
constexpr std::uint32_t kDcMagic = 0x44435231;  // "DCR1"

struct Obj {
    explicit Obj(Kind k) : kind(k) {}
    std::uint32_t magic = kObjMagic;
    bool alive = true;
    Kind kind;
    bool stock = false;
    int selected = 0; // number of DCs that have it selected
};

struct Pen : Obj {
    Pen() : Obj(Kind::Pen) {}
    UINT style = PS_SOLID; // PS_SOLID .. PS_INSIDEFRAME
    int width = 1;         // logical units; 0 and 1 are one pixel
    COLORREF color = 0;
    bool geometric = false;
    UINT cap = PS_ENDCAP_ROUND;
    UINT join = PS_JOIN_ROUND;
};

struct Brush : Obj {
    Brush() : Obj(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern; // BS_DIBPATTERN: top-down RGB32
};

struct Font : Obj {
    Font() : Obj(Kind::Font) {}
    LOGFONTA lf;
    QFont font;
};

struct Bitmap : Obj {
    Bitmap() : Obj(Kind::Bitmap) {}
    QImage image; // Format_RGB32
    bool mono = false;
};

struct Region : Obj {
    Region() : Obj(Kind::Region) {}
    QRegion rgn;
};

struct Palette : Obj {
    Palette() : Obj(Kind::Palette) {}
};

Obj* lookup(HGDIOBJ h);
template <class T> T* lookupAs(HGDIOBJ h, Kind k)
{
    Obj* o = lookup(h);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline HGDIOBJ handleOf(Obj* o) { return reinterpret_cast<HGDIOBJ>(o); }

struct DcState {
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr; // memory DCs only
    int mapMode = MM_TEXT;
    QPoint wOrg{0, 0}, vOrg{0, 0};
    QPoint wExt{1, 1}, vExt{1, 1};
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = 0;
    UINT textAlign = 0;
    QPoint cur{0, 0};
    int stretchMode = BLACKONWHITE;
    QPoint brushOrg{0, 0};
    bool hasClip = false;
    QRegion clip; // device units
    // The path in logical units: its figures, each a list of points; open between BeginPath and
    // EndPath, ready for StrokeAndFillPath after EndPath.
    enum class PathState { None, Open, Ready } path = PathState::None;
    std::vector<std::vector<QPoint>> figures;
    bool newFigure = true; // the next point starts a figure
};

} // namespace gdi

struct HDC__ {
    std::uint32_t magic = gdi::kDcMagic;
    bool alive = true;
    gdi::DcState s;
    std::unique_ptr<GdiTarget> target;
    bool memory = false;
    bool painterClipDirty = true;
};

namespace gdi {
HDC__* lookupDc(HDC h);
} // namespace gdi
