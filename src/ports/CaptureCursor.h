// SPDX-License-Identifier: Apache-2.0
#pragma once
// CaptureCursor: the hand-over of a clip that a capture thread fills while sources play it (a
// microphone's looping ring). The writer stores a block of frames into the ring, then publishes
// the running count of frames written with release order; a reader that loads the count with
// acquire order may read every frame written before it that the ring still holds (the last
// ring-length frames). Readers acknowledge their reads with release order and the writer loads the
// acknowledgements with acquire order before each block, so a frame is overwritten only after the
// reads of its previous lap: the hand-over is ordered both ways, and no lock is taken.

#include <atomic>
#include <cstdint>

namespace sc {

class CaptureCursor {
public:
    // Writer, before it writes a block: orders the block after the readers' acknowledged reads.
    void BeforeWrite() const { (void)reads_.load(std::memory_order_acquire); }
    // Writer, after it has written a block of `block` frames: `written` frames in all so far.
    void Publish(uint64_t written, uint32_t block) {
        if (block > largestBlock_.load(std::memory_order_relaxed))
            largestBlock_.store(block, std::memory_order_relaxed);
        written_.store(written, std::memory_order_release);
    }

    // Readers: the frames written so far; frames before this count may be read.
    uint64_t Written() const { return written_.load(std::memory_order_acquire); }
    // The largest block the writer has delivered (read after Written()).
    uint32_t LargestBlock() const { return largestBlock_.load(std::memory_order_relaxed); }
    // Readers, after reading: the writer's next block is ordered after these reads.
    void AcknowledgeReads() { reads_.fetch_add(1, std::memory_order_release); }

private:
    std::atomic<uint64_t> written_{0};
    std::atomic<uint32_t> largestBlock_{0};
    std::atomic<uint64_t> reads_{0};
};

}  // namespace sc
