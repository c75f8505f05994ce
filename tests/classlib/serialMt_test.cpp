// Serial port: port names, line values, configuration reaching the device, block reads and writes
// with their time-outs, failures and their codes, the port list and the watcher thread. A
// pseudo-terminal stands in for each port: the test holds the far end (master), the object opens
// the near end.
#include "classlib/serialMt.h"

#include "platform/gui/messageBox.h"
#include "platform/gui/window.h"
#include "tests/common/guardTime.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <map>
#include <poll.h>
#include <set>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Waits until the thread tid sleeps in the kernel outside a lock, that is, it has entered a
// blocking read or wait; threads are ordered by that state rather than by guessed sleeps. False only
// when that did not come within the guard time (a hang).
bool waitUntilBlocked(pid_t tid)
{
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wholeWin::kGuardMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream statFile(task + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        std::ifstream wchanFile(task + "/wchan");
        std::string wchan;
        std::getline(wchanFile, wchan);
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S' &&
            wchan.find("futex") == std::string::npos && wchan != "0")
            return true;
        std::this_thread::yield();
    }
    return false;
}

// The threads of this process.
std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(static_cast<pid_t>(std::stol(e.path().filename().string())));
    return ids;
}

// Waits until the condition holds, handling messages meanwhile; false only when it did not come
// within the guard time (a hang).
template <class Condition>
bool waitUntil(Condition condition)
{
    return QTest::qWaitFor(condition, wholeWin::kGuardMs);
}

struct Pty
{
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            path = ptsname(master);
    }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void send(const std::string& bytes) const
    {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the port has sent, waiting for the expected count (at most the guard time).
    std::string receive(std::size_t expected) const
    {
        std::string got;
        char buf[256];
        while (got.size() < expected) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, wholeWin::kGuardMs) <= 0)
                break;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, std::size_t(n));
        }
        return got;
    }
    termios settings() const
    {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }

    int master = -1;
    std::string path;
};

