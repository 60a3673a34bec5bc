// SPDX-License-Identifier: Apache-2.0
#pragma once
// Sets an environment variable for the life of a test and puts the old value back, so tests
// that pick an SDL driver leave the rest of the test binary as they found it.

#include <cstdlib>
#include <optional>
#include <string>

namespace sc::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace sc::test
