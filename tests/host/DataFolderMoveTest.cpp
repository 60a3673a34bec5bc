// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "adapters/sqlite/SqlitePreferences.h"
#include "host/DataFolderMove.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Leaves `store` as a process killed after committing the score would: the new value only in the
// write-ahead log beside the store.
void WriteScoreOnlyToTheLog(const fs::path& store, int score) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; UPDATE preferences SET intValue=" +
        std::to_string(score) + " WHERE key='0_0_score';";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing would fold the log into the store: keep the files as they are now instead.
    const fs::path saved = store.string() + ".saved";
    fs::copy_file(store, saved);
    fs::copy_file(store.string() + "-wal", store.string() + "-wal.saved");
    sqlite3_close(db);
    fs::rename(saved, store);
    fs::rename(store.string() + "-wal.saved", store.string() + "-wal");
    fs::remove(store.string() + "-shm");
}

// An old data folder as earlier versions left it: the store with two scores, its journal, two
// clips and a folder, in ~/.local/share/SoundCards/SoundCards.
struct Layout {
    test::TempDir root{"data-move"};
    fs::path old = root.Path() / "share/SoundCards/SoundCards";
    fs::path prefs = root.Path() / "share/soundcards";
    fs::path clips = root.Path() / "share/soundcards/clips";

    Layout() {
        fs::create_directories(old);
        {
            SqlitePreferences store((old / "preferences.db").string());
            store.SetInt("0_0_score", 91);
            store.SetInt("1_4_score", 78);
            store.SetString("language", "Korean");
        }
        root.Write("share/SoundCards/SoundCards/pack1_video_01.mp4", "clip one");
        root.Write("share/SoundCards/SoundCards/video_03.mp4", "clip three");
        root.Write("share/SoundCards/SoundCards/extracted/a.txt", "a");
    }
    DataFolderMoveResult Move() const {
        return MoveOldDataFolder(old.string(), prefs.string(), clips.string());
    }
    // Everything is in its new place and the old folder is gone.
    void ExpectMoved(int firstScore = 91) const {
        {
            SqlitePreferences store((prefs / "preferences.db").string());
            EXPECT_EQ(store.GetInt("0_0_score"), firstScore);
            EXPECT_EQ(store.GetInt("1_4_score"), 78);
            EXPECT_EQ(store.GetString("language"), "Korean");
        }
        EXPECT_EQ(Read(clips / "pack1_video_01.mp4"), "clip one");
        EXPECT_EQ(Read(clips / "video_03.mp4"), "clip three");
        EXPECT_EQ(Read(clips / "extracted/a.txt"), "a");
        EXPECT_FALSE(fs::exists(clips / "preferences.db"));
        EXPECT_FALSE(fs::exists(old));
        EXPECT_FALSE(fs::exists(old.parent_path())) << "the empty SoundCards folder stays";
    }
};

TEST(DataFolderMove, MovesTheStoreAndTheClipsToTheirNewPlaces) {
    Layout layout;
    const DataFolderMoveResult result = layout.Move();
    EXPECT_TRUE(result.found);
    EXPECT_GE(result.moved, 4);
    EXPECT_THAT(result.errors, ::testing::IsEmpty());
    EXPECT_THAT(result.kept, ::testing::IsEmpty());
    layout.ExpectMoved();
    // A second start finds nothing to move.
    EXPECT_FALSE(layout.Move().found);
    layout.ExpectMoved();
}

// The states an interrupted move can leave; running the move again finishes it.
TEST(DataFolderMove, AnInterruptedMoveIsFinishedByTheNextStart) {
    struct Case {
        const char* name;
        std::function<void(const Layout&)> interrupt;
        int firstScore = 91;
    };
    const std::vector<Case> cases = {
        {"the store's write-ahead log moved, the store not yet",
         [](const Layout& l) {
             // An old version killed with a committed score still only in its write-ahead log.
             WriteScoreOnlyToTheLog(l.old / "preferences.db", 95);
             fs::create_directories(l.prefs);
             fs::rename(l.old / "preferences.db-wal", l.prefs / "preferences.db-wal");
         },
         95},
        {"the store copied into place but not yet removed",
         [](const Layout& l) {
             fs::create_directories(l.prefs);
             fs::copy_file(l.old / "preferences.db", l.prefs / "preferences.db");
         }},
        {"some clips moved, one copied but not yet removed, one copy half written",
         [](const Layout& l) {
             fs::create_directories(l.clips);
             fs::rename(l.old / "video_03.mp4", l.clips / "video_03.mp4");
             fs::copy_file(l.old / "pack1_video_01.mp4", l.clips / "pack1_video_01.mp4");
             std::ofstream(l.clips / ".extracted.moving") << "half";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        c.interrupt(layout);
        const DataFolderMoveResult result = layout.Move();
        EXPECT_THAT(result.errors, ::testing::IsEmpty());
        EXPECT_THAT(result.kept, ::testing::IsEmpty());
        layout.ExpectMoved(c.firstScore);
        EXPECT_FALSE(fs::exists(layout.clips / ".extracted.moving"));
    }
}

TEST(DataFolderMove, AStoreAlreadyInTheNewPlaceIsNeverReplaced) {
    Layout layout;
    fs::create_directories(layout.prefs);
    {
        SqlitePreferences newer((layout.prefs / "preferences.db").string());
        newer.SetInt("0_0_score", 99);
    }
    const DataFolderMoveResult result = layout.Move();
    ASSERT_EQ(result.kept.size(), 1u);
    EXPECT_EQ(result.kept[0], (layout.old / "preferences.db").string());
    // Both stores keep their scores; the clips still move.
    SqlitePreferences newer((layout.prefs / "preferences.db").string());
    EXPECT_EQ(newer.GetInt("0_0_score"), 99);
    SqlitePreferences older((layout.old / "preferences.db").string());
    EXPECT_EQ(older.GetInt("0_0_score"), 91);
    EXPECT_EQ(Read(layout.clips / "video_03.mp4"), "clip three");
}

// A new place that cannot be made (a file where its folder goes) is reported, and the old folder
// is left as it was for the next start.
TEST(DataFolderMove, ANewPlaceThatCannotBeMadeIsReportedAndNothingMoves) {
    Layout layout;
    layout.root.Write("share/soundcards/clips", "a file in the way");
    const DataFolderMoveResult result = layout.Move();
    EXPECT_TRUE(result.found);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_THAT(result.errors[0], ::testing::StartsWith(layout.clips.string() + ": "));
    EXPECT_EQ(result.moved, 0);
    EXPECT_TRUE(fs::exists(layout.old / "preferences.db"));
    EXPECT_EQ(Read(layout.old / "video_03.mp4"), "clip three");
}

TEST(DataFolderMove, NoOldFolderIsNothingToDo) {
    test::TempDir root("data-move-none");
    const DataFolderMoveResult result =
        MoveOldDataFolder(root / "missing", root / "prefs", root / "prefs/clips");
    EXPECT_FALSE(result.found);
    EXPECT_FALSE(fs::exists(root.Path() / "prefs"));
}

}  // namespace
}  // namespace sc
