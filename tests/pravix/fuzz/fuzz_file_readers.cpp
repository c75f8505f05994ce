// libFuzzer target of the NTv2 file readers: any input, written to a file, reads exactly as it does
// from memory: the binary reader over a file against the one over memory, the streaming ASCII reader
// at small read blocks (lines cut across blocks, buffers that grow) against the in-memory one.
#include "ntv2_io.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace pravix;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Everything a reader handed on: headers as the binary writer would write them, then the nodes.
struct Recorder final : AsciiSink {
    std::string seen;
    bool overview(const GridFile& file, Error&) override
    {
        seen += binaryOverviewBytes(file, file.overview.numFile);
        return true;
    }
    bool gridHeader(const GridFile& file, size_t grid, Error&) override
    {
        seen += binaryGridBytes(file.grids[grid]);
        return true;
    }
    bool nodes(const GridFile&, size_t grid, const Node* nodes, size_t count, Error&) override
    {
        seen += std::to_string(grid) + ":";
        seen.append(reinterpret_cast<const char*>(nodes), count * sizeof(Node));
        return true;
    }
};

std::string outcome(bool ok, const Error& error, const GridFile& file, const std::string& seen)
{
    if (!ok)
        return "error " + std::to_string(int(error.code)) + " " + error.arg1 + " " + error.arg2;
    return seen + "|" + std::to_string(file.grids.size());
}

const std::string& scratchFile()
{
    static const std::string path = [] {
        // In $TMPDIR where it is set (scripts/test and CTest hand each run a folder of its own).
        const char* tmpdir = std::getenv("TMPDIR");
        std::string name = (tmpdir != nullptr && tmpdir[0] == '/' ? std::string(tmpdir) : std::string("/tmp")) +
                           "/fuzz_pravix_file_XXXXXX";
        int fd = ::mkstemp(name.data());
        check(fd >= 0);
        ::close(fd);
        return name;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = scratchFile();
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    check(fd >= 0 && ::write(fd, data, size) == ssize_t(size) && ::close(fd) == 0);

    // Binary: positioned reads from the file against the bytes in memory.
    {
        LoadedFile fromMemory, fromFile;
        Error memoryError, fileError;
        bool a = loadBinaryMemory(data, size, fromMemory, memoryError);
        bool b = loadFile(path, FileKind::Binary, true, fromFile, fileError);
        check(a == b);
        if (a)
            check(binaryBytes(fromMemory) == binaryBytes(fromFile));
        else
            check(memoryError.code == fileError.code && memoryError.arg1 == fileError.arg1 &&
                  memoryError.arg2 == fileError.arg2);
    }
    // ASCII: the streaming reader at several block sizes against the whole text at once.
    {
        GridFile file;
        Recorder sink;
        Error error;
        bool ok = readAsciiMemory(std::string_view(reinterpret_cast<const char*>(data), size), file, sink, error);
        const std::string expected = outcome(ok, error, file, sink.seen);
        for (size_t block : {size_t(2), size_t(3), size_t(7), size_t(64), size_t(0)}) {
            GridFile f;
            Recorder s;
            Error e;
            bool r = readAscii(path, f, s, e, block);
            if (!r && e.code == Code::AsciiLongLine) // the file reader limits the length of a line
                continue;
            check(outcome(r, e, f, s.seen) == expected);
        }
    }
    return 0;
}
