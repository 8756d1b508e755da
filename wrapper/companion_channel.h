// A private channel to a companion program this program starts (the uploader): one end of a
// local socket pair stays here, the other is handed to the program as its descriptor 3 and named
// on its command line ("--channel=3"). No other process can reach the channel, so a request that
// arrives on it comes from the program started here and from nothing else; a window message that
// merely claims to come from the companion is never obeyed.
//
// The program is started like the user's programs (program_start.h): an argument vector, never a
// shell. The messages are lines of text, each at most kChannelLineMax bytes; a longer line ends
// the channel, since no well-behaved companion sends one. The descriptor here is non-blocking and
// is watched by the message loop (platform/win/async_select.h), as the running-copy socket is.
#pragma once

#include <string>
#include <vector>

constexpr int kChannelChildFd = 3;
constexpr std::size_t kChannelLineMax = 4096;

struct CompanionChannel {
  int pid = 0;
  int fd = -1;          // this program's end
  std::string pending;  // bytes read past the last whole line
};

// Starts path with args (args[0] is the name the program sees; empty: the path) and the
// channel's option appended. False when the program could not be started (nothing is left open).
bool CompanionChannel_Start(const std::string& path, const std::vector<std::string>& args,
                            CompanionChannel* channel);
// Makes a channel over a socket pair without starting a program: *peer receives the other end
// (tests and companions that run in this process).
bool CompanionChannel_Pair(CompanionChannel* channel, int* peer);
// The whole lines that have arrived, without their line ends. False when the other end closed
// or broke the line limit: the caller then closes the channel.
bool CompanionChannel_Read(CompanionChannel* channel, std::vector<std::string>* lines);
// Sends one line (a line end is added); false when it could not be sent whole.
bool CompanionChannel_Send(CompanionChannel* channel, const std::string& line);
void CompanionChannel_Close(CompanionChannel* channel);
