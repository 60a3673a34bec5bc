// A decode driver: plays a clip through the app's video system as fast as it decodes, a number of
// times, and uploads every picture (into a texture that copies the planes, as a streaming texture
// upload does), with the sound track decoded into a silent mixer. bench/bench_report.py starts it
// the way it starts `ffmpeg -threads 1 -stream_loop N-1 -i CLIP -f null -`, so that the two are
// compared as whole processes.
//
//   sc_play_clip CLIP PLAYS

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "host/AudioComposition.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"

namespace {

using namespace sc;

class CopyTexture final : public ITexture {
public:
    CopyTexture(int w, int h) : w_(w), h_(h), planes_(static_cast<size_t>(w * h * 3 / 2 + w + h)) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    PixelFormat Format() const override { return PixelFormat::IYUV; }
    void UpdateYUV(const uint8_t* y, int yPitch, const uint8_t* u, int uPitch, const uint8_t* v,
                   int vPitch) override {
        uint8_t* out = planes_.data();
        const int cw = (w_ + 1) / 2;
        const int ch = (h_ + 1) / 2;
        for (int r = 0; r < h_; ++r, out += w_) std::memcpy(out, y + r * yPitch, w_);
        for (int r = 0; r < ch; ++r, out += cw) std::memcpy(out, u + r * uPitch, cw);
        for (int r = 0; r < ch; ++r, out += cw) std::memcpy(out, v + r * vPitch, cw);
        ++uploads;
    }
    void UpdateRGBA(const uint8_t*, int) override {}
    long uploads = 0;

private:
    int w_, h_;
    std::vector<uint8_t> planes_;
};

class CopyRenderer final : public IRenderer {
public:
    std::shared_ptr<ITexture> LoadTexture(const std::string&) override { return nullptr; }
    std::shared_ptr<ITexture> CreateStreamingTexture(int w, int h, PixelFormat) override {
        return std::make_shared<CopyTexture>(w, h);
    }
    std::shared_ptr<ITexture> RenderText(const std::string&, const TextStyle&, int) override {
        return nullptr;
    }
    int OutputWidth() const override { return 1920; }
    int OutputHeight() const override { return 1080; }
    void BeginFrame(Color) override {}
    void DrawQuad(const ITexture*, RectF, const Vec2[4], Color) override {}
    void SetClip(RectF) override {}
    void EndFrame() override {}
    void SaveScreenshot(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLIP PLAYS\n", argv[0]);
        return 2;
    }
    const std::string clip = argv[1];
    const int plays = std::atoi(argv[2]);
    log::SetConsoleLevel(spdlog::level::warn);
    CopyRenderer renderer;
    VideoSystemOptions options;
    options.deterministic = true;  // every picture is waited for
    options.decodeThreads = 1;
    auto audio = CreateAudioSystem(AudioOutputKind::Null);
    auto system = CreateFfmpegVideoSystem(renderer, audio.get(), options);
    auto player = system->CreatePlayer();
    bool ended = false;
    player->loopPointReached = [&](IVideoPlayer&) { ended = true; };
    player->SetUrl(clip);
    long pictures = 0;
    double now = 0;
    for (int play = 0; play < plays; ++play) {
        ended = false;
        player->Play();
        system->Update(now);
        if (!player->IsPrepared()) {
            std::fprintf(stderr, "%s: %s\n", clip.c_str(), player->LastError().c_str());
            return 1;
        }
        // One app frame per picture, each drawn.
        const double step = player->FrameRate() > 0 ? 1.0 / player->FrameRate() : 1.0 / 30;
        while (!ended) {
            if (auto texture = player->Texture()) texture->PrepareToDraw();
            system->Update(now += step);
        }
        pictures += static_cast<long>(player->FrameCount());
    }
    const auto* texture = dynamic_cast<const CopyTexture*>(player->Texture().get());
    std::printf("%s: %d plays, %ld pictures, %ld uploaded\n", clip.c_str(), plays, pictures,
                texture ? texture->uploads : 0L);
    return 0;
}
