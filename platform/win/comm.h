// Serial ports: the communications calls on the system's terminal devices.
//
// "COM1" to "COM255" (an optional ':' after the number) name devices through WIN.INI of the
// config folder, section [SerialPorts], key COMn holding the device's path; without the key COMn
// is /dev/ttyS<n-1>. A port is opened exclusively: the device is locked (flock), so a second
// open in this or another program fails with ERROR_ACCESS_DENIED, and marked exclusive for
// other openers (TIOCEXCL) while it is held. It is never the program's controlling terminal.
//
// The line settings are applied with termios in raw mode without flow control; the timeouts are
// kept with the handle and honoured by waiting on the device (poll), as the system's serial
// driver honours them: a read ends when its bytes are in, when the total time (multiplier times
// bytes asked plus constant; no limit while both are 0) has run out, or, once a byte has come,
// when the interval between two bytes passes the interval timeout. An interval of MAXDWORD with
// both total parts 0 returns at once with what has arrived. Writes end on their total time.
#pragma once

#include <string>

#include "platform/win/files.h"
#include "platform/win/types.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// PurgeComm's flags: the queue of bytes waiting to be sent, the queue of bytes received.
constexpr DWORD PURGE_TXABORT = 0x0001;
constexpr DWORD PURGE_RXABORT = 0x0002;
constexpr DWORD PURGE_TXCLEAR = 0x0004;
constexpr DWORD PURGE_RXCLEAR = 0x0008;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// A port's line settings (the fields the program sets).
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary;
  DWORD fParity;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
};

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};

// Opens a serial port for reading and writing (the only files this call opens; other names fail
// with ERROR_FILE_NOT_FOUND). share is ignored: a port is always held exclusively. A new port
// has every timeout 0 (reads wait for all their bytes). INVALID_HANDLE_VALUE on failure with the
// last error set.
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, void* security, DWORD creation,
                  DWORD flags, HANDLE template_file);
// Closes a port of CreateFile; FALSE with ERROR_INVALID_HANDLE for anything else.
BOOL CloseHandle(HANDLE handle);

// Fills the line settings from a text "[COMn:] baud=B parity=P data=D stop=S" (any of the four,
// in any order; parity n, e, o, m or s; data 5 to 8; stop 1, 1.5 or 2); the fields not named
// stay. FALSE with ERROR_INVALID_PARAMETER for any other text.
BOOL BuildCommDCB(LPCSTR definition, DCB* dcb);
// Applies the settings: a baud rate of the system's list (110 to 115200), 5 to 8 data bits, one
// and a half stop bits only with 5 data bits. FALSE with ERROR_INVALID_PARAMETER otherwise.
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
// Discards the bytes received but not yet read (PURGE_RXCLEAR). PURGE_TXCLEAR and the abort
// flags find nothing to clear or end: no read or write runs in the background, and a write has
// handed all its bytes to the device when WriteFile returns.
BOOL PurgeComm(HANDLE port, DWORD flags);

// Reads or writes under the port's timeouts; a timeout is no failure (TRUE with fewer bytes).
// FALSE with the last error set when the device fails or the handle is no port. overlapped must
// be null.
BOOL ReadFile(HANDLE port, void* buffer, DWORD count, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE port, const void* buffer, DWORD count, DWORD* done, void* overlapped);

// The device path a port name stands for ("COM2" -> the [SerialPorts] key, or "/dev/ttyS1");
// empty for a name that is no port.
std::string comm_device_path(LPCSTR name);
