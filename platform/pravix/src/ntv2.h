// The NTv2 engine core: file model, readers, writers, operations and the transformation.
// C++ standard library only. The C layer (api.cpp) adapts these functions; nothing here throws
// across the C boundary, every operation reports success as a bool and fills an Error.
#ifndef PRAVIX_NTV2_H
#define PRAVIX_NTV2_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pravix {

// ---------------------------------------------------------------------------------------------
// Errors: one code per problem, one text table (German / English) in ntv2_texts.cpp.
// Ranges: 100 file access, 200 binary format, 300 ASCII format, 400 structure, 500 operations,
// 600 transformation, 700 usage.
enum class Code : int {
    None = 0,
    FileOpen = 100, FileRead, FileWrite, FileRename, SameFile, FileTooShort, FileEmptyName, FileLock,
    FileReadOnly, FileInUse, FileLinkRefused, FileDamaged, FileDamagedLost, FileNoOldCopy, FileForeign,
    FileMoved, FileMovedKept, FileFurtherNames, FileTemporaryReplaced,
    BinaryByteOrder = 200, BinaryKey, BinaryNumOrec, BinaryNumSrec, BinaryNumFile, BinaryGsType,
    BinaryTruncated, BinaryIsAscii,
    AsciiKey = 300, AsciiValue, AsciiNode, AsciiMissing, AsciiTrailing, AsciiIsBinary, AsciiString, AsciiLongLine, AsciiNodesMissing,
    GridIncrement = 400, GridLimits, GridAlignment, GridCount, GridTooBig, GridParentMissing,
    GridParentLoop, GridNotFinite, GridNoTopLevel, GridNoData,
    AreaNothing = 500, AreaInvalid, GridNumber, ImportOverlap, ImportDuplicate, ImportUnits,
    Interrupted,
    PointOutside = 600, PointNoData, NoFileLoaded, SystemCodes,
    BadArgument = 700, Internal, MultiThreading,
};

struct Error {
    Code code = Code::None;
    std::string arg1; // substituted for {1} in the text
    std::string arg2; // substituted for {2}
    // The system's error code behind a failed write (no room, a full quota, an I/O error, ...), 0
    // where none is known: the text then ends in it ("... cannot be written: No space left on
    // device."), in the text's language.
    int reason = 0;
    bool set(Code c, std::string a = {}, std::string b = {})
    {
        code = c;
        arg1 = std::move(a);
        arg2 = std::move(b);
        reason = 0;
        return false;
    }
    bool setWithReason(Code c, int systemError, std::string a = {})
    {
        set(c, std::move(a));
        reason = systemError;
        return false;
    }
};

// Language of every text: 1 German, else English.
enum class Language { German, English };
std::string errorText(const Error& error, Language language);
// Every code of the table (for completeness checks).
std::vector<Code> allErrorCodes();

// ---------------------------------------------------------------------------------------------
// File model. Header values stay in the units of the file (GS_TYPE); longitudes positive west.
enum class Units { Seconds, Minutes, Degrees };

struct Overview {
    int32_t numOrec = 11;
    int32_t numSrec = 11;
    int32_t numFile = 0;
    std::string gsType = "SECONDS ";
    std::string version = "        ";
    std::string keySystemF = "SYSTEM_F"; // "DATUM_F " in many Canadian files, kept as found
    std::string systemF = "        ";
    std::string keySystemT = "SYSTEM_T";
    std::string systemT = "        ";
    double majorF = 0, minorF = 0, majorT = 0, minorT = 0;
};

struct SubGrid {
    std::string name = "        ";
    std::string parent = "NONE    ";
    std::string created = "        ";
    std::string updated = "        ";
    double sLat = 0, nLat = 0, eLong = 0, wLong = 0, latInc = 0, longInc = 0;
    int32_t gsCount = 0;
    int32_t rows = 0, cols = 0;
    int parentIndex = -1;    // index into GridFile::grids, -1 for a top-level grid
    uint64_t dataOffset = 0; // binary source: first byte of the node records
};

enum class FileKind { Binary = 0, Ascii = 1 };

// What the lenient readers accepted that a strict reader would not; shown as notes in the header text.
struct FixUp {
    enum Kind { NoIntPads, EndNotCanonical, EndMissing, BlankParent, ValueCut } kind;
    std::string arg; // sub-grid number or line number where it applies
};

struct GridFile {
    Overview overview;
    std::vector<SubGrid> grids; // file order; a sub-grid is identified by its position
    Units units = Units::Seconds;
    FileKind kind = FileKind::Binary;
    bool bigEndian = false;
    bool intPads = true;       // binary: 4 pad bytes after each integer value
    uint64_t fileSize = 0;
    std::vector<FixUp> fixUps;

