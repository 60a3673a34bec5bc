// SPDX-License-Identifier: Apache-2.0
// The remote configuration document, fetched from a file:// address by the real client: any
// bytes end the fetch as completed (a JSON object) or faulted, and the values then read back.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "adapters/curl/CurlRemoteConfig.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = sc::fuzz::ScratchDir() / "RemoteConfig.json";
    static sc::CurlRemoteConfig* client = [] {
        sc::log::SetConsoleLevel(spdlog::level::off);
        sc::CurlRemoteConfigOptions options;
        options.maxDocumentBytes = 64 * 1024;  // so that the fuzzer also reaches the size limit
        return new sc::CurlRemoteConfig("file://" + file.string(), options);
    }();
    sc::log::ClearHistory();  // the log keeps every line; a long run would fill memory
    sc::fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));

    std::promise<sc::FetchTaskResult> ended;
    client->FetchAsync(std::chrono::seconds(0),
                       [&](const sc::FetchTaskResult& result) { ended.set_value(result); });
    const sc::FetchTaskResult result = ended.get_future().get();
    if (result.isCompleted + result.isFaulted + result.isCanceled != 1)
        sc::fuzz::Broken("a fetch did not end exactly one way");
    if (result.isCompleted && client->ActivateFetched()) {
        (void)client->GetString("version");
        (void)client->GetString("app_link_android");
    }
    return 0;
}