struct TempFile
{
    TempFile()
    {
        std::string name = (std::filesystem::temp_directory_path() / "serialMtXXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd >= 0)
            ::close(fd);
        path = name;
    }
    ~TempFile() { ::unlink(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string path;
};

// Ports by number; every number not in the table names no device. Remembers the numbers asked for.
class SerialMtTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(com1.path.empty());
        devices = {{1, com1.path}};
        SetCommDeviceTable([this](unsigned n) {
            asked.push_back(n);
            const auto it = devices.find(n);
            return it == devices.end() ? std::string("/nonexistent/tty") : it->second;
        });
    }
    void TearDown() override
    {
        SetCommDeviceTable(nullptr);
        SetMessageBoxDriver(nullptr);
    }
    static std::pair<WORD, std::string> failure(SerialMt& port)
    {
        std::string text;
        const WORD code = port.getError(text);
        return {code, text};
    }

    Pty com1;
    TempFile notALine;
    std::map<unsigned, std::string> devices;
    std::vector<unsigned> asked;
};

TEST_F(SerialMtTest, PortNamesAreNormalisedToTheirNumber)
{
    const struct
    {
        const char* name;
        unsigned number;
    } cases[] = {{"  com3 ", 3}, {"COM01", 1}, {"COM10", 10}, {"COM1234567", 123}, {"com256", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        devices = {{c.number, com1.path}};
        asked.clear();
        SerialMt port;
        EXPECT_TRUE(port.open(c.name));
        EXPECT_EQ(asked, std::vector<unsigned>{c.number});
        EXPECT_TRUE(port.isOpen());
        EXPECT_TRUE(port.close());
        EXPECT_FALSE(port.isOpen());
    }
}

TEST_F(SerialMtTest, BadNamesAndLineValuesAreRefusedBeforeAnyDeviceIsTouched)
{
    const struct
    {
        const char* name;
        long baud, bits, parity, stop;
        const char* text;
    } cases[] = {
        {"COM0", 9600, 8, 0, 0, "Open Port"},      {"COM257", 9600, 8, 0, 0, "Open Port"},
        {"COMX", 9600, 8, 0, 0, "Open Port"},      {"LPT1", 9600, 8, 0, 0, "Open Port"},
        {"COM", 9600, 8, 0, 0, "Open Port"},       {"  ", 9600, 8, 0, 0, "Open Port"},
        {"COM1", 14400, 8, 0, 0, "Open Baudrate"}, {"COM1", 9600, 6, 0, 0, "Open ByteSize"},
        {"COM1", 9600, 8, 5, 0, "Open Parity"},    {"COM1", 9600, 8, 0, 1, "Open StopBits"},
        {"COM1", 9600, 6, 5, 1, "Open ByteSize"}, // tested in order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        asked.clear();
        SerialMt port;
        EXPECT_FALSE(port.open(c.name, c.baud, c.bits, c.parity, c.stop));
        EXPECT_FALSE(port.isOpen());
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(port.errorCode(), "2");
        EXPECT_EQ(failure(port), std::make_pair(WORD(2), std::string(c.text)));
    }
}

TEST_F(SerialMtTest, DeviceFailuresOfOpen)
{
    SerialMt port;
    EXPECT_FALSE(port.open("COM2")); // no such device
    EXPECT_EQ(failure(port), std::make_pair(WORD(2), std::string("Open CreateFile")));
    EXPECT_FALSE(port.isOpen());

    // A file that is no serial line opens but cannot be set up: the port stays held, and as its
    // queues cannot be emptied close refuses it too; destroy releases it.
    devices[2] = notALine.path;
    EXPECT_FALSE(port.open("COM2"));
    EXPECT_EQ(failure(port), std::make_pair(WORD(2), std::string("Open SetupComm")));
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(port.close());
    EXPECT_EQ(failure(port), std::make_pair(WORD(6), std::string("PurgeComm")));
    EXPECT_TRUE(port.isOpen());
    SerialMt other;
    EXPECT_FALSE(other.open("COM2"));
    EXPECT_EQ(failure(other), std::make_pair(WORD(2), std::string("Open CreateFile")));
    port.destroy();
    EXPECT_FALSE(other.open("COM2"));
    EXPECT_EQ(failure(other), std::make_pair(WORD(2), std::string("Open SetupComm")));

    // No sharing: a second object cannot open a port that is held.
    SerialMt first;
    SerialMt second;
    ASSERT_TRUE(first.open("COM1"));
    EXPECT_FALSE(second.open("COM1"));
    EXPECT_EQ(failure(second), std::make_pair(WORD(2), std::string("Open CreateFile")));
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(second.open("COM1"));
}

TEST_F(SerialMtTest, LineSettingsReachTheDeviceInRawMode)
{
    SerialMt port;
    ASSERT_TRUE(port.open("COM1", 4800, 7, 2, 2));
    // A pseudo-terminal keeps 8 data bits and no parity enable whatever it is told, so the data
    // bits and PARENB cannot be seen here; speed, stop bits and the kind of parity can.
    termios t = com1.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), 0u);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    const struct
    {
        long parity;
        tcflag_t bits;
    } parities[] = {{0, 0}, {1, PARODD}, {3, PARODD | CMSPAR}, {4, CMSPAR}};
    for (const auto& p : parities) {
        SCOPED_TRACE(p.parity);
        ASSERT_TRUE(port.setProtokol(19200, 8, p.parity, 0));
        t = com1.settings();
        EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), p.bits);
        EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    }

    // Refused values leave the line as it was; the values are checked before the port.
    EXPECT_FALSE(port.setProtokol(9600, 8, 0, 1));
    EXPECT_EQ(failure(port), std::make_pair(WORD(9), std::string("SetProtokol StopBits")));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    SerialMt closed;
    EXPECT_FALSE(closed.setProtokol(600));
    EXPECT_EQ(failure(closed), std::make_pair(WORD(9), std::string("SetProtokol Baudrate")));
    EXPECT_FALSE(closed.setProtokol());
    EXPECT_EQ(failure(closed), std::make_pair(WORD(9), std::string("SetProtokol Port not open")));
}

