// SPDX-License-Identifier: Apache-2.0
#pragma once
// Settings of the libcurl storage client. The defaults suit a phone on a slow network; tests
// shorten the timeouts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ports/Storage.h"

namespace sc {

struct CurlStorageOptions {
    // Transfers run in parallel on this many worker threads. A download that finds them all busy
    // gets a worker of its own, up to maxWorkerCount in all, so transfers that stall cannot keep
    // a new one waiting.
    int workerCount = 3;
    int maxWorkerCount = 6;
    std::chrono::milliseconds connectTimeout{15000};
    // A transfer slower than lowSpeedLimit bytes per second for lowSpeedTime is abandoned (a
    // stall, or a trickle). 1 KiB/s is a fifth of what a GPRS link carries.
    long lowSpeedLimit = 1024;
    std::chrono::seconds lowSpeedTime{20};
    // Every transfer ends within deadlineGrace plus its size at deadlineRate bytes per second
    // (its bytes so far while the size is unknown), however it trickles.
    std::chrono::milliseconds deadlineGrace{60000};
    int64_t deadlineRate = 2 * 1024;
    // No object is stored larger than this: one the server announces or the manifest lists as
    // larger is refused before its body, and a body without a length is stopped when it passes.
    int64_t maxObjectBytes = int64_t{256} * 1024 * 1024;
    // Writing stops (as a full disk) when the destination would keep less than this free.
    int64_t minFreeBytes = int64_t{32} * 1024 * 1024;
    long maxRedirects = 5;
    // curl's receive buffer; its small default roughly halves throughput on fast links.
    long receiveBufferSize = 512 * 1024;
    // Write the file out behind the data as it arrives and flush it to the disk before it is
    // renamed into place, so a crash cannot leave a complete-looking but empty clip.
    bool syncBeforeRename = true;
    // With syncBeforeRename: ask the system to start writing each few MiB out as soon as they
    // have arrived, so the flush before the rename finds little left to wait for.
    bool writeBehind = true;
    // A CA bundle to verify TLS peers with instead of the system's; "" for the system's.
    std::string caBundlePath;
    // The last check of a downloaded file before it is moved into place (the host's video
    // probe); none when empty. The client itself checks the length and any published hash.
    StorageFileCheck verifyFile;
    // The bucket's manifest, when it has one, is read once per storage: before its first
    // download, and again only after a failure to reach it.
    bool useManifest = true;
    // Test hook, called before each write to a partial file with the bytes written so far:
    // a non-zero errno fails that write as if the system had returned it.
    std::function<int(int64_t bytesWritten)> writeFault;
    // Test hook, called with the partial's path after a download passed its checks, just
    // before it is renamed into place (the partial still locked).
    std::function<void(const std::string& partialPath)> beforeRename;
};

}  // namespace sc
