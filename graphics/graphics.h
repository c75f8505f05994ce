// GRAPHICS: the drawing context of the graphics kit. One context is bound to one device for its
// whole life (screen window, printer job, memory canvas, metafile canvas); it holds the drawing
// state, the world coordinate system and, for screen windows, the backing bitmap. Every drawing
// operation runs one paint cycle: a draw object is made, drawn through the device, destroyed.
#pragma once

#include "foundation/systemFunc.h"
#include "graphics/colorTable.h"
#include "graphics/graphicsTypes.h"
#include "graphics/imageSource.h"
#include "graphics/objectShape.h"
#include "graphics/pictureFault.h"
#include "platform/gdi/gdi.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShapeHandle;

// What a family of the kit attaches to a context when it is first needed (the shape-file
// registry): the context owns it, and when the context goes it calls destroy() once, then deletes it.
class GraphicsAttachment {
public:
    virtual ~GraphicsAttachment() = default;
    virtual void destroy() = 0;
};

// The program-wide colour table (codes 1 to n), filled once by the first context.
std::vector<ColorEntry>& gaFarbTabelle();
void SETCOLORARRAY();


// A colour argument: a colour code of the table or a colour object.
struct ColorArg {
    ColorArg(int code) : isCode(true), code(code) {}
    ColorArg(double code) : isCode(true), code(code) {}
    ColorArg(const Color& color) : isCode(false), color(color) {}
    bool isCode;
    double code = 0;
    Color color;
};

// A font argument: a face name, a number used as pitch and family, or none (keeps the current one).
struct FontArg {
    FontArg() = default;
    FontArg(int pitchAndFamily) : FontArg(double(pitchAndFamily)) {}
    FontArg(double pitchAndFamily) : kind(Number), number(pitchAndFamily) {}
    FontArg(std::string face) : kind(Face), face(std::move(face)) {}
    FontArg(const char* face) : FontArg(std::string(face ? face : "")) {}
    enum Kind { None, Number, Face } kind = None;
    double number = 0;
    std::string face;
};

class Graphics {
public:
    // Whole canvas of the device.
    explicit Graphics(GraphicsDevice* device);
    // Sub-rectangle of that size at the canvas's lower-left corner.
    Graphics(GraphicsDevice* device, LONG width, LONG height);
    // Sub-rectangle with lower-left corner x/y and that size.
    Graphics(GraphicsDevice* device, LONG x, LONG y, LONG width, LONG height);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Graphics& destroy();
    Graphics& internSetDevPar();
    Graphics& internGetDevValues();

    // ---- Colour conversions ----
    static COLORREF changeNum2Rgb(double code);
    static std::uint32_t changeNum2Bgr(double code);
    static COLORREF changeColor2Rgb(const Color& color);
    static std::uint32_t changeColor2Bgr(const Color& color);
    static Color changeRgb2Color(std::uint32_t rgb);
    static int changeRgb2Num(std::uint32_t rgb);
    static COLORREF changeRgb2Gray(std::uint32_t rgb);
    static COLORREF changeRgb2Invert(std::uint32_t rgb);

    // ---- Backing bitmap ----
    Graphics& internGenRefreshBmp();
    Graphics& internRefresh(const BoundingBox& area);
    Graphics& internFreeRefreshBmp();
    Graphics& internFreeSavedBmp();

    // ---- Fonts and reference points ----
    Graphics& internGenStringFont();
    Graphics& getOriginPoint(double& x, double& y, double width, double height, int align);
    Graphics& getOriginPointAngle(double& x, double& y, double width, double height, int align);
    // The text angle corrected for the shape of the canvas (degrees).
    double correctedFontAngle() const;

