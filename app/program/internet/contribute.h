// Contributing the family file to the shared online collection, and the frame's side of the
// uploader hand-off.
//
// Contribute (111, and 116 from the Internet menu), Publish and Contribute (114) and the offer
// to contribute (115): the online services build the submission file OMS.FBC beside the family
// file and the upload layer sends it. While a privatized copy is shown the submission is made
// from the real family file, with the living people's details that the copy hides: message 242
// says so plainly first, and Cancel is its default.
//
// The uploader asks the frame whether it may go on, for the browser window, to build a
// submission on its behalf and to end the online connection. It asks over the private channel
// the frame gave it when the frame started it (wrapper/companion_channel.h), never by window
// messages: a request that does not come over that channel is not obeyed, and a submission is
// built for the uploader only once the user agreed. The lines of the channel:
//
//   uploader -> frame        frame -> uploader
//   "QUERY 0"                "FREE 1" when a view exists and is enabled, else "FREE 0"
//   "QUERY 1"                "BROWSER 1 <browser window number>"
//   "SUBMIT"                 "RESULT <code> <request file path>": always answered, with code 0
//                            and no path when nothing was prepared
//   "CLOSE"                  - : ends the online connection when a submission happened since
//
// Any other line is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/internet/submit_hint.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

struct FrameState;

// The message the message loop posts when the uploader's channel has something to read.
constexpr UINT kMsgUploaderChannel = WM_APP + 420;

// Message ids of the contribution.
constexpr unsigned kMsgContributeRealFile = 242;
constexpr unsigned kMsgContributeRealFileMissing = 216;
constexpr unsigned kAskOfferContribute = 1678;
constexpr unsigned kAskSubmitForUploader = 6588;

// The family file's folder followed by OMS.FBC.
void Frame_GetSubmissionPath(HWND frame, char* buffer);
std::string Frame_SubmissionPath(HWND frame);

// Commands 111, 114, 115 and 116.
bool Frame_IsContributeCommand(int id);
void Frame_ContributeCommand(HWND frame, FrameState& state, int id);

// Starts the uploader with its argument vector and a private channel the message loop watches.
// False when it could not be started. Only one uploader is spoken to at a time.
bool Uploader_Start(HWND frame, const std::string& path, const std::vector<std::string>& args);
// Takes an existing channel end as the uploader's (a companion started by another road); fd is
// owned from then on.
void Uploader_Adopt(HWND frame, int fd);
// The running copy's hand-off (wrapper/running_copies.h): the uploader the desktop started gets
// the main window's channel; with no main window the connection is closed.
void Uploader_AdoptFromDesktop(int fd);
// The message loop's notice that the channel has something to read.
void Uploader_OnChannel(HWND frame);
// Ends the conversation (the program's end, a broken channel).
void Uploader_Close();
bool Uploader_IsConnected();
