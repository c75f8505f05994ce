// The draw-object base of the graphics kit and the device protocol a drawing context draws through.
#pragma once

#include "graphics/graphicsTypes.h"
#include "platform/gdi/gdi.h"

#include <array>
#include <cstdint>
#include <functional>

class Graphics;
class ObjectShape;

// A toolbar a device window shows: who owns it and how high it is; whether it is flat and shown,
// and how it is repainted (a flat toolbar over the canvas is repainted after a full redraw).
struct GraphicsToolbar {
    const void* owner = nullptr;
    LONG height = 0;
    bool flat = false;
    bool visible = true;
    std::function<void()> repaint;
};

// What a device answers its drawing context (screen window, printer job, memory canvas, metafile).
//
// A screen window keeps one window DC for its life (GetDC on its handle, or a DC bound to its
// surface image) with the kit's upward mapping: MM_ANISOTROPIC, window extent (w, -h), viewport
// extent (w, h), viewport origin (0, h - 1), h being the client height including the toolbar; its
// draw() runs object.drawWith(thatDc). Keeping the DC keeps the clip region the context selects.
// A memory canvas answers its memory DC from bitmapDc() and draws with object.drawWith(nullptr);
// a printer job attaches its page DC like a window; a metafile canvas answers metafileDc().
class Window;

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;
    // _NDEVICETYP: 0 screen window, 1 printer job, 2 memory canvas, 3 enhanced-metafile canvas.
    virtual int deviceType() const = 0;
    // The drawable area in device pixels; the context uses its size.
    virtual BoundingBox canvasArea() const = 0;
    // Makes the object draw itself at once; screen windows and printer pages attach their DC to it
    // for the call (ObjectShape::drawWith).
    virtual void draw(ObjectShape& object) = 0;
    // The window's toolbar, if it has one (screen windows only); null otherwise.
    virtual const GraphicsToolbar* toolbar() const { return nullptr; }
    // True for windows that keep their toolbar inside the canvas (shell and scrolling windows).
    virtual bool keepsToolbarInCanvas() const { return false; }
    // _PBITMAPDC (memory canvas) and _PMETAFILEDC (metafile canvas).
    virtual HDC bitmapDc() const { return nullptr; }
    virtual HDC metafileDc() const { return nullptr; }
    // BACKGROUND: the window erases its background in this colour.
    virtual void setBackground(COLORREF color) {}
    // The window whose mouse pointer shows that a long drawing runs; null for devices without one.
    virtual Window* pointerWindow() { return nullptr; }
};

// Base of every draw object: made for one operation, drawn once through the device, destroyed.
class ObjectShape {
public:
    explicit ObjectShape(Graphics* graphics) : _oGraphics(graphics) {}
    virtual ~ObjectShape() = default;
    ObjectShape(const ObjectShape&) = delete;
    ObjectShape& operator=(const ObjectShape&) = delete;

    // Draws on the DC of pass 1 and, for screen windows, of pass 2.
    virtual void draw() = 0;
    void destroy() { _oGraphics = nullptr; }

    // Runs draw() with the device's DC attached as the object's handle (what a device's draw does).
    void drawWith(HDC dc)
    {
        HDC old = _hHandle;
        _hHandle = dc;
        draw();
        _hHandle = old;
    }
    HDC handle() const { return _hHandle; }

    // Pass 1: the device's DC by device type; pass 2: the backing bitmap's DC of a screen window.
    HDC selectDrawDc(int pass) const;
    // A new 8 x 8 pattern brush from 64 pixels in DIB order (bottom row first, blue in the low byte).
    static HBRUSH createBmpBrush(const std::array<std::uint32_t, 64>& colours);

    Graphics* _oGraphics = nullptr;

private:
    HDC _hHandle = nullptr;
};

// Reads the device resolution into the context (pass 1 only).
class ObjectDeviceValues : public ObjectShape {
public:
    explicit ObjectDeviceValues(Graphics* g) : ObjectShape(g) {}
    void draw() override;
};
