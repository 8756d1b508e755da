// Scanning through SANE, in the scanning helper (see scan_driver.h). Only this file sees SANE's
// header.
#include <poll.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/imaging/scan_driver.h"

namespace gvx::imaging {

namespace {

// SANE started for the length of one call, ended on every road out.
class SaneSession {
 public:
  SaneSession() { status_ = sane_init(nullptr, nullptr); }
  ~SaneSession() {
    if (handle_ != nullptr) sane_close(handle_);
    if (status_ == SANE_STATUS_GOOD) sane_exit();
  }
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;

  bool ok() const { return status_ == SANE_STATUS_GOOD; }
  SANE_Handle& handle() { return handle_; }

 private:
  SANE_Status status_;
  SANE_Handle handle_ = nullptr;
};

// How long one wait for a device's data lasts before the cancel is looked at again (the cancel
// descriptor is watched during the wait too).
constexpr int kWaitSliceMs = 50;

// Whether the program asked to stop: its end of the cancel descriptor was closed or written to.
bool cancelled(int cancel_fd) {
  if (cancel_fd < 0) return false;
  pollfd p{cancel_fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Waits until the device has data, the program cancels, or the slice is over; without a
// descriptor of the device, only the cancel is waited on.
void wait_for_data(int fd, int cancel_fd) {
  pollfd p[2] = {{cancel_fd, POLLIN, 0}, {fd, POLLIN, 0}};
  (void)::poll(p, fd >= 0 ? 2 : 1, kWaitSliceMs);
}

void say(std::string* error, const char* what, SANE_Status status) {
  if (error != nullptr) *error = std::string(what) + ": " + sane_strstatus(status);
}

// Sets one option by name, its value given as text; false when the device lacks or refuses it.
bool set_option(SANE_Handle handle, const std::string& name, const std::string& value) {
  for (SANE_Int n = 1;; ++n) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, n);
    if (d == nullptr) return false;
    if (d->name == nullptr || name != d->name) continue;
    if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return false;
    SANE_Int info = 0;
    switch (d->type) {
      case SANE_TYPE_BOOL: {
        SANE_Bool b = value == "yes" || value == "1" || value == "true" ? SANE_TRUE : SANE_FALSE;
        return sane_control_option(handle, n, SANE_ACTION_SET_VALUE, &b, &info) == SANE_STATUS_GOOD;
      }
      case SANE_TYPE_INT:
      case SANE_TYPE_FIXED: {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str() || !std::isfinite(number) || std::fabs(number) > 32000)
          return false;
        // One value, or the same value for each element of an array option.
        const std::size_t count =
            d->size > 0 ? static_cast<std::size_t>(d->size) / sizeof(SANE_Word) : 1;
        std::vector<SANE_Word> words(count == 0 ? 1 : count,
                                     d->type == SANE_TYPE_FIXED
                                         ? SANE_FIX(number)
                                         : static_cast<SANE_Word>(std::lround(number)));
        return sane_control_option(handle, n, SANE_ACTION_SET_VALUE, words.data(), &info) ==
               SANE_STATUS_GOOD;
      }
      case SANE_TYPE_STRING: {
        if (d->size <= 0 || value.size() >= static_cast<std::size_t>(d->size)) return false;
        std::vector<char> text(static_cast<std::size_t>(d->size), 0);
        std::memcpy(text.data(), value.data(), value.size());
        return sane_control_option(handle, n, SANE_ACTION_SET_VALUE, text.data(), &info) ==
               SANE_STATUS_GOOD;
      }
      default:
        return false;
    }
  }
}

ScanStatus status_of(SANE_Status s) {
  switch (s) {
    case SANE_STATUS_CANCELLED:
      return ScanStatus::kCancelled;
    case SANE_STATUS_NO_MEM:
      return ScanStatus::kNoMemory;
    default:
      return ScanStatus::kFailed;
  }
}

// Where one frame's bytes go: the picture's pixels, by the frame's format and depth.
struct FrameSink {
  Image* image;
  SANE_Parameters p;
  std::size_t offset = 0;  // bytes of the frame taken so far

