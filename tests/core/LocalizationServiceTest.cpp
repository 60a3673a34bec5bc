// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/LocalizationService.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using TempFolder = ::sc::test::TempDir;

// Follows LocalizationService from table text to the string a caller gets. ParseText takes the
// first non-empty row as the header naming the languages and files each later row's cells under
// its key; ReadTables does this for the text files of a folder and then sets English.
// SetCurrentLanguage chooses the table that Get reads and runs the subscribed listeners. A new
// service reads its default folder on the first Get unless it already has tables. LookUp combines
// setting and getting, so it leaves the service in the language asked for, which matters to any
// plain Get after it.
std::string LookUp(LocalizationService& service, const std::string& language,
                   const std::string& key) {
    service.SetCurrentLanguage(language);
    return service.Get(key);
}

// The name becomes part of the generated test's name, so it must be unique in the list and hold
// only letters, digits and underscores.
struct ParseCase {
    const char* name;
    std::string text;
    std::string language;
    std::string key;
    std::string expected;
};
// GoogleTest finds this overload through the parameter's namespace and uses it to show the case by
// name; without it the report would print the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

// The empty class ties the TEST_P below to its list of cases, separately from the suite for bad
// files.
class LocalizationParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LocalizationParseTest, YieldsText) {
    const ParseCase& c = GetParam();
    LocalizationService service;
    service.ParseText(c.text, "case.csv");
    EXPECT_EQ(LookUp(service, c.language, c.key), c.expected);
}

