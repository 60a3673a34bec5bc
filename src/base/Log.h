// SPDX-License-Identifier: Apache-2.0
#pragma once
// Logging on spdlog. Every line also goes to an in-memory history that the headless automation
// (`log ~ "TEXT"`) and the tests read. Lines the product names ("End Video") are logged at info.

#include <spdlog/spdlog.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sc::log {

// The application's logger; created on first use with a console sink and the history sink.
spdlog::logger& Logger();

template <class... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Logger().info(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Logger().warn(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Logger().error(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Logger().debug(fmt, std::forward<Args>(args)...);
}

// The log history: every message logged so far (the message only, without time or level).
std::vector<std::string> History();
bool HistoryContains(std::string_view text);
// Number of history lines that contain `text`.
size_t HistoryCount(std::string_view text);
void ClearHistory();
// Console output on or off (tests turn it down to warnings).
void SetConsoleLevel(spdlog::level::level_enum level);

}  // namespace sc::log