    // ---- State setters ----
    Graphics& setFillColor(const ColorArg& color);
    Graphics& setGradientColor(const ColorArg& color);
    Graphics& setBackgroundColor();
    Graphics& setBackgroundColor(const ColorArg& color);
    Graphics& setLineColor(const ColorArg& color);
    Graphics& setStringColor(const ColorArg& color);
    Graphics& setFillHatchColor(const ColorArg& color);
    int setColorCode(int red, int green, int blue);
    Graphics& setFillHatch(int code);
    Graphics& setFillPattern(const std::vector<std::vector<ColorArg>>& rows);
    Graphics& setLineWidth(int width);
    Graphics& setLinePattern(int style);
    Graphics& setLineCap(int cap);
    Graphics& setRasterMode(int mode);
    Graphics& setMarkerSize(double points);
    Graphics& setMarkerSurface(int code);
    Graphics& setMarkerLineWidth(int width);
    Graphics& setStringShadow(double depth, const ColorArg& color, int direction);
    Graphics& setStringFont(const FontArg& font, std::optional<double> width = {}, std::optional<double> height = {},
                            std::optional<double> design = {}, std::optional<double> sizeMode = {},
                            std::optional<double> angle = {}, std::optional<double> quality = {});
    Graphics& setWorldSystem(double factorX, double factorY);
    Graphics& setWorldOrigin(double x, double y);
    Graphics& setWorldSysNorm(std::optional<bool> centre = {});
    Graphics& setClipRegion();
    Graphics& setClipRegion(double x, double y, double width, double height, int world = 0, int align = 0);
    Graphics& setBlackAndWhite(bool on = true);

    // ---- Getters ----
    double getPhysCoordX(double worldX) const;
    double getPhysCoordY(double worldY) const;
    double getWorldCoordX(double pixelX) const;
    double getWorldCoordY(double pixelY) const;
    double getWorldPointX(double points) const;
    double getWorldPointY(double points) const;
    LONG getDeviceWidth() const { return _nMaxWidth; }
    LONG getDeviceHeight() const { return _nMaxHeight; }
    int getDeviceType() const;
    double getStringWidth(const std::string& text);
    double getStringHeight(const std::string& text);

    // ---- Paint methods ----
    Graphics& paintRectangle(double x, double y, double width, double height, int fill = 0, int align = 0);
    Graphics& paintRectangleAligned(double x1, double y1, double x2, double y2, int fill = 0, int align = 0);
    Graphics& paintLine(double x1, double y1, double x2, double y2);
    Graphics& paintEraseCanvas();
    Graphics& paintGradientCanvas(std::optional<double> intensity = {}, std::optional<int> direction = {});
    Graphics& paintSpotCanvas(std::optional<double> intensity = {}, std::optional<int> mode = {});
    Graphics& paintFrameCanvas();
    Graphics& paintMarker(double x, double y);
    Graphics& paintString(double x, double y, const std::string& text, int align = 0, int backMode = 10);
    Graphics& paintStringShadow(double x, double y, const std::string& text, int align = 0);
    Graphics& paintString3D(double x, double y, const std::string& text, int align = 0);
    Graphics& paintSpotArea(double x, double y, double width, double height, std::optional<double> intensity = {},
                            int align = 0, std::optional<int> mode = {});

