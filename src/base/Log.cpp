// SPDX-License-Identifier: Apache-2.0
#include "base/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>

namespace sc::log {
namespace {

class HistorySink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Returns a copy made under the sink's lock, so callers can walk it while other threads keep
    // logging.
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

protected:
    // The base sink already holds mutex_ here, so locking it again would deadlock. The text is
    // copied because the message's payload is only a view.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines_.emplace_back(msg.payload.begin(), msg.payload.end());
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

struct State {
    std::shared_ptr<HistorySink> history = std::make_shared<HistorySink>();
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console =
        std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    std::shared_ptr<spdlog::logger> logger;
    State() {
        console->set_pattern("[%H:%M:%S.%e] [%l] %v");
        // Both sinks are built by the member initializers before this runs. A debug message passes
        // the logger and reaches the history, but the console stops it at info.
        logger = std::make_shared<spdlog::logger>("soundcards",
                                                  spdlog::sinks_init_list{console, history});
        logger->set_level(spdlog::level::debug);
        console->set_level(spdlog::level::info);
    }
};

State& GetState() {
    // Created once on first use, even with several threads, so logging works during static
    // initialization too.
    static State state;
    return state;
}

}  // namespace

spdlog::logger& Logger() {
    return *GetState().logger;
}

std::vector<std::string> History() {
    return GetState().history->Lines();
}

bool HistoryContains(std::string_view text) {
    return HistoryCount(text) > 0;
}

// Counts lines, not occurrences: a line holding the text twice adds one. Empty text matches every
// line.
size_t HistoryCount(std::string_view text) {
    size_t n = 0;
    for (const auto& line : History()) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

void ClearHistory() {
    GetState().history->Clear();
}

void SetConsoleLevel(spdlog::level::level_enum level) {
    GetState().console->set_level(level);
}

}  // namespace sc::log
