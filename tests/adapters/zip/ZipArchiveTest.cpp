// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "adapters/zip/ZipArchive.h"
#include "support/PrivateMount.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

using TempFolder = ::sc::test::TempDir;

// Builds small archives in a temporary folder, hands them to ZipArchive and checks the resulting
// files or the text of the thrown ArchiveError. MakeZip writes a well-formed archive; tests that
// need a damaged one read its bytes back, alter them and store them again under the same name.
// FilesUnder then lists the whole destination, so leftovers show up as clearly as missing files.
// The builders run under ASSERT_NO_FATAL_FAILURE, because a fatal assertion leaves just the
// function it stands in, and the test would otherwise go on without its archive.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the caller opens the file. Opening it this way also drops any former content.
    std::ofstream(path, std::ios::binary) << bytes;
}

// An entry name ending in '/' is a folder entry.
struct Entry {
    std::string name;
    std::string content;
};

// Builds a zip with libzip; entries are stored uncompressed so tests can find their bytes.
void MakeZip(const std::string& path, const std::vector<Entry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at this path, which lets tests build one after
    // another under a single name.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const Entry& entry : entries) {
        if (!entry.name.empty() && entry.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // libzip keeps a pointer to the content instead of copying it, and the final 0 tells it
        // not to free the memory. The entries must therefore stay alive and unchanged until
        // zip_close has run.
        zip_source_t* source =
            zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        // The index is signed because a negative value reports failure, so it is checked before
        // the cast to an unsigned one.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // libzip writes the archive when it is closed, so errors in reading the sources or writing the
    // file surface here.
    ASSERT_EQ(zip_close(archive), 0);
}

std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    // A missing folder gives the same empty list as an empty one; the iterator below would throw
    // on it.
    if (!fs::exists(folder)) return files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(item.path(), folder).generic_string() +
                        (item.is_directory() ? "/" : ""));
    // Directory iteration has no defined order, so the list is sorted to be comparable with a
    // literal one. A folder's trailing slash places it just before its content: "videos/" comes
    // ahead of "videos/1_1_card.mp4".
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ZipArchive, ExtractsFilesAndFoldersUnderTheDestination) {
    TempFolder temp;
    const std::string zipPath = temp.File("premium.zip");
    std::string binary;
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats (0, 31, 62, ...
    // 248, 23, ...). Zero bytes and line ends are thus included, and text-mode or C-string
    // handling would show.
    for (int i = 0; i < 200000; ++i) binary += static_cast<char>(i * 31 % 256);
    ASSERT_NO_FATAL_FAILURE(MakeZip(zipPath, {{"empty-folder/", ""},
                                              {"videos/1_1_card.mp4", binary},
                                              {"./videos/deep/./x/../2_1_card.mp4", "second"},
                                              {"empty.txt", ""},
                                              {"readme.txt", "new text"}}));
    const fs::path dest = temp.File("data/out");
    fs::create_directories(dest);
    // The old text is longer than the new one, so overwriting without truncating would leave its
    // tail behind.
    WriteBytes(dest / "readme.txt", "old text that is longer");

    ZipArchive().ExtractToDirectory(zipPath, dest.string());

    // The exact list also shows that parent folders without an entry of their own are created, and
    // that "x", which the third entry enters and leaves again, is not.
    EXPECT_EQ(FilesUnder(dest),
              (std::vector<std::string>{"empty-folder/", "empty.txt", "readme.txt", "videos/",
                                        "videos/1_1_card.mp4", "videos/deep/",
                                        "videos/deep/2_1_card.mp4"}));
    EXPECT_EQ(ReadBytes(dest / "videos/1_1_card.mp4"), binary);
    EXPECT_EQ(ReadBytes(dest / "videos/deep/2_1_card.mp4"), "second");
    EXPECT_EQ(ReadBytes(dest / "readme.txt"), "new text");
}

TEST(ZipArchive, EntryPathsAreNormalisedOrRefused) {
    struct Case {
        std::string entry;
        std::optional<std::string> relative;  // nullopt: refused
    };
    // A ".." may cancel a folder named earlier in the entry but not climb above the start:
    // "a/../b.mp4" becomes "b.mp4", while "a/../../evil" is refused. "./" normalises to the empty
    // path, the destination itself. A colon is refused after a single leading letter, as in
    // "c:evil", but kept in "c.mp4:stream". Both names with a backslash are refused, even
    // "dir\file", which climbs nowhere.
    const std::vector<Case> cases = {
        {"a.mp4", "a.mp4"},
        {"a/b/c.mp4", "a/b/c.mp4"},
        {"a//b/./c.mp4", "a/b/c.mp4"},
        {"a/../b.mp4", "b.mp4"},
        {"folder/", "folder"},
        {"./", ""},
        {"c.mp4:stream", "c.mp4:stream"},
        {"../evil", std::nullopt},
        {"a/../../evil", std::nullopt},
        {"..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"//server/share", std::nullopt},
        {"C:/Windows/evil", std::nullopt},
        {"c:evil", std::nullopt},
        {"a\\..\\..\\evil", std::nullopt},
        {"dir\\file", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        if (c.relative) {
            EXPECT_EQ(ZipArchive::SafeRelativePath("x.zip", c.entry), *c.relative);
        } else {
            try {
                ZipArchive::SafeRelativePath("x.zip", c.entry);
                // ADD_FAILURE records the failure without leaving the test, so the remaining
                // entries are still tried.
                ADD_FAILURE() << "accepted";
            } catch (const ArchiveError& e) {
                EXPECT_THAT(e.what(), AllOf(HasSubstr("x.zip"), HasSubstr(c.entry)));
            }
        }
    }
}

TEST(ZipArchive, AnEscapingEntryRefusesTheArchiveBeforeAnythingIsWritten) {
    TempFolder temp;
    for (const std::string& evil :
         std::vector<std::string>{"../escaped.txt", temp.File("absolute.txt"), "a\\b.txt"}) {
        SCOPED_TRACE(evil);
        const std::string zipPath = temp.File("evil.zip");
        // The harmless entry comes first, so code that checked each entry just before writing it
        // would already have left good.txt behind.
        ASSERT_NO_FATAL_FAILURE(MakeZip(zipPath, {{"good.txt", "fine"}, {evil, "payload"}}));
        // The destination is two levels deep and not created here. "../escaped.txt" would land in
        // "dest", which is still inside the folder listed below.
        const fs::path dest = temp.File("dest/inner");
        try {
            ZipArchive().ExtractToDirectory(zipPath, dest.string());
            ADD_FAILURE() << "extracted";
        } catch (const ArchiveError& e) {
            EXPECT_THAT(e.what(), AllOf(HasSubstr(zipPath), HasSubstr("would land outside")));
        }
        // Listing the parent also proves that "inner" was not created, since folders appear in the
        // list too.
        EXPECT_THAT(FilesUnder(temp.File("dest")), ::testing::IsEmpty());
        EXPECT_FALSE(fs::exists(temp.File("dest/escaped.txt")));
        // The absolute entry points beside "dest", where the listing above would not see it.
        EXPECT_FALSE(fs::exists(temp.File("absolute.txt")));
    }
}

TEST(ZipArchive, MissingOrDamagedArchivesNameTheFile) {
    TempFolder temp;
    const std::string good = temp.File("good.zip");
    ASSERT_NO_FATAL_FAILURE(MakeZip(good, {{"clip.mp4", std::string(5000, 'c')}}));
    const std::string goodBytes = ReadBytes(good);

    const std::string missing = temp.File("missing.zip");
    const std::string garbage = temp.File("garbage.zip");
    WriteBytes(garbage, "this is not a zip archive at all, just some text");
    const std::string truncated = temp.File("truncated.zip");
    // A zip keeps its central directory at the end, so the first half has a valid beginning but no
    // directory; the cut falls within the 5000 stored bytes of the clip.
    WriteBytes(truncated, goodBytes.substr(0, goodBytes.size() / 2));

    for (const std::string& zipPath : {missing, garbage, truncated}) {
        SCOPED_TRACE(zipPath);
        try {
            ZipArchive().ExtractToDirectory(zipPath, temp.File("dest"));
            ADD_FAILURE() << "extracted";
        } catch (const ArchiveError& e) {
            EXPECT_THAT(e.what(), HasSubstr(zipPath));
        }
    }
    EXPECT_FALSE(fs::exists(temp.File("dest/clip.mp4")));
}

TEST(ZipArchive, CorruptedEntryDataLeavesNoFileUnderItsName) {
    TempFolder temp;
    const std::string zipPath = temp.File("crc.zip");
    // The distinct start makes the content easy to find in the archive, which works because
    // MakeZip stores it uncompressed.
    const std::string content = "0123456789abcdef" + std::string(3000, 'z');
    ASSERT_NO_FATAL_FAILURE(MakeZip(zipPath, {{"ok.txt", "intact"}, {"clip.mp4", content}}));
    std::string bytes = ReadBytes(zipPath);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // Flipping one bit turns the '5' (0x35) into 'u' (0x75). Sizes and headers still agree, so the
    // checksum is what reveals the change.
    bytes[at + 5] ^= 0x40;
    WriteBytes(zipPath, bytes);

    const fs::path dest = temp.File("dest");
    try {
        ZipArchive().ExtractToDirectory(zipPath, dest.string());
        FAIL() << "extracted";
    } catch (const ArchiveError& e) {
        EXPECT_THAT(e.what(), AllOf(HasSubstr(zipPath), HasSubstr("clip.mp4")));
    }
    // ok.txt is intact and precedes the bad entry, yet it must be gone as well, together with the
    // destination folder that did not exist before.
    EXPECT_FALSE(fs::exists(dest)) << "nothing of a failed extraction is left";
}

// A zip whose one deflated entry of `realSize` zero bytes says it holds `statedSize`.
void MakeLyingZip(const std::string& path, int64_t realSize, uint32_t statedSize) {
    const std::string zeros(static_cast<size_t>(realSize), '\0');
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // No compression method is set here, unlike in MakeZip, so libzip picks its default and the
    // run of zeros shrinks to a small deflated entry.
    zip_source_t* source = zip_source_buffer(archive, zeros.data(), zeros.size(), 0);
    ASSERT_GE(zip_file_add(archive, "zeros.bin", source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
    std::string bytes = ReadBytes(path);
    // Zip headers hold numbers with the lowest byte first: a stated size of 100 is written as 64
    // 00 00 00 in hexadecimal.
    const auto patch = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((statedSize >> (8 * i)) & 0xff);
    };
    // The fixed offset below counts from the start of the local header, so that header must be the
    // first thing in the file.
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    patch(22);  // the local header's uncompressed size
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The central directory repeats the uncompressed size. Both copies are changed so that they
    // agree with each other and only the real data contradicts them.
    patch(central + 24);
    WriteBytes(path, bytes);
}

// What an archive expands to is bounded, by what it states and by what it really writes; a
// name it holds twice is named. Each refusal names the archive and the entry, and leaves the
// destination as it was.
TEST(ZipArchive, ArchivesPastTheirBoundsAreRefusedAndLeaveNothing) {
    TempFolder temp;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* mentions;
    };
    const auto zip = [](std::vector<Entry> entries) {
        // The entries are captured by value, because the parameter is gone by the time the
        // returned function runs.
        return [entries](const std::string& path) { MakeZip(path, entries); };
    };
    const Case cases[] = {
        {"an entry larger than an entry may be",
         zip({{"ok.txt", "x"}, {"big.mp4", std::string(5000, 'b')}}),
         "entry \"big.mp4\": 5000 bytes, more than the 4000 an entry may have"},
        {"more in all than an archive may hold",
         zip({{"a.mp4", std::string(3000, 'a')},
              {"b.mp4", std::string(3000, 'b')},
              {"c.mp4", std::string(3000, 'c')}}),
         "expands to 9000 bytes, more than the 8000"},
        {"an entry that says 100 bytes and expands to a megabyte",
         [](const std::string& path) { MakeLyingZip(path, 1024 * 1024, 100); },
         "entry \"zeros.bin\": expands past 4000 bytes"},
        {"one name twice",
         [](const std::string& path) {
             // libzip refuses to write a duplicate: rename a second entry onto the first's name.
             MakeZip(path, {{"a.txt", "one"}, {"b.txt", "two"}});
             std::string bytes = ReadBytes(path);
             // The name stands in the local header and in the central directory, and both must
             // change. Each replacement removes one match, so searching from the start again comes
             // to an end; the length stays the same, so offsets in the archive remain valid.
             for (size_t at = bytes.find("b.txt"); at != std::string::npos;
                  at = bytes.find("b.txt"))
                 bytes[at] = 'a';
             WriteBytes(path, bytes);
         },
         "entry \"a.txt\" is in the archive twice"},
    };
    // With these limits each oversized case trips one bound alone. 5000 bytes exceed the 4000 for
    // an entry, but with ok.txt make just 5001 of the 8000 in all. Three entries of 3000 each pass
    // singly and add up to 9000. The stated 100 bytes pass both checks, so that entry is caught
    // while its data is being expanded.
    ZipArchive::Limits limits;
    limits.maxEntryBytes = 4000;
    limits.maxTotalBytes = 8000;
    const fs::path dest = temp.File("dest");
    fs::create_directories(dest);
    // The destination exists beforehand and is shared by all cases, so each refusal must keep this
    // file and remove its own traces.
    WriteBytes(dest / "kept.txt", "there before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zipPath = temp.File("case.zip");
        ASSERT_NO_FATAL_FAILURE(c.make(zipPath));
        try {
            ZipArchive(limits).ExtractToDirectory(zipPath, dest.string());
            ADD_FAILURE() << "extracted";
        } catch (const ArchiveError& e) {
            EXPECT_THAT(e.what(), AllOf(HasSubstr(zipPath), HasSubstr(c.mentions)));
        }
        EXPECT_EQ(FilesUnder(dest), (std::vector<std::string>{"kept.txt"}));
    }
}

// A disk that fills during the extraction, for real (a tmpfs of the child's own, where mounting
// is allowed): the reason and the entry are named, and nothing is left.
TEST(ZipArchive, AFullDiskIsNamedAndLeavesNothing) {
    TempFolder temp;
    const std::string zipPath = temp.File("clips.zip");
    // The two clips need 1200 KiB and the disk holds 1024: the first fits, and space runs out
    // during the second.
    ASSERT_NO_FATAL_FAILURE(MakeZip(zipPath, {{"first.mp4", std::string(300 * 1024, 'a')},
                                              {"second.mp4", std::string(900 * 1024, 'b')}}));
    const fs::path disk = temp.File("disk");
    fs::create_directories(disk);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // An assertion failing in the child would not reach the parent's test result, so the child
    // reports through its exit code. It leaves with _exit, which runs neither destructors nor exit
    // handlers, so its copy of the temporary folder object does not clean up while the parent
    // still uses it.
    if (child == 0) {
        if (!test::MountPrivateTmpfs(disk.string(), "1m")) _exit(77);
        int code = 1;
        try {
            ZipArchive().ExtractToDirectory(zipPath, (disk / "dest").string());
        } catch (const ArchiveError& e) {
            const std::string what = e.what();
            const bool named = what.find("second.mp4") != std::string::npos &&
                               what.find("No space left on device") != std::string::npos;
            // The listing starts at the disk's root, so a "dest" folder left empty would count as
            // a leftover too.
            code = named ? (FilesUnder(disk).empty() ? 0 : 4) : 2;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has meaning only after a normal exit; a child ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to mount a tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: extracted, 2: not named as a full disk, 4: left files";
}

}  // namespace
}  // namespace sc
