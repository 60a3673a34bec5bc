// SPDX-License-Identifier: Apache-2.0
// The single-clip download with the real storage client (and the host's video probe) against a
// loopback server that sends what a bad network or a captive portal sends: each reply is
// refused, nothing is left in the data folder, the notice shows and the label says in short
// what went wrong. A real clip is stored and handed on.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/StorageTestSupport.h"
#include "adapters/ffmpeg/FfmpegProbe.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "features/video/AdjustVideo.h"
#include "features/video/VideoScene.h"
#include "support/HttpFaultServer.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class AdjustVideoStorageTest : public testing::Test {
protected:
    AdjustVideoStorageTest()
        : player(std::make_shared<test::FakeVideoPlayer>()),
          scene(rig, player),
          clip(Read(test::MediaFixture("counter.mp4"))) {
        bucket.Write(std::string("videos/") + test::kClip, clip);
        server = std::make_unique<HttpFaultServer>(bucket.Path());
        CurlStorageOptions options;
        options.syncBeforeRename = false;
        options.verifyFile = ProbeVideoFile;  // as the host wires it
        storage = CreateCurlStorage(server->BaseUrl(), options);
        rig.context.storageFor = [this](const std::string&) { return storage; };
    }
    void WriteManifest(int64_t size, const std::string& sha256) {
        bucket.Write("manifest.json", R"({"objects": [{"path": "videos/)" +
                                          std::string(test::kClip) + R"(", "size": )" +
                                          std::to_string(size) + R"(, "sha256": ")" + sha256 +
                                          R"("}]})");
    }
    // Frames until the download has ended one way or the other (it takes real time).
    void RunUntilSettled() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (scene.video->ErrMsg().empty() && !log::HistoryContains("File downloaded.") &&
               std::chrono::steady_clock::now() < deadline) {
            rig.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rig.Frames(2);
    }
    std::set<std::string> DataFolder() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(rig.dataDir.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The server outlives the scene, whose controller keeps the storage client (and with it a
    // kept-alive connection the server would wait out).
    test::TempDir bucket{"sc-video-bucket"};
    std::unique_ptr<HttpFaultServer> server;
    test::VideoTestRig rig;
    std::shared_ptr<test::FakeVideoPlayer> player;
    test::VideoScene scene;
    std::string clip;
    std::shared_ptr<IStorage> storage;
};

struct BadReply {
    const char* name;
    HttpFaultServer::Fault fault;
    bool manifest;  // with the clip's real size (and a hash that does not match)
    const char* label;
};

void PrintTo(const BadReply& reply, std::ostream* out) {
    *out << reply.name;
}

class AdjustVideoBadReplyTest : public AdjustVideoStorageTest,
                                public testing::WithParamInterface<BadReply> {};

TEST_P(AdjustVideoBadReplyTest, IsRefusedLeavesNothingAndShowsTheNotice) {
    const BadReply& c = GetParam();
    if (c.manifest) WriteManifest(static_cast<int64_t>(clip.size()), std::string(64, '0'));
    server->SetFault(std::string("/videos/") + test::kClip, c.fault);

    scene.video->DownloadFromCloud(test::kClip);
    RunUntilSettled();

    EXPECT_EQ(scene.video->ErrMsg(), c.label);
    EXPECT_EQ(scene.Label(), c.label);
    EXPECT_EQ(scene.popup->PopCount(), 1) << "the notice";
    EXPECT_FALSE(scene.video->IsExist(test::kClip));
    EXPECT_TRUE(DataFolder().empty()) << "nothing is left: " << *DataFolder().begin();
    EXPECT_TRUE(scene.deck->buttonPlay->button->interactable) << "play tries again";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AdjustVideoBadReplyTest,
    testing::Values(
        BadReply{
            "CaptivePortalPage",
            HttpFaultServer::Body("<html>Please log in to the hotel Wi-Fi</html>", "text/html"),
            false, "The server sent something that is not a clip."},
        BadReply{"EmptyBody", HttpFaultServer::Body("", "video/mp4"), false,
                 "The server sent something that is not a clip."},
        BadReply{"HashMismatch",
                 HttpFaultServer::WithHeaders({{"x-goog-hash", "md5=AAAAAAAAAAAAAAAAAAAAAA=="}}),
                 false, "The download arrived damaged."},
        BadReply{"CutShortWithoutALength", HttpFaultServer::CloseAfter(1000), true,
                 "The download was cut short."}),
    [](const testing::TestParamInfo<BadReply>& info) { return std::string(info.param.name); });

TEST_F(AdjustVideoStorageTest, ARealClipIsStoredAndHandedOn) {
    WriteManifest(static_cast<int64_t>(clip.size()), test::Sha256Of(clip));
    scene.video->DownloadFromCloud(test::kClip);
    RunUntilSettled();
    EXPECT_TRUE(log::HistoryContains("File downloaded."));
    EXPECT_EQ(scene.video->ErrMsg(), "");
    EXPECT_EQ(Read(rig.DataPath(test::kClip)), clip);
    EXPECT_FALSE(scene.video->isDownloaed) << "the command was issued again";
}

}  // namespace
}  // namespace sc
