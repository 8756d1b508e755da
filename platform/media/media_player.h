// Sound and video clips played through the platform's media framework. A player plays one file
// into the audio and video sinks chosen when it was opened; everything it reports (the end of
// the clip, a failure) is picked up by Media_Poll on the caller's own thread.
//
// Sink names: "" or "auto" for sound the desktop's own (a machine whose sound device does not
// open plays into nothing), for video the program's own windows (the frames are copied out for
// the caller to draw: Media_TakeFrame); "none" nothing, at the clip's own pace; "wav:PATH" the
// decoded sound written to a WAV file as it plays; any other name is the factory name of one
// sink element. A name is never parsed as a pipeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MediaPlayer;

enum class MediaState { kStopped, kPaused, kPlaying, kEnded, kFailed };

// A player with the clip loaded and ready at its start; null with the reason in error when the
// file cannot be read or decoded, or a sink is unknown or does not open.
MediaPlayer* Media_Open(const char* path, const char* audio_sink, const char* video_sink,
                        std::string* error);
void Media_Close(MediaPlayer* player);

bool Media_Play(MediaPlayer* player);
bool Media_Pause(MediaPlayer* player);
// Back to the start; a later play starts the clip again.
void Media_Stop(MediaPlayer* player);

// Milliseconds; -1 when not known.
std::int64_t Media_DurationMs(MediaPlayer* player);
std::int64_t Media_PositionMs(MediaPlayer* player);
bool Media_HasVideo(MediaPlayer* player);

// Takes up what the clip reported, waiting at most timeout_ms for a first report while it
// plays: the end of the clip (kEnded) or a failure (kFailed, its text in Media_Error).
MediaState Media_Poll(MediaPlayer* player, int timeout_ms);
MediaState Media_State(const MediaPlayer* player);
const std::string& Media_Error(const MediaPlayer* player);

// One picture of a video, as copied out of the player: width x height pixels of 4 bytes (blue,
// green, red, unused), rows top down without padding.
struct MediaFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// The newest frame that arrived since the last call, for the automatic video sink; false when
// none did (or the sink is another). Frames are taken up on the caller's thread only, by this
// call and by Media_Poll; while nobody takes them the newest replaces the older ones.
bool Media_TakeFrame(MediaPlayer* player, MediaFrame* frame);

// The frames the video sink showed: for "none" every frame the sink rendered, for the automatic
// sink the frames handed out by Media_TakeFrame; -1 for other sinks.
std::int64_t Media_VideoFramesShown(MediaPlayer* player);
