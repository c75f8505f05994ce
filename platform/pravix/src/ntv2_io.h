// Internal helpers of the engine: record tables, byte decoding and the safe target file.
#ifndef PRAVIX_NTV2_IO_H
#define PRAVIX_NTV2_IO_H

#include "ntv2.h"
#include "platform/targetfiles/replacement.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/types.h>
#include <thread>

namespace pravix {

// The 11 records of the overview and of a sub-grid header, in file order.
enum class RecType { Int, String, Double };
struct RecordDef {
    const char* key;   // canonical key, 8 characters
    const char* alias; // accepted other spelling, or nullptr
    RecType type;
};
extern const RecordDef kOverviewRecords[11];
extern const RecordDef kGridRecords[11];

// Key comparison of real files: first 8 bytes, case-insensitive, stops at NUL, trailing blanks ignored.
bool sameKey(const char* found, size_t length, const char* key);
// The first 8 bytes as a canonical blank-padded value: cut at the first NUL, padded with blanks.
std::string canonicalString(const char* raw, size_t length);
std::string trimmed(const std::string& value); // without trailing blanks

inline uint32_t load32(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                     : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
inline uint64_t load64(const unsigned char* p, bool bigEndian)
{
    uint64_t hi = load32(bigEndian ? p : p + 4, bigEndian);
    uint64_t lo = load32(bigEndian ? p + 4 : p, bigEndian);
    return hi << 32 | lo;
}
inline double loadDouble(const unsigned char* p, bool bigEndian)
{
    uint64_t bits = load64(p, bigEndian);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline void store32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Target written as a whole, by the one replace every writer of the program uses
// (platform/targetfiles/replacement.h; its README gives the rules): open() takes the target and
// makes the file the content goes to; commit() puts the new content in place. Hold the TargetFile
// from before the target is read (readOld()) until the end of a read-modify-write. A lock held
// elsewhere is waited for up to lockWait() while the event loop is served.
// While a large file is written, a helper thread syncs what is written so far every kSyncStep
// bytes, so the file system commits the new blocks while the rest is made and the sync in commit()
// has little left to do; a failed helper sync fails commit(). A write that fails for a reason of the
// system's (no room, a full quota, an I/O error, ...) gives it in the Error (Error::reason). The destructor drops the new file when
// commit() was not reached (a target written in place is put back as it was; where that fails, the
// Error given to open() says where its old content is kept) and releases the lock.
class TargetFile {
public:
    bool open(const std::string& target, Error& error);
    // A descriptor of the old target for reading, through the lock (the caller closes it); -1 for a
    // new target or one the process may not read.
    int readOld() const { return _oReplace.readOld(); }
    bool write(const void* data, size_t length, Error& error);
    // Room for `length` bytes in the write buffer (flushing first when needed); advance() then
    // takes the bytes actually filled in. length must not exceed kBufferSize.
    char* space(size_t length, Error& error);
    void advance(size_t length) { _nUsed += length; }
    // Drops what was written so far (the lock stays).
    bool restart(Error& error);
    bool commit(Error& error);
    static constexpr size_t kBufferSize = 1 << 18;
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

private:
    bool flush(Error& error);
    bool failed(targetfiles::Fault fault, Error& error) const;
    void syncSoFar();   // starts a sync of the file in a helper thread unless one still runs
    void waitForSync(); // until that sync is done
    static constexpr off_t kSyncStep = off_t(32) << 20;
    std::string _cTarget; // as given, for the texts
    Error* _pError = nullptr; // the operation's, given to open(): it outlives the TargetFile
    targetfiles::Replacement _oReplace;
    int _nFd = -1; // the new file (the replacement's)
    std::vector<char> _aBuffer;
    size_t _nUsed = 0;
    off_t _nWritten = 0;   // bytes written to the new file so far
    off_t _nWriteBack = 0; // bytes handed to the disk's write-back so far
    off_t _nSynced = 0;    // bytes written when the last helper sync started
    std::thread _oSyncer;
    std::atomic<bool> _bSyncing{false};
    std::atomic<int> _nSyncError{0}; // the system's error of a helper sync that failed (0: none)
};

// How long open() waits for a lock another writer or program holds on the target (10 s unless set).
std::chrono::milliseconds lockWait();
void setLockWait(std::chrono::milliseconds wait);

// Writes the canonical binary or ASCII layout of `file` to an open target and commits it.
bool writeBinary(TargetFile& out, const GridFile& file, NodeProvider& provider, Error& error);
bool writeAscii(TargetFile& out, const GridFile& file, NodeProvider& provider, Error& error);

// Writes the canonical binary layout of `file` with nodes from `provider` to an open target.
bool writeBinaryTo(TargetFile& out, const GridFile& file, const std::vector<size_t>& order, NodeProvider& provider,
                   Error& error);

std::string binaryOverviewBytes(const GridFile& file, int32_t numFile);
std::string binaryGridBytes(const SubGrid& grid);
// The closing record of a binary file: "END" blank-padded to eight bytes, then eight zero bytes.
std::string_view binaryEndBytes();
void nodesToLittleEndian(Node* nodes, size_t count);

// Node provider over a binary source (streams in chunks).
class BinaryNodeProvider final : public NodeProvider {
public:
    BinaryNodeProvider(ByteSource& source, const GridFile& file) : _oSource(source), _oFile(file) {}
    bool nodes(size_t grid, uint64_t first, size_t count, Node* out, Error& error) override
    {
        return readBinaryNodes(_oSource, _oFile, grid, first, count, out, error);
    }

private:
    ByteSource& _oSource;  // owned by the caller
    const GridFile& _oFile; // owned by the caller
};

// Node provider over loaded nodes.
class MemoryNodeProvider final : public NodeProvider {
public:
    explicit MemoryNodeProvider(const std::vector<std::vector<Node>>& nodes) : _aNodes(nodes) {}
    bool nodes(size_t grid, uint64_t first, size_t count, Node* out, Error& error) override
    {
        if (grid >= _aNodes.size() || first + count > _aNodes[grid].size())
            return error.set(Code::Internal, "node range");
        std::memcpy(out, _aNodes[grid].data() + first, count * sizeof(Node));
        return true;
    }

private:
    const std::vector<std::vector<Node>>& _aNodes; // owned by the caller
};

constexpr size_t kNodeChunk = 65536;

// Streams the nodes of sub-grid `grid` (total of them) from provider to use(nodes, count) in chunks of
// at most kNodeChunk, with a pulse after each chunk; `chunk` is the caller's buffer. False (error set)
// where the provider or use fails.
template <class Use>
bool streamGridNodes(NodeProvider& provider, size_t grid, uint64_t total, std::vector<Node>& chunk, Error& error,
                     Use use)
{
    for (uint64_t first = 0; first < total; first += kNodeChunk) {
        size_t n = size_t(std::min<uint64_t>(kNodeChunk, total - first));
        chunk.resize(n);
        if (!provider.nodes(grid, first, n, chunk.data(), error) || !use(chunk.data(), n))
            return false;
        pulse();
    }
    return true;
}
// Upper bounds checked before anything is allocated.
constexpr int32_t kMaxGrids = 65535;
constexpr int64_t kMaxNodesPerGrid = int64_t(1) << 31;

std::string fileNameOf(const std::string& path);

} // namespace pravix

#endif
