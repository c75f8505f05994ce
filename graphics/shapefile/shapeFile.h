// SHAPEFILE: one opened shape file (main file ".shp" and, beside it, its index ".shx") on a drawing
// context. It checks the main-file header, walks the records once into its record table and later
// reaches every record's data through that table; it paints the records into a drawing area and
// answers queries on boxes and coordinates. Both files are only read; the attribute and projection
// files are never touched.
//
// Every length and count taken from a file is checked in 64 bits against the data that is really
// there before it is used: a damaged or hostile file gives a failed pass or query, or a record that is
// not drawn, never a read outside the record.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_SHAPEFILE
#error "graphics/shapefile/ is for targets that link mvk_graphics_shapefile"
#endif

#include "graphics/graphicsTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Graphics;
class ShapeHandle;

// Random-access bytes of one file: the main file or its index.
class ShapeBytes {
public:
    virtual ~ShapeBytes() = default;
    // Reads up to n bytes at offset into buffer; answers how many were read (0 at or past the end).
    virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
    // The number of bytes there now.
    virtual std::uint64_t size() const = 0;
};

// The file read-only through its descriptor; null when it cannot be opened.
std::unique_ptr<ShapeBytes> openShapeBytes(const std::string& path);
// A copy of bytes in memory (tests and fuzzing).
std::unique_ptr<ShapeBytes> memoryShapeBytes(std::vector<std::uint8_t> bytes);
// The index beside a main file: same folder and stem, extension ".shx" in any letter case. Empty when
// the path does not end in ".shp" (any case) or no such file exists.
std::string shapeIndexPath(const std::string& mainPath);

// One row of the record table.
struct ShapeFigEntry {
    std::int32_t recordNumber = 0;
    std::uint32_t type = 0;       // normalised: 0, 1, 3, 5, 8 or 31
    std::uint64_t dataOffset = 0; // byte offset of the data part in the main file
    std::uint32_t dataLength = 0; // bytes from the data offset to the end of the content
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::uint32_t color = 0;      // kept colour; kNoColor while none is kept
    std::uint32_t partCount = 0;
};

class ShapeFile {
public:
    static constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;

    // INIT: opens the main file read-only; a file that cannot be opened leaves _pFile empty.
    ShapeFile(std::string name, ShapeHandle* handle, Graphics* graphics, std::string path);
    // The same over given bytes (index may be null): for tests and fuzzing.
    ShapeFile(std::string name, ShapeHandle* handle, Graphics* graphics, std::unique_ptr<ShapeBytes> main,
              std::unique_ptr<ShapeBytes> index);
    ~ShapeFile();
    ShapeFile(const ShapeFile&) = delete;
    ShapeFile& operator=(const ShapeFile&) = delete;

    // Closes the main file, frees the table and drops the references; may run more than once.
    void destroy();

    bool readFileHeader();
    bool runShapeFirst(bool draw);
    bool runShapeArray();
    // How many index entries the last first pass left as rows of zeros, unread, because the records
    // it had read through the index came to the bound on the bytes one walk reads (four times the
    // main file's size; see the walk in shapeFile.cpp). 0 when the walk read every entry.
    std::uint32_t unreadEntries() const { return _nUnreadEntries; }

    // ---- Painting ----
    bool paintShapeFigures();
    ShapeFile& setShapeSelectBox(double x1, double y1, double x2, double y2);
    ShapeFile& setShapeUnselectBox();
    ShapeFile& setShapeSelectArea(double x, double y, double width, double height);
    ShapeFile& setShapeUnselectArea();
    ShapeFile& setShapeExtractRec(const std::vector<double>& positions, bool invert = false);
    ShapeFile& setShapeUnextractRec();
    ShapeFile& setShapeColorNormal();
    ShapeFile& setShapeColorTrans();
    ShapeFile& setShapeColorRandom();
    // The colours become the array when one is given; the previous array stays otherwise.
    ShapeFile& setShapeColorArray(const std::optional<std::vector<std::uint32_t>>& colors);
    bool testSelection(double xmin, double ymin, double xmax, double ymax) const;
    bool testExtraction(std::uint64_t position) const;
    std::uint32_t getShapeColor(std::uint64_t position);
    // The drawers take the record's data part; a record whose counts do not fit it is not drawn.
    ShapeFile& drawPoint(const std::uint8_t* data, std::size_t size);
    ShapeFile& drawMultiPoint(const std::uint8_t* data, std::size_t size);
    ShapeFile& drawPolyline(const std::uint8_t* data, std::size_t size);
    ShapeFile& drawPolygon(const std::uint8_t* data, std::size_t size);
    ShapeFile& drawMultiPatch(const std::uint8_t* data, std::size_t size);