TEST_F(SerialMtTest, QueueSizesAreRaisedToSixteenAndNegativeOnesTakeTheDefault)
{
    const std::pair<long long, DWORD> cases[] = {{0, 16}, {8, 16}, {16, 16}, {4096, 4096}, {-5, 1024}};
    for (const auto& [requested, used] : cases)
        EXPECT_EQ(SerialMt::queueSize(requested), used) << requested;
    SerialMt port;
    ASSERT_TRUE(port.open("COM1", 9600, 8, 0, 0, 0, 5, 100, 5, 100, -5, 0));
    EXPECT_TRUE(port.setBufferSize(8, 4096));
}

TEST_F(SerialMtTest, ReadsDeliverWhatArrivesWithinTheTimeOuts)
{
    SerialMt port;
    ASSERT_TRUE(port.open("COM1"));

    // Nothing arrives: success, the string untouched.
    std::string data = "keep";
    EXPECT_TRUE(port.read(data, 4));
    EXPECT_EQ(data, "keep");
    EXPECT_EQ(port.errorCode(), "0");

    // Fewer than asked: the bytes all the same, and a failure.
    com1.send(std::string("ab\0d", 4));
    ASSERT_TRUE(waitUntil([&] { return port.pending() == 4; })); // all four have reached the port
    EXPECT_FALSE(port.read(data, 10));
    EXPECT_EQ(data, std::string("ab\0d", 4));
    EXPECT_EQ(failure(port), std::make_pair(WORD(3), std::string("Read Mem2String")));

    // More waiting than asked: exactly the count; the rest stays pending.
    com1.send("12345");
    ASSERT_TRUE(waitUntil([&] { return port.pending() == 5; }));
    ASSERT_TRUE(port.read(data, 3));
    EXPECT_EQ(data, "123");
    EXPECT_EQ(port.pending(), 2u);
    EXPECT_TRUE(port.read(data, 0));
    EXPECT_EQ(data, "123");
    EXPECT_TRUE(port.flush());
    EXPECT_EQ(port.pending(), 0u);

    // A read that waits gets bytes arriving during the wait, across the time-outs set later (a wait
    // that no load outlasts: the bytes end it).
    ASSERT_TRUE(port.setTimeout(0, 0, wholeWin::kGuardMs));
    const pid_t reader = ::gettid();
    std::thread late([this, reader] {
        EXPECT_TRUE(waitUntilBlocked(reader));
        com1.send("xyz");
    });
    EXPECT_TRUE(port.read(data, 3));
    late.join();
    EXPECT_EQ(data, "xyz");
}

TEST_F(SerialMtTest, AReadTheLineHangsUpOnFails)
{
    SerialMt port;
    ASSERT_TRUE(port.open("COM1"));
    ASSERT_TRUE(port.setTimeout(0, 0, wholeWin::kGuardMs)); // the hang-up ends the wait
    const pid_t reader = ::gettid();
    std::thread hangUp([this, reader] {
        EXPECT_TRUE(waitUntilBlocked(reader));
        ::close(com1.master);
        com1.master = -1;
    });
    std::string data = "keep";
    EXPECT_FALSE(port.read(data, 3));
    hangUp.join();
    EXPECT_EQ(data, "keep");
    EXPECT_EQ(failure(port), std::make_pair(WORD(3), std::string("Read GetOverlappedResult")));
    EXPECT_FALSE(port.read(data, 3)); // now at once
    EXPECT_EQ(failure(port), std::make_pair(WORD(3), std::string("Read ReadFile")));
}

TEST_F(SerialMtTest, WritesSendAllBytesOrReportIncomplete)
{
    SerialMt port;
    ASSERT_TRUE(port.open("COM1"));
    EXPECT_TRUE(port.write(std::string("he\0lo", 5)));
    EXPECT_EQ(com1.receive(5), std::string("he\0lo", 5));
    EXPECT_TRUE(port.write(""));
    EXPECT_FALSE(port.isWriting());

    // The far end takes nothing and the device fills up: the write ends by the port's write
    // time-out, or without one by the write's own wait, and is incomplete either way (which of the
    // two ends it is the comm layer's, below).
    const std::string big(1 << 20, 'x');
    ASSERT_TRUE(port.setTimeout(0, 100, 1000, 0, 200));
    EXPECT_FALSE(port.write(big));
    EXPECT_EQ(failure(port), std::make_pair(WORD(4), std::string("Write incomplete")));
    ASSERT_TRUE(port.setTimeout(0, 100, 1000, 0, 0));
    EXPECT_FALSE(port.write(big));
    EXPECT_EQ(failure(port), std::make_pair(WORD(4), std::string("Write incomplete")));
    EXPECT_FALSE(port.isWriting());
}

