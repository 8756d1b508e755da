// Clips played headless: a WAV clip into a WAV-writing sink gives back its own samples (read by
// Python's wave module), a short test video into the counting sink shows every frame and ends,
// the automatic video sink hands the program frames in the clip's own colours, and files that
// cannot be played or sinks that do not exist fail at opening with a reason.
#include "platform/media/media_player.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/storage/tests/support/storage_helpers.h"

namespace {

using gvx::imaging::testing::Python;
using gvx::imaging::testing::TempFolder;

// A mono 16-bit clip of 0.25 s at 8 kHz, with samples that no conversion keeps by chance.
bool WriteClip(const std::string& path) {
  std::string ignored;
  return Python(
      "import sys, wave, struct\n"
      "w = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\nw.setsampwidth(2)\n"
      "w.setframerate(8000)\n"
      "w.writeframes(b''.join(struct.pack('<h', ((i * 7919) % 60001) - 30000) "
      "for i in range(2000)))\nw.close()\n",
      {path}, &ignored);
}

// Plays to the end; the final state.
MediaState PlayToEnd(MediaPlayer* player) {
  EXPECT_TRUE(Media_Play(player));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MediaState state = Media_State(player);
  while (state == MediaState::kPlaying && std::chrono::steady_clock::now() < give_up)
    state = Media_Poll(player, 100);
  return state;
}

TEST(MediaPlayerTest, AWavClipPlaysItsOwnSamplesIntoAWavSink) {
  TempFolder folder;
  const std::string clip = folder.Path("clip.wav"), out = folder.Path("played.wav");
  ASSERT_TRUE(WriteClip(clip));
  std::string error;
  MediaPlayer* player = Media_Open(clip.c_str(), ("wav:" + out).c_str(), "none", &error);
  ASSERT_NE(player, nullptr) << error;
  EXPECT_NEAR(Media_DurationMs(player), 250, 2);
  EXPECT_FALSE(Media_HasVideo(player));
  EXPECT_EQ(PlayToEnd(player), MediaState::kEnded) << Media_Error(player);
  Media_Close(player);
  std::string same;
  ASSERT_TRUE(
      Python("import sys, wave\n"
             "a = wave.open(sys.argv[1]); b = wave.open(sys.argv[2])\n"
             "print(a.getparams()[:3] == b.getparams()[:3], "
             "a.readframes(10**6) == b.readframes(10**6))\n",
             {clip, out}, &same));
  EXPECT_EQ(same, "True True\n");
}

TEST(MediaPlayerTest, AVideoClipShowsEveryFrameAndEndsAndPlaysAgainAfterStop) {
  TempFolder folder;
  const std::string clip = folder.Path("clip.avi");
  std::string out;
  ASSERT_EQ(gvx::storage::testing::RunProgram(
                {"/usr/bin/gst-launch-1.0", "-q", "videotestsrc", "num-buffers=24", "!",
                 "video/x-raw,width=64,height=48,framerate=30/1", "!", "jpegenc", "!", "avimux",
                 "!", "filesink", "location=" + clip},
                &out),
            0);
  std::string error;
  MediaPlayer* player = Media_Open(clip.c_str(), "none", "none", &error);
  ASSERT_NE(player, nullptr) << error;
  EXPECT_TRUE(Media_HasVideo(player));
  EXPECT_NEAR(Media_DurationMs(player), 800, 40);
  EXPECT_EQ(PlayToEnd(player), MediaState::kEnded) << Media_Error(player);
  EXPECT_EQ(Media_VideoFramesShown(player), 24);
  // Played again from the start after a pause and a stop.
  ASSERT_TRUE(Media_Play(player));
  EXPECT_TRUE(Media_Pause(player));
  EXPECT_EQ(Media_State(player), MediaState::kPaused);
  Media_Stop(player);
  EXPECT_EQ(Media_State(player), MediaState::kStopped);
  EXPECT_EQ(PlayToEnd(player), MediaState::kEnded);
  Media_Close(player);
}

// A clip of solid blue frames of 40 x 30 (motion JPEG in AVI, as gst-launch makes it).
bool WriteBlueVideo(const std::string& path, int frames) {
  std::string out;
  return gvx::storage::testing::RunProgram(
             {"/usr/bin/gst-launch-1.0", "-q", "videotestsrc", "pattern=blue",
              "num-buffers=" + std::to_string(frames), "!",
              "video/x-raw,width=40,height=30,framerate=30/1", "!", "jpegenc", "!", "avimux", "!",
              "filesink", "location=" + path},
             &out) == 0;
}

TEST(MediaPlayerTest, TheAutomaticVideoSinkHandsOutTheClipsFramesUntilItEnds) {
  TempFolder folder;
  const std::string clip = folder.Path("blue.avi");
  ASSERT_TRUE(WriteBlueVideo(clip, 12));
  std::string error;
  MediaPlayer* player = Media_Open(clip.c_str(), "none", "auto", &error);
  ASSERT_NE(player, nullptr) << error;
  MediaFrame frame;
  EXPECT_FALSE(Media_TakeFrame(player, &frame)) << "nothing is handed out before playing";
  ASSERT_TRUE(Media_Play(player));
  int taken = 0;
  bool blue = true;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  MediaState state = MediaState::kPlaying;
  while (state == MediaState::kPlaying && std::chrono::steady_clock::now() < give_up) {
    state = Media_Poll(player, 20);
    if (!Media_TakeFrame(player, &frame)) continue;
    ++taken;
    ASSERT_EQ(frame.width, 40);
    ASSERT_EQ(frame.height, 30);
    ASSERT_EQ(frame.pixels.size(), 40u * 30u * 4u);
    // Blue, green, red: blue within what the picture's compression leaves of it.
    const std::uint8_t* centre = &frame.pixels[(15 * 40 + 20) * 4];
    blue = blue && centre[0] > 200 && centre[1] < 60 && centre[2] < 60;
  }
  EXPECT_EQ(state, MediaState::kEnded) << Media_Error(player);
  EXPECT_GT(taken, 0);
  EXPECT_TRUE(blue);
  EXPECT_EQ(Media_VideoFramesShown(player), taken);
  EXPECT_FALSE(Media_TakeFrame(player, &frame));
  Media_Close(player);
}

TEST(MediaPlayerTest, WhatCannotBePlayedFailsAtOpeningWithAReason) {
  TempFolder folder;
  const std::string clip = folder.Path("clip.wav"), junk = folder.Path("junk.wav");
  ASSERT_TRUE(WriteClip(clip));
  std::string ignored;
  ASSERT_TRUE(
      Python("import sys, random\nrandom.seed(5)\n"
             "open(sys.argv[1], 'wb').write(bytes(random.randrange(256) for _ in range(3000)))\n",
             {junk}, &ignored));
  struct Case {
    const char* name;
    std::string path, audio, video;
  };
  const Case cases[] = {
      {"missing file", folder.Path("gone.wav"), "none", "none"},
      {"not a clip", junk, "none", "none"},
      {"not a clip, into the program's windows", junk, "none", "auto"},
      {"unknown sink", clip, "nosuchsink", "none"},
      {"an element that is no sink", clip, "audioconvert", "none"},
      {"a pipeline as a name", clip, "fakesink ! fakesink", "none"},
      {"a WAV sink for video", clip, "none", "wav:/tmp/x.wav"},
  };
  for (const Case& c : cases) {
    std::string error;
    MediaPlayer* player = Media_Open(c.path.c_str(), c.audio.c_str(), c.video.c_str(), &error);
    EXPECT_EQ(player, nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    Media_Close(player);
  }
}

}  // namespace
