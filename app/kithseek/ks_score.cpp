#include "app/kithseek/ks_score.h"

#include <algorithm>
#include <cmath>

namespace {

double ks_score_limit(double x) {
  if (std::isnan(x)) return 0.0;
  return std::clamp(x, -1.0, 1.0);
}

}  // namespace

std::uint32_t KsScore_ToNibble(double x) {
  // 7x + 7 is never negative here, so rounding half away from zero is rounding half up.
  return static_cast<std::uint32_t>(std::lround(7.0 * ks_score_limit(x) + 7.0));
}

double KsScore_FromNibble(std::uint32_t v) { return (static_cast<double>(v & 0xFu) - 7.0) / 7.0; }

double KsScore_Combine(double a, double b) {
  double result;
  if (a >= 0.0 && b >= 0.0) {
    result = a + b - a * b;
  } else if (a <= 0.0 && b <= 0.0) {
    result = a + b + a * b;
  } else if ((a >= 1.0 && b <= -1.0) || (a <= -1.0 && b >= 1.0)) {
    // The rule's denominator is 0 there: certainty against certainty says nothing.
    result = 0.0;
  } else {
    result = (a + b) / (1.0 - std::min(std::fabs(a), std::fabs(b)));
  }
  return ks_score_limit(result);
}
