// File model, shared validation, parent links, number formatting and the safe target file.
#include "ntv2_io.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/tempFiles.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <map>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pravix {

const RecordDef kOverviewRecords[11] = {
    {"NUM_OREC", nullptr, RecType::Int},     {"NUM_SREC", nullptr, RecType::Int},
    {"NUM_FILE", nullptr, RecType::Int},     {"GS_TYPE ", nullptr, RecType::String},
    {"VERSION ", nullptr, RecType::String},  {"SYSTEM_F", "DATUM_F ", RecType::String},
    {"SYSTEM_T", "DATUM_T ", RecType::String}, {"MAJOR_F ", nullptr, RecType::Double},
    {"MINOR_F ", nullptr, RecType::Double},  {"MAJOR_T ", nullptr, RecType::Double},
    {"MINOR_T ", nullptr, RecType::Double},
};

const RecordDef kGridRecords[11] = {
    {"SUB_NAME", nullptr, RecType::String}, {"PARENT  ", nullptr, RecType::String},
    {"CREATED ", nullptr, RecType::String}, {"UPDATED ", nullptr, RecType::String},
    {"S_LAT   ", nullptr, RecType::Double}, {"N_LAT   ", nullptr, RecType::Double},
    {"E_LONG  ", nullptr, RecType::Double}, {"W_LONG  ", nullptr, RecType::Double},
    {"LAT_INC ", nullptr, RecType::Double}, {"LONG_INC", nullptr, RecType::Double},
    {"GS_COUNT", nullptr, RecType::Int},
};

