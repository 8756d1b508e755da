#include "platform/media/media_player.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

struct MediaPlayer {
  GstElement* pipeline = nullptr;
  GstBus* bus = nullptr;
  // The video sink when it is our own counting one ("none"); else null.
  GstElement* counted_video = nullptr;
  // The app sink the frames are copied out of (the automatic video sink); else null.
  GstElement* frame_sink = nullptr;
  MediaFrame newest;
  bool fresh = false;
  std::int64_t frames_taken = 0;
  MediaState state = MediaState::kStopped;
  std::string error;
};

namespace {

constexpr GstClockTime kOpenWait = 10 * GST_SECOND;

bool started() {
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr) != FALSE;
  return ok;
}

// Frames larger than this are not copied (no video of ours comes near it).
constexpr int kMaxFrameSide = 8192;
// How long Media_Poll waits on the bus at a time while frames are copied out.
constexpr GstClockTime kFrameSlice = 10 * GST_MSECOND;

GstElement* make(const char* factory) { return gst_element_factory_make(factory, nullptr); }

GstElement* none_sink() {
  GstElement* sink = make("fakesink");
  if (sink != nullptr) g_object_set(sink, "sync", TRUE, nullptr);
  return sink;
}

// The elements linked in order inside one bin, behind a ghost pad of the first one's sink;
// null (and the elements freed) when one is missing or they do not link.
GstElement* chain_bin(std::initializer_list<GstElement*> chain) {
  GstElement* bin = gst_bin_new(nullptr);
  const bool all = std::find(chain.begin(), chain.end(), nullptr) == chain.end();
  if (bin == nullptr || !all) {
    for (GstElement* e : chain)
      if (e != nullptr) gst_object_unref(e);
    if (bin != nullptr) gst_object_unref(bin);
    return nullptr;
  }
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    gst_bin_add(GST_BIN(bin), e);
    if (previous != nullptr && !gst_element_link(previous, e)) {
      gst_object_unref(bin);
      return nullptr;
    }
    previous = e;
  }
  GstPad* pad = gst_element_get_static_pad(*chain.begin(), "sink");
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
  gst_object_unref(pad);
  return bin;
}

// The decoded sound converted and written as WAV to the path.
GstElement* wav_sink(const char* path) {
  GstElement* file = make("filesink");
  if (file != nullptr) g_object_set(file, "location", path, nullptr);
  return chain_bin({make("audioconvert"), make("wavenc"), file});
}

// The program's own video sink: the frames converted to 32-bit pixels and kept by an app sink,
// which keeps only the newest one when nobody takes them. The app sink comes back in *frames.
GstElement* frames_sink(GstElement** frames) {
  GstElement* sink = make("appsink");
  if (sink != nullptr) {
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
    g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
  }
  GstElement* bin = chain_bin({make("videoconvert"), sink});
  if (bin != nullptr) *frames = GST_ELEMENT(gst_object_ref(sink));
  return bin;
}

// A sample's picture copied into frame; false when its caps or size do not describe it.
bool copy_frame(GstSample* sample, MediaFrame* frame) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const GstStructure* s = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
  int width = 0, height = 0;
  if (s == nullptr || buffer == nullptr || !gst_structure_get_int(s, "width", &width) ||
      !gst_structure_get_int(s, "height", &height) || width < 1 || height < 1 ||
      width > kMaxFrameSide || height > kMaxFrameSide)
    return false;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  const bool whole = map.size >= bytes;
  if (whole) {
    frame->width = width;
    frame->height = height;
    frame->pixels.assign(map.data, map.data + bytes);
  }
  gst_buffer_unmap(buffer, &map);
  return whole;
}

// Takes every frame the app sink holds, keeping the newest; on the caller's thread.
void take_up_frames(MediaPlayer* p) {
  if (p->frame_sink == nullptr) return;
  for (;;) {
    GstSample* sample = nullptr;
    g_signal_emit_by_name(p->frame_sink, "try-pull-sample", static_cast<guint64>(0), &sample);
    if (sample == nullptr) return;
    if (copy_frame(sample, &p->newest)) p->fresh = true;
    gst_sample_unref(sample);
  }
}

