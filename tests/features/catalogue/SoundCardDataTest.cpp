// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "features/catalogue/SoundCardData.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Writes `json` to a catalogue file of its own under the temp dir and removes it afterwards.
class CatalogueFile {
public:
    explicit CatalogueFile(const std::string& json) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name is taken from the running test, so parameterized cases do not share a file.
        // GoogleTest puts slashes in the names of such cases, and they have to go before the name
        // can serve as a single path component.
        std::string name =
            std::string("sc-catalogue-") + info->test_suite_name() + "-" + info->name() + ".json";
        for (char& ch : name) {
            if (ch == '/') ch = '_';
        }
        path_ = fs::temp_directory_path() / name;
        // The stream is a temporary that closes at the end of this statement, so the text is
        // flushed before a test loads the file. Binary mode keeps the bytes exactly as given,
        // which the invalid UTF-8 case relies on.
        std::ofstream(path_, std::ios::binary) << json;
    }
    // Runs on early exits too, such as a failed ASSERT or an exception caught in the test,
    // provided the object was fully constructed.
    ~CatalogueFile() { fs::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

// Builds one valid item whose word is derived from its id, so id 8 gives "w8". The prefix is
// pasted in without JSON escaping: a caller who wants one backslash in the loaded value must pass
// two in the JSON text.
std::string Item(int id, int pack, int no, const std::string& prefix = "p_") {
    return "{\"id\":" + std::to_string(id) + ",\"pack\":" + std::to_string(pack) +
           ",\"no\":" + std::to_string(no) + ",\"title\":\"t\",\"youtube_url\":\"u\"," +
           "\"word\":\"w" + std::to_string(id) + "\",\"prefix\":\"" + prefix + "\"}";
}

// Joins the pieces with commas and does not check them, which lets a case slip in "42" where an
// object belongs.
std::string Catalogue(const std::vector<std::string>& items) {
    std::string json = "{\"m_Items\":[";
    for (size_t i = 0; i < items.size(); ++i) json += (i ? "," : "") + items[i];
    return json + "]}";
}

TEST(SoundCardDataTest, LoadsItemsInAuthoringOrder) {
    // Ids 7, 3, 9 and card numbers 2, 1 are out of order on purpose of the check: a loader that
    // sorted by either would fail. The first item also carries an unknown field, and the others
    // leave text fields empty; both must load.
    CatalogueFile file(R"({"m_Items":[
        {"id":7,"pack":1,"no":2,"title":"Cat","youtube_url":"https://v/1","word":"cat",
         "prefix":"pack1_","extra":true},
        {"id":3,"pack":1,"no":1,"title":"Dog","youtube_url":"","word":"dog","prefix":"pack1_"},
        {"id":9,"pack":2,"no":1,"title":"","youtube_url":"","word":"sun","prefix":""}]})");
    const SoundCardData data = SoundCardData::LoadFromFile(file.Path());
    ASSERT_EQ(data.m_Items.size(), 3u);
    const SoundCardData::Item& first = data.m_Items[0];
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.pack, 1);
    EXPECT_EQ(first.no, 2);
    EXPECT_EQ(first.title, "Cat");
    EXPECT_EQ(first.youtube_url, "https://v/1");
    EXPECT_EQ(first.word, "cat");
    EXPECT_EQ(first.prefix, "pack1_");
    EXPECT_EQ(data.m_Items[1].word, "dog");
    EXPECT_EQ(data.m_Items[2].prefix, "");
}

// One malformed catalogue together with the fragments its error message must contain. The name
// doubles as the suffix of the generated test name, so it must be unique and made of characters
// GoogleTest accepts there.
struct BadCatalogueCase {
    const char* name;
    std::string json;
    std::vector<std::string> messageParts;
};
// GoogleTest finds this overload through the argument's namespace and prints the short name
// instead of a dump of the struct.
void PrintTo(const BadCatalogueCase& c, std::ostream* out) {
    *out << c.name;
}

class SoundCardDataBadFileTest : public ::testing::TestWithParam<BadCatalogueCase> {};

TEST_P(SoundCardDataBadFileTest, StopsWithOneClearMessage) {
    const BadCatalogueCase& c = GetParam();
    CatalogueFile file(c.json);
    try {
        SoundCardData::LoadFromFile(file.Path());
        // Reached when loading succeeds, which is a failure here. An exception of another type is
        // not caught below, so GoogleTest reports that as a failure as well.
        FAIL() << "no error";
    } catch (const CatalogueError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file.Path()));
        // The fragments are matched separately, so wording between them may change, but losing one
        // of them, such as the item index or id, fails the case.
        for (const std::string& part : c.messageParts) EXPECT_THAT(e.what(), HasSubstr(part));
    }
}

