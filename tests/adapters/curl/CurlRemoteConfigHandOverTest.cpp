// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "adapters/curl/CurlRemoteConfig.h"
#include "base/Log.h"
#include "support/HttpFaultServer.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr auto kSafetyTimeout = 10s;

// Waits for the one report of an asynchronous call and notes the thread it came on.
template <class Result>
class Awaited {
public:
    std::function<void(const Result&)> Handler() {
        return [this](const Result& r) {
            std::lock_guard lock(mutex_);
            result_ = r;
            ++calls_;
            onCallerThread_ = std::this_thread::get_id() == caller_;
            changed_.notify_all();
        };
    }
    std::optional<Result> Wait() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kSafetyTimeout, [this] { return calls_ > 0; }))
            return std::nullopt;
        return result_;
    }
    int Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool OnCallerThread() {
        std::lock_guard lock(mutex_);
        return onCallerThread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Result result_{};
    int calls_ = 0;
    bool onCallerThread_ = false;
    const std::thread::id caller_ = std::this_thread::get_id();
};

FetchTaskResult FetchNow(IRemoteConfig& client) {
    Awaited<FetchTaskResult> fetch;
    client.FetchAsync(0s, fetch.Handler());
    auto result = fetch.Wait();
    EXPECT_TRUE(result.has_value()) << "the fetch never ended";
    return result.value_or(FetchTaskResult{});
}

class CurlRemoteConfigHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetConsoleLevel(spdlog::level::err);
        server = std::make_unique<HttpFaultServer>(dir.Path());
    }
    CurlRemoteConfigOptions Fast() const {
        CurlRemoteConfigOptions options;
        options.connectTimeout = 2s;
        options.timeout = 5s;
        return options;
    }
    std::string Publish(const std::string& document) {
        dir.Write("config.json", document);
        return server->BaseUrl() + "/config.json";
    }

    TempDir dir{"sc-config"};
    std::unique_ptr<HttpFaultServer> server;
};

TEST_F(CurlRemoteConfigHandOverTest, DependencyCheckNamesWhatCannotBeUsed) {
    const std::pair<std::string, int> cases[] = {
        {"", kRemoteConfigNotConfigured},
        {"ftp://example.com/config.json", kRemoteConfigUnsupportedAddress},
        {"config.json", kRemoteConfigUnsupportedAddress},
        {"https://example.com/config.json", kRemoteConfigAvailable},
        {"HTTP://example.com/config.json", kRemoteConfigAvailable},
        {"file:///tmp/config.json", kRemoteConfigAvailable},
    };
    for (const auto& [address, status] : cases) {
        SCOPED_TRACE(address);
        CurlRemoteConfig client(address);
        Awaited<int> check;
        client.CheckAndFixDependenciesAsync(check.Handler());
        EXPECT_EQ(check.Wait(), status);
        EXPECT_FALSE(check.OnCallerThread());
    }
}

TEST_F(CurlRemoteConfigHandOverTest, FetchedValuesTakeOverFromTheDefaultsOnlyOnceActivated) {
    CurlRemoteConfig client(
        Publish(R"({"version": "1.2.3", "app_link_android": "https://store.example/a", "count": 7,
                    "ratio": 0.25, "on": true, "list": [1, 2]})"),
        Fast());
    client.SetDefaults(
        {{"version", ConfigValue{std::string("0.0.1")}}, {"kept", ConfigValue{int64_t{5}}}});
    EXPECT_EQ(client.Info().lastFetchStatus, LastFetchStatus::Pending);  // nothing fetched yet

    const FetchTaskResult task = FetchNow(client);
    EXPECT_TRUE(task.isCompleted) << task.error;
    EXPECT_FALSE(task.isFaulted || task.isCanceled);
    EXPECT_EQ(client.Info().lastFetchStatus, LastFetchStatus::Success);
    EXPECT_EQ(client.GetString("version"), "0.0.1");  // not yet activated

    EXPECT_TRUE(client.ActivateFetched());
    EXPECT_FALSE(client.ActivateFetched());  // nothing new since
    EXPECT_EQ(client.GetString("version"), "1.2.3");
    EXPECT_EQ(client.GetString("app_link_android"), "https://store.example/a");
    EXPECT_EQ(client.GetString("count"), "7");
    EXPECT_EQ(client.GetString("ratio"), "0.25");
    EXPECT_EQ(client.GetString("on"), "true");
    EXPECT_EQ(client.GetString("list"), "");  // not a plain value: left out
    EXPECT_EQ(client.GetString("kept"), "5");
    EXPECT_EQ(client.GetString("absent"), "");
}

