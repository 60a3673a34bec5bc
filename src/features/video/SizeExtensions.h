// SPDX-License-Identifier: Apache-2.0
#pragma once
// Byte-size formatting for download read-outs: a byte count in a unit of powers of 1024, with two
// decimals ("1.50"), and the whole download percentage.

#include <cstdint>
#include <string>

namespace sc {

enum class SizeUnits { Byte = 0, KB, MB, GB, TB, PB, EB, ZB, YB };

struct SizeExtensions {
    // `value` divided by 1024^unit (the divisor computed in single precision), with exactly two
    // decimals and '.' as separator. Halves round away from zero ("0.13" for 0.125).
    static std::string ToSize(int64_t value, SizeUnits unit);
    // floor(float(double(transferred) / double(total) * 100.0)); 0 while the total is 0 (not
    // known yet), clamped to the int range.
    static int DownloadPercent(int64_t transferred, int64_t total);
    // The download read-out "{transferred}/{total}MB ({percent}%)", e.g. "1.50/10.00MB (15%)".
    static std::string ProgressText(int64_t transferred, int64_t total);
};

}  // namespace sc
