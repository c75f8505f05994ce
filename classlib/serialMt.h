// SerialMt: one serial port (COM1 to COM256) with its line settings, time-outs and queue sizes,
// block reads and writes, the list of ports that can be opened, and a watcher thread that posts
// WM_COMMNOTIFY to a window when bytes arrive (wParam EV_RXCHAR) or the output queue has run empty
// (wParam EV_TXEMPTY). Every operation returns its success; the last failure stays in the object as
// a code and a short text until getError fetches it or the next operation that clears it begins:
//   2 open, 3 read, 4 write, 5 flush, 6 close, 8 enableEvents/disableEvents, 9 setProtokol,
//   10 setTimeout, 11 setBufferSize.
// COMn is the device platform/sys/serialComm.h maps the number to.
#pragma once

#include "platform/sys/serialComm.h"
#include "platform/sys/wintypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr UINT WM_COMMNOTIFY = 0x0044;

// The block the object shares with its watcher thread. The watcher only reads the first three
// fields and the stop request and only writes the ended flag.
struct CommWatchData
{
    HCOMM hPort = nullptr;
    HWND hWindow = nullptr;
    DWORD dwEventMask = 0;
    std::atomic<DWORD> dwStop{0};
    std::atomic<DWORD> dwEnded{1}; // 1 whenever no watcher runs on the block
};

// The watcher thread's procedure; its argument is the block, never the object.
void commWatchProc(CommWatchData* data);

class SerialMt
{
  public:
    explicit SerialMt(HWND window = nullptr);
    ~SerialMt();
    SerialMt(const SerialMt&) = delete;
    SerialMt& operator=(const SerialMt&) = delete;

    // Queue sizes below 0 are replaced by 1024; others are raised to at least 16.
    bool open(const std::string& port = "COM1", long baudRate = 9600, long byteSize = 8, long parity = 0,
              long stopBits = 0, DWORD readInterval = 0, DWORD readMultiplier = 5, DWORD readConstant = 100,
              DWORD writeMultiplier = 5, DWORD writeConstant = 100, long long inQueue = 1024,
              long long outQueue = 1024);
    bool setProtokol(long baudRate = 9600, long byteSize = 8, long parity = 0, long stopBits = 0);
    bool setTimeout(DWORD readInterval = 0, DWORD readMultiplier = 100, DWORD readConstant = 1000,
                    DWORD writeMultiplier = 0, DWORD writeConstant = 1000);
    bool setBufferSize(long long inQueue = 1024, long long outQueue = 1024);
    // Reads up to count bytes; fewer than asked (at least one) is a failure with the bytes delivered,
    // none at all before the time-out is success with data untouched.
    bool read(std::string& data, DWORD count = 1);
    bool write(const std::string& data);
    bool flush();
    bool enableEvents(DWORD eventMask);
    bool disableEvents();
    WORD getError(std::string& text);
    bool close();
    std::vector<std::string> findAllPorts();
    SerialMt& destroy();

    bool isOpen() const { return _lOpen; }
    bool isWriting() const { return _lWriting; }
    DWORD pending();
    std::string errorCode() const { return std::to_string(_nErrorCode); }
    const std::string& errorDesc() const { return _cErrorDesc; }

    static DWORD queueSize(long long requested);

  private:
    void clearError();
    bool fail(WORD code, const char* text);
    bool validLine(long baudRate, long byteSize, long parity, long stopBits, WORD code, const char* prefix);
    // The line settings put into the port's state; failures named with the prefix.
    bool applyLine(long baudRate, long byteSize, long parity, long stopBits, WORD code, const char* prefix);

    std::unique_ptr<CommWatchData> _pWatchData;
    std::unique_ptr<DCB> _pDcb;
    std::unique_ptr<COMMTIMEOUTS> _pTimeouts;
    HCOMM _pPort = nullptr;
    HWND _pWindow = nullptr;
    bool _lEvents = false;
    bool _lOpen = false;
    bool _lWriting = false;
    WORD _nErrorCode = 0;
    std::string _cErrorDesc;
    std::vector<long> _aBaudRates;
    std::vector<long> _aByteSizes;
    std::vector<long> _aParities;
    std::vector<long> _aStopBits;
    bool _lDestroyed = false;
};