TEST_F(CurlRemoteConfigHandOverTest, FailuresFaultTheTaskAndKeepTheActiveValues) {
    struct Case {
        const char* name;
        std::function<std::string()> address;
    };
    const Case cases[] = {
        {"unreachable", [] { return std::string("http://127.0.0.1:9/config.json"); }},
        {"missing", [this] { return server->BaseUrl() + "/none.json"; }},
        {"server error",
         [this] {
             server->SetFault("/config.json", HttpFaultServer::Status(500));
             return Publish(R"({"version": "9.9.9"})");
         }},
        {"not JSON", [this] { return Publish("version=9.9.9"); }},
        {"not an object", [this] { return Publish(R"(["9.9.9"])"); }},
        {"too large",
         [this] {
             return Publish(R"({"version": "9.9.9", "pad": ")" + std::string(2 << 20, 'x') + "\"}");
         }},
        {"broken stream",
         [this] {
             server->SetFault("/config.json", HttpFaultServer::BreakAfter(10));
             return Publish(
                 R"({"version": "9.9.9", "app_link_android": "https://store.example/a"})");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->ClearFaults();
        CurlRemoteConfig client(c.address(), Fast());
        client.SetDefaults({{"version", ConfigValue{std::string("1.0.0")}}});
        const FetchTaskResult task = FetchNow(client);
        EXPECT_TRUE(task.isFaulted);
        EXPECT_FALSE(task.error.empty());
        const RemoteConfigInfo info = client.Info();
        EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Error);
        EXPECT_FALSE(client.ActivateFetched());
        EXPECT_EQ(client.GetString("version"), "1.0.0");
    }
}

TEST_F(CurlRemoteConfigHandOverTest, ThrottlingAnswersHoldBackTheNextFetchUntilTheirTime) {
    const std::string address = Publish(R"({"version": "1.0.1"})");
    server->SetFault("/config.json",
                     HttpFaultServer::Status(429).Header("Retry-After", "120").Times(1));
    CurlRemoteConfig client(address, Fast());

    const auto before = std::chrono::system_clock::now();
    EXPECT_TRUE(FetchNow(client).isFaulted);
    RemoteConfigInfo info = client.Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_GE(info.throttledEndTime, before + 119s);
    EXPECT_LE(info.throttledEndTime, std::chrono::system_clock::now() + 121s);

    // The server would answer now, but the client keeps to the back-off without asking.
    EXPECT_TRUE(FetchNow(client).isFaulted);
    EXPECT_EQ(client.Info().lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_EQ(server->RequestCount("/config.json"), 1);

    // Without a usable Retry-After the default back-off applies.
    server->SetFault("/config.json", HttpFaultServer::Status(503).Header("Retry-After", "soon"));
    CurlRemoteConfigOptions options = Fast();
    options.defaultThrottle = 30s;
    CurlRemoteConfig other(address, options);
    EXPECT_TRUE(FetchNow(other).isFaulted);
    EXPECT_EQ(other.Info().lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_LE(other.Info().throttledEndTime, std::chrono::system_clock::now() + 31s);
}

TEST_F(CurlRemoteConfigHandOverTest, ACacheExpirationOfZeroAlwaysAsksTheService) {
    CurlRemoteConfig client(Publish(R"({"version": "1.0.1"})"), Fast());
    EXPECT_TRUE(FetchNow(client).isCompleted);
    dir.Write("config.json", R"({"version": "1.0.2"})");
    EXPECT_TRUE(FetchNow(client).isCompleted);
    client.ActivateFetched();
    EXPECT_EQ(client.GetString("version"), "1.0.2");

    Awaited<FetchTaskResult> cached;
    client.FetchAsync(3600s, cached.Handler());
    EXPECT_TRUE(cached.Wait()->isCompleted);
    EXPECT_EQ(server->RequestCount("/config.json"), 2);
}

TEST_F(CurlRemoteConfigHandOverTest, DestroyingTheClientCancelsARunningAndAQueuedFetchOnce) {
    const std::string address = Publish(R"({"version": "1.0.1"})");
    server->SetFault("/config.json", HttpFaultServer::StallAfter(0, 20s));
    Awaited<FetchTaskResult> running;
    Awaited<FetchTaskResult> queued;
    const auto started = std::chrono::steady_clock::now();
    {
        CurlRemoteConfig client(address, Fast());
        client.FetchAsync(0s, running.Handler());
        client.FetchAsync(0s, queued.Handler());
        while (server->RequestCount("/config.json") == 0 &&
               std::chrono::steady_clock::now() - started < kSafetyTimeout)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(running.Wait()->isCanceled);
    EXPECT_TRUE(queued.Wait()->isCanceled);
    EXPECT_EQ(running.Calls() + queued.Calls(), 2);
}

TEST_F(CurlRemoteConfigHandOverTest, AFileAddressIsReadThroughTheSamePath) {
    const std::string path = dir.Write("published/config.json", R"({"version": "2.0.0"})");
    CurlRemoteConfig client("file://" + path, Fast());
    EXPECT_TRUE(FetchNow(client).isCompleted);
    client.ActivateFetched();
    EXPECT_EQ(client.GetString("version"), "2.0.0");

    CurlRemoteConfig missing("file://" + dir.File("none.json"), Fast());
    EXPECT_TRUE(FetchNow(missing).isFaulted);
}

TEST_F(CurlRemoteConfigHandOverTest, AnHttpsAddressIsNeverRedirectedToPlainHttp) {
    const std::string plain = Publish(R"({"version": "9.9.9"})");
    HttpFaultServer secure(dir.Path(), HttpFaultServer::Transport::Https);
    secure.SetFault("/down.json", HttpFaultServer::Redirect(plain));
    secure.SetFault("/up.json", HttpFaultServer::Redirect(secure.BaseUrl() + "/config.json"));
    CurlRemoteConfigOptions options = Fast();
    options.caBundlePath = secure.CertificatePath();

    CurlRemoteConfig downgraded(secure.BaseUrl() + "/down.json", options);
    const FetchTaskResult refused = FetchNow(downgraded);
    EXPECT_TRUE(refused.isFaulted);
    EXPECT_NE(refused.error.find("refused a redirect to http://127.0.0.1"), std::string::npos)
        << refused.error;
    EXPECT_EQ(server->RequestCount("/config.json"), 0) << "never asked over http";

    CurlRemoteConfig followed(secure.BaseUrl() + "/up.json", options);
    const FetchTaskResult fetched = FetchNow(followed);
    EXPECT_TRUE(fetched.isCompleted) << fetched.error;
    EXPECT_TRUE(followed.ActivateFetched());
    EXPECT_EQ(followed.GetString("version"), "9.9.9");
}

}  // namespace
}  // namespace sc
