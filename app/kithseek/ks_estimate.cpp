#include "app/kithseek/ks_estimate.h"

#include <cmath>
#include <string>

#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Messages of a duration: the first of each row of three has no minutes, the second one minute,
// the third more.
constexpr unsigned kMsgDurationNoHours = 5064;
constexpr unsigned kMsgDurationOneHour = 5067;
constexpr unsigned kMsgDurationHours = 5070;

std::string est_count_text(std::int64_t n) { return n == 0 ? std::string() : std::to_string(n); }

}  // namespace

int KsScore_Class(double x) {
  const float v = static_cast<float>(x);
  if (v >= 0.9f) return 5;
  if (v >= 0.8f) return 4;
  if (v >= 0.4f) return 3;
  if (v >= 0.1f) return 2;
  if (v >= -0.95f) return 1;
  return 0;
}

std::uint32_t KsFile_EstimateSeconds(std::uint32_t units, std::uint32_t last_duration,
                                     std::uint32_t last_size, int method) {
  double x = 0;
  if (last_size != 0 && last_duration != 0) {
    x = static_cast<double>(last_duration) / last_size * units;
  } else {
    x = static_cast<double>(units) * (method == 0 ? 5 : 1);
  }
  const double seconds = std::floor(x * 1.05 + 0.9999) + 60;
  // A search of four billion seconds is not one anybody waits for; the estimate stays a count.
  return seconds >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(seconds);
}

unsigned KsFile_FormatDuration(std::int64_t seconds, char* out, std::size_t size) {
  if (seconds < 0) return 0;
  // Whole hours, however many days they make: a duration is not a date, and splitting it as one
  // would start again at 0 hours after 31 days.
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds % 3600 / 60;
  unsigned id = hours == 0   ? kMsgDurationNoHours
                : hours == 1 ? kMsgDurationOneHour
                             : kMsgDurationHours;
  if (minutes == 1) id += 1;
  if (minutes > 1) id += 2;
  const std::string h = est_count_text(hours);
  const std::string m = est_count_text(minutes);
  char format[kStringBufferSize];
  String_LoadBuffer(id, format, kStringBufferSize);
  osprintf(out, size, format, h.c_str(), m.c_str());
  return id;
}