    // ---- Picture files and pictures ----
    // The canvas (or an area in world units, lower-left corner or reference point align) written as a
    // BMP file, through the picture service, or as a GIF file. They do nothing on a printer. fault,
    // where given, tells how the save ended (graphics/pictureFault.h; NotMade on a printer).
    Graphics& setBmpCanvasToFile(const std::string& file, PictureFault* fault = nullptr);
    Graphics& setBmpAreaToFile(double x, double y, double width, double height, const std::string& file, int align = 0,
                               PictureFault* fault = nullptr);
    Graphics& setImgCanvasToFile(const std::string& file, PictureFault* fault = nullptr);
    Graphics& setImgAreaToFile(double x, double y, double width, double height, const std::string& file, int align = 0,
                               PictureFault* fault = nullptr);
    Graphics& setGifCanvasToFile(const std::string& file, PictureFault* fault = nullptr);
    Graphics& setGifAreaToFile(double x, double y, double width, double height, const std::string& file, int align = 0,
                               PictureFault* fault = nullptr);
    // A bitmap (see ImageSource) stretched over the canvas, tiled over it, at its own size at the world
    // origin, at its own size at a point, or stretched to a box. transColor is an RGB value (9999: the
    // picture's upper-left pixel); turn 0 to 5 (+10: colours inverted first).
    Graphics& paintBmpCanvas(const ImageSource& source, bool transparent = false, std::uint32_t transColor = 9999, int turn = 0);
    Graphics& paintBmpRepeat(const ImageSource& source, bool transparent = false, std::uint32_t transColor = 9999, int turn = 0);
    Graphics& paintBmpRestore(const ImageSource& source, bool transparent = false, std::uint32_t transColor = 9999, int turn = 0);
    Graphics& paintBmpOriginal(double x, double y, const ImageSource& source, int align = 0, bool transparent = false,
                               std::uint32_t transColor = 9999, int turn = 0);
    Graphics& paintBmpStretched(double x, double y, double width, double height, const ImageSource& source, int align = 0,
                                bool transparent = false, std::uint32_t transColor = 9999, int turn = 0);
    // A picture file rendered straight into the canvas (size 0: its own size at the device's resolution).
    Graphics& paintBmpDirect(double x, double y, double width, double height, const std::string& file, int align = 0);
    // An enhanced metafile played into a box (size 0: the whole canvas) or over the whole canvas.
    Graphics& paintEnhMetaArea(double x, double y, double width, double height, const std::string& file, int align = 0);
    Graphics& paintEnhMetaCanvas(const std::string& file);

