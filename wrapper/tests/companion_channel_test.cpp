// The private channel to a companion program: the program finds its end as descriptor 3, named
// on its command line, and the lines go both ways; a program that cannot start leaves nothing
// open; a line over the limit ends the channel.
#include "wrapper/companion_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The lines that arrive within a few seconds, until `count` have come or the other end closed.
std::vector<std::string> read_lines(CompanionChannel* channel, std::size_t count, bool* open) {
  std::vector<std::string> lines;
  *open = true;
  for (int round = 0; round < 100 && lines.size() < count && *open; ++round) {
    pollfd p{channel->fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    *open = CompanionChannel_Read(channel, &lines);
  }
  return lines;
}

TEST(CompanionChannel, TheProgramTalksOverDescriptorThreeNamedOnItsCommandLine) {
  CompanionChannel channel;
  // The stand-in companion answers the first line and names the option it was given ($0 of a
  // script run with -c is the first argument after it).
  ASSERT_TRUE(CompanionChannel_Start(
      "/bin/sh",
      {"sh", "-c", "IFS= read -r l <&3; printf 'got:%s\\n' \"$l\" >&3; printf '%s\\n' \"$0\" >&3"},
      &channel));
  EXPECT_GT(channel.pid, 0);
  ASSERT_TRUE(CompanionChannel_Send(&channel, "QUERY 0 $(id) `id` | x"));
  bool open = true;
  const std::vector<std::string> lines = read_lines(&channel, 2, &open);
  EXPECT_EQ(lines, (std::vector<std::string>{"got:QUERY 0 $(id) `id` | x", "--channel=3"}));
  // The program ends and the channel reads as closed.
  std::vector<std::string> more;
  for (int round = 0; round < 100 && open; ++round) {
    pollfd p{channel.fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) open = CompanionChannel_Read(&channel, &more);
  }
  EXPECT_FALSE(open);
  CompanionChannel_Close(&channel);
  EXPECT_EQ(channel.fd, -1);
}

TEST(CompanionChannel, AProgramThatCannotStartLeavesNothingOpen) {
  CompanionChannel channel;
  EXPECT_FALSE(CompanionChannel_Start("/nonexistent/uploader", {}, &channel));
  EXPECT_EQ(channel.fd, -1);
}

TEST(CompanionChannel, LinesAreBoundedAndSplitWherever) {
  CompanionChannel channel;
  int peer = -1;
  ASSERT_TRUE(CompanionChannel_Pair(&channel, &peer));
  // A line in two pieces, two lines in one piece, and a line ended by CR LF.
  for (const char* piece : {"QUE", "RY 1\nSUBMIT\nCLO", "SE\r\n"}) {
    ASSERT_EQ(::send(peer, piece, std::string(piece).size(), 0),
              static_cast<ssize_t>(std::string(piece).size()));
  }
  bool open = true;
  EXPECT_EQ(read_lines(&channel, 3, &open),
            (std::vector<std::string>{"QUERY 1", "SUBMIT", "CLOSE"}));
  EXPECT_TRUE(open);
  // Replies arrive whole.
  ASSERT_TRUE(CompanionChannel_Send(&channel, "FREE 1"));
  char buffer[16] = {};
  EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 7);
  EXPECT_EQ(std::string(buffer), "FREE 1\n");
  // A line longer than the limit ends the channel.
  const std::string flood(kChannelLineMax + 10, 'x');
  ASSERT_EQ(::send(peer, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
  std::vector<std::string> lines = read_lines(&channel, 1, &open);
  EXPECT_FALSE(open);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(CompanionChannel_Send(&channel, std::string(kChannelLineMax + 1, 'y')));
  CompanionChannel_Close(&channel);
  ::close(peer);
}

}  // namespace