    // ---- Queries ----
    ShapeFile& getShapeFileBox(std::uint32_t& count, ShapeBox& box);
    ShapeFile& getShapeFigBoxRec(double position, std::int32_t& recordNumber, int& type, ShapeBox& box,
                                 std::uint32_t& partCount);
    ShapeFile& getShapeFigBoxId(double recordNumber, std::uint32_t& position, int& type, ShapeBox& box,
                                std::uint32_t& partCount);
    ShapeFile& getShapeFigCoordRec(double position, std::int32_t& recordNumber, int& type, ShapeCoords& coords);
    ShapeFile& getShapeFigCoordId(double recordNumber, std::uint32_t& position, int& type, ShapeCoords& coords);
    // The coordinate readers: false (coords empty) when the counts do not fit the data part.
    static bool coordPoint(const std::uint8_t* data, std::size_t size, ShapeCoords& coords);
    static bool coordMultiPoint(const std::uint8_t* data, std::size_t size, ShapeCoords& coords);
    static bool coordPolyline(const std::uint8_t* data, std::size_t size, ShapeCoords& coords);
    static bool coordPolygon(const std::uint8_t* data, std::size_t size, ShapeCoords& coords);
    static bool coordMultiPatch(const std::uint8_t* data, std::size_t size, ShapeCoords& coords);

    // ---- Test seams ----
    // The free physical memory the record table is sized from (empty: the system's figure).
    static void setFreeMemorySource(std::function<std::uint64_t()> source);
    const std::vector<ShapeFigEntry>& figTable() const { return _pFigTable; }

    // ---- Fields ----
    Graphics* _oGraphics = nullptr;  // owned by the caller of the registry
    ShapeHandle* _oHandle = nullptr; // the registry that owns this file
    std::unique_ptr<ShapeBytes> _pFile;
    std::vector<ShapeFigEntry> _pFigTable;
    std::uint32_t _nFigCount = 0;
    std::uint64_t _nFileLength = 0; // declared length in bytes (words from the header x 2)
    std::uint16_t _wFill = 0;
    std::uint16_t _wColorMode = 0;
    std::string _cName;
    std::string _cFile;
    double _fAreaX = 0, _fAreaY = 0, _fAreaWidth = 0, _fAreaHeight = 0;
    bool _lViewBox = false;
    bool _lSelect = false;
    bool _lExtract = false;
    bool _lExtractInvert = false;
    bool _lArea = false;
    bool _lRecColor = false;
    double _r8ViewXMin = 0, _r8ViewYMin = 0, _r8ViewXMax = 0, _r8ViewYMax = 0;
    double _r8FileXMin = 0, _r8FileYMin = 0, _r8FileXMax = 0, _r8FileYMax = 0;
    std::vector<std::uint32_t> _aColors;
    std::vector<double> _aExtract;

private:
    void initControls();
    // The first pass's four jobs: the index it walks (the given one, else the file beside the main
    // file, kept in own), the walk that checks every record into the scratch rows reserved first and
    // draws the records (drawFirst: colour, selection, extraction, drawing), and the table kept.
    ShapeBytes* indexForWalk(std::unique_ptr<ShapeBytes>& own) const;
    bool walkRecords(ShapeBytes* index, std::uint64_t capacity, bool draw, std::vector<ShapeFigEntry>& table);
    void drawFirst(ShapeFigEntry& row, std::uint64_t position, const std::uint8_t* content, bool draw);
    bool keepTable(const std::vector<ShapeFigEntry>& table);
    // Index of the row of a 1-based position, or -1 outside the table.
    std::int64_t rowOf(double position) const;
    std::int64_t rowOfRecord(double recordNumber) const;
    bool prepareQuery();
    void drawData(std::uint32_t type, const std::uint8_t* data, std::size_t size);
    void applyRecordColor(std::uint32_t type, std::uint32_t color);
    // The coordinates of the record data in _aRecord by the row's type.
    bool readCoords(std::uint32_t type, ShapeCoords& coords) const;
    // The coordinates of a row's record (none for a null shape), read into _aRecord and freed after.
    bool readRowCoords(const ShapeFigEntry& row, ShapeCoords& coords);
    static bool readPartCoords(const std::uint8_t* data, std::size_t size, bool multiPatch, ShapeCoords& coords);

    std::unique_ptr<ShapeBytes> _pIndex; // given index bytes (tests); else the file beside the main file
    std::vector<std::uint8_t> _aRecord;  // the one record being read
    std::uint32_t _nUnreadEntries = 0;   // see unreadEntries()
    std::vector<POINT> _aPoints;         // device points of the record being drawn
    std::vector<int> _aCounts;           // point counts of the parts being drawn
    // World values taken off every coordinate before it is scaled: the view box's lower-left corner
    // on a zoom so deep that its product with the factor leaves the pixel range, else 0.
    double _fShiftX = 0, _fShiftY = 0;

    // Draws parts of world points (16 bytes each) as polygons or polylines, cut to the pixel range.
    void drawParts(const std::uint8_t* at, const std::vector<std::int32_t>& counts, bool polygon);
};
