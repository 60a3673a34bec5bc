// SPDX-License-Identifier: Apache-2.0
#include "features/video/SizeExtensions.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace sc {

namespace {

// Fixed-point text of `v` with `decimals` decimals, rounded as printf does (to nearest, ties to
// even on the exact binary value).
std::string Fixed(double v, int decimals) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

}  // namespace

std::string SizeExtensions::ToSize(int64_t value, SizeUnits unit) {
    const float divisor = std::pow(1024.0f, static_cast<float>(static_cast<int>(unit)));
    const double v = static_cast<double>(value) / static_cast<double>(divisor);
    const double magnitude = std::fabs(v);

    // printf rounds an exact half to even; the "0.00" pattern rounds it away from zero. A binary
    // double lies exactly halfway between two hundredths only when 8 x its fraction is odd
    // (x.125, x.375, x.625, x.875), so only those need the other rounding.
    const double eighths = magnitude * 8.0;
    const bool half = eighths == std::floor(eighths) && std::fmod(eighths, 2.0) == 1.0;
    std::string text;
    if (half) {
        // "x.125" -> "x.13": the digit before the 5 is 2, 3, 6 or 7, so nothing carries.
        text = Fixed(magnitude, 3);
        text.pop_back();
        ++text.back();
    } else {
        text = Fixed(magnitude, 2);
    }
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return v < 0 && !zero ? "-" + text : text;
}

int SizeExtensions::DownloadPercent(int64_t transferred, int64_t total) {
    if (total == 0) return 0;
    const float percent =
        static_cast<float>(static_cast<double>(transferred) / static_cast<double>(total) * 100.0);
    const double floored = std::floor(static_cast<double>(percent));
    if (floored >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (floored <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(floored);
}

std::string SizeExtensions::ProgressText(int64_t transferred, int64_t total) {
    return ToSize(transferred, SizeUnits::MB) + "/" + ToSize(total, SizeUnits::MB) + "MB (" +
           std::to_string(DownloadPercent(transferred, total)) + "%)";
}

}  // namespace sc
