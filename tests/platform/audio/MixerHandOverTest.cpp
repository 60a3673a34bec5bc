// The audio thread and the main thread share sources and streams; these run them concurrently so
// that the ThreadSanitizer run sees every hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/AudioComposition.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/MixerAudioSystem.h"
#include "platform/audio/MixerSource.h"
#include "platform/audio/ScopedEnv.h"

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
