// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "features/video/SizeExtensions.h"

namespace sc {
namespace {

// Table-driven checks of how byte counts become text: a value and unit give a two-decimal number,
// and a transferred/total pair gives a whole percent and a progress label. Rows run in a loop
// through the static functions of SizeExtensions, so the failure message prints the row's input to
// show which one broke. The rows share no state, so their order is free.
constexpr int64_t kMiB = 1024 * 1024;

TEST(SizeExtensionsTest, ToSize) {
    struct Case {
        int64_t value;
        SizeUnits unit;
        const char* expected;
    };
    // Units step by 1024, so 1536 bytes in KB give 1.50 and 3 << 59 in EB gives 3/2. A negative
    // value that rounds to zero prints without a sign: -1 byte in MB is 0.00.
    const Case cases[] = {
        {0, SizeUnits::Byte, "0.00"},
        {1023, SizeUnits::Byte, "1023.00"},
        {1536, SizeUnits::KB, "1.50"},
        {3 * kMiB / 2, SizeUnits::MB, "1.50"},
        {10 * kMiB, SizeUnits::MB, "10.00"},
        {1, SizeUnits::MB, "0.00"},
        {kMiB - 1, SizeUnits::MB, "1.00"},
        // Exact halves round away from zero, not to even.
        {kMiB / 8, SizeUnits::MB, "0.13"},
        {3 * kMiB / 8, SizeUnits::MB, "0.38"},
        {5 * kMiB / 8, SizeUnits::MB, "0.63"},
        {1024 + 128, SizeUnits::KB, "1.13"},
        {1023 * 1024 + 1016, SizeUnits::KB, "1023.99"},  // 1023.9921875
        {1024 * 1024 - 5, SizeUnits::KB, "1024.00"},     // 1023.9951171875
        {int64_t{1} << 40, SizeUnits::TB, "1.00"},
        {int64_t{3} << 59, SizeUnits::EB, "1.50"},
        {std::numeric_limits<int64_t>::max(), SizeUnits::ZB, "0.01"},  // 2^63 / 2^70
        {std::numeric_limits<int64_t>::max(), SizeUnits::YB, "0.00"},
        {-1536, SizeUnits::KB, "-1.50"},
        {-kMiB / 8, SizeUnits::MB, "-0.13"},
        {-1, SizeUnits::MB, "0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeExtensions::ToSize(c.value, c.unit), c.expected)
            << c.value << " in unit " << static_cast<int>(c.unit);
    }
}

TEST(SizeExtensionsTest, DownloadPercentAndProgressText) {
    struct Case {
        int64_t transferred;
        int64_t total;
        int percent;
        const char* text;
    };
    // A zero total gives 0 percent whatever was transferred, which avoids a division by zero. A
    // percentage too large for int is held at the int maximum, as the last row expects.
    const Case cases[] = {
        {3 * kMiB / 2, 10 * kMiB, 15, "1.50/10.00MB (15%)"},
        {999, 1000, 99, "0.00/0.00MB (99%)"},  // 99.9 is floored
        {10 * kMiB, 10 * kMiB, 100, "10.00/10.00MB (100%)"},
        {0, 10 * kMiB, 0, "0.00/10.00MB (0%)"},
        {0, 0, 0, "0.00/0.00MB (0%)"},  // total not known yet
        {5 * kMiB, 0, 0, "5.00/0.00MB (0%)"},
        // 29/100 * 100 is 28.999999999999996 in double and 29 once narrowed to float.
        {29, 100, 29, "0.00/0.00MB (29%)"},
        {1, 3, 33, "0.00/0.00MB (33%)"},
        {std::numeric_limits<int64_t>::max(), 1, std::numeric_limits<int>::max(), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeExtensions::DownloadPercent(c.transferred, c.total), c.percent)
            << c.transferred << "/" << c.total;
        // A null text skips the label check, so the overflow row tests the percent alone.
        if (c.text) {
            EXPECT_EQ(SizeExtensions::ProgressText(c.transferred, c.total), c.text)
                << c.transferred << "/" << c.total;
        }
    }
}

}  // namespace
}  // namespace sc
