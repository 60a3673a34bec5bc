// SPDX-License-Identifier: Apache-2.0
#include "base/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

namespace sc {

void ThreadOwner::Fail(const char* entryPoint) {
    // Not through the log: the logger may be what the other thread is racing with.
    std::fprintf(stderr, "soundcards: %s called off the main thread\n", entryPoint);
    std::abort();
}

}  // namespace sc