bool sameKey(const char* found, size_t length, const char* key)
{
    size_t n = std::min<size_t>(length, 8);
    size_t i = 0;
    for (; i < n && found[i] != '\0'; ++i) {
        char a = found[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (a != key[i])
            return false;
    }
    for (; i < 8; ++i)
        if (key[i] != ' ')
            return false;
    return true;
}

std::string canonicalString(const char* raw, size_t length)
{
    std::string s(raw, std::min<size_t>(length, 8));
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    s.resize(8, ' ');
    return s;
}

std::string trimmed(const std::string& value)
{
    size_t end = value.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

std::string fileNameOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------------
double GridFile::toDegrees() const
{
    switch (units) {
    case Units::Seconds: return 1.0 / 3600.0;
    case Units::Minutes: return 1.0 / 60.0;
    case Units::Degrees: return 1.0;
    }
    return 1.0 / 3600.0;
}

double GridFile::shiftToSeconds() const
{
    switch (units) {
    case Units::Seconds: return 1.0;
    case Units::Minutes: return 60.0;
    case Units::Degrees: return 3600.0;
    }
    return 1.0;
}

void GridFile::limitsDegrees(size_t grid, double out[4]) const
{
    const SubGrid& g = grids[grid];
    double f = toDegrees();
    out[0] = g.sLat * f;
    out[1] = g.nLat * f;
    out[2] = -g.eLong * f + 0.0; // east positive; + 0.0 turns -0 into 0
    out[3] = -g.wLong * f + 0.0;
}

std::vector<size_t> GridFile::canonicalOrder() const
{
    // File order, except that a grid met before its parent waits and follows the parent at once.
    const size_t n = grids.size();
    std::vector<std::vector<size_t>> children(n);
    for (size_t i = 0; i < n; ++i) {
        int p = grids[i].parentIndex;
        if (p >= 0 && size_t(p) < n)
            children[size_t(p)].push_back(i);
    }
    std::vector<size_t> order;
    std::vector<char> done(n, 0);
    order.reserve(n);
    std::vector<size_t> stack;
    for (size_t scan = 0; scan < n; ++scan) {
        int p = grids[scan].parentIndex;
        if (done[scan] || (p >= 0 && size_t(p) < n && !done[size_t(p)]))
            continue;
        stack.push_back(scan);
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            done[i] = 1;
            order.push_back(i);
            // Waiting children (met earlier in the scan), in file order.
            for (auto it = children[i].rbegin(); it != children[i].rend(); ++it)
                if (*it < scan && !done[*it])
                    stack.push_back(*it);
        }
    }
    for (size_t i = 0; i < n; ++i) // only reached by a parent loop, which the readers refuse
        if (!done[i])
            order.push_back(i);
    return order;
}

bool GridFile::isCanonicalOrder() const
{
    for (size_t i = 0; i < grids.size(); ++i)
        if (grids[i].parentIndex >= int(i))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Validation shared by both readers.
bool validateOverview(GridFile& file, Error& error)
{
    Overview& o = file.overview;
    if (o.numOrec != 11)
        return error.set(Code::BinaryNumOrec, std::to_string(o.numOrec));
    if (o.numSrec != 11)
        return error.set(Code::BinaryNumSrec, std::to_string(o.numSrec));
    if (o.numFile < 1 || o.numFile > kMaxGrids)
        return error.set(Code::BinaryNumFile, std::to_string(o.numFile));
    std::string type = trimmed(o.gsType);
    std::transform(type.begin(), type.end(), type.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    if (type == "SECONDS")
        file.units = Units::Seconds;
    else if (type == "MINUTES")
        file.units = Units::Minutes;
    else if (type == "DEGREES")
        file.units = Units::Degrees;
    else
        return error.set(Code::BinaryGsType, printableValue(o.gsType));
    return true;
}

bool validateGridHeader(GridFile& file, size_t grid, Error& error)
{
    SubGrid& g = file.grids[grid];
    std::string number = std::to_string(grid + 1);
    for (double v : {g.sLat, g.nLat, g.eLong, g.wLong, g.latInc, g.longInc})
        if (!std::isfinite(v))
            return error.set(Code::GridNotFinite, number);
    if (!(g.latInc > 0) || !(g.longInc > 0))
        return error.set(Code::GridIncrement, number);
    if (!(g.nLat > g.sLat) || !(g.wLong > g.eLong))
        return error.set(Code::GridLimits, number);
    double qLat = (g.nLat - g.sLat) / g.latInc;
    double qLon = (g.wLong - g.eLong) / g.longInc;
    if (qLat > double(kMaxNodesPerGrid) || qLon > double(kMaxNodesPerGrid))
        return error.set(Code::GridTooBig, number);
    double rLat = std::round(qLat), rLon = std::round(qLon);
    if (std::fabs(qLat - rLat) > 1e-4 || std::fabs(qLon - rLon) > 1e-4 || rLat < 1 || rLon < 1)
        return error.set(Code::GridAlignment, number);
    int64_t rows = int64_t(rLat) + 1, cols = int64_t(rLon) + 1;
    if (rows * cols > kMaxNodesPerGrid)
        return error.set(Code::GridTooBig, number);
    if (int64_t(g.gsCount) != rows * cols)
        return error.set(Code::GridCount, number,
                         std::to_string(g.gsCount) + " \u2260 " + std::to_string(rows) + " x " + std::to_string(cols));
    g.rows = int32_t(rows);
    g.cols = int32_t(cols);
    return true;
}

static std::string upperTrim(const std::string& s)
{
    std::string t = trimmed(s);
    size_t start = t.find_first_not_of(' ');
    t = start == std::string::npos ? std::string() : t.substr(start);
    for (char& c : t)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return t;
}

bool resolveParents(GridFile& file, Error& error)
{
    const size_t n = file.grids.size();
    // Positions of each name, in file order.
    std::map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < n; ++i)
        byName[upperTrim(file.grids[i].name)].push_back(i);
    for (size_t i = 0; i < n; ++i) {
        SubGrid& g = file.grids[i];
        std::string parent = upperTrim(g.parent);
        g.parentIndex = -1;
        if (parent.empty()) {
            file.fixUps.push_back({FixUp::BlankParent, std::to_string(i + 1)});
            continue;
        }
        if (parent == "NONE")
            continue;
        // The nearest grid of that name before the child; else the nearest after it.
        auto found = byName.find(parent);
        if (found != byName.end()) {
            const std::vector<size_t>& at = found->second;
            auto after = std::upper_bound(at.begin(), at.end(), i);
            auto before = std::lower_bound(at.begin(), at.end(), i);
            if (before != at.begin())
                g.parentIndex = int(*(before - 1));
            else if (after != at.end())
                g.parentIndex = int(*after);
        }
        if (g.parentIndex < 0)
            return error.set(Code::GridParentMissing, std::to_string(i + 1), printableValue(g.parent));
    }
    // No loops: every chain of parents must end at a top-level grid (each grid visited once).
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(n, Unseen);
    bool anyTop = false;
    std::vector<size_t> path;
    for (size_t i = 0; i < n; ++i) {
        anyTop |= file.grids[i].parentIndex < 0;
        path.clear();
        size_t k = i;
        for (;;) {
            if (state[k] == Done)
                break;
            if (state[k] == OnPath) // came back to a grid of this very chain
                return error.set(Code::GridParentLoop, std::to_string(k + 1));
            state[k] = OnPath;
            path.push_back(k);
            int p = file.grids[k].parentIndex;
            if (p < 0)
                break;
            k = size_t(p);
        }
        for (size_t v : path)
            state[v] = Done;
    }
    if (!anyTop)
        return error.set(Code::GridNoTopLevel);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Number formatting: shortest text that reads back to the same bits, "." as decimal mark.
static std::string withDecimal(std::string s)
{
    if (s.find_first_of(".eEn") == std::string::npos) // no point, exponent, nan or inf
        s += ".0";
    return s;
}

std::string formatDouble(double value)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return withDecimal(std::string(buf, r.ptr));
}

std::string formatFixed(double value)
{
    if (!std::isfinite(value))
        return formatDouble(value);
    if (value == 0)
        value = 0; // no "-0.0"
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    return withDecimal(std::string(buf, r.ptr));
}

// ---------------------------------------------------------------------------------------------
// Pulse: the event hook of the C layer, throttled.
// Called once per block of nodes; hands on at most ten times a second.
static Pulse g_pulse;
static std::chrono::steady_clock::time_point g_lastPulse;

void setPulse(Pulse p)
{
    g_pulse = std::move(p);
    g_lastPulse = {};
}

void pulse()
{
    // The hook may call into the library again (even switch the event loop off): it runs on a copy,
    // and never inside itself.
    static bool inPulse = false;
    if (!g_pulse || inPulse)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - g_lastPulse < std::chrono::milliseconds(100))
        return;
    g_lastPulse = now;
    Pulse hook = g_pulse;
    inPulse = true;
    hook();
    inPulse = false;
}

// ---------------------------------------------------------------------------------------------
// Letter case of paths.
static bool sameIgnoringCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

std::string resolvePathCase(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) == 0)
        return path;
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t at = path[0] == '/' ? 1 : 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        at = slash == std::string::npos ? path.size() + 1 : slash + 1;
        if (part.empty())
            continue;
        std::string candidate = resolved + part;
        if (::lstat(candidate.c_str(), &st) != 0) {
            // The one entry of the folder that matches but for the letter case, if there is one.
            DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
            std::string match;
            int matches = 0;
            while (dir) {
                dirent* entry = ::readdir(dir);
                if (!entry)
                    break;
                if (sameIgnoringCase(part, entry->d_name)) {
                    match = entry->d_name;
                    ++matches;
                }
            }
            if (dir)
                ::closedir(dir);
            if (matches == 1)
                candidate = resolved + match;
        }
        resolved = candidate;
        if (at <= path.size())
            resolved += '/';
    }
    return resolved;
}

