// SPDX-License-Identifier: Apache-2.0
#pragma once
// HeadlessApp: the whole application in-process for component tests: the real scenes and
// adapters, headless (offscreen video, null audio, virtual clock), a fresh persistent data folder,
// the generated demo content, and the automation script runner for gestures and checks.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/Log.h"
#include "engine/automation/PathResolver.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Runtime.h"
#include "host/AppHost.h"
#include "support/TempDir.h"

namespace sc::test {

struct HeadlessAppOptions {
    std::string scene = "MainScene";
    std::string lang = "en";
    std::string bucket;        // empty: the bundled demo bucket
    std::string remoteConfig;  // empty: the bundled demo configuration
    std::string appVersion;    // empty: the build's
    std::string dataDir;       // empty: a fresh folder of the app's own
    int width = 1920;
    int height = 1080;
    bool parentalGate = true;
    std::optional<RectI>
        safeArea;  // window pixels from the lower-left corner; none: the whole window
};

class HeadlessApp {
public:
    explicit HeadlessApp(HeadlessAppOptions options = {}) : dir_("app") {
        // `log ~` checks read the history: start each app with none from earlier tests.
        log::ClearHistory();
        Settings s;
        s.headless = true;
        s.contentDir = SC_TEST_CONTENT_DIR;
        s.dataDir = options.dataDir.empty() ? dir_ / "data" : options.dataDir;
        s.lang = options.lang;
        s.bucket = options.bucket.empty() ? "file://" + std::string(SC_TEST_CONTENT_DIR) + "/bucket"
                                          : options.bucket;
        s.remoteConfig = options.remoteConfig.empty()
                             ? "file://" + std::string(SC_TEST_CONTENT_DIR) + "/RemoteConfig.json"
                             : options.remoteConfig;
        s.appVersion = options.appVersion;
        s.safeArea = options.safeArea;
        s.parentalGate = options.parentalGate;
        s.windowWidth = options.width;
        s.windowHeight = options.height;
        s.logLevel = "warn";
        app_ = std::make_unique<AppHost>(s);
        app_->LoadScene(options.scene);
        runner_ = std::make_unique<ScriptRunner>(app_->GetRuntime(), app_->MakeScriptHost());
        resolver_ =
            std::make_unique<PathResolver>(app_->GetRuntime(), app_->MakeScriptHost().sources);
        Frames(2);  // first-frame set-ups and the carousels' first layout
    }

    AppHost& Host() { return *app_; }
    Runtime& Rt() { return app_->GetRuntime(); }
    AppContext& Ctx() { return app_->Context(); }
    const std::string& DataDir() const { return app_->DataDir(); }
    const TempDir& Dir() const { return dir_; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) app_->Frame();
    }
    void Seconds(double s) { Run("wait " + std::to_string(s)); }

    // Runs script lines; a failing line fails the test with the line's message.
    ::testing::AssertionResult Script(const std::string& script) {
        const ScriptResult r = runner_->Run(script);
        if (r.ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "line " << r.line << ": " << r.text << "\n  " << r.message;
    }
    void Run(const std::string& script) { EXPECT_TRUE(Script(script)); }

    bool Holds(const std::string& expr) { return runner_->Evaluate(expr); }
    // Runs frames until `expr` holds, for results that worker threads deliver in real time, which
    // no count of virtual-clock frames bounds. False after `timeout` of real time.
    bool FramesUntil(const std::string& expr,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!Holds(expr)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    FieldValue Read(const std::string& path) { return resolver_->Resolve(path); }
    double Number(const std::string& path) {
        const FieldValue v = Read(path);
        if (auto* d = std::get_if<double>(&v)) return *d;
        if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
        ADD_FAILURE() << path << " is not a number: " << DescribeValue(v);
        return 0;
    }
    Node* NodeAt(const std::string& path) { return resolver_->ResolveNode(path); }

    // Copies a demo clip into the persistent data folder, as if it had been downloaded.
    void InstallClip(const std::string& fileName) {
        std::filesystem::copy_file(
            std::filesystem::path(SC_TEST_CONTENT_DIR) / "bucket" / "videos" / fileName,
            std::filesystem::path(DataDir()) / fileName,
            std::filesystem::copy_options::overwrite_existing);
    }

private:
    TempDir dir_;
    std::unique_ptr<AppHost> app_;
    std::unique_ptr<ScriptRunner> runner_;
    std::unique_ptr<PathResolver> resolver_;
};

}  // namespace sc::test
