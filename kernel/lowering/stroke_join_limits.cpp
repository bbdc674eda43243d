/*
 * Turns a miter limit into a cosine threshold on a join's turn, and measures a double's spacing so
 * that a limit can be padded by ulps.
 */
#include "kernel/lowering/stroke_join_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pavrix_svg_core {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

double miter_cosine_threshold(double limit) noexcept {
    // This inverts the miter ratio sqrt(2 / (1 + c)) at a given limit. For example, limit 4 gives
    // 2/16 - 1 = -0.875.
    return limit <= 1.0 ? 1.0 : 2.0 / (limit * limit) - 1.0;
}

double wedge_miter_cosine(double miter_limit) noexcept {
    return miter_cosine_threshold(std::max(miter_limit + 4.0 * ulp_of(miter_limit), 1.0));
}

double ulp_of(double value) noexcept {
    if (!std::isfinite(value))
        return kInfinity;
    return std::max(value - std::nextafter(value, -kInfinity), std::nextafter(value, kInfinity) - value);
}

}  // namespace pavrix_svg_core