    // ---- Shape files (graphics/shapefile/) ----
    // Files are opened under a name of the caller's choosing and named in every later call; a name that
    // is not registered makes a call do nothing (the queries then answer a count or type of 0). The
    // methods marked "registry" make the context's shape-file registry when it has none; the others do
    // nothing without one. Query results come back through the reference arguments.
    Graphics& setShapeFileObject(const std::string& name, const std::string& path); // registry
    Graphics& setShapeFileClose(const std::string& name);
    Graphics& paintShapeFigures(const std::string& name);
    Graphics& setShapeSelectBox(const std::string& name, double x1, double y1, double x2, double y2); // registry
    Graphics& setShapeUnselectBox(const std::string& name);
    Graphics& setShapeSelectArea(const std::string& name, double x, double y, double width, double height); // registry
    Graphics& setShapeUnselectArea(const std::string& name);
    Graphics& setShapeExtractRec(const std::string& name, const std::vector<double>& positions, bool invert = false);
    Graphics& setShapeUnextractRec(const std::string& name);
    Graphics& setShapeColorNormal(const std::string& name); // registry
    Graphics& setShapeColorTrans(const std::string& name);  // registry
    Graphics& setShapeColorRandom(const std::string& name); // registry
    Graphics& setShapeColorArray(const std::string& name, const std::optional<std::vector<std::uint32_t>>& colors); // registry
    Graphics& getShapeFileBox(const std::string& name, std::uint32_t& count, ShapeBox& box); // registry
    Graphics& getShapeFigBoxRec(const std::string& name, double position, std::int32_t& recordNumber, int& type,
                                ShapeBox& box, std::uint32_t& partCount); // registry
    Graphics& getShapeFigBoxId(const std::string& name, double recordNumber, std::uint32_t& position, int& type,
                               ShapeBox& box, std::uint32_t& partCount); // registry
    Graphics& getShapeFigCoordRec(const std::string& name, double position, std::int32_t& recordNumber, int& type,
                                  ShapeCoords& coords); // registry
    Graphics& getShapeFigCoordId(const std::string& name, double recordNumber, std::uint32_t& position, int& type,
                                 ShapeCoords& coords); // registry
    // Opens the file under its own path as name and paints it: random colours filled, or outlines in
    // the current colours; point records as pixels (marker 1) or crosses (any other marker).
    Graphics& paintShapeCanvas(const std::string& path, bool randomColors, std::optional<double> marker = {});
    // Five pixels in the line colour in the shape of a plus sign at a world point.
    Graphics& paintCross(double x, double y);
    // ---- Charts ----
    // A cartesian chart is drawn with one origin (x0, y0) in world units and one chart description
    // (an array of 59 elements): optionally setAutoScale, then paintChartEmpty, which completes the
    // description in place (defaults written back) and draws the frame, then the data charts, which
    // read the completed description. The pie chart and the legend stand alone.
    Graphics& paintChartEmpty(double x0, double y0, const Array& chart = nullptr);
    // Rounded axis ranges and steps from the data (mode: how the y range is taken from the rows);
    // moves the origin (when given) where an axis is re-divided to put the value 0 on it.
    Graphics& setAutoScale(const Array& chart, const Array& data, double xIntervals, double yIntervals,
                           const ArrayValue& mode = {}, double* x0 = nullptr, double* y0 = nullptr);
    // A copy of the data rows with x values, y values or both passed through the functions.
    Array setLogarithmic(const Array& data, const std::function<double(double)>& fx,
                         const std::function<double(double)>& fy, const ArrayValue& mode = {});
    // count rows {x, f(x)} at equal steps from the smaller to the greater end of the interval.
    Array setMathGraphArray(const std::function<double(double)>& f, double from, double to, double count);
    Graphics& paintChartBar(double x0, double y0, const Array& chart, const Array& data, const ArrayValue& colour = {});
    Graphics& paintChartPillar(double x0, double y0, const Array& chart, const Array& data,
                               const Array& colours = nullptr);
    Graphics& paintChartMultiBar(double x0, double y0, const Array& chart, const Array& data,
                                 const Array& colours = nullptr, const ArrayValue& overlap = {});
    Graphics& paintChartLine(double x0, double y0, const Array& chart, const Array& data, const ArrayValue& markers = {},
                             const ArrayValue& colour = {});
    Graphics& paintChartScatter(double x0, double y0, const Array& chart, const Array& data);
    Graphics& paintChartSpline(double x0, double y0, const Array& chart, const Array& data,
                               const ArrayValue& smoothing = {}, const ArrayValue& markers = {},
                               const ArrayValue& colour = {});
    Graphics& paintChartIntegral(double x0, double y0, const Array& chart, const Array& data,
                                 const Array& colours = nullptr, const ArrayValue& lines = {},
                                 const ArrayValue& markers = {});
    // Sectors {value, label, colour, pulled out} around (x, y) with radius r; mode 1 outlines them in
    // the line colour; labels may hold "%" (percentage) or "#" (value).
    Graphics& paintChartPie(double x, double y, double r, const Array& sectors, const ArrayValue& mode = {},
                            const ArrayValue& textColour = {});
    // A legend box of rows {text, colour[, line pattern]} placed by a reference point (align).
    Graphics& paintChartLegend(double x, double y, const Array& legend, const Array& entries,
                               const ArrayValue& align = {});

