// The disk loader: a device on a serial port that takes submission disks from its input stack,
// puts one into a removable drive, and drops it into an accept bin or a reject bin when told,
// driven by one-byte commands. Named drive instead: manual mode, where the operator inserts and
// removes the disks and the loader only asks and waits. The disk stack is its one user.
//
// Every operation answers a result (kLoader*); nothing is raised. Prompts appear only with an
// owner window, except the messages that no loader was found and that the drive cannot be read.
#pragma once

#include <cstdint>

#include "platform/win/comm.h"
#include "platform/win/types.h"

// Results of the loader's operations (the disk stack takes them as its statuses).
enum DiskLoaderResult : int {
  kLoaderDone = 0,
  kLoaderEmpty = 1,     // the input stack is empty
  kLoaderFailure = 2,   // port, protocol, no reply
  kLoaderOffline = 3,   // the loader is offline, or was not open
  kLoaderSequence = 4,  // a disk is loaded already, or none is
  kLoaderJammed = 5,    // jammed, or the operator cancelled a jam
};

constexpr int kLoaderCaptionSize = 32;
constexpr int kLoaderReplySize = 512;  // bytes of a reply read; its buffer holds one more, a NUL

// Status byte bits (the reply to "S"): 0x63 as a whole means offline.
constexpr unsigned kLoaderStatusOffline = 0x63;
constexpr unsigned kLoaderStatusLoaded = 0x08;
constexpr unsigned kLoaderStatusJammed = 0x10;
constexpr unsigned kLoaderStatusEmpty = 0x20;
constexpr unsigned kLoaderStatusOutOfOrder = 0x40;
constexpr unsigned kLoaderStatusFailure = 0x80;

// Texts of the production string pack.
constexpr unsigned kZkrTextLoaderIdentity = 10000;    // the start of the answer to ESC
constexpr unsigned kZkrTextLoaderVersion = 10001;     // the start of the answer to "V"
constexpr unsigned kZkrTextLoaderInsert = 10016;      // manual mode: insert the next disk
constexpr unsigned kZkrTextLoaderUnreadable = 10017;  // with the drive letter
constexpr unsigned kZkrTextLoaderRejectManual = 10018;
constexpr unsigned kZkrTextLoaderCaption = 10032;
constexpr unsigned kZkrTextLoaderNotFound = 10033;
constexpr unsigned kZkrTextLoaderDiskLoaded = 10034;
constexpr unsigned kZkrTextLoaderJammed = 10035;

struct DiskLoader {
  char drive;           // the drive the loader feeds (manual mode: the named drive)
  HANDLE port;          // the open port; INVALID_HANDLE_VALUE when none
  std::int32_t manual;  // 1 in manual mode
  HWND owner;           // owner of the prompts; none suppresses most of them
  char caption[kLoaderCaptionSize];
  std::int32_t open;          // 1 from opening until closing
  std::int32_t disk_present;  // the device reports a state other than offline (manual: 1)
  std::int32_t disk_loaded;   // a disk sits in the drive
};

// Connects to the device on COM1 to COM4, or enters manual mode when the letter names a drive
// in use.
int DiskLoader_Open(DiskLoader* loader, char drive, HWND owner);
// 3 when the loader was not open; else 0 in manual mode, or the result of closing the port.
int DiskLoader_Close(DiskLoader* loader);
char DiskLoader_Drive(const DiskLoader* loader);
std::int32_t DiskLoader_IsManual(const DiskLoader* loader);
// The device's state: 3 when no disk is present.
int DiskLoader_Check(DiskLoader* loader);
int DiskLoader_Load(DiskLoader* loader);
int DiskLoader_Accept(DiskLoader* loader);
int DiskLoader_Reject(DiskLoader* loader);
// The device's bell; in manual mode the system's stop sound.
int DiskLoader_Signal(DiskLoader* loader);

// Sends one command byte; with a reply buffer (kLoaderReplySize + 1 bytes) waits for the answer,
// polling up to 20 times a pause apart. Manual mode: nothing, 0.
int DiskLoader_Command(DiskLoader* loader, char command, char* reply);
// Asks for the status byte and answers its result; strict: a status that explains nothing is a
// failure.
int DiskLoader_Status(DiskLoader* loader, bool strict);
// A command that moves a disk or clears the device ("A", "B", "C", "I", "R").
int DiskLoader_Move(DiskLoader* loader, char command);

// Test seam: the pause before each read of a reply (500 ms) and the port's timeouts (read
// interval 512 ms, read and write multipliers 1 ms, constants 0); a negative pause or null
// timeouts give back the defaults.
void zkr_loader_set_timing(int pause_ms, const COMMTIMEOUTS* timeouts);