// A write into a full device: the port's write time-outs end the transfer with what the device
// took (done, fewer bytes), however long the write may wait; without them the write waits as long
// as it was given for the device to take the rest, and a far end that takes it then gets it all;
// with no wait given it gives up (timed out). Each end is told by what the transfer reports, not by
// the time it took.
TEST_F(SerialMtTest, AWriteEndsByThePortsTimeOutsOrWaitsAsLongAsItWasGiven)
{
    const std::string big(1 << 20, 'x');
    const DWORD length = static_cast<DWORD>(big.size());
    const struct {
        const char* what;
        DWORD writeConstant; // the port's write time-out
        DWORD waitMs;        // the wait given to the write
        bool farEndTakes;    // the far end takes what was sent once the write waits
        CommTransfer result;
        bool all; // all bytes written
    } cases[] = {
        {"port time-out, a wait far longer", 200, wholeWin::kGuardMs, false, CommTransfer::Done, false},
        {"no port time-out, no wait", 0, 0, false, CommTransfer::TimedOut, false},
        {"no port time-out, the far end takes it during the wait", 0, wholeWin::kGuardMs, true, CommTransfer::Done,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pty line;
        HCOMM port = OpenCommDevice(line.path);
        ASSERT_NE(port, nullptr);
        DCB dcb;
        ASSERT_TRUE(GetCommState(port, &dcb));
        ASSERT_TRUE(SetCommState(port, dcb)); // raw mode: what is written arrives unchanged
        COMMTIMEOUTS t;
        t.WriteTotalTimeoutConstant = c.writeConstant;
        ASSERT_TRUE(SetCommTimeouts(port, t));
        const pid_t writer = ::gettid();
        std::string received;
        std::thread farEnd;
        if (c.farEndTakes)
            farEnd = std::thread([&] {
                EXPECT_TRUE(waitUntilBlocked(writer));
                received = line.receive(big.size());
            });
        DWORD written = 0;
        EXPECT_EQ(WriteComm(port, big.data(), length, c.waitMs, &written), c.result);
        if (farEnd.joinable())
            farEnd.join();
        EXPECT_GT(written, 0u);
        EXPECT_EQ(written == length, c.all) << written;
        if (c.farEndTakes) {
            EXPECT_EQ(received.size(), big.size());
        }
        EXPECT_TRUE(CloseCommDevice(port));
    }
}

TEST_F(SerialMtTest, OperationsOnAClosedPortFailWithTheirCodes)
{
    SerialMt port;
    std::string data = "keep";
    const struct
    {
        std::function<bool()> call;
        WORD code;
        const char* text;
    } cases[] = {
        {[&] { return port.read(data, 2); }, 3, "Read ReadFile"},
        {[&] { return port.write("x"); }, 4, "Write WriteFile"},
        {[&] { return port.write(""); }, 4, "Write WriteFile"},
        {[&] { return port.flush(); }, 5, "PurgeComm"},
        {[&] { return port.setTimeout(); }, 10, "SetTimeOut Port not open"},
        {[&] { return port.setBufferSize(); }, 11, "setBufferSize Port not open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(port.errorCode(), std::to_string(c.code));
        EXPECT_EQ(port.errorDesc(), c.text);
    }
    EXPECT_EQ(data, "keep");
    EXPECT_EQ(port.pending(), 0u);

    // close of a closed port succeeds and keeps the failure; getError hands it out once.
    EXPECT_TRUE(port.close());
    EXPECT_TRUE(port.disableEvents());
    EXPECT_EQ(failure(port), std::make_pair(WORD(11), std::string("setBufferSize Port not open")));
    EXPECT_EQ(failure(port), std::make_pair(WORD(0), std::string()));
    EXPECT_EQ(port.errorCode(), "0");
    EXPECT_EQ(port.errorDesc(), "");
}

TEST_F(SerialMtTest, FindAllPortsListsThePortsThatOpenAndLeavesTheObjectClosed)
{
    Pty com3;
    Pty com200;
    devices = {{1, com1.path}, {3, com3.path}, {5, notALine.path}, {200, com200.path}};
    SerialMt held;
    ASSERT_TRUE(held.open("COM200"));
    SerialMt port;
    EXPECT_EQ(port.findAllPorts(), (std::vector<std::string>{"COM1", "COM3"}));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(failure(port), std::make_pair(WORD(2), std::string("Open CreateFile"))); // left by COM256
    // COM5 (opened, then refused) was not left held: it opens again, up to the same refusal.
    SerialMt again;
    EXPECT_FALSE(again.open("COM5"));
    EXPECT_EQ(failure(again), std::make_pair(WORD(2), std::string("Open SetupComm")));
}

TEST_F(SerialMtTest, OpenOverAnOpenPortReleasesTheFirst)
{
    Pty com2;
    devices[2] = com2.path;
    SerialMt port;
    ASSERT_TRUE(port.open("COM1"));
    ASSERT_TRUE(port.open("COM2"));
    SerialMt other;
    EXPECT_TRUE(other.open("COM1"));
}

// The event wait under the watcher: it reports what happened since the last wait, limited to the
// mask, and a new mask ends a pending wait with no events.
TEST_F(SerialMtTest, TheEventWaitReportsWhatHappenedSinceTheLastWait)
{
    HCOMM port = OpenCommDevice(com1.path);
    ASSERT_NE(port, nullptr);
    DCB dcb;
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = 9600;
    ASSERT_TRUE(SetCommState(port, dcb));
    DWORD written = 0;
    DWORD events = 0;

    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR | EV_TXEMPTY));
    // The far end takes what the port sent and sends something back before anyone waits.
    ASSERT_EQ(WriteComm(port, "x", 1, 1000, &written), CommTransfer::Done);
    EXPECT_EQ(com1.receive(1), "x");
    com1.send("y");
    DWORD queued = 0;
    ASSERT_TRUE(waitUntil([&] { return ClearCommError(port, &queued) && queued != 0; }));
    ASSERT_EQ(queued, 1u); // "y" has reached the port
    ASSERT_TRUE(WaitCommEvent(port, &events));
    EXPECT_EQ(events, EV_RXCHAR | EV_TXEMPTY);

    // Output drained without any write is no event; only masked events end a wait.
    ASSERT_TRUE(SetCommMask(port, EV_TXEMPTY));
    const pid_t waiter = ::gettid();
    std::thread wake([port, waiter] {
        EXPECT_TRUE(waitUntilBlocked(waiter));
        SetCommMask(port, EV_RXCHAR);
    });
    com1.send("z"); // not masked: the wait goes on until the mask changes
    ASSERT_TRUE(WaitCommEvent(port, &events));
    wake.join();
    EXPECT_EQ(events, 0u);

    ASSERT_TRUE(SetCommMask(port, 0));
    EXPECT_FALSE(WaitCommEvent(port, &events));
    EXPECT_TRUE(CloseCommDevice(port));
}

