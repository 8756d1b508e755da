// zklsub, the uploader: the small program that talks to the web service for gvx. It has no
// visible main window; it does one job, chosen by its switches, and ends.
//
//   zklsub --upload ORIGIN KIND FILE      send the request file gvx wrote to the service
//   zklsub --menu-query ORIGIN            ask the service for the Internet menu's entries
//   zklsub --run PROGRAM ARGS... [--delete FILE]
//                                         run a program, wait for it, then delete FILE
//   zklsub --handoff FILE                 the desktop opened a submission file of the service:
//                                         ask the running gvx to prepare the submission
//
// ORIGIN is "https://host[:port]" or "http://host[:port]" as the main program's host setting
// gives it. gvx appends "--channel=N" when it starts the uploader with a private channel.
// Switches and never colon forms: a downloaded file's name cannot make the uploader run or send
// anything, since the desktop's entry passes it only behind --handoff.
//
// Results are the numbers of the uploader's own texts (18-29); 26 and 29 are silent. The
// program's exit status is the result of its job (0 for the run form and a hand-off).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "wrapper/upload_service.h"

struct NetStream;
struct NetTransfer;

constexpr int kUploaderSuccess = 18;
constexpr int kUploaderBadFile = 19;
constexpr int kUploaderBadWinsock = 20;
constexpr int kUploaderBadHost = 21;
constexpr int kUploaderBadSocket = 22;
constexpr int kUploaderNoConnection = 23;
constexpr int kUploaderSendError = 24;
constexpr int kUploaderResponseError = 25;
constexpr int kUploaderHandled = 26;  // silent
constexpr int kUploaderUnknownError = 27;
constexpr int kUploaderMenuDone = 29;  // silent

// Texts of the hand-off.
constexpr unsigned kUploaderTextNotReady = 1;
constexpr unsigned kUploaderTextNotRunning = 6;
constexpr unsigned kUploaderTextHandOffFailed = 10;

constexpr int kUploadKindMenu = 999;
// The service's reply is kept in one buffer of this size.
constexpr std::size_t kUploaderReplyMax = 32000;
// The request goes out in pieces of this size.
constexpr std::size_t kUploaderPiece = 1024;

// What the command line asks.
struct UploaderCommand {
  enum Job { kNone, kUpload, kMenuQuery, kRun, kHandOff };
  Job job = kNone;
  UploadService service;         // kUpload, kMenuQuery
  int kind = 0;                  // kUpload
  std::string file;              // kUpload: the request file; kHandOff: the downloaded file
  std::vector<std::string> run;  // kRun: the program and its arguments
  std::string delete_file;       // kRun: empty when none
  int channel = -1;              // --channel=N
};
// False (job kNone) for an unknown switch, a missing or extra argument, an origin the service
// setting would refuse, or a kind outside 0-43.
bool Uploader_ParseCommand(const std::vector<std::string>& args, UploaderCommand* command);

// The service's status line: "word status text". False when the line holds no status number.
struct UploaderStatus {
  int status = 0;
  std::string text;  // what follows the second blank, without the line end
};
bool Uploader_ParseStatusLine(const std::string& line, UploaderStatus* status);
// The result of a status: 26 for 498 and 499, 27 for 500, 18 for any other.
int Uploader_StatusResult(int status);
// The address a 498 text names: from "http" to the line's end, when it is a well-formed http or
// https address without blanks, quotes or control characters; empty otherwise.
std::string Uploader_ReplyAddress(const std::string& text);

// The proxy of [Online] Proxy ("host" or "host:port", port 80 when none); false when none is set
// or the setting is no host and port.
bool Uploader_ProxySetting(std::string* host, int* port);
// Turns the request line of the first piece into an absolute URL for a plain-http proxy: the
// prefix ("http://host") is put before the first slash that follows a blank.
bool Uploader_InsertProxyHost(std::string* piece, const std::string& prefix);

// A menu reply's body applied to section InternetMenu of GVX.INI. Only lines of that section
// are taken, for the menu's own item keys (1-26 and the fixed items' names); a value is an item
// definition "text|target|flags": the text and target are cut as the menu cuts them, a target
// must be an http or https address, and the flags lose the local-program bits (8 and 16), which
// only the user may set. Other lines are ignored. InternetMenuNew becomes True when an item
// changed. Returns whether anything changed.
bool Uploader_ApplyMenuBody(const std::string& body);
// The whole reply of a menu query: 29 after the body was applied, or when the reply has no end
// of its headers (nothing is changed); 25 for a reply of kUploaderReplyMax bytes or more.
int Uploader_ApplyMenuReply(const std::string& reply);

// The jobs. Uploader_Run connects (directly or through the proxy) and runs the upload or the
// menu query; the request file of an upload is deleted whatever the outcome once it was opened.
int Uploader_Run(NetTransfer* transfer, const UploaderCommand& command);
int Uploader_SendRequestFile(NetTransfer* transfer, NetStream* stream, int kind,
                             const std::string& path, const std::string& proxy_prefix);
int Uploader_MenuQuery(NetStream* stream, const UploadService& service);
// Starts the program by argument vector, waits for it while processing the window messages,
// then deletes the file when one was named (also when the program did not start). False when
// the program did not start.
bool Uploader_RunCommand(const std::vector<std::string>& program, const std::string& delete_file);

// The hand-off: the channel to gvx (given, or asked of the running copy), the readiness question
// with text 1, the submission asked for and its request checked and sent. Returns 1 when an
// upload was run, 0 otherwise (texts 6, 10 or 19 told the user why).
int Uploader_HandOff(NetTransfer* transfer, const UploaderCommand& command);
// Whether a path gvx answered names one of its request files: a GVX*.TMP plain file of the
// user's private temporary folder, not a link.
bool Uploader_IsRequestFile(const std::string& path);

// The program's own texts shown in a message box captioned "Genvora"; the answer, or 0 when the
// text is missing.
int Uploader_MessageBox(unsigned id, UINT flags);
// Processes every waiting window message without waiting.
void Uploader_PumpMessages();
// The caption of the progress window for an upload kind.
const char* Uploader_ProgressCaption(int kind);
// The progress in percent (0-100) of sent of total bytes, in 64-bit arithmetic.
int Uploader_Percent(std::uint64_t sent, std::uint64_t total);

// The program: the window class, the hidden window and the job. Returns the exit status.
int Uploader_Main(const std::vector<std::string>& args);

// Test seams: the wait between tries (5,000 ms), the reply's time limit (60 s), the hand-off's
// wait for the submission (10 minutes) and for the readiness answers.
void uploader_set_retry_delay_ms(int ms);
void uploader_set_reply_limit_ms(int ms);
void uploader_set_submission_wait_ms(int ms);
