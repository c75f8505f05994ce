/*
 * Serial-port access on POSIX terminals through Windows-style comm calls. OpenCommDevice opens a
 * device exclusively and builds a CommPort holding the device descriptor, a duplicate watched for
 * output, an eventfd and an epoll set joining them; CloseCommDevice releases them all and the
 * port. SetCommState writes raw termios line settings, while ReadComm and WriteComm run each
 * transfer with nonblocking read or write plus poll, deriving deadlines from the COMMTIMEOUTS
 * stored on the port. WaitCommEvent blocks on the epoll set for arrivals or output drains, and
 * SetCommMask from another thread ends that wait through the eventfd. Port numbers become device
 * paths through a replaceable table guarded by a mutex.
 */
#include "platform/sys/serialComm.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// fd holds the flock and the exclusive mark for the life of the port. mask, waiting and
// sentSinceEmpty are atomic because SetCommMask and WriteComm may run on other threads while
// WaitCommEvent blocks.
struct CommPort
{
    int fd = -1;
    int writeWatchFd = -1; // a second descriptor of the device, watched for output only
    // An eventfd that SetCommMask writes to end an epoll_wait in progress.
    int wakeFd = -1;
    int epollFd = -1;
    COMMTIMEOUTS timeouts;
    DWORD inQueue = 1024;
    DWORD outQueue = 1024;
    std::atomic<DWORD> mask{0};
    // Number of WaitCommEvent calls in progress; SetCommMask signals only while it is above zero,
    // so no signal is left behind to end a later wait at once.
    std::atomic<int> waiting{0};
    // Set when WriteComm hands bytes to the device and cleared when EV_TXEMPTY is reported, so an
    // empty output queue is reported once per batch of sent data instead of on every EPOLLOUT
    // edge.
    std::atomic<bool> sentSinceEmpty{false};
};