    // ---- Marker groups and splines ----
    // One marker of the context's marker style at every point (rows {x, y} or {x, y, colour}), each
    // shifted by dx, dy world units; a row with a colour sets the colour of it and the rows after it.
    Graphics& paintMarkerGroup(const Array& points, const ArrayValue& dx = {}, const ArrayValue& dy = {});
    Graphics& paintMarkerGroup(const std::vector<MarkerPoint>& points, double dx = 0.0, double dy = 0.0);
    // A smooth curve through or near the points (rows {x, y} or {x, y, tolerance in pixels}): bound 0
    // the natural interpolating cubic, above 0 a smoothing spline, -1 the bound 10000, below that the
    // straight polyline.
    Graphics& paintSpline(const Array& points, const ArrayValue& smooth = {});
    Graphics& paintSpline(std::vector<SplinePoint> points, double smooth = 0.0);
    // ---- Further drawing: areas, curves, control frames, gradient areas, ring text ----
    // (defined in graphics/objects, one file per draw object)
    // The area (world units; reference point align) filled with the background colour.
    Graphics& paintEraseArea(double x, double y, double width, double height, int align = 0);
    // Keeps a copy of an area of a screen window's backing bitmap (nothing on other devices), and
    // paints the kept copy at an area (nothing while none is kept).
    Graphics& setSaveArea(double x, double y, double width, double height, int align = 0);
    Graphics& paintSavedArea(double x, double y, double width, double height, int align = 0);
    // Cubic Bezier segments through rows {x, y}: 3k + 1 points are used; smooth mirrors the first
    // control point of every segment through its joint; fill 1 fills by the fill code (160: no fill).
    Graphics& paintBezier(const Array& points, bool smooth = false, int fill = 0);
    // A figure around a control on a screen window's canvas (origin: its lower-left corner in
    // pixels, y upward): 0 rounded rectangle, 1 ellipse and 2 circle through its corners, 3 and 4
    // stars of 6 and 12 points.
    Graphics& paintControl(const Window& control, int form, int fill);
    Graphics& paintControl(POINT origin, SIZE size, int form, int fill);
    // A gradient from the background colour towards the gradient colour laid over the whole canvas,
    // shown in the area: intensity 0 to 20 (default 6), direction 0 top, 1 bottom, 2 right, 3 left.
    Graphics& paintGradientArea(double x, double y, double width, double height,
                                std::optional<double> intensity = {}, std::optional<int> align = {},
                                std::optional<int> direction = {});
    // The text along a circle: placement 0 begins at the start angle, 2 centres on it, others end
    // there; direction 3 runs counter-clockwise, others clockwise and inside; align as
    // getOriginPoint for the ring's bounding square (10: the point is the centre).
    Graphics& paintStringRing(double x, double y, double radius, double startAngle, std::optional<int> placement,
                              std::optional<int> direction, const std::string& text,
                              std::optional<int> align = {});

    // The paint cycle: draw the object through the device, destroy it.
    Graphics& run(ObjectShape& object);

    // ---- Points, polylines, polygons, flood fills and pixel colours (graphics/objects) ----
    // Point arrays hold rows (arrays) of world coordinates; a group's offset is added to every
    // point before scaling, and an offset that is not a number counts as 0.
    // One pixel in the line colour.
    Graphics& paintPoint(double x, double y);
    // One pixel per row {x, y} or {x, y, colour}; a colour (code or colour object) holds for the
    // later rows until the next one, the line colour before the first.
    Graphics& paintPointGroup(const Array& points, const ArrayValue& dx = {}, const ArrayValue& dy = {});
    // A polyline with the line pen: rows {x, y} are its vertices (a third element is ignored), rows
    // {x1, y1, x2, y2} segments of their own; a vertex after a segment continues from its end.
    Graphics& paintLineGroup(const Array& points, const ArrayValue& dx = {}, const ArrayValue& dy = {});
    // A closed polygon through rows {x, y} with the outline pen; filled by the fill code (160 too,
    // solid) when fill is 1, outline only otherwise. Fewer than two distinct points draw nothing.
    Graphics& paintPolygon(const Array& points, const ArrayValue& fill = {});
    // Fills the area of the colour of the world point's pixel with the fill brush (160 solid).
    // Nothing on a printer or a metafile canvas; a screen window fills its backing bitmap and shows it.
    Graphics& paintFloodFill(double x, double y);
    // The RGB value of the canvas pixel at the world point (the backing bitmap's on a screen
    // window); 0xFFFFFFFF without a backing bitmap or outside it.
    std::uint32_t getPointColor(double x, double y);