class Receiver : public TopAppWindow
{
  public:
    LRESULT Dispatch(Event& e) override
    {
        const LRESULT result = TopAppWindow::Dispatch(e);
        if (e.uMsg == WM_COMMNOTIFY) {
            EXPECT_EQ(e.lParam, 0);
            notices.push_back(e.wParam);
        }
        if (e.uMsg == WM_USER)
            ++marks;
        return result;
    }
    // Handles messages until count notices have come (at most the guard time).
    bool waitFor(std::size_t count)
    {
        return waitUntil([&] { return notices.size() >= count; });
    }
    // Handles messages until a mark posted now has come: every message posted before it has come
    // too.
    bool caughtUp()
    {
        const int before = marks;
        PostMessage(Handle(), WM_USER, 0, 0);
        return waitUntil([&] { return marks > before; });
    }
    std::vector<WPARAM> notices;
    int marks = 0;
};

TEST_F(SerialMtTest, TheWatcherPostsArrivalsAndTheEmptyOutputQueue)
{
    Receiver window;
    SerialMt port(window.Handle());
    ASSERT_TRUE(port.open("COM1"));
    const std::set<pid_t> before = threadIds();
    ASSERT_TRUE(port.enableEvents(EV_RXCHAR | EV_TXEMPTY));
    EXPECT_FALSE(port.enableEvents(EV_RXCHAR)); // one watcher at a time
    std::set<pid_t> started = threadIds();
    for (const pid_t id : before)
        started.erase(id);
    ASSERT_EQ(started.size(), 1u) << "the watcher's thread";
    const std::string watcher = "/proc/self/task/" + std::to_string(*started.begin());

    com1.send("ping");
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_EQ(window.notices[0], WPARAM(EV_RXCHAR));
    std::string data;
    EXPECT_TRUE(port.read(data, 4)); // the owner reads while the watcher waits
    EXPECT_EQ(data, "ping");

    // Bytes lying in the queue are not news: the next notice comes with the next arrival.
    window.notices.clear();
    com1.send("a");
    ASSERT_TRUE(window.waitFor(1));
    com1.send("b");
    ASSERT_TRUE(window.waitFor(2));
    EXPECT_EQ(window.notices, (std::vector<WPARAM>{EV_RXCHAR, EV_RXCHAR}));
    EXPECT_EQ(port.pending(), 2u);

    // Disabled, the watcher ends: no thread is left to report an arrival.
    EXPECT_TRUE(port.disableEvents());
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(waitUntil([&] { return !std::filesystem::exists(watcher); })) << "the watcher goes on";
    ASSERT_TRUE(window.caughtUp());
    window.notices.clear();
    com1.send("c");
    ASSERT_TRUE(waitUntil([&] { return port.pending() == 3; }));
    ASSERT_TRUE(window.caughtUp());
    EXPECT_TRUE(window.notices.empty());

    // Only the output queue: a write the far end takes.
    ASSERT_TRUE(port.enableEvents(EV_TXEMPTY));
    EXPECT_TRUE(port.write("out"));
    EXPECT_EQ(com1.receive(3), "out");
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_EQ(window.notices[0], WPARAM(EV_TXEMPTY));

    // close stops the watcher first.
    EXPECT_TRUE(port.close());
    ASSERT_TRUE(port.open("COM1"));
    EXPECT_TRUE(port.enableEvents(EV_RXCHAR)); // free to start again; the destructor stops it
}