namespace {

using Clock = std::chrono::steady_clock;

// Tags stored in each epoll entry so WaitCommEvent can tell which descriptor became ready.
constexpr std::uint32_t kReadItem = 0;
constexpr std::uint32_t kWriteItem = 1;
constexpr std::uint32_t kWakeItem = 2;

std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

// An empty function means CommDevicePath uses defaultDevicePath.
std::function<std::string(unsigned)>& deviceTable()
{
    static std::function<std::string(unsigned)> table;
    return table;
}

// Port 66 gives "/dev/ttyUSB1"; numbers outside 1 to 192 give an empty path, which OpenCommDevice
// refuses.
std::string defaultDevicePath(unsigned n)
{
    if (n >= 1 && n <= 64)
        return "/dev/ttyS" + std::to_string(n - 1);
    if (n >= 65 && n <= 128)
        return "/dev/ttyUSB" + std::to_string(n - 65);
    if (n >= 129 && n <= 192)
        return "/dev/ttyACM" + std::to_string(n - 129);
    return {};
}

struct BaudCode
{
    DWORD rate;
    speed_t code;
};
// Only these rates convert: SetCommState refuses any other, and GetCommState reports 0 for a speed
// not listed.
constexpr BaudCode kBauds[] = {{110, B110},     {300, B300},     {600, B600},       {1200, B1200},
                               {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
                               {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};

// The device counts as usable while tcgetattr still succeeds on it; a null port is rejected before
// it is dereferenced.
bool validDevice(HCOMM port)
{
    termios t{};
    return port != nullptr && tcgetattr(port->fd, &t) == 0;
}

// Milliseconds left, held between 0 and 1e9 so the value fits poll's int timeout; a passed
// deadline gives 0.
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

} // namespace

std::string CommDevicePath(unsigned n)
{
    // The lock stays held during the table call, so a concurrent SetCommDeviceTable cannot replace
    // the function while it runs.
    std::lock_guard lock(tableMutex());
    if (deviceTable())
        return deviceTable()(n);
    return defaultDevicePath(n);
}

void SetCommDeviceTable(std::function<std::string(unsigned n)> table)
{
    std::lock_guard lock(tableMutex());
    deviceTable() = std::move(table);
}

HCOMM OpenCommDevice(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // O_NONBLOCK makes read and write return EAGAIN instead of blocking, so every wait goes
    // through poll with a deadline; O_NOCTTY keeps the device from becoming the controlling
    // terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // No sharing: a lock held by any other open of the device refuses this one; TIOCEXCL also keeps
    // other programs out that do not lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (isatty(fd))
        ::ioctl(fd, TIOCEXCL);
    // A failed dup, eventfd or epoll_create1 leaves -1 in its field and the port is still
    // returned; WaitCommEvent then refuses to wait without an epoll set.
    auto* port = new CommPort;
    port->fd = fd;
    port->writeWatchFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    port->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    port->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (port->epollFd >= 0) {
        // Edge-triggered: a wait reports arrivals and drains that happen while it waits, not bytes
        // that merely lie in the queue. Input and output are watched through separate descriptors
        // so that an output wake-up is not taken for an arrival.
        epoll_event in{};
        in.events = EPOLLIN | EPOLLET;
        in.data.u32 = kReadItem;
        ::epoll_ctl(port->epollFd, EPOLL_CTL_ADD, fd, &in);
        if (port->writeWatchFd >= 0) {
            epoll_event out{};
            out.events = EPOLLOUT | EPOLLET;
            out.data.u32 = kWriteItem;
            ::epoll_ctl(port->epollFd, EPOLL_CTL_ADD, port->writeWatchFd, &out);
        }
        if (port->wakeFd >= 0) {
            epoll_event wake{};
            // The wake entry is level-triggered, so a signalled eventfd keeps reporting until
            // WaitCommEvent reads it.
            wake.events = EPOLLIN;
            wake.data.u32 = kWakeItem;
            ::epoll_ctl(port->epollFd, EPOLL_CTL_ADD, port->wakeFd, &wake);
        }
    }
    return port;
}

BOOL CloseCommDevice(HCOMM port)
{
    if (port == nullptr)
        return FALSE;
    bool ok = true;
    if (port->epollFd >= 0)
        ::close(port->epollFd);
    if (port->wakeFd >= 0)
        ::close(port->wakeFd);
    if (port->writeWatchFd >= 0)
        ::close(port->writeWatchFd);
    // The exclusive mark belongs to the device, not to this descriptor: it would outlive the close
    // while anything else still has the device open.
    if (isatty(port->fd))
        ::ioctl(port->fd, TIOCNXCL);
    if (::close(port->fd) != 0 && errno != EINTR)
        ok = false;
    // The port is freed even when close fails, so the handle must not be used after this call.
    delete port;
    return ok ? TRUE : FALSE;
}

BOOL SetupComm(HCOMM port, DWORD inQueue, DWORD outQueue)
{
    if (!validDevice(port))
        return FALSE;
    port->inQueue = inQueue;
    port->outQueue = outQueue;
    return TRUE;
}

BOOL PurgeComm(HCOMM port, DWORD flags)
{
    if (!validDevice(port))
        return FALSE;
    const bool rx = (flags & PURGE_RXCLEAR) != 0;
    const bool tx = (flags & PURGE_TXCLEAR) != 0;
    if (!rx && !tx)
        return TRUE; // transfers run inside the calls here; nothing is left to abort
    // Both flags give TCIOFLUSH; only one gives the flush of that direction.
    return tcflush(port->fd, rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH)) == 0 ? TRUE : FALSE;
}

BOOL GetCommState(HCOMM port, DCB* dcb)
{
    termios t{};
    if (port == nullptr || dcb == nullptr || tcgetattr(port->fd, &t) != 0)
        return FALSE;
    // Only the output speed is read; SetCommState sets input and output to the same rate.
    const speed_t speed = cfgetospeed(&t);
    dcb->BaudRate = 0;
    for (const BaudCode& b : kBauds)
        if (b.code == speed)
            dcb->BaudRate = b.rate;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        dcb->ByteSize = 5;
        break;
    case CS6:
        dcb->ByteSize = 6;
        break;
    case CS7:
        dcb->ByteSize = 7;
        break;
    default:
        dcb->ByteSize = 8;
        break;
    }
    // Parity codes mirror SetCommState: 0 none, 1 odd, 2 even, and 3 and 4 the same pair with
    // CMSPAR added.
    if ((t.c_cflag & PARENB) == 0)
        dcb->Parity = 0;
    else if ((t.c_cflag & CMSPAR) != 0)
        dcb->Parity = (t.c_cflag & PARODD) != 0 ? 3 : 4;
    else
        dcb->Parity = (t.c_cflag & PARODD) != 0 ? 1 : 2;
    // One stop bit reads as 0, since SetCommState refuses 1.
    dcb->StopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
    return TRUE;
}