// The less obvious cases: outside quotes [Newline] ends the row, so "a,x[Newline]b,y" reads as a=x
// and b=y, while inside quotes it is a line feed. In ""x" the second quote does not close the span
// just opened but becomes text, which leaves "x with its leading quote. Trimming applies to the
// ends of a cell, so "a , b" keeps its inner spaces. The key column's title is free: one header
// calls it Id.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizationParseTest,
    ::testing::Values(
        ParseCase{"QuotedComma", "Key,English\nhello,\"Hi, there\"\n", "English", "hello",
                  "Hi, there"},
        ParseCase{"QuotedSpansTwoLines", "Key,English\nk,\"one\ntwo\"\n", "English", "k",
                  "one\ntwo"},
        ParseCase{"CommaMarker", "Key,English\nk,salt[comma]pepper\n", "English", "k",
                  "salt,pepper"},
        ParseCase{"NewlineMarker", "Key,English\nk,up[newline]down\n", "English", "k", "up\ndown"},
        ParseCase{"CapitalNewlineInsideQuotes", "Key,English\nk,\"a[Newline]b\"\n", "English", "k",
                  "a\nb"},
        ParseCase{"CapitalNewlineOutsideQuotesEndsTheRow", "Key,English\na,x[Newline]b,y\n",
                  "English", "b", "y"},
        ParseCase{"CellsAreTrimmed", "Key,English\n  k \t,  spaced out \r\n", "English", "k",
                  "spaced out"},
        ParseCase{"CrLfFileAndTrimmedHeader", " Id , English , Korean \r\nk,en,ko\r\n", "Korean",
                  "k", "ko"},
        ParseCase{"SecondLanguageColumn", "Key,English,Korean,Indonesian\nk,yes,네,ya\n",
                  "Indonesian", "k", "ya"},
        ParseCase{"CellsBeyondTheHeaderIgnored", "Key,English\nk,kept,extra,more\n", "English", "k",
                  "kept"},
        ParseCase{"EmptyRowsIgnored", "\n\nKey,English\n\n  \r\nk,v\n\n", "English", "k", "v"},
        ParseCase{"MarkerInKey", "Key,English\na[comma]b,v\n", "English", "a,b", "v"},
        ParseCase{"QuotedCommaInsideTextKeepsSpaces", "Key,English\nk,\"a , b\"\n", "English", "k",
                  "a , b"},
        ParseCase{"CrLfInsideQuotesIsOneLineFeed", "Key,English\r\nk,\"one\r\ntwo\"\r\n", "English",
                  "k", "one\ntwo"},
        ParseCase{"EmptyQuotePairDoesNotCloseAtOnce", "Key,English\nk,\"\"x\"\n", "English", "k",
                  "\"x"},
        ParseCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFKey,English\nk,v\n", "English", "k", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each quoted span is taken where it stands. The span "," also occurs between the adjacent quoted
// cells of the next row; replacing it there as well would merge "a","b" into one short row.
TEST(LocalizationServiceTest, LoneQuotedCommaDoesNotMergeLaterQuotedCells) {
    LocalizationService service;
    service.ParseText(
        "Key,English,Korean\n"
        "comma,\",\",\",\"\n"
        "pair,\"a\",\"b\"\n"
        "triple,\"x, y\",\"z\"\n",
        "overlap.csv");
    EXPECT_EQ(LookUp(service, "English", "comma"), ",");
    EXPECT_EQ(LookUp(service, "Korean", "comma"), ",");
    // In "a","b" the closing quote, the comma and the next opening quote together look like a
    // quoted comma. Taken as one, they would leave this row two cells instead of three, and
    // ParseText would throw on the short row.
    EXPECT_EQ(LookUp(service, "English", "pair"), "a");
    EXPECT_EQ(LookUp(service, "Korean", "pair"), "b");
    EXPECT_EQ(LookUp(service, "English", "triple"), "x, y");
    EXPECT_EQ(LookUp(service, "Korean", "triple"), "z");
}

// The message is checked by parts, so the wording between them may change while file, position and
// problem must remain.
struct BadFileCase {
    const char* name;
    std::string text;
    std::vector<std::string> messageParts;
    std::string keptKey;  // read before the bad row, still there afterwards
};
void PrintTo(const BadFileCase& c, std::ostream* out) {
    *out << c.name;
}

class LocalizationBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(LocalizationBadFileTest, StopsWithFileRowAndProblem) {
    const BadFileCase& c = GetParam();
    LocalizationService service;
    try {
        service.ParseText(c.text, "Localization/ui.csv");
        FAIL() << "no error";
    } catch (const LocalizationError& e) {
        for (const std::string& part : c.messageParts) EXPECT_THAT(e.what(), HasSubstr(part));
    }
    // No language was set, so this also relies on a new service starting in English. The rows
    // before the bad one stay usable after the error.
    EXPECT_EQ(service.Get(c.keptKey), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizationBadFileTest,
    ::testing::Values(
        BadFileCase{"ShortRow",
                    "Key,English,Korean\nfirst,kept,kept\nsecond,only one\nthird,a,b\n",
                    {"Localization/ui.csv", "row 3 (line 3)", "has 2 cells, expected 3"},
                    "first"},
        // The quoted span crosses a line end and an empty row follows: the short row is on line 5.
        BadFileCase{"ShortRowAfterMultiLineCell",
                    "Key,English,Korean\nfirst,kept,\"two\nlines\"\n\nshort\n",
                    {"Localization/ui.csv", "row 3 (line 5)", "has 1 cells"},
                    "first"},
        BadFileCase{"RepeatedKey",
                    "Key,English\nfirst,kept\nsame,a\nsame,b\n",
                    {"Localization/ui.csv", "row 4 (line 4)",
                     "key \"same\" repeats in language \"English\""},
                    "first"},
        // The open span would swallow every later row; the error names the quote's line.
        BadFileCase{"UnterminatedQuote",
                    "Key,English\nfirst,kept\nsecond,\"never\nclosed\nthird,x\n",
                    {"Localization/ui.csv", "line 3", "never closed"},
                    "first"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalizationServiceTest, KeyRepeatedInAnotherFileIsAnError) {
    LocalizationService service;
    service.ParseText("Key,English\nk,one\n", "a.csv");
    // EXPECT_THROW checks the type but gives no access to the message, so the inner handler
    // inspects the text and throws the same error on.
    EXPECT_THROW(
        {
            try {
                service.ParseText("Key,English\nk,two\n", "b.csv");
            } catch (const LocalizationError& e) {
                EXPECT_THAT(e.what(), AllOf(HasSubstr("b.csv"), HasSubstr("\"k\" repeats")));
                throw;
            }
        },
        LocalizationError);
    // The first value wins: the repeated key is refused before it can overwrite the text from
    // a.csv.
    EXPECT_EQ(service.Get("k"), "one");
}

TEST(LocalizationServiceTest, ReadTablesMergesTextFilesInNameOrderThenSetsEnglish) {
    TempFolder folder;
    folder.Write("b.csv", "Key,English,Korean\nshared,B,비\n");
    folder.Write("a.csv", "Key,English,Korean\nonly.a,A,에이\n");
    folder.Write("c.txt", "Key,Indonesian\nk,ya\n");
    folder.Write("notes.md", "not,a,table\n");  // not a text resource of the folder
    LocalizationService service;
    // Korean is set before subscribing, so this change is not recorded and the later reset to
    // English is visible.
    service.SetCurrentLanguage("Korean");
    std::vector<std::string> seen;
    service.Subscribe([&] { seen.push_back(service.CurrentLanguage()); });

    service.ReadTables(folder.Path());

    // Exactly one notification arrives although three files are read, so listeners do not run
    // against half-filled tables.
    EXPECT_THAT(seen, ElementsAre("English"));
    // The names come back sorted: the files introduce English, Korean and then Indonesian.
    EXPECT_THAT(service.Languages(), ElementsAre("English", "Indonesian", "Korean"));
    EXPECT_EQ(service.Get("only.a"), "A");
    EXPECT_EQ(LookUp(service, "Korean", "shared"), "비");
    EXPECT_FALSE(service.HasLanguage("not"));
}

TEST(LocalizationServiceTest, ReadTablesIsSkippedOnceAnyTableExists) {
    TempFolder folder;
    folder.Write("a.csv", "Key,English\nk,from file\n");
    LocalizationService service;
    // A single table is enough to count as loaded, even one in another language than those in the
    // folder.
    service.ParseText("Key,Korean\nk,먼저\n");
    service.SetCurrentLanguage("Korean");
    int calls = 0;
    service.Subscribe([&] { ++calls; });

    service.ReadTables(folder.Path());

    // A skipped reading is silent: no listener runs and the language is not put back to English.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(service.CurrentLanguage(), "Korean");
    EXPECT_FALSE(service.HasLanguage("English"));
}

// A bad second file stops the reading: the first file's tables stay, the language is not reset,
// and the reading is not retried.
TEST(LocalizationServiceTest, BadFileKeepsEarlierTablesAndLanguage) {
    TempFolder folder;
    folder.Write("1.csv", "Key,English\ngood,fine\n");
    folder.Write("2.csv", "Key,English,Korean\nbad,only english\n");
    LocalizationService service;
    service.SetCurrentLanguage("Korean");

    EXPECT_THROW(
        {
            try {
                service.ReadTables(folder.Path());
            } catch (const LocalizationError& e) {
                EXPECT_THAT(e.what(), HasSubstr(folder.File("2.csv")));
                throw;
            }
        },
        LocalizationError);
    // English is set only after the last file has been read, so the error in 2.csv leaves Korean
    // in place even though 1.csv is already stored.
    EXPECT_EQ(service.CurrentLanguage(), "Korean");
    // The table from 1.csv makes the second call return at once. Reading the folder again would
    // throw, as the key "good" would already be there.
    EXPECT_NO_THROW(service.ReadTables(folder.Path()));
    EXPECT_EQ(LookUp(service, "English", "good"), "fine");
}

// A file in another encoding is refused whole, naming the first line that is not UTF-8.
TEST(LocalizationServiceTest, TextThatIsNotUtf8NamesTheFileAndFirstBadLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Key,English,Korean\nok,fine,좋아\nbad,caf\xe9,x\nworse,\xff,y\n", "line 3"},
        {"Key,English\nk,\xc0\xaf\n", "line 2"},       // overlong '/'
        {"Key,English\nk,\xed\xa0\x80\n", "line 2"},   // a UTF-16 surrogate
        {"Key,English\n\nk,cut \xe2\x82", "line 3"}};  // a sequence cut by the file's end
    for (const auto& [text, line] : cases) {
        LocalizationService service;
        try {
            service.ParseText(text, "Localization/ui.csv");
            ADD_FAILURE() << "no error for " << line;
        } catch (const LocalizationError& e) {
            EXPECT_THAT(e.what(), AllOf(HasSubstr("Localization/ui.csv"), HasSubstr(line + " is"),
                                        HasSubstr("UTF-8")));
        }
        EXPECT_FALSE(service.HasTables());
    }
}

// A folder that yields no table is one error; the empty state is not read again, not even by a
// listener that looks its text up while the language is set (which used to recurse without end).
TEST(LocalizationServiceTest, FolderWithoutRowsIsOneErrorAndIsNotReadAgain) {
    // Four blank states: no file, an empty file, and two files holding just line ends, spaces or a
    // byte order mark. None of them has a header row, so no table arises.
    const std::vector<std::vector<std::pair<std::string, std::string>>> folders = {
        {}, {{"a.csv", ""}}, {{"a.csv", "\r\n  \n\n"}, {"b.txt", "\xEF\xBB\xBF\n"}}};
    for (const auto& files : folders) {
        TempFolder folder;
        for (const auto& [name, text] : files) folder.Write(name, text);
        // The constructor only notes the folder; the first Get below reads it.
        LocalizationService service(folder.Path().string());
        int lookups = 0;
        service.Subscribe([&] {
            ++lookups;
            EXPECT_THROW(service.Get("k"), LocalizationError);
        });
        try {
            service.Get("k");
            ADD_FAILURE() << "no error";
        } catch (const LocalizationError& e) {
            EXPECT_THAT(e.what(), HasSubstr(folder.Path().string()));
        }
        EXPECT_TRUE(service.TablesUnavailable());
        service.SetCurrentLanguage("English");
        // One call in all: the explicit SetCurrentLanguage notified the listener, while the failed
        // reading before it did not.
        EXPECT_EQ(lookups, 1);
        EXPECT_NO_THROW(service.ReadTables(folder.Path().string()));  // skipped: read once
        folder.Write("late.csv", "Key,English\nk,v\n");
        // The folder now holds a valid table, but the failed state is final for this service, so
        // the new file is not picked up.
        EXPECT_THROW(service.Get("k"), LocalizationError);
    }
}

TEST(LocalizationServiceTest, MissingFolderNamesTheFolder) {
    LocalizationService service;
    const std::string missing = (fs::temp_directory_path() / "sc-no-such-folder").string();
    try {
        service.ReadTables(missing);
        FAIL() << "no error";
    } catch (const LocalizationError& e) {
        EXPECT_THAT(e.what(), HasSubstr(missing));
    }
}

TEST(LocalizationServiceTest, GetReadsTheDefaultFolderOnFirstUse) {
    TempFolder folder;
    folder.Write("ui.csv", "Key,English,Korean\nQuit.Title,Quit?,종료?\n");
    LocalizationService service(folder.Path());
    // Nothing was read or set beforehand: this Get loads the folder, which also selects English,
    // and then answers from it.
    EXPECT_EQ(service.Get("Quit.Title"), "Quit?");
    EXPECT_EQ(LookUp(service, "Korean", "Quit.Title"), "종료?");
}

TEST(LocalizationServiceTest, FailedLookupsHaveExactMessages) {
    LocalizationService service;
    service.ParseText("Key,English\nk,v\n");
    try {
        service.Get("Notice.Title");
        FAIL() << "no error";
    } catch (const LocalizationError& e) {
        EXPECT_STREQ(e.what(), "Translation not found: Notice.Title");
    }
    service.SetCurrentLanguage("Japanese");  // any name can be set; only lookups fail
    EXPECT_EQ(service.CurrentLanguage(), "Japanese");
    try {
        service.Get("k");
        FAIL() << "no error";
    } catch (const LocalizationError& e) {
        // The key "k" exists in English, so the message shows that the language is checked on its
        // own, with no fallback to another table.
        EXPECT_STREQ(e.what(), "Language not found: Japanese");
    }
}

TEST(LocalizationServiceTest, ListenersRunInOrderOnEverySetEvenWhenUnchanged) {
    LocalizationService service;
    std::vector<std::string> calls;
    service.Subscribe([&] { calls.push_back("first:" + service.CurrentLanguage()); });
    const int second = service.Subscribe([&] { calls.push_back("second"); });

    service.SetCurrentLanguage("Korean");
    service.SetCurrentLanguage("Korean");
    service.Unsubscribe(second);
    service.SetCurrentLanguage("English");

    // Two listeners run for each of the two Korean calls and one after the removal, which makes
    // five entries.
    EXPECT_THAT(calls,
                ElementsAre("first:Korean", "second", "first:Korean", "second", "first:English"));
}

TEST(LocalizationServiceTest, SubscriptionChangesWhileNotifying) {
    LocalizationService service;
    std::vector<std::string> calls;
    // Both ids are declared before the listeners and captured by reference, because each is known
    // only once Subscribe has returned. A captured copy would still hold 0.
    int self = 0;
    int later = 0;
    self = service.Subscribe([&] {
        calls.push_back("self");
        service.Unsubscribe(self);
        service.Unsubscribe(later);
        service.Subscribe([&] { calls.push_back("added"); });
    });
    later = service.Subscribe([&] { calls.push_back("later"); });
    service.Subscribe([&] { calls.push_back("last"); });

    service.SetCurrentLanguage("Korean");
    service.SetCurrentLanguage("English");

    // In the first round "self" removes itself and "later", so "later" is skipped although it was
    // subscribed when the round began, and "last" still runs. "added" joined during that round and
    // waits for the second, where it follows "last".
    EXPECT_THAT(calls, ElementsAre("self", "last", "last", "added"));
}

}  // namespace
}  // namespace sc
