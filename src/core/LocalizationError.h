// SPDX-License-Identifier: Apache-2.0
#pragma once
// The error of a failed localization lookup or of a localization file that cannot be read.

#include <stdexcept>
#include <string>

namespace sc {

class LocalizationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sc
