/*
 * Checks how an item folder left by an earlier run is judged. Each case builds the folder as a run
 * that ended well leaves it: two pictures in their role folders and an item.json recording their
 * sizes and SHA-256 sums. The case then changes one thing, and the test expects the FolderState
 * that checkItemFolder reports. findCompleteItem must return a folder exactly when that state is
 * Complete. A second test places look-alike folders side by side and expects findCompleteItem to
 * pick the one whose record is the item's, by id or by the address's code.
 */
#include "engine/item_completeness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/files.h"
#include "engine/item_plan.h"
#include "temp_dir.h"
#include "text/gb18030.h"
#include "text/sha256.h"

namespace shibei::engine {
namespace {

using testing::pathOf;
using testing::TempDir;

// The id in the query matches the record's id and the folder's name prefix in the parameterised
// test.
const std::string Address = "http://127.0.0.1:8080/shop/item.html?id=700101";
const std::string Main = "main picture bytes";
const std::string Detail = "description picture bytes";

// Creates the parent folders first so the role folders exist. The temporary stream flushes and
// closes at the end of the statement.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// An item.json as the item job writes it; complete: the field's text, empty for a record of a
// build before it.
std::string record(const std::string& address, const std::string& id, const std::string& complete,
                   const std::string& failed = "") {
    // Built by concatenation so each case can vary the address, the id, the complete field and the
    // failed list. Title and time stay fixed.
    std::string json = "{\n  \"address\": \"" + address + "\",\n  \"id\": \"" + id +
                       "\",\n  \"title\": \"长裙\",\n  \"time\": \"2026-01-02T03:04:05Z\",\n";
    // Leaving complete out models an older build's record. Such a record counts as Complete unless
    // its failed list is non-empty, as the next two cases show.
    if (!complete.empty()) {
        json += "  \"complete\": " + complete + ",\n";
    }
    // Each entry records the byte count and SHA-256 of Main or Detail, so a cut file or one with
    // changed bytes differs from its record.
    json += "  \"files\": [\n"
            "    {\"path\": \"主图/01.jpg\", \"role\": \"main\", \"role_from\": \"data\", "
            "\"source\": \"http://127.0.0.1:8080/m1.jpg\", \"bytes\": " +
            std::to_string(Main.size()) + ", \"sha256\": \"" + text::sha256Hex(Main) +
            "\"},\n"
            "    {\"path\": \"详情/01.jpg\", \"role\": \"description\", \"role_from\": \"page\", "
            "\"source\": \"http://127.0.0.1:8080/d1.jpg\", \"bytes\": " +
            std::to_string(Detail.size()) + ", \"sha256\": \"" + text::sha256Hex(Detail) +
            "\"}\n  ],\n  \"failed\": [" + failed + "],\n  \"left_out\": []\n}\n";
    return json;
}

// The item's folder as a run that ended well leaves it, then changed by the case.
struct CompletenessCase {
    const char* name;
    // Runs after the folder has been written as complete, and alters it in exactly one way.
    std::function<void(const std::filesystem::path& folder)> change;
    // The state checkItemFolder is expected to report for the changed folder.
    FolderState state;
};

void PrintTo(const CompletenessCase& item, std::ostream* out) {
    *out << item.name;
}

// AsWritten is the only case left unchanged, and it is the baseline the others depart from.
const CompletenessCase Cases[] = {
    {"AsWritten", [](const std::filesystem::path&) {}, FolderState::Complete},
    {"RecordOfAnOlderBuild",
     [](const std::filesystem::path& folder) {
         writeFile(folder / "item.json", record(Address, "700101", ""));
     },
     FolderState::Complete},
    {"OlderBuildsRecordOfAFailedPicture",
     [](const std::filesystem::path& folder) {
         writeFile(folder / "item.json",
                   record(Address, "700101", "",
                          "\n    {\"source\": \"http://127.0.0.1:8080/m2.jpg\", \"reason\": "
                          "\"HTTP 404\"}\n  "));
     },
     FolderState::Unfinished},
    {"CutByAStop",
     [](const std::filesystem::path& folder) {
         writeFile(folder / "item.json", record(Address, "700101", "false"));
     },
     FolderState::Unfinished},
    {"FileMissing",
     [](const std::filesystem::path& folder) {
         std::filesystem::remove(folder / pathOf("详情/01.jpg"));
     },
     FolderState::FileMissing},
    {"SameSizeOtherBytes",
     [](const std::filesystem::path& folder) {
         std::string other = Main;
         // The length stays the same, so only the SHA-256 can reveal the change, and the state is
         // FileChanged.
         other[0] = 'M';
         writeFile(folder / pathOf("主图/01.jpg"), other);
     },
     FolderState::FileChanged},
    {"FileCut",
     [](const std::filesystem::path& folder) {
         // Four bytes instead of the whole picture: a cut file is also FileChanged, not
         // FileMissing.
         writeFile(folder / pathOf("详情/01.jpg"), Detail.substr(0, 4));
     },
     FolderState::FileChanged},
    {"OtherItemsRecord",
     [](const std::filesystem::path& folder) {
         // The folder name still says 700101, but its record is another item's, so it is
         // OtherItem.
         writeFile(folder / "item.json",
                   record("http://127.0.0.1:8080/shop/item.html?id=700102", "700102", "true"));
     },
     FolderState::OtherItem},
    {"NoRecord",
     [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "item.json"); },
     FolderState::NoRecord},
};

class CompletenessTest : public ::testing::TestWithParam<CompletenessCase> {};

TEST_P(CompletenessTest, ItemFolderIsCompleteOnlyAsWrittenByARunThatEndedWell) {
    TempDir job;
    const std::filesystem::path folder = job.path() / pathOf("700101 长裙");
    writeFile(folder / pathOf("主图/01.jpg"), Main);
    writeFile(folder / pathOf("详情/01.jpg"), Detail);
    writeFile(folder / "item.json", record(Address, "700101", "true"));
    GetParam().change(folder);

    // The API takes GB18030 text. The conversions are dereferenced directly, since these paths are
    // expected to convert.
    const text::Text jobFolder = *text::utf8ToGb18030(job.str());
    // The item folder is passed with a trailing FolderSeparator, as checkItemFolder is called with
    // one here.
    const text::Text itemFolder =
        *text::utf8ToGb18030(testing::utf8Of(folder) + std::string(1, FolderSeparator));
    EXPECT_EQ(checkItemFolder(itemFolder, Address, "700101").state, GetParam().state);
    const auto found = findCompleteItem(jobFolder, Address);
    // findCompleteItem must agree with checkItemFolder: a folder is found only when its state is
    // Complete.
    EXPECT_EQ(found.has_value(), GetParam().state == FolderState::Complete);
    if (found) {
        // The returned folder is a name within the job folder, converted back to UTF-8 for
        // comparison.
        EXPECT_EQ(*text::gb18030ToUtf8(found->folder), "700101 长裙");
        EXPECT_EQ(found->record.files.size(), 2U);
        EXPECT_EQ(found->record.title, "长裙");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompletenessTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder of the item, among others of its name and id: "(2)" where the first was another
// item's, and by the address's code where the item has no id.
TEST(FindCompleteItem, PassesOverFoldersThatAreNotTheItems) {
    TempDir job;
    const std::string idless = "http://127.0.0.1:8080/shop/skirt.html";
    // An item without an id is named by this code in brackets after its title.
    const std::string code = addressCode(idless);
    const auto make = [&](const std::string& name, const std::string& address,
                          const std::string& id) {
        const std::filesystem::path folder = job.path() / pathOf(name);
        writeFile(folder / pathOf("主图/01.jpg"), Main);
        writeFile(folder / pathOf("详情/01.jpg"), Detail);
        writeFile(folder / "item.json", record(address, id, "true"));
    };
    // Starts with 700101 but holds the record of item 7001010, so a search for 700101 must pass
    // over it.
    make("700101 长裙", "http://127.0.0.1:8080/shop/item.html?id=7001010", "7001010");
    make("7001010 长裙", "http://127.0.0.1:8080/shop/item.html?id=7001010", "7001010");
    // The item's real folder carries the "(2)" suffix because the unsuffixed name is already
    // taken.
    make("700101 长裙 (2)", Address, "700101");
    make("长裙 [" + code + "]", idless, "");

    const text::Text jobFolder = *text::utf8ToGb18030(job.str());
    const auto byId = findCompleteItem(jobFolder, Address);
    ASSERT_TRUE(byId);
    EXPECT_EQ(*text::gb18030ToUtf8(byId->folder), "700101 长裙 (2)");
    const auto byAddress = findCompleteItem(jobFolder, idless);
    ASSERT_TRUE(byAddress);
    EXPECT_EQ(*text::gb18030ToUtf8(byAddress->folder), "长裙 [" + code + "]");
    // No folder holds this id, so nothing is found.
    EXPECT_FALSE(findCompleteItem(jobFolder, "http://127.0.0.1:8080/shop/item.html?id=700109"));
    // An address without an id whose code matches no folder also finds nothing.
    EXPECT_FALSE(findCompleteItem(jobFolder, "http://127.0.0.1:8080/shop/dress.html"));
}

} // namespace
} // namespace shibei::engine
