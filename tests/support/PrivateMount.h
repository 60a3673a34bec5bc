// SPDX-License-Identifier: Apache-2.0
#pragma once
// Mounts that only the calling process sees: it moves into a mount namespace of its own first,
// so a test (in a child process of its own) can give a folder a small disk that fills up, or make
// it read-only, without touching the machine's mounts. Needs the right to mount (root, or a
// user namespace that grants it); each function says false when the process has none, and the
// test then skips that case.

#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace sc::test {

inline bool OwnMountNamespace() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A tmpfs of `size` ("4m") over `folder`, for this process.
inline bool MountPrivateTmpfs(const std::string& folder, const std::string& size) {
    return OwnMountNamespace() &&
           ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// `folder` again over itself, read-only, for this process.
inline bool MountPrivateReadOnly(const std::string& folder) {
    return OwnMountNamespace() &&
           ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
}

}  // namespace sc::test