    double toDegrees() const;     // header angle unit -> degrees
    double shiftToSeconds() const; // node shift unit -> arc-seconds
    // Limits in degrees, east positive: south, north, east, west.
    void limitsDegrees(size_t grid, double out[4]) const;
    // Canonical order: parents before children, otherwise file order.
    std::vector<size_t> canonicalOrder() const;
    bool isCanonicalOrder() const;
};

// A node: latitude shift, longitude shift (positive west), latitude accuracy, longitude accuracy.
struct Node {
    float v[4];
};

// ---------------------------------------------------------------------------------------------
// Byte sources for the binary reader: a file (positioned reads) or memory (tests, fuzzing).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    virtual bool read(uint64_t offset, void* buffer, size_t length) = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, size_t length) : _pData(static_cast<const unsigned char*>(data)), _nLength(length) {}
    uint64_t size() const override { return _nLength; }
    bool read(uint64_t offset, void* buffer, size_t length) override;

private:
    const unsigned char* _pData; // owned by the caller
    size_t _nLength;
};

class FileSource final : public ByteSource {
public:
    static std::unique_ptr<FileSource> open(const std::string& path, Error& error);
    // Reads an ordinary file through a descriptor it takes over (closed with the source); `shown`
    // names the file in the error.
    static std::unique_ptr<FileSource> adopt(int fd, const std::string& shown, Error& error);
    ~FileSource() override;
    uint64_t size() const override { return _nSize; }
    bool read(uint64_t offset, void* buffer, size_t length) override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

private:
    FileSource(int fd, uint64_t size) : _nFd(fd), _nSize(size) {}
    int _nFd;
    uint64_t _nSize;
};

// Hand-on hook of long work (the C layer's event hook while the event loop is on); pulse() calls it
// at most ten times a second, once per block of nodes.
using Pulse = std::function<void()>;
void setPulse(Pulse pulse);
void pulse(); // throttled call of the installed pulse

// ---------------------------------------------------------------------------------------------
// Binary reading.
// Reads and validates every header (overview and sub-grids) and the parent links; no node data.
bool readBinaryHeaders(ByteSource& source, GridFile& file, Error& error);
// Only the overview header (and the byte order probe).
bool readBinaryOverview(ByteSource& source, GridFile& file, Error& error);
// Node records [first, first + count) of one sub-grid, decoded to host order.
bool readBinaryNodes(ByteSource& source, const GridFile& file, size_t grid, uint64_t first, size_t count,
                     Node* out, Error& error);

// ASCII reading. The reader streams; a sink receives the parts as they come.
struct AsciiSink {
    virtual ~AsciiSink() = default;
    virtual bool overview(const GridFile& file, Error& error) { return true; }
    // Called after the header of sub-grid `grid` (parent links not resolved yet).
    virtual bool gridHeader(const GridFile& file, size_t grid, Error& error) { return true; }
    virtual bool nodes(const GridFile& file, size_t grid, const Node* nodes, size_t count, Error& error) { return true; }
    virtual bool wantsNodes() const { return true; }
    virtual bool overviewOnly() const { return false; }
};
// block: bytes read at a time (the buffer grows for longer lines, up to 1 MB a line).
// The default block is the file's size, at most 4 MB.
bool readAscii(const std::string& path, GridFile& file, AsciiSink& sink, Error& error, size_t block = 0);
bool readAsciiMemory(std::string_view text, GridFile& file, AsciiSink& sink, Error& error);

// Validation shared by both readers.
bool validateGridHeader(GridFile& file, size_t grid, Error& error);
bool resolveParents(GridFile& file, Error& error);
bool validateOverview(GridFile& file, Error& error);

// Whole-file loading (headers and every node), either kind.
struct LoadedFile {
    GridFile file;
    std::vector<std::vector<Node>> nodes; // per sub-grid, file order
};
bool loadFile(const std::string& path, FileKind kind, bool withNodes, LoadedFile& loaded, Error& error);
bool loadBinaryMemory(const void* data, size_t length, LoadedFile& loaded, Error& error);
bool loadAsciiMemory(std::string_view text, LoadedFile& loaded, Error& error);

// ---------------------------------------------------------------------------------------------
// Writing. Both writers replace the target through TargetFile (ntv2_io.h).
class NodeProvider {
public:
    virtual ~NodeProvider() = default;
    // Nodes [first, first + count) of sub-grid `grid` of the file being written.
    virtual bool nodes(size_t grid, uint64_t first, size_t count, Node* out, Error& error) = 0;
};
bool writeBinary(const std::string& target, const GridFile& file, NodeProvider& provider, Error& error);
bool writeAscii(const std::string& target, const GridFile& file, NodeProvider& provider, Error& error);
// In memory, for tests and fuzzing.
std::string binaryBytes(const LoadedFile& loaded);
std::string asciiText(const LoadedFile& loaded);

