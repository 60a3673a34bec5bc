// SPDX-License-Identifier: Apache-2.0
#pragma once
// Spectrum: magnitude spectrum of a block of samples with kissfft's real FFT and a rectangular
// window (no tapering). From 2N samples it gives N bins; bin k covers k * rate / (2N) Hz.
//
// Scale: each bin is |X_k| / (2N), the relative amplitude. A sine of amplitude A centred on bin k
// gives A / 2 there (a full-scale sine gives 0.5); a constant offset c gives c in bin 0. Silence
// gives all zeros.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace sc {

class Spectrum {
public:
    Spectrum();
    ~Spectrum();
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // `samples` holds exactly 2 * out.size() values; out.size() must be a power of two.
    void Compute(std::span<const float> samples, std::span<float> out);

    static bool IsValidSize(size_t bins) {
        return bins >= kMinBins && bins <= kMaxBins && (bins & (bins - 1)) == 0;
    }
    static constexpr size_t kMinBins = 64;
    static constexpr size_t kMaxBins = 8192;

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;  // rebuilt only when the size changes
};

}  // namespace sc