// A sink of the given factory name; only sinks are taken.
GstElement* named_sink(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (factory == nullptr) return nullptr;
  const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  GstElement* sink = nullptr;
  if (klass != nullptr && std::strstr(klass, "Sink") != nullptr)
    sink = gst_element_factory_create(factory, nullptr);
  gst_object_unref(factory);
  return sink;
}

GstElement* sink_for(const char* name, bool video, bool* counted, GstElement** frames) {
  *counted = false;
  const std::string n = name != nullptr ? name : "";
  if (n.empty() || n == "auto") return video ? frames_sink(frames) : make("autoaudiosink");
  if (n == "none") {
    *counted = video;
    return none_sink();
  }
  if (n.rfind("wav:", 0) == 0) return video || n.size() == 4 ? nullptr : wav_sink(n.c_str() + 4);
  return named_sink(n.c_str());
}

// The first failure the pipeline reported, as text.
std::string bus_error(GstBus* bus) {
  GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  if (m == nullptr) return "the clip could not be played";
  GError* e = nullptr;
  gst_message_parse_error(m, &e, nullptr);
  std::string text = e != nullptr && e->message != nullptr ? e->message : "playback failed";
  if (e != nullptr) g_error_free(e);
  gst_message_unref(m);
  return text;
}

bool set_state(MediaPlayer* p, GstState state) {
  if (gst_element_set_state(p->pipeline, state) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(p->pipeline, nullptr, nullptr, kOpenWait) == GST_STATE_CHANGE_FAILURE) {
    p->error = bus_error(p->bus);
    p->state = MediaState::kFailed;
    return false;
  }
  return true;
}

}  // namespace

MediaPlayer* Media_Open(const char* path, const char* audio_sink, const char* video_sink,
                        std::string* error) {
  auto fail = [error](MediaPlayer* p, const std::string& why) -> MediaPlayer* {
    if (error != nullptr) *error = why;
    if (p != nullptr) Media_Close(p);
    return nullptr;
  };
  if (!started()) return fail(nullptr, "the media framework could not be started");
  if (path == nullptr || *path == 0) return fail(nullptr, "no clip");
  gchar* uri = gst_filename_to_uri(path, nullptr);
  if (uri == nullptr) return fail(nullptr, "the clip's name is not a file name");
  auto* p = new MediaPlayer;
  p->pipeline = make("playbin");
  if (p->pipeline == nullptr) {
    g_free(uri);
    return fail(p, "the media framework has no player");
  }
  g_object_set(p->pipeline, "uri", uri, nullptr);
  g_free(uri);
  p->bus = gst_element_get_bus(p->pipeline);
  bool counted = false;
  GstElement* audio = sink_for(audio_sink, false, &counted, &p->frame_sink);
  if (audio == nullptr) return fail(p, std::string("unknown sound output: ") + audio_sink);
  g_object_set(p->pipeline, "audio-sink", audio, nullptr);
  GstElement* video = sink_for(video_sink, true, &counted, &p->frame_sink);
  if (video == nullptr) return fail(p, std::string("unknown video output: ") + video_sink);
  g_object_set(p->pipeline, "video-sink", video, nullptr);
  if (counted) p->counted_video = GST_ELEMENT(gst_object_ref(video));
  // Loaded and paused at the start: a clip that cannot be read or decoded fails here.
  if (!set_state(p, GST_STATE_PAUSED)) return fail(p, p->error);
  p->state = MediaState::kStopped;
  return p;
}

void Media_Close(MediaPlayer* p) {
  if (p == nullptr) return;
  if (p->pipeline != nullptr) {
    gst_element_set_state(p->pipeline, GST_STATE_NULL);
    gst_object_unref(p->pipeline);
  }
  if (p->counted_video != nullptr) gst_object_unref(p->counted_video);
  if (p->frame_sink != nullptr) gst_object_unref(p->frame_sink);
  if (p->bus != nullptr) gst_object_unref(p->bus);
  delete p;
}