BOOL SetCommState(HCOMM port, const DCB& dcb)
{
    termios t{};
    if (port == nullptr || tcgetattr(port->fd, &t) != 0)
        return FALSE;
    speed_t speed = 0;
    bool known = false;
    for (const BaudCode& b : kBauds)
        if (b.rate == dcb.BaudRate) {
            speed = b.code;
            known = true;
        }
    // Every value is checked before the termios copy is touched, so a byte size of 9 or a StopBits
    // of 1 returns FALSE with the line settings unchanged.
    if (!known || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > 4 || dcb.StopBits == 1 ||
        dcb.StopBits > 2)
        return FALSE;
    // Raw line: bytes pass unchanged both ways. Software and hardware flow control stay as they are.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1; // with O_NONBLOCK: EAGAIN when nothing waits, 0 only on hang-up
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // The framing bits are cleared first so old settings do not mix in; a PARODD left set would
    // otherwise turn even parity into odd.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= dcb.ByteSize == 5 ? CS5 : dcb.ByteSize == 6 ? CS6 : dcb.ByteSize == 7 ? CS7 : CS8;
    switch (dcb.Parity) {
    case 1:
        t.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        t.c_cflag |= PARENB;
        break;
    case 3:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    if (dcb.StopBits == 2)
        t.c_cflag |= CSTOPB;
    // TCSANOW applies the settings at once, without waiting for queued output to drain.
    return tcsetattr(port->fd, TCSANOW, &t) == 0 ? TRUE : FALSE;
}

BOOL SetCommTimeouts(HCOMM port, const COMMTIMEOUTS& timeouts)
{
    if (!validDevice(port))
        return FALSE;
    // Each ReadComm and WriteComm copies the timeouts at its start, so a change here affects only
    // later transfers.
    port->timeouts = timeouts;
    return TRUE;
}

BOOL ClearCommError(HCOMM port, DWORD* inQueue)
{
    int count = 0;
    // FIONREAD gives the bytes waiting to be read; a negative count is reported as 0.
    if (port == nullptr || ::ioctl(port->fd, FIONREAD, &count) != 0)
        return FALSE;
    if (inQueue != nullptr)
        *inQueue = count < 0 ? 0 : static_cast<DWORD>(count);
    return TRUE;
}

CommTransfer ReadComm(HCOMM port, char* buffer, DWORD count, DWORD* read)
{
    *read = 0;
    if (port == nullptr)
        return CommTransfer::Failed;
    const COMMTIMEOUTS t = port->timeouts;
    // Windows' special forms: MAXDWORD interval with no totals returns what is there at once;
    // MAXDWORD interval and multiplier with a constant waits that long for the first byte only.
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD_COMM && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    const bool firstByteOnly = t.ReadIntervalTimeout == MAXDWORD_COMM &&
                               t.ReadTotalTimeoutMultiplier == MAXDWORD_COMM &&
                               t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD_COMM;
    const Clock::time_point start = Clock::now();
    bool hasTotal = false;
    Clock::time_point totalDeadline = start;
    if (firstByteOnly) {
        hasTotal = true;
        totalDeadline = start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
    } else if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
        hasTotal = true;
        const std::uint64_t ms =
            std::uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
        totalDeadline = start + std::chrono::milliseconds(ms);
    }
    // The interval limit starts only once a byte has arrived (see the wait below); 0 and
    // MAXDWORD_COMM mean no interval limit.
    const bool useInterval =
        !immediate && !firstByteOnly && t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD_COMM;

    DWORD got = 0;
    bool waited = false;
    Clock::time_point lastByte = start;
    while (got < count) {
        const ssize_t n = ::read(port->fd, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastByte = Clock::now();
            // In the first-byte-only form the call returns as soon as any bytes have come.
            if (firstByteOnly)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // read returning 0 means hang-up; waited makes a failure after a poll report FailedWaiting
        // rather than Failed.
        if (n == 0 || errno != EAGAIN) // hung up or failed
            return waited ? CommTransfer::FailedWaiting : CommTransfer::Failed;
        if (immediate)
            break;
        // -1 lets poll wait without limit when neither a total nor an interval deadline applies.
        int waitMs = -1;
        if (hasTotal)
            waitMs = millisecondsUntil(totalDeadline);
        if (useInterval && got > 0) {
            const int interval =
                millisecondsUntil(lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout));
            // The earlier deadline wins: 40 ms left of the total and 15 ms left of the interval
            // give a 15 ms wait.
            waitMs = waitMs < 0 ? interval : std::min(waitMs, interval);
        }
        // A deadline reached is not an error: the call returns Done with the bytes read so far,
        // possibly none.
        if (waitMs == 0)
            break;
        waited = true;
        pollfd p{port->fd, POLLIN, 0};
        // poll only waits; the next pass performs the read, where a hang-up shows as read
        // returning 0.
        const int rc = ::poll(&p, 1, waitMs);
        if (rc < 0 && errno != EINTR)
            return CommTransfer::FailedWaiting;
        if (rc > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0)
            return CommTransfer::FailedWaiting;
    }
    *read = got;
    return CommTransfer::Done;
}