  void put(const SANE_Byte* bytes, std::size_t n) {
    const std::size_t line = static_cast<std::size_t>(p.bytes_per_line);
    const std::size_t total = line * image->height;
    for (std::size_t i = 0; i < n && offset < total; ++i, ++offset) {
      const std::size_t y = offset / line;
      const std::size_t at = offset % line;
      put_byte(static_cast<std::uint32_t>(y), at, bytes[i]);
    }
  }

  void put_byte(std::uint32_t y, std::size_t at, SANE_Byte b) {
    const std::uint32_t width = image->width;
    if (p.depth == 1) {
      // Line art: a set bit is black.
      for (int bit = 0; bit < 8; ++bit) {
        const std::size_t x = at * 8 + static_cast<std::size_t>(bit);
        if (x >= width) break;
        const bool black = (b >> (7 - bit)) & 1;
        image->at(static_cast<std::uint32_t>(x), y) = black ? 0xFF000000 : 0xFFFFFFFF;
      }
      return;
    }
    const std::size_t step = p.depth == 16 ? 2 : 1;
    // 16-bit samples are little-endian here (the host's order); their high byte is kept.
    if (step == 2 && at % 2 == 0) return;
    const std::size_t sample = at / step;
    if (p.format == SANE_FRAME_RGB) {
      const std::size_t x = sample / 3;
      if (x >= width) return;
      std::uint32_t& px = image->at(static_cast<std::uint32_t>(x), y);
      const int shift = 16 - 8 * static_cast<int>(sample % 3);
      px = (px & ~(0xFFu << shift)) | (std::uint32_t(b) << shift) | 0xFF000000;
      return;
    }
    if (sample >= width) return;
    std::uint32_t& px = image->at(static_cast<std::uint32_t>(sample), y);
    switch (p.format) {
      case SANE_FRAME_RED:
        px = (px & 0xFF00FFFF) | (std::uint32_t(b) << 16) | 0xFF000000;
        break;
      case SANE_FRAME_GREEN:
        px = (px & 0xFFFF00FF) | (std::uint32_t(b) << 8) | 0xFF000000;
        break;
      case SANE_FRAME_BLUE:
        px = (px & 0xFFFFFF00) | b | 0xFF000000;
        break;
      default:
        px = Argb(255, b, b, b);
        break;
    }
  }
};

bool readable(const SANE_Parameters& p) {
  const bool known_format = p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB ||
                            p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN ||
                            p.format == SANE_FRAME_BLUE;
  const bool known_depth = p.depth == 1 || p.depth == 8 || p.depth == 16;
  if (!known_format || !known_depth || p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
    return false;
  if (p.depth == 1 && p.format != SANE_FRAME_GRAY) return false;
  const std::uint64_t samples = p.format == SANE_FRAME_RGB ? 3u : 1u;
  const std::uint64_t need =
      (static_cast<std::uint64_t>(p.pixels_per_line) * samples * std::uint64_t(p.depth) + 7) / 8;
  return static_cast<std::uint64_t>(p.bytes_per_line) >= need;
}

// One page from the open device; the device is not cancelled here (the caller cancels it after
// the page, or what went wrong, has been delivered).
ScanStatus read_page(SANE_Handle h, int cancel_fd, Image* out, std::string* error) {
  Image image;
  bool allocated = false;
  bool colour_frames = false;
  std::vector<SANE_Byte> buffer(32768);
  for (int frame = 0; frame < 3; ++frame) {
    SANE_Status s = sane_start(h);
    if (s != SANE_STATUS_GOOD) {
      say(error, "start", s);
      return status_of(s) == ScanStatus::kCancelled ? ScanStatus::kCancelled : ScanStatus::kFailed;
    }
    SANE_Parameters p{};
    s = sane_get_parameters(h, &p);
    if (s != SANE_STATUS_GOOD || !readable(p) || p.lines <= 0) {
      // A hand scanner that does not know its length is not read here.
      if (error != nullptr) *error = "the device's page cannot be read";
      return ScanStatus::kUnreadable;
    }
    if (!allocated) {
      if (!SizeAllowed(std::uint64_t(p.pixels_per_line), std::uint64_t(p.lines)))
        return ScanStatus::kUnreadable;
      const Status a =
          Image_Allocate(image, std::uint64_t(p.pixels_per_line), std::uint64_t(p.lines));
      if (a != Status::kOk)
        return a == Status::kNoMemory ? ScanStatus::kNoMemory : ScanStatus::kUnreadable;
      for (std::uint32_t& px : image.pixels) px = 0xFF000000;
      allocated = true;
      image.bits = p.format == SANE_FRAME_RGB || p.format == SANE_FRAME_RED ||
                           p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE
                       ? 24
                   : p.depth == 1 ? 1
                                  : 8;
      colour_frames =
          p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE;
    } else if (static_cast<std::uint32_t>(p.pixels_per_line) != image.width ||
               static_cast<std::uint32_t>(p.lines) != image.height) {
      return ScanStatus::kUnreadable;
    }
    FrameSink sink{&image, p};
    // A device that can be read without blocking is waited on in slices, so that a scanner that
    // stalls still hears the cancel at once; one that cannot is read as it comes (the program
    // ends this process when it does not stop in time).
    const bool waiting = sane_set_io_mode(h, SANE_TRUE) == SANE_STATUS_GOOD;
    SANE_Int fd = -1;
    if (waiting && sane_get_select_fd(h, &fd) != SANE_STATUS_GOOD) fd = -1;
    for (;;) {
      if (cancelled(cancel_fd)) return ScanStatus::kCancelled;
      SANE_Int got = 0;
      s = sane_read(h, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) {
        say(error, "read", s);
        return status_of(s);
      }
      if (got > 0) {
        sink.put(buffer.data(), std::min<std::size_t>(std::size_t(got), buffer.size()));
      } else if (waiting) {
        wait_for_data(fd, cancel_fd);
      }
    }
    // A page that ended early is a failed scan, not a shorter picture.
    if (sink.offset < static_cast<std::size_t>(p.bytes_per_line) * image.height) {
      if (error != nullptr) *error = "the page ended early";
      return ScanStatus::kFailed;
    }
    if (p.last_frame || !colour_frames) break;
  }
  *out = std::move(image);
  return ScanStatus::kOk;
}

}  // namespace

void ScanDriver_ListDevices(const ScanDeliver& deliver) {
  ScanAnswer answer;
  answer.status = ScanStatus::kOk;
  SaneSession session;
  if (!session.ok()) {
    answer.error = "SANE could not be started";
    deliver(answer, nullptr);
    return;
  }
  const SANE_Device** list = nullptr;
  const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
  if (s != SANE_STATUS_GOOD || list == nullptr) {
    say(&answer.error, "no devices", s);
  } else {
    for (std::size_t i = 0; list[i] != nullptr && i < kScanWireDevicesMax; ++i) {
      const SANE_Device* d = list[i];
      answer.devices.push_back(
          ScanDevice{d->name != nullptr ? d->name : "", d->vendor != nullptr ? d->vendor : "",
                     d->model != nullptr ? d->model : "", d->type != nullptr ? d->type : ""});
    }
  }
  deliver(answer, nullptr);
}

void ScanDriver_AcquirePage(const std::string& device, const ScanOptions& options, int cancel_fd,
                            const ScanDeliver& deliver) {
  ScanAnswer answer;
  SaneSession session;
  if (!session.ok()) {
    answer.status = ScanStatus::kNoDevice;
    answer.error = "SANE could not be started";
    deliver(answer, nullptr);
    return;
  }
  const SANE_Status s = sane_open(device.c_str(), &session.handle());
  if (s != SANE_STATUS_GOOD) {
    session.handle() = nullptr;
    answer.status = ScanStatus::kNoDevice;
    say(&answer.error, "open", s);
    deliver(answer, nullptr);
    return;
  }
  SANE_Handle h = session.handle();
  for (const auto& [name, value] : options) set_option(h, name, value);
  Image page;
  answer.status = read_page(h, cancel_fd, &page, &answer.error);
  if (answer.status == ScanStatus::kOk) {
    answer.width = page.width;
    answer.height = page.height;
    answer.bits = page.bits;
  }
  deliver(answer, answer.status == ScanStatus::kOk ? &page : nullptr);
  sane_cancel(h);
}

}  // namespace gvx::imaging
