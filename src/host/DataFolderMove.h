// SPDX-License-Identifier: Apache-2.0
#pragma once
// DataFolderMove: moves the folder earlier versions kept everything in (preferences and clips
// together, in SDL's preference path ~/.local/share/SoundCards/SoundCards) into the standard
// places: the preference store (preferences.db and its journal files) into the preferences folder,
// everything else into the clips folder (damaged stores set aside go with the store).
//
// Every step is a rename, or a copy under a temporary name renamed into place and only then
// removed from the old folder, so an interrupted move loses nothing and running it again finishes
// it. The store's journal files move before the store, which moves last, so the store is never
// apart from a journal it needs. A store already in the preferences folder is never replaced: an
// old store that differs from it stays in the old folder (and the result says so).

#include <string>
#include <vector>

namespace sc {

struct DataFolderMoveResult {
    bool found = false;  // the old folder was there
    int moved = 0;       // entries moved
    // Old entries left in place because the new place already holds something else there.
    std::vector<std::string> kept;
    // Entries that could not be moved, with the reason.
    std::vector<std::string> errors;
};

DataFolderMoveResult MoveOldDataFolder(const std::string& oldFolder, const std::string& prefsFolder,
                                       const std::string& clipsFolder);

}  // namespace sc