bool Media_Play(MediaPlayer* p) {
  if (p == nullptr || p->state == MediaState::kFailed) return false;
  if (p->state == MediaState::kEnded) Media_Stop(p);
  if (gst_element_set_state(p->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    p->error = bus_error(p->bus);
    p->state = MediaState::kFailed;
    return false;
  }
  p->state = MediaState::kPlaying;
  return true;
}

bool Media_Pause(MediaPlayer* p) {
  if (p == nullptr || p->state != MediaState::kPlaying) return false;
  if (!set_state(p, GST_STATE_PAUSED)) return false;
  p->state = MediaState::kPaused;
  return true;
}

void Media_Stop(MediaPlayer* p) {
  if (p == nullptr || p->state == MediaState::kFailed) return;
  // Ready and paused again: the clip is read anew from its start.
  gst_element_set_state(p->pipeline, GST_STATE_READY);
  gst_bus_set_flushing(p->bus, TRUE);
  gst_bus_set_flushing(p->bus, FALSE);
  p->fresh = false;
  if (set_state(p, GST_STATE_PAUSED)) p->state = MediaState::kStopped;
}

std::int64_t Media_DurationMs(MediaPlayer* p) {
  gint64 d = -1;
  if (p == nullptr || !gst_element_query_duration(p->pipeline, GST_FORMAT_TIME, &d) || d < 0)
    return -1;
  return d / GST_MSECOND;
}

std::int64_t Media_PositionMs(MediaPlayer* p) {
  gint64 at = -1;
  if (p == nullptr || !gst_element_query_position(p->pipeline, GST_FORMAT_TIME, &at) || at < 0)
    return -1;
  return at / GST_MSECOND;
}

bool Media_HasVideo(MediaPlayer* p) {
  gint n = 0;
  if (p != nullptr) g_object_get(p->pipeline, "n-video", &n, nullptr);
  return n > 0;
}

MediaState Media_Poll(MediaPlayer* p, int timeout_ms) {
  if (p == nullptr) return MediaState::kFailed;
  if (p->state != MediaState::kPlaying) return p->state;
  GstClockTime wait = timeout_ms > 0 ? GstClockTime(timeout_ms) * GST_MSECOND : 0;
  const auto kinds = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
  GstMessage* m = nullptr;
  if (p->frame_sink == nullptr) {
    m = gst_bus_timed_pop_filtered(p->bus, wait, kinds);
  } else {
    // The app sink hands on the end only once its last frame was taken: frames are taken up
    // between short waits.
    for (;;) {
      take_up_frames(p);
      const GstClockTime slice = std::min(wait, kFrameSlice);
      m = gst_bus_timed_pop_filtered(p->bus, slice, kinds);
      if (m != nullptr || wait == 0) break;
      wait -= slice;
    }
  }
  if (m == nullptr) return p->state;
  if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
    p->state = MediaState::kEnded;
  } else {
    GError* e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    p->error = e != nullptr && e->message != nullptr ? e->message : "playback failed";
    if (e != nullptr) g_error_free(e);
    p->state = MediaState::kFailed;
  }
  gst_message_unref(m);
  return p->state;
}

MediaState Media_State(const MediaPlayer* p) {
  return p != nullptr ? p->state : MediaState::kFailed;
}

const std::string& Media_Error(const MediaPlayer* p) {
  static const std::string none;
  return p != nullptr ? p->error : none;
}

bool Media_TakeFrame(MediaPlayer* p, MediaFrame* frame) {
  if (p == nullptr || p->frame_sink == nullptr || frame == nullptr) return false;
  take_up_frames(p);
  if (!p->fresh) return false;
  p->fresh = false;
  std::swap(*frame, p->newest);
  ++p->frames_taken;
  return true;
}

std::int64_t Media_VideoFramesShown(MediaPlayer* p) {
  if (p != nullptr && p->frame_sink != nullptr) return p->frames_taken;
  if (p == nullptr || p->counted_video == nullptr) return -1;
  GstStructure* stats = nullptr;
  g_object_get(p->counted_video, "stats", &stats, nullptr);
  guint64 rendered = 0;
  const bool ok = stats != nullptr && gst_structure_get_uint64(stats, "rendered", &rendered);
  if (stats != nullptr) gst_structure_free(stats);
  return ok ? static_cast<std::int64_t>(rendered) : -1;
}
