// Binary NTv2 (.gsb): lenient, validating reader and canonical writer.
#include "ntv2_io.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pravix {

// Copies length bytes from the given offset; a range that does not lie wholly inside the memory
// block gives false and copies nothing.
bool MemorySource::read(uint64_t offset, void* buffer, size_t length)
{
    // Checked in two steps so the sum offset + length is never formed and cannot wrap: with 16
    // bytes, offset 10 and length 8 fail because 8 > 16 - 10.
    if (offset > _nLength || length > _nLength - offset)
        return false;
    std::memcpy(buffer, _pData + offset, length);
    return true;
}

std::unique_ptr<FileSource> FileSource::open(const std::string& path, Error& error)
{
    if (path.empty()) {
        error.set(Code::FileEmptyName);
        return nullptr;
    }
    return adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), path, error); // a FIFO must not block
}

// Takes ownership of fd: it is closed here when it is not a regular file, or later by the
// destructor; the size is taken once from fstat, and every read is checked against it.
std::unique_ptr<FileSource> FileSource::adopt(int fd, const std::string& shown, Error& error)
{
    if (fd < 0) {
        error.set(Code::FileOpen, shown);
        return nullptr;
    }
    struct stat st {};
    // Only regular files are accepted, so directories, devices and pipes fail here with FileOpen.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error.set(Code::FileOpen, shown);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(fd, uint64_t(st.st_size)));
}

FileSource::~FileSource()
{
    ::close(_nFd);
}

