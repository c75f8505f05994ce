#include "classlib/gcsLogFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file layer's error code of its last operation: 0 after a success, the system's code after a
// failure.
std::uint32_t gFileError = 0;

void noteResult(bool ok)
{
    gFileError = ok ? 0u : static_cast<std::uint32_t>(errno);
}

// The line limit of the file layer when no limit is given (used by lineCount).
constexpr std::uint32_t kDefaultLineLimit = 4096;

std::string stamp(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace

GcsLogFile::GcsLogFile(const std::string& fileName, bool newLine, bool date, bool time, bool append,
                       std::uint32_t maxLine)
    : _lNewLine(newLine), _lDate(date), _lTime(time), _cFileName(fileName), _nMaxLine(maxLine)
{
    _nLastError = gFileError;
    struct stat st{};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    if (exists && append)
        _pFile = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    else
        _pFile = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    noteResult(_pFile != -1);
    if (_pFile == -1) {
        _nLastError = gFileError;
        _lOpen = false;
    } else {
        _lOpen = true;
    }
}

GcsLogFile::~GcsLogFile()
{
    if (_pFile != -1)
        ::close(_pFile);
}

bool GcsLogFile::appendBytes(const std::string& bytes)
{
    const off_t start = ::lseek(_pFile, 0, SEEK_END);
    if (start < 0) {
        noteResult(false);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(_pFile, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            const int failure = errno;
            // A part of the text in the file would appear twice once the whole text is written
            // again: take it out.
            if (done > 0 && ::ftruncate(_pFile, start) == 0)
                ::lseek(_pFile, start, SEEK_SET);
            errno = failure;
            noteResult(false);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    noteResult(true);
    return true;
}

bool GcsLogFile::write(const std::string& text)
{
    if (_lDate)
        _cBuffer += stamp("%Y%m%d") + " ";
    if (_lTime)
        _cBuffer += stamp("%H:%M:%S") + " ";
    _cBuffer += text;
    if (_lNewLine)
        _cBuffer += "\r\n";
    if (!appendBytes(_cBuffer)) {
        _nLastError = gFileError;
        return false;
    }
    _cBuffer.clear();
    return true;
}

bool GcsLogFile::writeLine(const std::string& text)
{
    if (!appendBytes(text + "\r\n")) {
        _nLastError = gFileError;
        return false;
    }
    return true;
}

std::string GcsLogFile::readLineLimited(std::uint32_t limit)
{
    std::string line;
    const off_t start = ::lseek(_pFile, 0, SEEK_CUR);
    if (start < 0) {
        noteResult(false);
        return line;
    }
    // Reads up to the limit plus a line end, then puts the position right after what the line used.
    std::string chunk(static_cast<std::size_t>(limit) + 2, '\0');
    ssize_t n;
    do {
        n = ::pread(_pFile, chunk.data(), chunk.size(), start);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        noteResult(false);
        return line;
    }
    chunk.resize(static_cast<std::size_t>(n));
    std::size_t used = 0;
    while (used < chunk.size() && line.size() < limit) {
        const char c = chunk[used];
        if (c == '\n') {
            ++used;
            break;
        }
        if (c == '\r') {
            ++used;
            if (used < chunk.size() && chunk[used] == '\n')
                ++used;
            break;
        }
        line += c;
        ++used;
    }
    // A line that fills the limit exactly still takes its line end with it.
    if (line.size() == limit && used < chunk.size()) {
        if (chunk[used] == '\n')
            ++used;
        else if (chunk[used] == '\r') {
            ++used;
            if (used < chunk.size() && chunk[used] == '\n')
                ++used;
        }
    }
    ::lseek(_pFile, start + static_cast<off_t>(used), SEEK_SET);
    noteResult(true);
    return line;
}

std::string GcsLogFile::readLine()
{
    std::string line = readLineLimited(_nMaxLine);
    _nLastError = gFileError;
    return line;
}

void GcsLogFile::goTop()
{
    noteResult(::lseek(_pFile, 0, SEEK_SET) >= 0);
}

void GcsLogFile::goBottom()
{
    noteResult(::lseek(_pFile, 0, SEEK_END) >= 0);
}

bool GcsLogFile::eof()
{
    const off_t pos = ::lseek(_pFile, 0, SEEK_CUR);
    struct stat st{};
    if (pos < 0 || ::fstat(_pFile, &st) != 0) {
        noteResult(false);
        return true;
    }
    noteResult(true);
    return pos >= st.st_size;
}

bool GcsLogFile::seek(std::int64_t offset, int origin)
{
    const int whence = origin == 0 ? SEEK_SET : origin == 2 ? SEEK_END : SEEK_CUR;
    noteResult(::lseek(_pFile, static_cast<off_t>(offset), whence) >= 0);
    return !eof();
}

std::uint32_t GcsLogFile::lineCount()
{
    std::uint32_t count = 0;
    while (!eof()) {
        const off_t before = ::lseek(_pFile, 0, SEEK_CUR);
        readLineLimited(kDefaultLineLimit);
        if (::lseek(_pFile, 0, SEEK_CUR) == before)
            break; // the file layer failed: nothing more to read
        ++count;
    }
    return count;
}

std::uint64_t GcsLogFile::size()
{
    goTop();
    const off_t end = ::lseek(_pFile, 0, SEEK_END);
    noteResult(end >= 0);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

bool GcsLogFile::close()
{
    if (!_lOpen)
        return true;
    if (!_cBuffer.empty()) {
        // The text of a failed write goes out once, unchanged.
        if (appendBytes(_cBuffer))
            _cBuffer.clear();
    }
    if (::fsync(_pFile) != 0 && errno != EINVAL) {
        noteResult(false);
        _nLastError = gFileError;
        return false;
    }
    // The descriptor is released even when close reports a failure: it is not closed a second time.
    const bool ok = ::close(_pFile) == 0;
    noteResult(ok);
    _pFile = -1;
    if (!ok) {
        _nLastError = gFileError;
        return false;
    }
    _pFile = -1;
    _lOpen = false;
    return true;
}
