// SPDX-License-Identifier: Apache-2.0
#include "adapters/mixer/Spectrum.h"

#include <kiss_fftr.h>

#include <cmath>
#include <stdexcept>

namespace sc {

// Turns 2N real samples into N magnitudes through a kissfft plan that is kept, with its buffers,
// between calls and replaced when the bin count changes. Compute writes into those buffers, so
// calls on one Spectrum must not overlap.
struct Spectrum::Plan {
    size_t bins = 0;
    kiss_fftr_cfg cfg = nullptr;
    std::vector<kiss_fft_scalar> input;
    std::vector<kiss_fft_cpx> output;
    ~Plan() { kiss_fftr_free(cfg); }
};

Spectrum::Spectrum() = default;
// Defined here because unique_ptr needs the complete Plan to delete it.
Spectrum::~Spectrum() = default;

void Spectrum::Compute(std::span<const float> samples, std::span<float> out) {
    const size_t bins = out.size();
    if (bins == 0) return;
    if (samples.size() != 2 * bins || (bins & (bins - 1)) != 0) {
        throw std::invalid_argument("Spectrum: need 2N samples for N bins, N a power of two");
    }
    if (!plan_ || plan_->bins != bins) {
        auto plan = std::make_unique<Plan>();
        plan->bins = bins;
        plan->cfg = kiss_fftr_alloc(static_cast<int>(2 * bins), 0, nullptr, nullptr);
        if (!plan->cfg) throw std::runtime_error("Spectrum: kissfft could not allocate a plan");
        plan->input.resize(2 * bins);
        // A real FFT of 2N samples yields N + 1 values: 128 samples give 65, of which out takes
        // the first 64.
        plan->output.resize(bins + 1);
        // Stored only once complete, so a throw above keeps the previous plan.
        plan_ = std::move(plan);
    }
    for (size_t i = 0; i < 2 * bins; ++i) plan_->input[i] = samples[i];
    kiss_fftr(plan_->cfg, plan_->input.data(), plan_->output.data());
    const float scale = 1.0f / static_cast<float>(2 * bins);
    for (size_t k = 0; k < bins; ++k) {
        const kiss_fft_cpx c = plan_->output[k];
        out[k] = std::sqrt(c.r * c.r + c.i * c.i) * scale;
    }
}

}  // namespace sc