// Where several items are involved, the expected index shows which one gets the blame. In
// CardNumberGap pack 2 holds cards 1 and 3, so the item after the gap, m_Items[3], is named along
// with the absent card 2. In CardNumberRepeat the later of the two items is named, m_Items[2].
// IdOutOfRange uses 4294967296, which is 2^32 and would become 0 if it were cut down to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundCardDataBadFileTest,
    ::testing::Values(
        BadCatalogueCase{"NotJson", "{\"m_Items\": [", {"not valid JSON"}},
        BadCatalogueCase{
            "NumberBeyondDouble", "{\"m_Items\": [{\"id\": 1e999}]}", {"not valid JSON", "1e999"}},
        BadCatalogueCase{"InvalidUtf8", "{\"m_Items\": [\"\xff\"]}", {"not valid JSON"}},
        BadCatalogueCase{"NoItemsField", "{\"items\": []}", {"no \"m_Items\""}},
        BadCatalogueCase{"TopLevelArray", "[]", {"no \"m_Items\""}},
        BadCatalogueCase{"ItemsNotArray", "{\"m_Items\": {}}", {"must be an array"}},
        BadCatalogueCase{"NoItems", "{\"m_Items\": []}", {"holds no items"}},
        BadCatalogueCase{
            "ItemNotObject", Catalogue({Item(1, 1, 1), "42"}), {"m_Items[1]", "must be an object"}},
        BadCatalogueCase{"MissingField",
                         "{\"m_Items\":[{\"id\":5,\"pack\":1,\"no\":1,\"title\":\"\","
                         "\"youtube_url\":\"\",\"prefix\":\"\"}]}",
                         {"m_Items[0] (id 5)", "field \"word\" is missing"}},
        BadCatalogueCase{"MissingId",
                         "{\"m_Items\":[{\"pack\":1,\"no\":1,\"title\":\"\","
                         "\"youtube_url\":\"\",\"word\":\"\",\"prefix\":\"\"}]}",
                         {"m_Items[0]", "field \"id\" is missing"}},
        BadCatalogueCase{"StringPack",
                         "{\"m_Items\":[{\"id\":5,\"pack\":\"1\",\"no\":1,\"title\":\"\","
                         "\"youtube_url\":\"\",\"word\":\"\",\"prefix\":\"\"}]}",
                         {"m_Items[0] (id 5)", "\"pack\" must be a 32-bit integer, found string"}},
        BadCatalogueCase{"FractionalNo",
                         "{\"m_Items\":[{\"id\":5,\"pack\":1,\"no\":1.5,\"title\":\"\","
                         "\"youtube_url\":\"\",\"word\":\"\",\"prefix\":\"\"}]}",
                         {"\"no\" must be a 32-bit integer, found 1.5"}},
        BadCatalogueCase{"IdOutOfRange",
                         "{\"m_Items\":[{\"id\":4294967296,\"pack\":1,\"no\":1,\"title\":\"\","
                         "\"youtube_url\":\"\",\"word\":\"\",\"prefix\":\"\"}]}",
                         {"\"id\" must be a 32-bit integer, found 4294967296"}},
        BadCatalogueCase{"NumberWord",
                         "{\"m_Items\":[{\"id\":5,\"pack\":1,\"no\":1,\"title\":\"\","
                         "\"youtube_url\":\"\",\"word\":3,\"prefix\":\"\"}]}",
                         {"\"word\" must be a string, found number"}},
        BadCatalogueCase{"PackBelowOne",
                         Catalogue({Item(1, 1, 1), Item(8, 0, 1)}),
                         {"m_Items[1] (id 8)", "pack number 0 is below 1"}},
        BadCatalogueCase{"PackWithoutItems",
                         Catalogue({Item(1, 1, 1), Item(2, 3, 1)}),
                         {"pack 2 has no items", "from 1 to 3"}},
        BadCatalogueCase{"CardNumberGap",
                         Catalogue({Item(1, 1, 1), Item(2, 1, 2), Item(3, 2, 1), Item(4, 2, 3)}),
                         {"m_Items[3] (id 4)", "pack 2 has no card 2"}},
        BadCatalogueCase{"CardNumberRepeat",
                         Catalogue({Item(1, 1, 2), Item(2, 1, 1), Item(3, 1, 2)}),
                         {"m_Items[2] (id 3)", "card number 2 more than once"}},
        BadCatalogueCase{"CardNumberZero",
                         Catalogue({Item(1, 1, 0), Item(2, 1, 1)}),
                         {"m_Items[0] (id 1)", "card number 0"}},
        BadCatalogueCase{"PrefixWithPathSeparator",
                         Catalogue({Item(1, 1, 1, "../../pack1_")}),
                         {"m_Items[0] (id 1)", "prefix \"../../pack1_\" holds a path separator"}},
        BadCatalogueCase{"PrefixWithBackslash",
                         Catalogue({Item(1, 1, 1, "clips\\\\pack1_")}),  // an escaped backslash
                         {"m_Items[0] (id 1)", "prefix \"clips\\pack1_\" holds a path separator"}},
        BadCatalogueCase{
            "MixedPrefixes",
            Catalogue({Item(1, 1, 2, "pack1_"), Item(2, 1, 1, "pack1_"), Item(3, 1, 3, "packX_")}),
            {"m_Items[2] (id 3)", "prefix \"packX_\"", "\"pack1_\""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundCardDataTest, MissingFileNamesTheFile) {
    // The directory exists and just the file does not, so the expected failure is the open itself.
    const std::string path = (fs::temp_directory_path() / "sc-no-such-catalogue.json").string();
    try {
        SoundCardData::LoadFromFile(path);
        FAIL() << "no error";
    } catch (const CatalogueError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
        EXPECT_THAT(e.what(), HasSubstr("cannot open"));
    }
}

}  // namespace
}  // namespace sc
