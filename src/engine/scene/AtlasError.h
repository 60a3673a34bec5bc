// SPDX-License-Identifier: Apache-2.0
#pragma once
// AtlasError: a sprite atlas manifest or one of its pages could not be read. The message names
// the file and the problem.

#include <stdexcept>

namespace sc {

class AtlasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace sc