CommTransfer WriteComm(HCOMM port, const char* data, DWORD length, DWORD waitMs, DWORD* written)
{
    *written = 0;
    if (port == nullptr)
        return CommTransfer::Failed;
    const Clock::time_point start = Clock::now();
    // waitMs bounds the caller's wait and ends in TimedOut, whereas the port's total timeout ends
    // the transfer with Done.
    const Clock::time_point deadline = start + std::chrono::milliseconds(waitMs);
    // The port's write time-outs end the transfer itself, with what the device has taken by then.
    const COMMTIMEOUTS t = port->timeouts;
    const bool hasTotal = t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0;
    const Clock::time_point totalDeadline =
        start + std::chrono::milliseconds(std::uint64_t{t.WriteTotalTimeoutMultiplier} * length +
                                          t.WriteTotalTimeoutConstant);
    DWORD done = 0;
    bool first = true;
    for (;;) {
        const ssize_t n = ::write(port->fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            port->sentSinceEmpty = true;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            *written = done;
            // Failed when the first write already fails, FailedWaiting once the call has waited.
            return first ? CommTransfer::Failed : CommTransfer::FailedWaiting;
        }
        first = false;
        if (done >= length || (hasTotal && millisecondsUntil(totalDeadline) == 0))
            break;
        int left = millisecondsUntil(deadline);
        // At least 1 ms, so a total deadline that passes between the check above and here does not
        // report TimedOut; the next pass ends with Done instead.
        if (hasTotal)
            left = std::min(left, std::max(1, millisecondsUntil(totalDeadline)));
        if (left == 0) {
            *written = done;
            return CommTransfer::TimedOut;
        }
        pollfd p{port->fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, left);
        // Unlike reads, a hang-up while waiting to write ends the transfer as a failure.
        if ((rc < 0 && errno != EINTR) || (rc > 0 && (p.revents & (POLLERR | POLLNVAL | POLLHUP)) != 0)) {
            *written = done;
            return CommTransfer::FailedWaiting;
        }
    }
    *written = done;
    return CommTransfer::Done;
}

BOOL SetCommMask(HCOMM port, DWORD mask)
{
    if (port == nullptr)
        return FALSE;
    // A pending wait is woken even when the device has failed, so that its thread can end.
    port->mask.store(mask);
    // Signals only while a WaitCommEvent is in progress.
    if (port->waiting.load() > 0 && port->wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(port->wakeFd, &one, sizeof one);
    }
    return validDevice(port) ? TRUE : FALSE;
}

BOOL WaitCommEvent(HCOMM port, DWORD* events)
{
    if (port == nullptr || port->epollFd < 0 || events == nullptr)
        return FALSE;
    *events = 0;
    struct Waiting
    {
        CommPort* p;
        ~Waiting() { p->waiting.fetch_sub(1); }
    };
    // The count rises before the mask is read: with SetCommMask storing the mask before reading
    // the count, either this wait sees the new mask or SetCommMask sees the waiter and signals.
    // The guard lowers the count on every return.
    port->waiting.fetch_add(1);
    const Waiting guard{port};
    // With an empty mask there is nothing to wait for.
    if (port->mask.load() == 0)
        return FALSE;
    for (;;) {
        epoll_event ready[3];
        // Three entries, one per registered descriptor; -1 waits without limit.
        const int n = ::epoll_wait(port->epollFd, ready, 3, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FALSE;
        }
        bool woken = false;
        bool arrived = false;
        bool drained = false;
        bool broken = false;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t ev = ready[i].events;
            switch (ready[i].data.u32) {
            case kWakeItem: {
                std::uint64_t value = 0;
                // Reading resets the eventfd counter, so the level-triggered entry stops
                // reporting.
                [[maybe_unused]] const ssize_t r = ::read(port->wakeFd, &value, sizeof value);
                woken = true;
                break;
            }
            case kReadItem:
                arrived = arrived || (ev & EPOLLIN) != 0;
                broken = broken || (ev & (EPOLLERR | EPOLLHUP)) != 0;
                break;
            default:
                drained = drained || (ev & EPOLLOUT) != 0;
                broken = broken || (ev & (EPOLLERR | EPOLLHUP)) != 0;
                break;
            }
        }
        // A wake-up wins over any events reported in the same round.
        if (woken)
            return TRUE; // the mask was set again: the wait ends with no events
        if (broken)
            return FALSE;
        const DWORD mask = port->mask.load();
        DWORD happened = 0;
        if (arrived) {
            int inQueue = 0;
            // An arrival counts only while FIONREAD still shows bytes waiting, since the edge may
            // come after those bytes were already read.
            if (::ioctl(port->fd, FIONREAD, &inQueue) == 0 && inQueue > 0)
                happened |= EV_RXCHAR;
        }
        // EV_TXEMPTY needs a write since the last report and an empty driver output queue
        // according to TIOCOUTQ.
        if (drained && port->sentSinceEmpty.load()) {
            int outQueue = 0;
            if (::ioctl(port->fd, TIOCOUTQ, &outQueue) == 0 && outQueue == 0) {
                happened |= EV_TXEMPTY;
                port->sentSinceEmpty = false;
            }
        }
        // Events outside the mask are dropped and the wait goes on; the mask is read afresh each
        // round.
        if ((happened & mask) != 0) {
            *events = happened & mask;
            return TRUE;
        }
    }
}
