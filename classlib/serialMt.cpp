/*
 * Drives one serial port through the platform's comm calls. open validates the name and line
 * settings, then opens, sizes, purges and configures the device, and later calls work on the held
 * handle. Every failure goes through fail, which stores a code and text and returns false, so a
 * method's result and getError agree. enableEvents starts a detached watcher that shares only the
 * CommWatchData block; stopping it sets dwStop, clears the port's mask to wake the wait, and spins
 * until dwEnded is 1. close, findAllPorts and destroy release the watcher before the handle.
 */
#include "classlib/serialMt.h"

#include "platform/gui/threadPost.h"
#include "platform/sys/asciiCase.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

namespace {

// One purge aborts pending transfers in both directions and empties both queues.
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kWriteWaitMs = 1000;

// "COMn" with n from 1 to 256, from a name that is trimmed, upper-cased and cut to six characters;
// 0 when the name is no port name.
unsigned portNumber(const std::string& name)
{
    // Example: "  com12 " trims to "com12", upper-cases to "COM12" and gives 12; "COM0", "COM257"
    // and "COMX" give 0.
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0;
    const auto last = name.find_last_not_of(" \t");
    std::string n = name.substr(first, last - first + 1);
    n = asciiUpper(n).substr(0, 6);
    if (n.size() < 4 || n.compare(0, 3, "COM") != 0)
        return 0;
    unsigned number = 0;
    for (std::size_t i = 3; i < n.size(); ++i) {
        if (n[i] < '0' || n[i] > '9')
            return 0;
        // At most three digits remain after the cut to six characters, so the number cannot
        // overflow.
        number = number * 10 + static_cast<unsigned>(n[i] - '0');
    }
    return number >= 1 && number <= 256 ? number : 0;
}

// Stops a watcher on the block whatever state the port is in: the stop request, then a new mask
// (which wakes its wait even when the device has failed), then the wait for its end.
void stopWatcher(CommWatchData& data)
{
    data.dwStop.store(1);
    if (data.hPort != nullptr)
        SetCommMask(data.hPort, 0);
    // A block with no watcher already holds 1, so the loop returns at once; otherwise it yields
    // until the watcher's last write.
    while (data.dwEnded.load() == 0)
        std::this_thread::yield();
}

} // namespace

void commWatchProc(CommWatchData* data)
{
    // When the mask cannot be set, the watcher reports by a message box and ends without waiting,
    // still marking its end.
    if (!SetCommMask(data->hPort, data->dwEventMask)) {
        MessageBoxFromThread("SetCommMask failed!", "CommWatchProc Error");
    } else {
        data->dwEnded.store(0);
        while (data->dwStop.load() == 0) {
            DWORD events = 0;
            // The loop rechecks dwStop after every wake; a failed wait ends it.
            if (!WaitCommEvent(data->hPort, &events))
                break;
            // When both bits arrive together, only EV_RXCHAR is posted; wParam carries the event
            // bit.
            if ((events & EV_RXCHAR) != 0)
                PostMessageFromThread(data->hWindow, WM_COMMNOTIFY, EV_RXCHAR, 0);
            else if ((events & EV_TXEMPTY) != 0)
                PostMessageFromThread(data->hWindow, WM_COMMNOTIFY, EV_TXEMPTY, 0);
        }
    }
    // This is the thread's last write on every path, and every stop loop waits for it before the
    // block or port is released.
    data->dwEnded.store(1);
}

// These are the accepted line values: baud rates, byte sizes 8 and 7, parities 0 to 4 and stop-bit
// codes 0 and 2. validLine checks against them.
SerialMt::SerialMt(HWND window)
    : _pWatchData(std::make_unique<CommWatchData>()), _pDcb(std::make_unique<DCB>()),
      _pTimeouts(std::make_unique<COMMTIMEOUTS>()),
      _pWindow(window), _aBaudRates{19200, 9600, 4800, 2400, 1200, 300}, _aByteSizes{8, 7},
      _aParities{0, 1, 2, 3, 4}, _aStopBits{0, 2}
{
}

SerialMt::~SerialMt()
{
    destroy();
}