TEST_F(SerialMtTest, AWatcherWithoutAPortShowsItsBoxAndEnds)
{
    std::vector<MessageBoxRequest> boxes;
    SetMessageBoxDriver([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    Receiver window;
    {
        SerialMt port(window.Handle());
        EXPECT_TRUE(port.enableEvents(EV_RXCHAR));
        EXPECT_TRUE(waitUntil([&] { return !boxes.empty(); }));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "SetCommMask failed!");
        EXPECT_EQ(boxes[0].title, "CommWatchProc Error");
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_EQ(boxes[0].type & 0x0F, MB_OK);
        // Stopping needs the port's mask, which cannot be set: the failure is reported.
        EXPECT_FALSE(port.disableEvents());
        EXPECT_EQ(failure(port), std::make_pair(WORD(8), std::string("SetCommMask")));
        EXPECT_FALSE(port.enableEvents(EV_RXCHAR));
    } // the destructor releases all the same
}

TEST_F(SerialMtTest, DestroyStopsARunningWatcherAndReleasesThePort)
{
    Receiver window;
    {
        SerialMt port(window.Handle());
        ASSERT_TRUE(port.open("COM1"));
        ASSERT_TRUE(port.enableEvents(EV_RXCHAR));
        port.destroy();
        EXPECT_FALSE(port.isOpen());
    }
    SerialMt other;
    EXPECT_TRUE(other.open("COM1"));
}

} // namespace
