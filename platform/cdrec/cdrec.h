// The CD-recording layer: recorders and other devices found from the system's SCSI devices,
// the last session of the disc in a recorder, and a backup written as a new session (ISO 9660
// level 1 names with Joliet names, the previous session imported) through an installed
// command-line recorder started by argument vector, then verified by reading it back.
//
// Test seam: the environment variable GENVORA_CD_DISC names a plain file that a recorder of its
// own holds as its disc (address 7:0:0); sessions are appended to it as on a multisession disc,
// in the layout the independent readers (xorriso -indev stdio:FILE) expect of a growable file.
// GENVORA_CD_DISC_SECTORS sets its capacity (default: an 80-minute disc). A file that cannot be
// written is a disc that cannot be written.
//
// Failures are thrown as CdRecException carrying an error record (main code, sub-code, eight
// arguments each); CdRec_MessageText gives each code's format text.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/cdrec/iso_session.h"

// Main codes of an error record.
inline constexpr int kCdRecErrStart = -100;     // the layer could not start
inline constexpr int kCdRecErrDevice = -105;    // a device command failed
inline constexpr int kCdRecErrSource = -110;    // a file to back up could not be read
inline constexpr int kCdRecErrImage = -115;     // the image file could not be written
inline constexpr int kCdRecErrTooLarge = -128;  // the image is too large for the disc
// Sub-codes.
inline constexpr int kCdRecErrIllegal = -42;         // the recorder refused a command as illegal
inline constexpr int kCdRecErrNotWritable = -301;    // the disc is not writable
inline constexpr int kCdRecErrNoRecorder = -20;      // no recording program is installed
inline constexpr int kCdRecErrRecorderFailed = -21;  // the recording program failed
inline constexpr int kCdRecErrRead = -30;            // reading failed (errno)
inline constexpr int kCdRecErrWrite = -31;           // writing failed (errno)
inline constexpr int kCdRecErrVerify = -32;          // the disc differs from the image (sector)
inline constexpr int kCdRecErrNotFound = -33;        // no such file (errno)

struct CdRecError {
  int main_code = 0;
  int sub_code = 0;
  std::uint32_t main_args[8] = {};
  std::uint32_t sub_args[8] = {};
};

class CdRecException : public std::exception {
 public:
  explicit CdRecException(const CdRecError& record) : record(record) {}
  const char* what() const noexcept override { return "CD-recording error"; }
  CdRecError record;
};

// Device classes, the peripheral device types of the SCSI devices; the recorder class is the
// CD-ROM devices that can record.
inline constexpr std::uint32_t kCdRecClassRecorder = 0x80000000u;
inline constexpr std::uint32_t kCdRecClassAll = 0x7FFFFFFFu;
inline constexpr std::uint32_t kCdRecCanRecord = 1;  // capability bit 0

struct CdRecDevice {
  char vendor[9] = {};
  char product[17] = {};
  char revision[5] = {};
  std::uint8_t host = 0, target = 0, lun = 0;
  std::uint8_t type = 0;  // peripheral device type (5: CD-ROM)
  std::uint32_t capabilities = 0;
  std::string node;       // /dev/srN; empty for devices without one
  std::string disc_file;  // the test seam's disc
  std::uint32_t disc_sectors = 0;
};

// One entry of the source list: a file or folder and how it is taken.
struct CdWriterSource {
  char* path = nullptr;               // owned by the caller
  const char* destination = nullptr;  // folder on the disc (none: the root)
  int full_path = 0, joliet = 0, recurse = 0, hidden = 0, system = 0, archive_only = 0;
};

struct CdImageSettings {
  int joliet = 0;
  int no_version = 0;
  int no_dos_names = 0;
  char volume_name[64] = {};
};

struct CdWriteSettings {
  std::uint8_t speed = 0;  // speed code
  int finalize = 0, mode2 = 0, reserve = 0, session = 0, underrun = 0, test = 0, verify = 0,
      beep = 0, zero = 0, progress = 0;
};

// A status report: code and arguments (Part of the callback's contract: 0, 2, 3, 25 to 37, 40, 42).
struct CdRecStatus {
  int code = 0;
  int count = 0;
  std::uint32_t args[4] = {};
};
// Returns 1 to go on.
using CdRecProgress = int (*)(const CdRecStatus& status, void* context);

// Starts the layer: the devices are found. Throws kCdRecErrStart when the system's device list
// cannot be read at all.
void CdRec_Start(std::uint32_t largest_transfer);
void CdRec_Shutdown();
// Test seam: where the system's device lists are read (default: the root); "" restores it.
void cdrec_set_system_root(const std::string& root);

// The first recorder, or the one at address (host, target, LUN); null when there is none.
CdRecDevice* CdRec_FindRecorder(const std::uint8_t* address);
// Up to room devices of the classes in mask, in the order found.
int CdRec_ListDevices(std::uint32_t mask, CdRecDevice* out, int room);
void CdRec_LoadTray(CdRecDevice* writer);
void CdRec_Eject(CdRecDevice* writer);

// The last session's tree of the disc in writer, null for a blank or unreadable disc. Sends
// status 40 and 42 around the reading.
std::unique_ptr<IsoSessionInfo> CdRec_ReadPreviousSession(CdRecDevice* writer, bool joliet);

void CdRec_SetProgressCallback(CdRecProgress callback, void* context);
// Read-ahead of the file reader, megabytes (0: the reader's own small buffer).
void CdRec_SetCacheSize(unsigned megabytes);

// Builds the session (merged with the previous one when import is set) in image_path (a
// temporary file when null), writes it to the disc and, with verify and without test, verifies
// it. Throws on any failure.
void CdRec_Write(CdRecDevice* writer, const CdWriterSource* sources, int count,
                 const char* image_path, const CdImageSettings& image, const CdWriteSettings& write,
                 bool import);

// The format text of an error code ("%lu" placeholders take the record's arguments).
const char* CdRec_MessageText(int code);
// The text of code formatted with its eight arguments.
std::string CdRec_FormatMessage(int code, const std::uint32_t args[8]);

// The recording program's argument vector for writing image to writer (xorriso in cdrecord
// mode, or wodim); empty when neither is installed.
std::vector<std::string> cdrec_recorder_args(const CdRecDevice& writer, const std::string& image,
                                             const CdWriteSettings& write);