// The path as it exists on disk when it differs only in the letter case of its parts (the program
// hands paths on in lower case, as on a case-insensitive file system); unchanged otherwise. A part
// that does not exist (a new target file) is kept as given.
std::string resolvePathCase(const std::string& path);

// Refuses target == source (same file) and empty names.
bool checkTarget(const std::string& source, const std::string& target, Error& error);

// Number formatting of the ASCII writer and the texts: shortest text that reads back exactly.
std::string formatDouble(double value);
std::string formatFixed(double value); // no exponent, "." mark, at least one decimal

// ---------------------------------------------------------------------------------------------
// Conversions and operations (ntv2_ops.cpp).
bool convertAsciiToBinary(const std::string& source, const std::string& target, Error& error);
bool convertBinaryToAscii(const std::string& source, const std::string& target, Error& error);
bool extractArea(const std::string& source, const std::string& target, double west, double east, double south,
                 double north, Error& error);
bool exportGrid(const std::string& source, const std::string& target, unsigned grid, Error& error);
bool importGrid(const std::string& source, const std::string& target, unsigned grid, unsigned& newGrid,
                Error& error);
// Smallest and largest shift size (arc-seconds) over the nodes with data; grid 0 = all.
bool minMaxShift(const std::string& path, FileKind kind, unsigned grid, double& low, double& high, Error& error);
// No-data rule: a shift not finite, or both shifts zero with a negative accuracy.
inline bool nodeHasData(const Node& n)
{
    auto finite = [](float f) { return f - f == 0.0f; };
    if (!finite(n.v[0]) || !finite(n.v[1]))
        return false;
    return !(n.v[0] == 0.0f && n.v[1] == 0.0f && (n.v[2] < 0.0f || n.v[3] < 0.0f));
}

// Texts (ntv2_texts.cpp).
std::string overviewText(const GridFile& file, Language language);
// grid 0: every sub-grid; n: the n-th.
std::string gridHeaderText(const GridFile& file, unsigned grid, Language language);
std::string printableValue(const std::string& value); // escapes odd bytes, trims trailing blanks

// ---------------------------------------------------------------------------------------------
// Transformation (ntv2_transform.cpp).
class Transformer {
public:
    static std::unique_ptr<Transformer> load(const std::string& path, Error& error);
    // The binary file in source, read with every check of the binary reader; the nodes go block by
    // block (blockNodes at a time) straight into the transformer's arrays.
    static std::unique_ptr<Transformer> read(ByteSource& source, Error& error, size_t blockNodes = 1 << 12);
    static std::unique_ptr<Transformer> fromLoaded(LoadedFile&& loaded);
    ~Transformer();
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;
    // Degrees, east positive. Returns false outside the grids (or on a no-data cell when
    // checkValidity is on).
    bool forward(double lon, double lat, double& lonOut, double& latOut, bool checkValidity) const;
    bool inverse(double lon, double lat, double& lonOut, double& latOut, bool checkValidity) const;

private:
    struct Grid {
        double south, north, east, west; // file units, longitudes positive west
        double latInc, longInc;
        int32_t rows, cols;
        // Per node: lat shift, lon shift (arc-seconds, positive west), in the transformer's node
        // memory; written once per node by store().
        float* shifts = nullptr;
        // One bit per node whose shifts are both zero with a negative accuracy (no data although
        // finite); null while the grid has no such node. A shift that is not finite needs no mark:
        // it makes every interpolation that touches it non-finite.
        std::unique_ptr<uint64_t[]> zeroNoData;
        std::vector<int> children;
        // Nodes [first, first + count) in file units.
        void store(size_t first, const Node* nodes, size_t count, double toSeconds);
        void markZeroNoData(size_t node);
        bool hasData(size_t node) const
        {
            return !zeroNoData || !((zeroNoData[node >> 6] >> (node & 63)) & 1u);
        }
    };
    Transformer() = default;
    // The grids' headers and their family; the node arrays mapped, not filled.
    static std::unique_ptr<Transformer> withHeaders(const GridFile& file);
    int findGrid(double lonWest, double lat) const; // file units
    bool shiftAt(double lon, double lat, double& dLat, double& dLonWest, bool checkValidity) const;
    std::vector<Grid> _aGrids;
    std::vector<int> _aTop;
    double _fToDegrees = 1.0 / 3600.0;
    void* _pNodeMemory = nullptr; // the shifts of every grid, mapped for this file alone
    size_t _nNodeMemory = 0;
};

} // namespace pravix

#endif