    // ---- Ellipses, ellipse parts and rounded rectangles (graphics/objects) ----
    // Half axes rx, ry in world units; align names the point of the box that (x, y) gives (10 the
    // centre, 0 the lower-left corner), applied in device pixels. Fill 1 fills by the fill code,
    // except code 160, which means no fill here.
    Graphics& paintEllipse(double x, double y, double rx, double ry, int fill = 0, int align = 10);
    // Parts between two bearings in degrees (0 up, 90 right, clockwise from the start to the end
    // bearing), ending where the bearing's ray meets the ellipse: an open arc (never filled), a
    // segment closed by a chord, a sector closed by two radii.
    Graphics& paintEllipseCurve(double x, double y, double rx, double ry, double startAngle, double endAngle,
                                int align = 10);
    Graphics& paintEllipseSegment(double x, double y, double rx, double ry, double startAngle, double endAngle,
                                  int fill = 0, int align = 10);
    Graphics& paintEllipseSector(double x, double y, double rx, double ry, double startAngle, double endAngle,
                                 int fill = 0, int align = 10);
    // A rectangle with corners rounded by an ellipse of the corner width and height (world units);
    // align (0 the lower-left corner) applies in world units.
    Graphics& paintRectangleRounded(double x, double y, double width, double height, double cornerWidth,
                                    double cornerHeight, int fill = 0, int align = 0);

    // ---- Device identity and clip state ----
    // A stable identity of the device the context draws on: the same device gives the same value
    // for its whole life, two devices never the same; null when the context has no device.
    const void* deviceIdentity() const { return _oDevice; }
    // The clip the context selected last, as the clip fields record it (canvas pixels, lower-left
    // corner and size), and whether there is one at all: a context that never set a clip has none.
    struct ClipState {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool set = false;
    };
    ClipState saveClip() const;
    // Puts a saved clip back: its rectangle (in pixels), or, when it held none, no clip at all on
    // the device and the backing bitmap, with the clip fields cleared.
    Graphics& restoreClip(const ClipState& clip);
    // Removes the clip from the device and the backing bitmap; the clip fields become 0.
    Graphics& clearClipRegion();

    // ---- Fractal renderer (graphics/fractal/objectFractal.cpp) ----
    // An escape-time picture in an area in world units (reference point align, 0 the lower-left
    // corner). params: the parameter array (see objectFractal.h), checked and completed in place;
    // none gives the default picture. interruptible: on a screen window, hand pending messages on
    // while drawing (a newer render on the same window stops this one).
    Graphics& paintFractal(double x, double y, double width, double height, int align = 0, Array params = {},
                           bool interruptible = false);

    // A token that lives as long as the context: a weak reference to it tells whether the context
    // still exists (a window closed while messages were handled deletes its context).
    std::weak_ptr<const void> lifeToken() const { return _oLifeToken; }

    // ---- Own state, read by the kit's further features and by tests ----
    LONG fontPixHeight() const { return _nFontPixHeight; }
    double fontWidth() const { return _fFontWidth; }
    double fontHeight() const { return _fFontHeight; }
    const FontArg& fontFace() const { return _uFont; }
    int shadowDir() const { return _nShadowDir; }
    double shadowDepth() const { return _fShadowDepth; }
    COLORREF shadowColor() const { return _nShadowColor; }
    bool wholeCanvas() const { return _lWholeCanvas; }
    LONG refreshWidth() const { return _nRefreshWidth; }
    LONG refreshHeight() const { return _nRefreshHeight; }
    // The shape-file registry: made on first use by the shape-file operations; the context owns it.
    // (Defined with the registry in graphics/shapefile.)
    ShapeHandle* shapeHandle() const;
    void setShapeHandle(std::unique_ptr<ShapeHandle> handle);
    // The saved area of the further drawing features: DC, bitmap and the bitmap it displaced.
    void setSavedArea(HDC memDc, HBITMAP bitmap, HBITMAP displaced)
    {
        _pSaveMemDc = memDc;
        _pSaveBmp = bitmap;
        _pSaveBmpOld = displaced;
    }
    HBITMAP savedBitmap() const { return _pSaveBmp; }