// ---------------------------------------------------------------------------------------------
// Safe target file.
bool checkTarget(const std::string& source, const std::string& target, Error& error)
{
    if (target.empty())
        return error.set(Code::FileEmptyName);
    struct stat a {}, b {};
    if (::stat(source.c_str(), &a) == 0 && ::stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        return error.set(Code::SameFile, target);
    return true;
}

namespace {

std::chrono::milliseconds g_lockWait{10000};

} // namespace

std::chrono::milliseconds lockWait() { return g_lockWait; }
void setLockWait(std::chrono::milliseconds wait) { g_lockWait = wait; }

bool TargetFile::open(const std::string& target, Error& error)
{
    if (target.empty())
        return error.set(Code::FileEmptyName);
    _cTarget = target;
    _pError = &error;
    // The event loop is served while another writer of the file holds it.
    const targetfiles::Fault fault = _oReplace.begin(target, g_lockWait, [] { pulse(); });
    if (fault != targetfiles::Fault::None)
        return failed(fault, error);
    _nFd = _oReplace.fd();
    _aBuffer.resize(kBufferSize);
    _nUsed = 0;
    return true;
}

bool TargetFile::failed(targetfiles::Fault fault, Error& error) const
{
    switch (fault) {
    case targetfiles::Fault::None:
        return true;
    case targetfiles::Fault::InUse:
        return error.set(Code::FileInUse, _cTarget);
    case targetfiles::Fault::Moved: // nothing written; the file now at the name is untouched
        return _oReplace.keptCopy().empty() ? error.set(Code::FileMoved, _cTarget)
                                            : error.set(Code::FileMovedKept, _cTarget, _oReplace.keptCopy());
    case targetfiles::Fault::FurtherNames:
        return error.set(Code::FileFurtherNames, _cTarget);
    case targetfiles::Fault::TemporaryReplaced:
        return error.set(Code::FileTemporaryReplaced, _cTarget);
    case targetfiles::Fault::WriteProtected:
        // Not the file's protection but a read-only file system: the system's reason is told.
        if (_oReplace.error() == EROFS)
            return error.setWithReason(Code::FileWrite, EROFS, _cTarget);
        return error.set(Code::FileReadOnly, _cTarget);
    case targetfiles::Fault::LinkRefused:
        return error.set(Code::FileLinkRefused, _cTarget);
    case targetfiles::Fault::LockFailed:
        return error.set(Code::FileLock, _cTarget);
    case targetfiles::Fault::NotReplaced:
        return error.setWithReason(Code::FileRename, _oReplace.error(), _cTarget);
    case targetfiles::Fault::Damaged:
        return _oReplace.keptCopy().empty() ? error.set(Code::FileDamagedLost, _cTarget)
                                            : error.set(Code::FileDamaged, _cTarget, _oReplace.keptCopy());
    case targetfiles::Fault::NoOldCopy:
        return error.set(Code::FileNoOldCopy, _cTarget, _oReplace.detail());
    case targetfiles::Fault::ForeignFile:
        return error.set(Code::FileForeign, _cTarget, _oReplace.detail());
    case targetfiles::Fault::Appeared: // not asked for: a file that appears is written over
    case targetfiles::Fault::NotAFile:
    case targetfiles::Fault::NotWritable:
    case targetfiles::Fault::WriteFailed:
        break;
    }
    return error.setWithReason(Code::FileWrite, _oReplace.error(), _cTarget);
}

bool TargetFile::flush(Error& error)
{
    size_t done = 0;
    while (done < _nUsed) {
        ssize_t w = ::write(_nFd, _aBuffer.data() + done, _nUsed - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return error.setWithReason(Code::FileWrite, w < 0 ? errno : 0, _cTarget);
        done += size_t(w);
    }
    _nUsed = 0;
    _nWritten += off_t(done);
    targetfiles::reachStep(targetfiles::Step::ContentPart);
    // The disk starts writing what is written so far while the next part is made, so that the sync
    // before the rename waits for little more than the last part (a hint: its failure changes
    // nothing, the sync still decides).
    constexpr off_t kWriteBackStep = off_t(8) << 20;
    if (_nWritten - _nWriteBack >= kWriteBackStep) {
        (void)::sync_file_range(_nFd, _nWriteBack, _nWritten - _nWriteBack, SYNC_FILE_RANGE_WRITE);
        _nWriteBack = _nWritten;
    }
    if (_nWritten - _nSynced >= kSyncStep)
        syncSoFar();
    return true;
}

// The helper's sync is a head start; where it fails, commit() fails too (the file system reports a
// write-back error to one sync of an open file only, so the last sync may not see it again).
void TargetFile::syncSoFar()
{
    if (_bSyncing.load(std::memory_order_acquire))
        return;
    waitForSync();
    _nSynced = _nWritten;
    _bSyncing.store(true, std::memory_order_relaxed);
    try {
        _oSyncer = std::thread([this, fd = _nFd] {
            if (::fsync(fd) != 0)
                _nSyncError.store(errno != 0 ? errno : EIO, std::memory_order_relaxed);
            _bSyncing.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) { // no thread: commit() syncs everything
        _bSyncing.store(false, std::memory_order_relaxed);
    }
}

void TargetFile::waitForSync()
{
    if (_oSyncer.joinable())
        _oSyncer.join();
}

bool TargetFile::write(const void* data, size_t length, Error& error)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        if (_nUsed == _aBuffer.size() && !flush(error))
            return false;
        size_t n = std::min(length, _aBuffer.size() - _nUsed);
        std::memcpy(_aBuffer.data() + _nUsed, p, n);
        _nUsed += n;
        p += n;
        length -= n;
    }
    return true;
}

char* TargetFile::space(size_t length, Error& error)
{
    if (_aBuffer.size() - _nUsed < length && !flush(error))
        return nullptr;
    return _aBuffer.data() + _nUsed;
}

bool TargetFile::restart(Error& error)
{
    waitForSync();
    _nSyncError.store(0);
    _nUsed = 0;
    _nWritten = 0;
    _nWriteBack = 0;
    _nSynced = 0;
    if (::ftruncate(_nFd, 0) != 0 || ::lseek(_nFd, 0, SEEK_SET) != 0)
        return error.setWithReason(Code::FileWrite, errno, _cTarget);
    return true;
}

bool TargetFile::commit(Error& error)
{
    // The helper's sync is waited for before its result is looked at; the replacement then gives
    // the file its access, syncs it and puts it in place.
    if (!flush(error)) {
        waitForSync();
        return false; // flush() has said why
    }
    waitForSync();
    if (const int syncError = _nSyncError.load(); syncError != 0)
        return error.setWithReason(Code::FileWrite, syncError, _cTarget);
    _nFd = -1;
    return failed(_oReplace.commit(), error);
}

TargetFile::~TargetFile()
{
    waitForSync();
    // A target written in place is put back as it was; where even that fails, the operation's fault
    // gives way to the one that says where the old content is kept.
    const targetfiles::Fault cancelled = _oReplace.cancel();
    if (cancelled != targetfiles::Fault::None && _pError != nullptr)
        failed(cancelled, *_pError);
}

} // namespace pravix
