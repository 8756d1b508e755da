// gvxr, the CD backup writer: one job a process. It writes one backup as a new session of a
// recordable CD (numbered against the previous session, which it imports), or answers a
// question about the machine's CD hardware through its exit code.
//
// Exit codes: 11 a probe found what it looked for, 10 it did not, 0 the backup was written and
// verified (or the device list was shown), 1 any failure of a backup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrec/cdrec.h"
#include "platform/win/types.h"

inline constexpr int kCdWriterExitDone = 0;
inline constexpr int kCdWriterExitFailed = 1;
inline constexpr int kCdWriterExitAbsent = 10;
inline constexpr int kCdWriterExitPresent = 11;

// Limits of the job's texts; longer input is a command-line error, never cut.
inline constexpr std::size_t kCdWriterArgMax = 511;
inline constexpr std::size_t kCdWriterImageMax = 127;
inline constexpr std::size_t kCdWriterVolumeMax = 32;
inline constexpr std::size_t kCdWriterListLineMax = 255;
inline constexpr int kCdWriterSourcesMax = 100;

// String ids of the program's own table.
inline constexpr UINT kCdWriterStrMarker = 2;
inline constexpr UINT kCdWriterStrRoot = 4;
inline constexpr UINT kCdWriterStrNotWritableTitle = 13;
inline constexpr UINT kCdWriterStrNotWritableText = 14;
inline constexpr UINT kCdWriterStrBadCommandLine = 20;
inline constexpr UINT kCdWriterStrNoRecorder = 21;
inline constexpr UINT kCdWriterStrListUnreadable = 22;
inline constexpr UINT kCdWriterStrListTooLong = 23;
inline constexpr UINT kCdWriterStrListEmpty = 24;
inline constexpr UINT kCdWriterStrListLine = 25;
inline constexpr UINT kCdWriterStrUsage = 26;

struct CdWriterJob {
  std::string image_path;
  std::string volume_name;
  std::string source_path;
  std::string final_source_path;
  std::string family_file_name;
  std::string name_on_disc;
  std::uint8_t writer_address[3] = {0, 0, 0};
  int writer_address_given = 0;
  int previous_session_found = 0;
  std::uint16_t speed_code = 2;
  std::uint16_t cache_size = 0;
  int archive_only = 0;
  int beep = 0;
  int finalize = 1;
  int dedup = 0;
  int del = 0;
  int eject = 0;
  int enumerate = 0;
  int full_path = 0;
  int probe_recorder = 0;
  int probe_aspi = 0;
  int hidden = 0;
  int import = 0;
  int joliet = 0;
  int progress = 1;
  int mode2 = 0;
  int session = 0;
  int no_dos_names = 0;
  int no_version = 0;
  int reserve = 1;
  int recurse = 0;
  int system = 0;
  int test = 0;
  int underrun = 1;
  int verify = 0;
  CdRecDevice* writer = nullptr;        // the layer's, not owned
  std::vector<CdWriterSource> sources;  // at most 100; paths owned by source_texts
  std::vector<std::string> source_texts;
  CdImageSettings image;
  CdWriteSettings write;
  // Not in the job's stored order: what the job failed on without a record of the recording
  // layer (a string id and its argument), shown to the user before the process ends.
  UINT failure = 0;
  std::string failure_arg;
};

// The speed code of "/SPEED=" n.
std::uint16_t CdWriter_SpeedCode(std::uint16_t n);
// Reads the options (argv without the program name) into the job. False for a command-line
// error; the job then names it (failure, failure_arg).
bool CdWriter_ParseCommandLine(CdWriterJob& job, const std::vector<std::string>& args);
// Whether path (as given, after "b-root/" or from its start) names a file of the previous
// session's tree.
bool CdWriter_FindOnDisc(const IsoEntry& root, const std::string& path);
// Numbers, renames and names the source, and fills the source list. False when the list file
// fails the job.
bool CdWriter_PrepareSource(CdWriterJob& job);
bool CdWriter_ReadListFile(CdWriterJob& job, const std::string& path);
// The device list text of the dialog 167.
std::string CdWriter_ListDevices();
void CdWriter_SetupImage(CdWriterJob& job);

// What the progress dialog shows for a status report: a string id for the status text (0: the
// text stays), the bar's position (-1: unchanged) and whether the dialog is repainted.
struct CdWriterProgressStep {
  UINT text = 0;
  int position = -1;
  bool repaint = true;
};
struct CdWriterCounters {
  std::uint32_t total = 0;
  std::uint32_t done = 0;
};
CdWriterProgressStep CdWriter_ProgressStep(CdWriterCounters& counters, const CdRecStatus& status);

// The error text of a record of the recording layer: dialog 101 (the recorder refused a command)
// or a message box with title and text.
struct CdWriterErrorText {
  bool drive_dialog = false;
  std::string title;
  std::string text;
};
CdWriterErrorText CdWriter_ErrorText(const CdRecError& record);

// The whole run, as the program's entry calls it; the exit code.
int CdWriter_Main(const std::vector<std::string>& args);

// Test seams: who opens the drive error's help page (null: the desktop's opener), and the wait
// after the tray is closed (ms).
using CdWriterPageOpener = bool (*)(const char* page);
void cd_writer_set_help_opener(CdWriterPageOpener opener);
