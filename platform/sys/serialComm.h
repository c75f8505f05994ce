// Serial devices in place of the Windows comm functions, on termios. A port is a tty device opened
// exclusively and non-blocking; the functions keep the Windows names and meanings where Linux has an
// equivalent:
//
// - Port numbers: COMn names the device that CommDevicePath(n) gives. By default COM1 to COM64 are
//   /dev/ttyS0 to /dev/ttyS63, COM65 to COM128 /dev/ttyUSB0 to 63, COM129 to COM192 /dev/ttyACM0 to 63;
//   COM193 to COM256 name no device. SetCommDeviceTable replaces the mapping (configuration, tests).
// - SetupComm: Linux tty queues have fixed sizes; the sizes are kept and the call checks the device.
// - GetCommState/SetCommState carry the four line fields the program changes; everything else of the
//   termios settings stays as the driver has it, except that the line is put in raw mode (no line
//   editing, echo, signals or output processing), as a Windows comm driver always is.
// - ReadComm/WriteComm are the overlapped ReadFile/WriteFile with their wait folded in; they report
//   whether the transfer failed at once or while it was waiting.
// - SetCommMask/WaitCommEvent: EV_RXCHAR and EV_TXEMPTY are watched; setting the mask wakes a
//   pending wait, which then returns TRUE with no events. Other event bits are accepted and never
//   reported.
#pragma once

#include "platform/sys/wintypes.h"

#include <functional>
#include <string>

constexpr DWORD EV_RXCHAR = 0x0001;
constexpr DWORD EV_TXEMPTY = 0x0004;

constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

constexpr DWORD MAXDWORD_COMM = 0xFFFFFFFFu;

// Time-outs in milliseconds, in the order Windows keeps them.
struct COMMTIMEOUTS
{
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

// The line fields of a device control block: parity 0 none, 1 odd, 2 even, 3 mark, 4 space;
// stop bits 0 one, 1 one and a half, 2 two.
struct DCB
{
    DWORD BaudRate = 0;
    BYTE ByteSize = 8;
    BYTE Parity = 0;
    BYTE StopBits = 0;
};

struct CommPort;
using HCOMM = CommPort*;

// The device of port number n (1 to 256); empty when none.
std::string CommDevicePath(unsigned n);
// Replaces the mapping of port numbers to devices; an empty function restores the default.
void SetCommDeviceTable(std::function<std::string(unsigned n)> table);

// Opens an existing tty device for reading and writing, exclusively; null on failure.
HCOMM OpenCommDevice(const std::string& path);
// Closes the device; the handle is invalid afterwards. FALSE for a null handle.
BOOL CloseCommDevice(HCOMM port);

BOOL SetupComm(HCOMM port, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HCOMM port, DWORD flags);
BOOL GetCommState(HCOMM port, DCB* dcb);
BOOL SetCommState(HCOMM port, const DCB& dcb);
BOOL SetCommTimeouts(HCOMM port, const COMMTIMEOUTS& timeouts);
// Reports the number of bytes waiting in the input queue (and would clear a line error state).
BOOL ClearCommError(HCOMM port, DWORD* inQueue);

enum class CommTransfer {
    Done,          // finished (a read may have ended by its time-outs with fewer bytes)
    Failed,        // the transfer could not be started
    FailedWaiting, // it failed while it was waiting (line hung up, device error)
    TimedOut       // a write that had not finished in the time given
};
// Reads up to count bytes into buffer, waiting as the port time-outs say.
CommTransfer ReadComm(HCOMM port, char* buffer, DWORD count, DWORD* read);
// Writes all bytes, waiting at most waitMs for the device to take them (TimedOut); the port's write
// time-outs (multiplier per byte plus constant) end the transfer earlier, as Done with fewer bytes
// written. Bytes not taken by then are not written.
CommTransfer WriteComm(HCOMM port, const char* data, DWORD length, DWORD waitMs, DWORD* written);

// FALSE when the device has failed (a pending wait is woken all the same).
BOOL SetCommMask(HCOMM port, DWORD mask);
// Blocks until a masked event happens (events receives it), the mask is set again (events 0) or
// the device fails (FALSE). FALSE at once when the mask is 0.
BOOL WaitCommEvent(HCOMM port, DWORD* events);
