// SPDX-License-Identifier: Apache-2.0
// The audio thread and the main thread share sources and streams; these run them concurrently so
// that the ThreadSanitizer run sees every hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "adapters/mixer/AudioStream.h"
#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerAudioSystem.h"
#include "adapters/mixer/MixerSource.h"
#include "adapters/mixer/ScopedEnv.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

TEST(MixerHandOverTest, MainThreadDrivesSourcesWhileTheAudioThreadRenders) {
    auto mixer = Mixer::Create();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> blocks{0};
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!done) {
            mixer->Render(out.data(), 256);
            ++blocks;
        }
    });
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(2 * 2000, 0.25f);
    auto stream = mixer->CreateStream(4096);
    stream->SetPaused(false);
    std::vector<float> chunk(2 * 512, 0.1f);
    for (int i = 0; i < 300; ++i) {
        // Sources come and go while the mixer runs; a destroyed one is never mixed again.
        auto source = mixer->CreateSource();
        source->SetClip(clip);
        source->SetLoop(i % 2 == 0);
        source->Play();
        source->SetVolume(0.5f);
        std::vector<float> bins(64);
        source->GetSpectrumData(bins, 0);
        (void)source->IsPlaying();
        (void)source->Time();
        source->Pause();
        source->UnPause();
        stream->Push(chunk.data(), 512);
        (void)stream->Clock();
        if (i % 50 == 0) stream->Reset(i, static_cast<uint64_t>(i));
    }
    const uint64_t start = blocks;
    while (blocks < start + 3) std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_GT(stream->Clock().consumed, 0u);
}

// A capture thread fills a short ring (it wraps several times) while the audio thread mixes it
// live and the main thread reads its spectrum: the written count and the readers'
// acknowledgements are the only hand-overs.
TEST(MixerHandOverTest, ALiveClipPassesFromItsCaptureThreadToTheMixAndTheSpectrum) {
    auto mixer = Mixer::Create();
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = 16000;
    clip->channels = 1;
    clip->samples.assign(4000, 0.0f);
    auto cursor = std::make_shared<CaptureCursor>();
    clip->capture = cursor;
    auto source = mixer->CreateSource();
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();

    // Both threads run at about ten times real time: 256 samples every 1.6 ms, 1024 output frames
    // every 2.1 ms.
    std::atomic<bool> done{false};
    std::atomic<uint64_t> heard{0};
    std::thread capture([&] {
        std::vector<float>& ring = clip->samples;
        uint64_t written = 0;
        while (!done) {
            cursor->BeforeWrite();
            for (size_t i = 0; i < 256; ++i) ring[(written + i) % ring.size()] = 0.5f;
            written += 256;
            cursor->Publish(written, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(1600));
        }
    });
    std::thread audio([&] {
        std::vector<float> out(2 * 1024);
        while (!done) {
            mixer->Render(out.data(), 1024);
            if (out[2046] > 0.4f) ++heard;
            std::this_thread::sleep_for(std::chrono::microseconds(2133));
        }
    });
    std::vector<float> bins(64);
    float loudest = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && (heard < 200 || loudest == 0)) {
        source->GetSpectrumData(bins, 0);
        loudest = std::max(loudest, bins[0]);
        (void)source->Time();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    done = true;
    capture.join();
    audio.join();
    EXPECT_GE(heard, 200u) << "blocks of the mix that carried the capture";
    EXPECT_GT(loudest, 0.4f) << "the constant level shows in bin 0";
}

// The dummy driver pulls from its own thread, as a real device would.
TEST(MixerHandOverTest, SdlDevicePullsTheMixFromItsThread) {
    test::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto system = CreateAudioSystem(AudioOutputKind::Device);
    if (system->OutputKind() != AudioOutputKind::Device)
        GTEST_SKIP() << "no SDL dummy audio driver";
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(2 * 48000, 0.25f);
    auto source = system->CreateSource();
    source->SetClip(clip);
    source->Play();
    system->Advance(10.0);  // ignored: the device sets the pace
    const uint64_t start = system->GetMixer()->RenderedFrames();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (system->GetMixer()->RenderedFrames() < start + 2048) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device never pulled";
        std::this_thread::yield();
    }
    EXPECT_GT(source->Time(), 0.0);
    EXPECT_LT(source->Time(), 1.0);
}

}  // namespace
}  // namespace sc