void SerialMt::clearError()
{
    _nErrorCode = 0;
    _cErrorDesc.clear();
}

// Returns false so callers can return its result directly.
bool SerialMt::fail(WORD code, const char* text)
{
    _nErrorCode = code;
    _cErrorDesc = text;
    return false;
}

bool SerialMt::validLine(long baudRate, long byteSize, long parity, long stopBits, WORD code,
                         const char* prefix)
{
    const auto in = [](const std::vector<long>& list, long value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    // The checks run in order baud, byte size, parity, stop bits; the first miss names its field
    // after the prefix, for example "Open Baudrate".
    const std::string p(prefix);
    if (!in(_aBaudRates, baudRate))
        return fail(code, (p + "Baudrate").c_str());
    if (!in(_aByteSizes, byteSize))
        return fail(code, (p + "ByteSize").c_str());
    if (!in(_aParities, parity))
        return fail(code, (p + "Parity").c_str());
    if (!in(_aStopBits, stopBits))
        return fail(code, (p + "StopBits").c_str());
    return true;
}

DWORD SerialMt::queueSize(long long requested)
{
    // Example: -1 gives 1024, 5 gives 16, 4096 stays 4096, and values above the 32-bit range give
    // 0xFFFFFFFF.
    if (requested < 0)
        return 1024;
    return static_cast<DWORD>(std::clamp<long long>(requested, 16, 0xFFFFFFFFLL));
}

bool SerialMt::open(const std::string& port, long baudRate, long byteSize, long parity, long stopBits,
                    DWORD readInterval, DWORD readMultiplier, DWORD readConstant, DWORD writeMultiplier,
                    DWORD writeConstant, long long inQueue, long long outQueue)
{
    clearError();
    // Name and settings are validated before a held port is touched, so a rejected call leaves the
    // current port open and configured.
    const unsigned number = portNumber(port);
    if (number == 0)
        return fail(2, "Open Port");
    if (!validLine(baudRate, byteSize, parity, stopBits, 2, "Open "))
        return false;
    const DWORD inSize = queueSize(inQueue);
    const DWORD outSize = queueSize(outQueue);

    // A port still held (the caller did not close it) is released first: its handle would otherwise
    // stay open, and its device locked, for the rest of the run.
    if (_lOpen) {
        if (_lEvents) {
            stopWatcher(*_pWatchData);
            _lEvents = false;
        }
        CloseCommDevice(_pPort);
        _pPort = nullptr;
    }

    // Open is marked before the device call. Once the handle exists, later setup failures return
    // false with the port still held, so close, findAllPorts or destroy can release it.
    _lOpen = true;
    _pPort = OpenCommDevice(CommDevicePath(number));
    if (_pPort == nullptr) {
        _lOpen = false;
        return fail(2, "Open CreateFile");
    }
    if (!SetupComm(_pPort, inSize, outSize))
        return fail(2, "Open SetupComm");
    if (!PurgeComm(_pPort, kPurgeAll))
        return fail(2, "Open PurgeComm");
    *_pTimeouts = COMMTIMEOUTS{readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    if (!SetCommTimeouts(_pPort, *_pTimeouts))
        return fail(2, "Open SetCommTimeouts");
    // The line settings go last, into the device state that applyLine reads back.
    return applyLine(baudRate, byteSize, parity, stopBits, 2, "Open ");
}

bool SerialMt::setProtokol(long baudRate, long byteSize, long parity, long stopBits)
{
    clearError();
    if (!validLine(baudRate, byteSize, parity, stopBits, 9, "SetProtokol "))
        return false;
    // Settings are checked before the open state, so an invalid value reports its field even on a
    // closed port.
    if (!_lOpen)
        return fail(9, "SetProtokol Port not open");
    return applyLine(baudRate, byteSize, parity, stopBits, 9, "SetProtokol ");
}

bool SerialMt::applyLine(long baudRate, long byteSize, long parity, long stopBits, WORD code, const char* prefix)
{
    // The current DCB is read first, so every field other than these four keeps the device's
    // value.
    if (!GetCommState(_pPort, _pDcb.get()))
        return fail(code, (std::string(prefix) + "GetCommState").c_str());
    _pDcb->BaudRate = static_cast<DWORD>(baudRate);
    _pDcb->ByteSize = static_cast<BYTE>(byteSize);
    _pDcb->Parity = static_cast<BYTE>(parity);
    _pDcb->StopBits = static_cast<BYTE>(stopBits);
    if (!SetCommState(_pPort, *_pDcb))
        return fail(code, (std::string(prefix) + "SetCommState").c_str());
    return true;
}

bool SerialMt::setTimeout(DWORD readInterval, DWORD readMultiplier, DWORD readConstant, DWORD writeMultiplier,
                          DWORD writeConstant)
{
    clearError();
    if (!_lOpen)
        return fail(10, "SetTimeOut Port not open");
    *_pTimeouts = COMMTIMEOUTS{readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant};
    if (!SetCommTimeouts(_pPort, *_pTimeouts))
        return fail(10, "SetTimeOut SetCommTimeouts");
    return true;
}

bool SerialMt::setBufferSize(long long inQueue, long long outQueue)
{
    clearError();
    const DWORD inSize = queueSize(inQueue);
    const DWORD outSize = queueSize(outQueue);
    if (!_lOpen)
        return fail(11, "setBufferSize Port not open");
    if (!SetupComm(_pPort, inSize, outSize))
        return fail(11, "setBufferSize SetupComm");
    return true;
}

bool SerialMt::read(std::string& data, DWORD count)
{
    clearError();
    // A zero count still allocates one byte and returns success without reading, leaving data
    // untouched.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[count == 0 ? 1 : count]);
    if (!buffer)
        return fail(3, "Read MemAlloc");
    if (count == 0)
        return true;
    DWORD got = 0;
    DWORD waiting = 0;
    // The error text depends on the outcome: "ReadFile" when the read call itself fails,
    // "GetOverlappedResult" for any other unfinished result. Both call ClearCommError first.
    switch (ReadComm(_pPort, buffer.get(), count, &got)) {
    case CommTransfer::Done:
        break;
    case CommTransfer::Failed:
        ClearCommError(_pPort, &waiting);
        return fail(3, "Read ReadFile");
    default:
        ClearCommError(_pPort, &waiting);
        return fail(3, "Read GetOverlappedResult");
    }
    bool ok = true;
    // Example: count 10 with 4 bytes arrived stores those 4 in data and returns false with "Read
    // Mem2String"; 0 bytes arrived returns true.
    if (got > 0) {
        data.assign(buffer.get(), got);
        if (got < count)
            ok = fail(3, "Read Mem2String");
    }
    return ok;
}

bool SerialMt::write(const std::string& data)
{
    // isWriting reports true only while this call runs.
    _lWriting = true;
    clearError();
    // Lengths above 32 bits are cut to 0xFFFFFFFF, and the size comparison below then reports the
    // write as incomplete.
    const auto length = static_cast<DWORD>(std::min<std::size_t>(data.size(), 0xFFFFFFFFu));
    DWORD written = 0;
    bool ok = true;
    // WriteComm waits at most kWriteWaitMs, 1000 ms, for the transfer.
    switch (WriteComm(_pPort, data.data(), length, kWriteWaitMs, &written)) {
    case CommTransfer::Done:
        break;
    case CommTransfer::Failed:
        ok = fail(4, "Write WriteFile");
        break;
    default: // not finished in time or failed on the way: nothing counts as written
        written = 0;
        break;
    }
    // A time-out leaves written at 0, so a non-empty write reports "Write incomplete" while an
    // empty one succeeds.
    if (ok && written != data.size())
        ok = fail(4, "Write incomplete");
    _lWriting = false;
    return ok;
}

bool SerialMt::flush()
{
    if (!PurgeComm(_pPort, kPurgeAll))
        return fail(5, "PurgeComm");
    return true;
}

bool SerialMt::enableEvents(DWORD eventMask)
{
    // With a watcher already running, the call returns false without recording an error code.
    if (_lEvents)
        return false;
    CommWatchData& block = *_pWatchData;
    block.hPort = _pPort;
    block.hWindow = _pWindow;
    block.dwEventMask = eventMask;
    block.dwStop.store(0);
    // Marked running before the thread exists, so that a stop request never finds it "ended" before
    // it has begun; the watcher marks its end as its last act.
    block.dwEnded.store(0);
    try {
        // The thread gets only the block; once detached, it is tracked solely through dwEnded.
        std::thread(commWatchProc, &block).detach();
    } catch (const std::system_error&) {
        // After a failed thread start the no-watcher mark is restored, so later stops do not wait
        // for a thread that never ran.
        block.dwEnded.store(1);
        fail(8, "CreateThread");
        return false;
    }
    _lEvents = true;
    return _lEvents;
}

bool SerialMt::disableEvents()
{
    if (!_lEvents)
        return true;
    CommWatchData& block = *_pWatchData;
    block.dwStop.store(1);
    // If the mask cannot be cleared the watcher may not wake, so the call returns with _lEvents
    // still set; close and destroy then fall back to stopWatcher.
    if (!SetCommMask(block.hPort, 0))
        return fail(8, "SetCommMask");
    while (block.dwEnded.load() == 0)
        std::this_thread::yield();
    _lEvents = false;
    return true;
}

WORD SerialMt::getError(std::string& text)
{
    text = _cErrorDesc;
    // Fetching resets both code and text, so an immediate second call returns 0 and the empty
    // string.
    _cErrorDesc.clear();
    const WORD code = _nErrorCode;
    _nErrorCode = 0;
    return code;
}

bool SerialMt::close()
{
    if (!_lOpen)
        return true;
    // When this stop fails, _lEvents stays set and the fallback below handles it.
    if (_lEvents)
        disableEvents();
    // A failed purge returns with the port still held and perhaps the watcher running; destroy
    // releases both.
    if (!PurgeComm(_pPort, kPurgeAll))
        return fail(6, "PurgeComm");
    if (_lEvents) { // the watcher could not be told the usual way; it must end before its port goes
        stopWatcher(*_pWatchData);
        _lEvents = false;
    }
    // The descriptor is released even when closing it reports an error, so the object no longer
    // holds the port either way.
    const BOOL closed = CloseCommDevice(_pPort);
    _pPort = nullptr;
    _lOpen = false;
    if (!closed)
        return fail(6, "CloseHandle");
    return true;
}

std::vector<std::string> SerialMt::findAllPorts()
{
    std::vector<std::string> ports;
    // Each name is tried with open's defaults. Because open releases a held port first, scanning
    // also closes any port the object held before the call.
    for (unsigned n = 1; n <= 256; ++n) {
        const std::string name = "COM" + std::to_string(n);
        if (open(name)) {
            ports.push_back(name);
            close();
        } else if (_lOpen) {
            // Opened but not configurable: not listed, and not left held.
            CloseCommDevice(_pPort);
            _pPort = nullptr;
            _lOpen = false;
        }
    }
    return ports;
}

DWORD SerialMt::pending()
{
    // A closed port reports nothing pending.
    if (!_lOpen)
        return 0;
    DWORD waiting = 0;
    // The count of waiting bytes comes from ClearCommError's output parameter.
    ClearCommError(_pPort, &waiting);
    return waiting;
}

SerialMt& SerialMt::destroy()
{
    // Runs once; later calls, including the destructor's, return at once.
    if (_lDestroyed)
        return *this;
    _lDestroyed = true;
    if (_lOpen)
        close();
    // Whatever close left behind (a watcher, a port it could not purge) is released here.
    if (_lEvents) {
        stopWatcher(*_pWatchData);
        _lEvents = false;
    }
    if (_lOpen) {
        CloseCommDevice(_pPort);
        _pPort = nullptr;
        _lOpen = false;
    }
    // The shared block is freed only here, after any watcher has ended, because stopWatcher waits
    // for dwEnded.
    _pWatchData.reset();
    _pDcb.reset();
    _pTimeouts.reset();
    _aBaudRates.clear();
    _aByteSizes.clear();
    _aParities.clear();
    _aStopBits.clear();
    return *this;
}