    // ---- Published fields (draw objects and windows read them by name) ----
    GraphicsDevice* _oDevice = nullptr;
    POINT _oOrigin{};
    SIZE _oDim{};
    COLORREF _nBackgrColor = 0;
    COLORREF _nTextColor = 0;
    COLORREF _nLineColor = 0;
    COLORREF _nFillColor = 0;
    COLORREF _nFillHatchCol = 0;
    COLORREF _nGradientColor = 0;
    std::uint32_t _nPosX = 0;
    std::uint32_t _nPosY = 0;
    std::uint32_t _nFontDesign = 0;
    std::uint32_t _nFontQuality = 0;
    std::uint32_t _nFontRespond = 0;
    std::uint32_t _nPixProInchX = 0;
    std::uint32_t _nPixProInchY = 0;
    std::uint32_t _nClipX = 0;
    std::uint32_t _nClipY = 0;
    std::uint32_t _nClipWidth = 0;
    std::uint32_t _nClipHeight = 0;
    // True once a clip rectangle is selected (SETCLIPREGION); false for no clip.
    bool _lClipSet = false;
    LONG _nOriginX = 0;
    LONG _nOriginY = 0;
    LONG _nOffsetX = 0;
    LONG _nOffsetY = 0;
    LONG _nFillPattern = 0;
    LONG _nLineWidth = 0;
    LONG _nLinePattern = 0;
    LONG _nLineCap = 0;
    LONG _nRasterMode = 0;
    LONG _nScrollOffsX = 0;
    LONG _nScrollOffsY = 0;
    LONG _nMarkerSurf = 0;
    LONG _nMarkerLineWidth = 0;
    LONG _nWidth = 0;
    LONG _nHeight = 0;
    LONG _nMaxWidth = 0;
    LONG _nMaxHeight = 0;
    LONG _nTopSpace = 0;
    double _fFactorX = 0.0;
    double _fFactorY = 0.0;
    double _fFontAngle = 0.0;
    double _fMarkerSize = 0.0;
    bool _lBlackWhite = false;
    HDC _pRefreshMemDc = nullptr;
    HBITMAP _pRefreshBmp = nullptr;
    HBITMAP _pRefreshBmpOld = nullptr;
    HDC _pSaveMemDc = nullptr;
    HFONT _pFont = nullptr;
    std::array<std::uint32_t, 64> _aFillPattern{};
    float _r4Top = 0.0f, _r4Bottom = 0.0f, _r4Left = 0.0f, _r4Right = 0.0f;
    float _r4TopV = 0.0f, _r4BottomV = 0.0f, _r4LeftV = 0.0f, _r4RightV = 0.0f;

private:
    void init(GraphicsDevice* device);
    COLORREF colorOf(const ColorArg& c) const;
    void shadowOffset(double t, double x, double y, double& sx, double& sy, double& tx, double& ty) const;
    double shadowD() const;

    LONG _nShadowDir = 0;
    COLORREF _nShadowColor = 0;
    LONG _nFontPixHeight = 0;
    LONG _nRefreshWidth = 0;
    LONG _nRefreshHeight = 0;
    double _fShadowDepth = 0.0;
    double _fFontWidth = 0.0;
    double _fFontHeight = 0.0;
    HBITMAP _pSaveBmpOld = nullptr;
    HBITMAP _pSaveBmp = nullptr;
    FontArg _uFont;
    bool _lWholeCanvas = true;
    std::unique_ptr<GraphicsAttachment> _oShapeHandle; // a ShapeHandle
    bool _lDestroyed = false;
    std::shared_ptr<const int> _oLifeToken = std::make_shared<const int>(0);
};
