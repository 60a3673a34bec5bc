// SPDX-License-Identifier: Apache-2.0
// End-to-end: the real binary, headless, at the awkward moments a child finds (taps and pulls
// during the dock move and a snap, a download ending after its card left, a premium run stopped
// while it stalls and one whose last item fails, dialogs opened over dialogs, a damaged clip in
// the data folder, a failed download tried again, a server that trickles one clip while another
// card's comes, the back key on the settings page with its language list open, several fingers
// and lost releases, the app left and come back to during a clip and a sing-along), each driven
// by its script in tests/e2e.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/HttpFaultServer.h"
#include "support/RunBinary.h"

namespace sc::test {
namespace {

struct ScriptCase {
    const char* script;
    // Sets up the bucket (a loopback server when it must fail) and the data folder; returns the
    // bucket address, "" for the demo bucket.
    std::function<std::string(std::unique_ptr<HttpFaultServer>&, const std::filesystem::path&)>
        setUp;
    std::vector<const char*> screenshots;
    const char* expectedError = nullptr;  // the one error line the run logs on purpose
    std::vector<std::string> moreArgs = {};
};

std::string DemoBucket(std::unique_ptr<HttpFaultServer>&, const std::filesystem::path&) {
    return "";
}

void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.script;
}

class AwkwardMomentScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(AwkwardMomentScripts, EndWhereTheChildCanGoOn) {
    const ScriptCase& c = GetParam();
    TempDir dir("awkward");
    const std::filesystem::path data = dir.Path() / "data";
    std::filesystem::create_directories(data);
    std::unique_ptr<HttpFaultServer> server;
    const std::string bucket = c.setUp(server, data);
    std::vector<std::string> args = {
        "--headless", "--script",          std::string(SC_TEST_SOURCE_DIR) + "/e2e/" + c.script,
        "--content",  SC_TEST_CONTENT_DIR, "--data-dir",
        data.string()};
    if (!bucket.empty()) {
        args.push_back("--bucket");
        args.push_back(bucket);
    }
    args.insert(args.end(), c.moreArgs.begin(), c.moreArgs.end());
    const auto run = RunSoundCards(args, dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* shot : c.screenshots) {
        EXPECT_GT(std::filesystem::file_size(dir.Path() / shot), 10000u) << shot;
    }
    std::string output = run.output;
    if (c.expectedError) {
        const size_t at = output.find(c.expectedError);
        EXPECT_NE(at, std::string::npos) << output;
        if (at != std::string::npos) output.erase(output.rfind("[error]", at), 7);
    }
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, AwkwardMomentScripts,
    ::testing::Values(
        ScriptCase{"awkward_moments.txt",
                   DemoBucket,
                   {"01_flipped_during_snap.png", "02_arrow_during_dock.png",
                    "03_settings_from_deck.png"}},
        ScriptCase{"late_download.txt",
                   [](std::unique_ptr<HttpFaultServer>& server, const std::filesystem::path&) {
                       server = std::make_unique<HttpFaultServer>(
                           std::filesystem::path(SC_TEST_CONTENT_DIR) / "bucket");
                       server->SetFault(
                           "/videos/pack1_video_01.mp4",
                           HttpFaultServer::StallAfter(20000, std::chrono::seconds(2)).Times(1));
                       return server->BaseUrl();
                   },
                   {"01_after_late_download.png"}},
        ScriptCase{
            "premium_close.txt",
            [](std::unique_ptr<HttpFaultServer>& server, const std::filesystem::path&) {
                server = std::make_unique<HttpFaultServer>(
                    std::filesystem::path(SC_TEST_CONTENT_DIR) / "bucket");
                // The first run stalls at its first item; the catalogue's last item
                // always fails.
                server->SetFault(
                    "/premiums/pack1_video_01.mp4",
                    HttpFaultServer::StallAfter(16 * 1024, std::chrono::seconds(60)).Times(1));
                server->SetFault("/premiums/pack6_video_06.mp4", HttpFaultServer::Status(503));
                return server->BaseUrl();
            },
            {"01_stalled_run.png", "02_failed_run.png"}},
        ScriptCase{"stacked_dialogs.txt", DemoBucket, {"01_offer_alone.png", "02_lobby_again.png"}},
        ScriptCase{"damaged_clip.txt",
                   [](std::unique_ptr<HttpFaultServer>&, const std::filesystem::path& data) {
                       std::ofstream(data / "pack1_video_01.mp4", std::ios::binary)
                           << "not a video at all";
                       return std::string();
                   },
                   {"01_fetched_again.png"},
                   "Cannot play video"},
        ScriptCase{
            "download_retry.txt",
            [](std::unique_ptr<HttpFaultServer>& server, const std::filesystem::path&) {
                server = std::make_unique<HttpFaultServer>(
                    std::filesystem::path(SC_TEST_CONTENT_DIR) / "bucket");
                server->SetFault("/videos/pack1_video_01.mp4",
                                 HttpFaultServer::Status(503).Times(1));
                return server->BaseUrl();
            },
            {"01_failed_with_notice.png", "02_failed_panel.png", "03_retried_and_playing.png"}},
        ScriptCase{
            "language_list_back.txt", DemoBucket, {"01_list_open.png", "02_premium_offer.png"}},
        ScriptCase{"fingers.txt",
                   DemoBucket,
                   {"01_docked_with_two_fingers.png", "02_after_minimised_pull.png"}},
        ScriptCase{
            "parental_gate.txt", DemoBucket, {"01_gate_half_held.png", "02_gate_korean.png"}},
        ScriptCase{"parental_gate_off.txt", DemoBucket, {}, nullptr, {"--parental-gate", "off"}},
        ScriptCase{"leaving_the_app.txt",
                   [](std::unique_ptr<HttpFaultServer>&, const std::filesystem::path& data) {
                       StoreFirstDemoClip(data);
                       return std::string();
                   },
                   {"01_back_paused.png", "02_sing_abandoned.png"},
                   nullptr,
                   {"--mic-wav", std::string(SC_TEST_CONTENT_DIR) + "/Sounds/Word_01.wav"}},
        ScriptCase{"slow_server.txt",
                   [](std::unique_ptr<HttpFaultServer>& server, const std::filesystem::path&) {
                       server = std::make_unique<HttpFaultServer>(
                           std::filesystem::path(SC_TEST_CONTENT_DIR) / "bucket");
                       server->SetFault("/videos/pack1_video_01.mp4", HttpFaultServer::Trickle(1));
                       return server->BaseUrl();
                   },
                   {"01_other_card_plays.png", "02_too_slow.png", "03_card_out.png"},
                   nullptr,
                   {"--download-stall-seconds", "10"}}),
    [](const auto& info) {
        std::string name = info.param.script;
        name = name.substr(0, name.find('.'));
        std::erase(name, '_');
        return name;
    });

}  // namespace
}  // namespace sc::test