// pread reads at an explicit offset and never moves a shared file position; the loop goes on after
// short reads, and a read error or an early end of file gives false.
bool FileSource::read(uint64_t offset, void* buffer, size_t length)
{
    if (offset > _nSize || length > _nSize - offset)
        return false;
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t r = ::pread(_nFd, p, length, off_t(offset));
        if (r <= 0)
            return false;
        p += r;
        offset += uint64_t(r);
        length -= size_t(r);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Header records.
namespace {

// "KEY" (byte n) for the error texts.
std::string foundKeyAt(const char* key, uint64_t offset)
{
    // Reads exactly 8 bytes from key, so the caller must pass 8 readable bytes; the key is shown
    // through printableValue so control bytes reach the error text in a readable form.
    std::string text(1, '"');
    text += printableValue(std::string(key, 8));
    text += "\" (byte ";
    text += std::to_string(offset);
    text += ')';
    return text;
}

struct RecordValues {
    int32_t ints[11] = {};
    std::string strings[11];
    std::string keys[11]; // canonical keys as found (aliases kept)
    double doubles[11] = {};
};

// Bytes taken by 11 records: 16 each, or 12 for an integer when the 4 pad bytes are absent.
// Overview with pads: 176; without pads: 3 x 12 + 8 x 16 = 164; a sub-grid header without pads: 10
// x 16 + 12 = 172.
size_t headerSize(const RecordDef* defs, bool pads)
{
    size_t size = 0;
    for (int i = 0; i < 11; ++i)
        size += defs[i].type == RecType::Int && !pads ? 12 : 16;
    return size;
}

// Walks buf with the cursor at, which must hold headerSize(defs, pads) bytes; base is only added
// to at for the byte offsets in error texts. The key found is kept, so an alias is written back as
// it was read.
bool parseRecords(const unsigned char* buf, uint64_t base, const RecordDef* defs, bool bigEndian, bool pads,
                  RecordValues& out, Error& error)
{
    size_t at = 0;
    for (int i = 0; i < 11; ++i) {
        const char* key = reinterpret_cast<const char*>(buf + at);
        if (sameKey(key, 8, defs[i].key))
            out.keys[i] = defs[i].key;
        else if (defs[i].alias && sameKey(key, 8, defs[i].alias))
            out.keys[i] = defs[i].alias;
        else
            return error.set(Code::BinaryKey, trimmed(defs[i].key),
                             foundKeyAt(key, base + at));
        const unsigned char* value = buf + at + 8;
        switch (defs[i].type) {
        case RecType::Int:
            out.ints[i] = int32_t(load32(value, bigEndian));
            // The 4 pad bytes after an integer are skipped unread, whatever they hold.
            at += pads ? 16 : 12;
            break;
        case RecType::String:
            out.strings[i] = canonicalString(reinterpret_cast<const char*>(value), 8);
            at += 16;
            break;
        case RecType::Double:
            out.doubles[i] = loadDouble(value, bigEndian);
            // Each NaN payload becomes the one quiet NaN, so equal input gives equal output.
            if (out.doubles[i] != out.doubles[i])
                out.doubles[i] = std::numeric_limits<double>::quiet_NaN();
            at += 16;
            break;
        }
    }
    return true;
}

} // namespace

bool readBinaryOverview(ByteSource& source, GridFile& file, Error& error)
{
    file = GridFile();
    file.kind = FileKind::Binary;
    file.fileSize = source.size();
    // 20 bytes cover the first key, its 4-byte value and, in the layout without pads, the next
    // key.
    unsigned char probe[20] = {};
    // Anything shorter than 20 bytes is refused before the key is looked at.
    if (source.size() < 20 || !source.read(0, probe, 20))
        return error.set(Code::FileTooShort, std::to_string(source.size()));
    if (!sameKey(reinterpret_cast<const char*>(probe), 8, "NUM_OREC")) {
        // An ASCII file starts with a key followed by a blank or the value.
        if (std::all_of(probe, probe + 20, [](unsigned char c) { return c == '\n' || c == '\r' || c == '\t' || (c >= 32 && c < 127); }))
            return error.set(Code::BinaryIsAscii);
        return error.set(Code::BinaryKey, "NUM_OREC", foundKeyAt(reinterpret_cast<const char*>(probe), 0));
    }
    // NUM_OREC must be 11; whichever byte order reads it as 11 is the file's order. When neither
    // does, a blank or a digit at byte 8 marks text such as "NUM_OREC 11".
    if (load32(probe + 8, false) == 11)
        file.bigEndian = false;
    else if (load32(probe + 8, true) == 11)
        file.bigEndian = true;
    else if (probe[8] == ' ' || (probe[8] >= '0' && probe[8] <= '9'))
        return error.set(Code::BinaryIsAscii);
    else
        return error.set(Code::BinaryByteOrder);
    // Files without the 4 pad bytes after integer values have the next key right after the value.
    file.intPads = !sameKey(reinterpret_cast<const char*>(probe + 12), 8, "NUM_SREC");
    if (!file.intPads)
        file.fixUps.push_back({FixUp::NoIntPads, {}});
    size_t size = headerSize(kOverviewRecords, file.intPads);
    // 176 is the largest overview, with pads, so any result of headerSize fits.
    unsigned char buf[176];
    if (!source.read(0, buf, size))
        return error.set(Code::FileTooShort, std::to_string(source.size()));
    RecordValues v;
    if (!parseRecords(buf, 0, kOverviewRecords, file.bigEndian, file.intPads, v, error))
        return false;
    Overview& o = file.overview;
    o.numOrec = v.ints[0];
    o.numSrec = v.ints[1];
    o.numFile = v.ints[2];
    o.gsType = v.strings[3];
    o.version = v.strings[4];
    o.keySystemF = v.keys[5];
    o.systemF = v.strings[5];
    o.keySystemT = v.keys[6];
    o.systemT = v.strings[6];
    o.majorF = v.doubles[7];
    o.minorF = v.doubles[8];
    o.majorT = v.doubles[9];
    o.minorT = v.doubles[10];
    return validateOverview(file, error);
}

// Reads the overview again, then walks the file from its end: each sub-grid is a header of
// gridSize bytes followed by gsCount nodes of 16 bytes. With pads, the first header is at 176, its
// nodes at 352, and 10 nodes put the next header at 512.
bool readBinaryHeaders(ByteSource& source, GridFile& file, Error& error)
{
    if (!readBinaryOverview(source, file, error))
        return false;
    const uint64_t fileSize = source.size();
    const size_t overviewSize = headerSize(kOverviewRecords, file.intPads);
    const size_t gridSize = headerSize(kGridRecords, file.intPads);
    // A sub-grid is taken on once its header is in the file, so that a file that declares more
    // sub-grids than it holds makes no room for them; the first sub-grid whose header or nodes are
    // not in the file whole is named.
    file.grids.clear();
    uint64_t offset = overviewSize;
    unsigned char buf[176];
    for (size_t i = 0; i < size_t(file.overview.numFile); ++i) {
        // offset never exceeds fileSize here, because every step was checked against it, so the
        // sum cannot wrap.
        if (offset + gridSize > fileSize || !source.read(offset, buf, gridSize))
            return error.set(Code::BinaryTruncated, std::to_string(fileSize), std::to_string(i + 1));
        RecordValues v;
        if (!parseRecords(buf, offset, kGridRecords, file.bigEndian, file.intPads, v, error))
            return false;
        SubGrid& g = file.grids.emplace_back();
        g.name = v.strings[0];
        g.parent = v.strings[1];
        g.created = v.strings[2];
        g.updated = v.strings[3];
        g.sLat = v.doubles[4];
        g.nLat = v.doubles[5];
        g.eLong = v.doubles[6];
        g.wLong = v.doubles[7];
        g.latInc = v.doubles[8];
        g.longInc = v.doubles[9];
        g.gsCount = v.ints[10];
        if (!validateGridHeader(file, i, error))
            return false;
        // dataOffset is what readBinaryNodes later reads from, so it must be set before the next
        // sub-grid is taken.
        g.dataOffset = offset + gridSize;
        uint64_t dataSize = uint64_t(g.gsCount) * 16;
        if (g.dataOffset + dataSize > fileSize)
            return error.set(Code::BinaryTruncated, std::to_string(fileSize), std::to_string(i + 1));
        offset = g.dataOffset + dataSize;
    }
    // Whatever follows the last node block is the END record in one of its forms (16 bytes,
    // 8 bytes, garbage filler or none): not needed, not checked.
    unsigned char end[16] = {};
    // Cases: under 8 bytes left is EndMissing; anything other than exactly 16 bytes of "END     "
    // and 8 zero bytes is EndNotCanonical; the read is capped at 16 bytes.
    const uint64_t rest = fileSize - offset;
    if (rest < 8 || !source.read(offset, end, size_t(std::min<uint64_t>(rest, 16)))) {
        file.fixUps.push_back({FixUp::EndMissing, {}});
    } else if (!sameKey(reinterpret_cast<const char*>(end), 8, "END     ") || rest != 16 ||
               std::any_of(end + 8, end + 16, [](unsigned char c) { return c != 0; })) {
        file.fixUps.push_back({FixUp::EndNotCanonical, {}});
    }
    return resolveParents(file, error);
}

// Reads nodes [first, first + count) of one sub-grid into out, in host byte order. Range check:
// with gsCount 100, first 90 allows count up to 10, and 11 is refused; the subtraction avoids
// wrapping.
bool readBinaryNodes(ByteSource& source, const GridFile& file, size_t grid, uint64_t first, size_t count, Node* out,
                     Error& error)
{
    if (grid >= file.grids.size() || first > uint64_t(file.grids[grid].gsCount) ||
        count > uint64_t(file.grids[grid].gsCount) - first)
        return error.set(Code::Internal, "node range");
    if (!source.read(file.grids[grid].dataOffset + first * 16, out, count * 16))
        return error.set(Code::FileRead, std::to_string(file.fileSize));
    static_assert(sizeof(Node) == 16);
    // Finds the host's byte order at run time from the first byte of the value 1.
    const bool hostBig = [] {
        uint16_t probe = 1;
        unsigned char b;
        std::memcpy(&b, &probe, 1);
        return b == 0;
    }();
    // Each node is 4 values of 4 bytes, so count * 4 swaps of byte pairs turn file order into host
    // order.
    if (file.bigEndian != hostBig) {
        unsigned char* p = reinterpret_cast<unsigned char*>(out);
        for (size_t i = 0; i < count * 4; ++i, p += 4) {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        }
    }
    // A NaN carries no value: every NaN becomes the one quiet NaN, which text represents exactly.
    // Done on the bit patterns (exponent all ones, fraction not 0) without branches, so that it
    // runs as vector code; most blocks hold no NaN and are only looked at.
    constexpr uint32_t quietNan = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    // Absolute value above the infinity pattern means exponent all ones and fraction not zero.
    auto isNan = [](uint32_t b) { return (b & 0x7fffffffu) > 0x7f800000u; };
    // Bit 31 of (b & 0x7fffffff) + 0x7fffff is set exactly for a NaN; a lane per value of a node.
    uint32_t seen[4] = {};
    for (size_t i = 0; i < count; ++i) {
        uint32_t w[4];
        std::memcpy(w, out[i].v, sizeof w);
        for (int k = 0; k < 4; ++k)
            seen[k] |= (w[k] & 0x7fffffffu) + 0x007fffffu;
    }
    // The rewriting pass runs only when some lane saw a NaN, so a block without one is read once.
    if ((seen[0] | seen[1] | seen[2] | seen[3]) >> 31)
        for (size_t i = 0; i < count; ++i) {
            uint32_t w[4];
            std::memcpy(w, out[i].v, sizeof w);
            for (uint32_t& b : w)
                b = isNan(b) ? quietNan : b;
            std::memcpy(out[i].v, w, sizeof w);
        }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writer.
namespace {

void putKey(std::string& out, const char* key)
{
    std::string k = canonicalString(key, std::strlen(key));
    out += k;
}
// The 4 bytes after the value stay zero, so the writer always produces the padded 16-byte layout
// the reader takes as intPads.
void putInt(std::string& out, const char* key, int32_t v)
{
    putKey(out, key);
    unsigned char b[8] = {};
    store32(b, uint32_t(v));
    out.append(reinterpret_cast<char*>(b), 8);
}
void putString(std::string& out, const char* key, const std::string& v)
{
    putKey(out, key);
    out += canonicalString(v.data(), v.size());
}
// The low half goes in at byte 0 and the high half at byte 4, both through store32, so the 8 bytes
// follow store32's byte order as one 64-bit value.
void putDouble(std::string& out, const char* key, double v)
{
    putKey(out, key);
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    unsigned char b[8];
    store32(b, uint32_t(bits));
    store32(b + 4, uint32_t(bits >> 32));
    out.append(reinterpret_cast<char*>(b), 8);
}

} // namespace

// NUM_OREC and NUM_SREC are always 11, and NUM_FILE comes from the caller, not from the overview;
// the system keys are written as read, aliases included.
std::string binaryOverviewBytes(const GridFile& file, int32_t numFile)
{
    const Overview& o = file.overview;
    std::string out;
    out.reserve(176);
    putInt(out, "NUM_OREC", 11);
    putInt(out, "NUM_SREC", 11);
    putInt(out, "NUM_FILE", numFile);
    putString(out, "GS_TYPE ", o.gsType);
    putString(out, "VERSION ", o.version);
    putString(out, o.keySystemF.c_str(), o.systemF);
    putString(out, o.keySystemT.c_str(), o.systemT);
    putDouble(out, "MAJOR_F ", o.majorF);
    putDouble(out, "MINOR_F ", o.minorF);
    putDouble(out, "MAJOR_T ", o.majorT);
    putDouble(out, "MINOR_T ", o.minorT);
    return out;
}

std::string_view binaryEndBytes()
{
    static constexpr char kEnd[16] = {'E', 'N', 'D', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0};
    return {kEnd, sizeof kEnd};
}

std::string binaryGridBytes(const SubGrid& g)
{
    std::string out;
    out.reserve(176);
    putString(out, "SUB_NAME", g.name);
    putString(out, "PARENT  ", g.parent);
    putString(out, "CREATED ", g.created);
    putString(out, "UPDATED ", g.updated);
    putDouble(out, "S_LAT   ", g.sLat);
    putDouble(out, "N_LAT   ", g.nLat);
    putDouble(out, "E_LONG  ", g.eLong);
    putDouble(out, "W_LONG  ", g.wLong);
    putDouble(out, "LAT_INC ", g.latInc);
    putDouble(out, "LONG_INC", g.longInc);
    putInt(out, "GS_COUNT", g.gsCount);
    return out;
}

// Nodes as little-endian bytes.
void nodesToLittleEndian(Node* nodes, size_t count)
{
    const bool hostBig = [] {
        uint16_t probe = 1;
        unsigned char b;
        std::memcpy(&b, &probe, 1);
        return b == 0;
    }();
    if (!hostBig)
        return;
    unsigned char* p = reinterpret_cast<unsigned char*>(nodes);
    for (size_t i = 0; i < count * 4; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

// NUM_FILE is the length of order, so it matches the headers written; nothing is committed here,
// which leaves that step to the caller.
bool writeBinaryTo(TargetFile& out, const GridFile& file, const std::vector<size_t>& order, NodeProvider& provider,
                   Error& error)
{
    std::string head = binaryOverviewBytes(file, int32_t(order.size()));
    if (!out.write(head.data(), head.size(), error))
        return false;
    std::vector<Node> chunk;
    for (size_t index : order) {
        const SubGrid& g = file.grids[index];
        std::string gh = binaryGridBytes(g);
        if (!out.write(gh.data(), gh.size(), error))
            return false;
        const bool written =
            streamGridNodes(provider, index, uint64_t(g.gsCount), chunk, error, [&](Node* nodes, size_t n) {
                nodesToLittleEndian(nodes, n);
                return out.write(nodes, n * sizeof(Node), error);
            });
        if (!written)
            return false;
    }
    return out.write(binaryEndBytes().data(), binaryEndBytes().size(), error);
}

bool writeBinary(TargetFile& out, const GridFile& file, NodeProvider& provider, Error& error)
{
    // commit runs only after every byte has been written without error.
    return writeBinaryTo(out, file, file.canonicalOrder(), provider, error) && out.commit(error);
}

bool writeBinary(const std::string& target, const GridFile& file, NodeProvider& provider, Error& error)
{
    TargetFile out;
    return out.open(target, error) && writeBinary(out, file, provider, error);
}

std::string binaryBytes(const LoadedFile& loaded)
{
    const GridFile& file = loaded.file;
    std::string out = binaryOverviewBytes(file, int32_t(file.grids.size()));
    for (size_t index : file.canonicalOrder()) {
        out += binaryGridBytes(file.grids[index]);
        // A copy, because nodesToLittleEndian changes the vector and the loaded nodes must stay in
        // host order.
        std::vector<Node> nodes = loaded.nodes[index];
        nodesToLittleEndian(nodes.data(), nodes.size());
        out.append(reinterpret_cast<const char*>(nodes.data()), nodes.size() * sizeof(Node));
    }
    out += binaryEndBytes();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Whole-file loading.
static bool loadBinary(ByteSource& source, bool withNodes, LoadedFile& loaded, Error& error)
{
    if (!readBinaryHeaders(source, loaded.file, error))
        return false;
    // One node vector per sub-grid, left empty when only headers are wanted.
    loaded.nodes.assign(loaded.file.grids.size(), {});
    if (!withNodes)
        return true;
    for (size_t i = 0; i < loaded.file.grids.size(); ++i) {
        // Each sub-grid is read in a single call; pulse runs after every sub-grid.
        loaded.nodes[i].resize(size_t(loaded.file.grids[i].gsCount));
        if (!readBinaryNodes(source, loaded.file, i, 0, loaded.nodes[i].size(), loaded.nodes[i].data(), error))
            return false;
        pulse();
    }
    return true;
}

bool loadBinaryMemory(const void* data, size_t length, LoadedFile& loaded, Error& error)
{
    MemorySource source(data, length);
    return loadBinary(source, true, loaded, error);
}

namespace {
// Collects what readAsciiLines streams: gridHeader for sub-grid g grows nodes to g + 1 entries,
// then nodes appends each chunk to that entry; with withNodes false the reader checks the node
// lines without passing them on.
struct CollectSink final : AsciiSink {
    LoadedFile& loaded;
    bool withNodes;
    CollectSink(LoadedFile& l, bool w) : loaded(l), withNodes(w) {}
    bool gridHeader(const GridFile& file, size_t grid, Error& error) override
    {
        loaded.nodes.resize(grid + 1);
        // Reserve only what a plausible file holds: a huge count in a short file must not allocate.
        if (withNodes)
            loaded.nodes[grid].reserve(std::min<size_t>(size_t(file.grids[grid].gsCount), 1u << 20));
        return true;
    }
    bool nodes(const GridFile&, size_t grid, const Node* n, size_t count, Error&) override
    {
        loaded.nodes[grid].insert(loaded.nodes[grid].end(), n, n + count);
        return true;
    }
    bool wantsNodes() const override { return withNodes; }
};
} // namespace

bool loadAsciiMemory(std::string_view text, LoadedFile& loaded, Error& error)
{
    CollectSink sink(loaded, true);
    // Cleared first, so nodes from an earlier load cannot stay in front of the new ones.
    loaded.nodes.clear();
    return readAsciiMemory(text, loaded.file, sink, error);
}

bool loadFile(const std::string& path, FileKind kind, bool withNodes, LoadedFile& loaded, Error& error)
{
    // Reset, so a failed load leaves no part of an earlier file behind.
    loaded = LoadedFile();
    if (kind == FileKind::Binary) {
        auto source = FileSource::open(path, error);
        if (!source)
            return false;
        // The FileSource is owned by source and closes its descriptor when this scope ends.
        return loadBinary(*source, withNodes, loaded, error);
    }
    CollectSink sink(loaded, withNodes);
    if (!readAscii(path, loaded.file, sink, error))
        return false;
    // Makes nodes hold one entry per sub-grid whatever the sink was given, for example none at all
    // when node lines were not collected.
    loaded.nodes.resize(loaded.file.grids.size());
    return true;
}

} // namespace pravix
