/*
 * Checks how a folder of files becomes a batch plan, and what the plan says about results that
 * overwrite files. The fixture tests fill a temporary source folder, call planBatch with an output
 * folder and look at the names, acceptance and output paths of the entries. Existing outputs are
 * then found by comparing the plan with real files, while replacements within a batch are worked
 * out from a plan built in memory and one written flag for each entry.
 */
#include "io/batch_plan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "io/file_names.h"
#include "io_test_support.h"

namespace kamiro {
namespace {

using test::TempDir;

// The pointer leads into the given plan, so it is good only while that vector lives unchanged; a
// name that isn't listed gives null.
const BatchEntry* find(const std::vector<BatchEntry>& plan, const std::string& name) {
    auto it =
        std::find_if(plan.begin(), plan.end(), [&](const BatchEntry& e) { return e.name == name; });
    return it == plan.end() ? nullptr : &*it;
}

class BatchPlanTest : public ::testing::Test {
  protected:
    // Three bytes are no picture in any format, so acceptance in these tests rests on the name
    // alone.
    void touch(const std::string& name) { test::writeBytes(source.file(name), {1, 2, 3}); }

    TempDir source;
    TempDir output;
};

TEST_F(BatchPlanTest, ListsFilesWithNamesAndAcceptance) {
    for (const char* name : {"a.jpg", "b.txt", "c.jpeg", "d.PNG", ".hidden.gif"}) {
        touch(name);
    }
    const auto plan = planBatch(source.path(), output.path());
    // The text file counts too: a file that can't be taken stays in the plan with accepted set to
    // false.
    ASSERT_EQ(plan.size(), 5u);

    const BatchEntry* a = find(plan, "a.jpg");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->accepted);
    EXPECT_EQ(a->currentFile, source.path() + "/a.jpg");
    EXPECT_EQ(a->outputFile, output.path() + "/a.png");

    EXPECT_FALSE(find(plan, "b.txt")->accepted);
    EXPECT_TRUE(find(plan, "c.jpeg")->accepted);
    EXPECT_EQ(find(plan, "c.jpeg")->outputFile, output.path() + "/c.png");
    EXPECT_TRUE(find(plan, "d.PNG")->accepted);
    // The extension is matched whatever its case, and the output gets a lower-case .png in place
    // of it.
    EXPECT_EQ(find(plan, "d.PNG")->outputFile, output.path() + "/d.png");
    EXPECT_TRUE(find(plan, ".hidden.gif")->accepted);
}

TEST_F(BatchPlanTest, SkipsFoldersAndLinksToFoldersButNotOtherLinks) {
    touch("real.bmp");
    // Named like a picture, so it can be left out only for being a folder; inner.png shows that
    // folders aren't searched either.
    std::filesystem::create_directory(source.file("sub.png"));
    test::writeBytes(source.file("sub.png") + "/inner.png", {1});
    std::filesystem::create_directory_symlink(output.path(), source.file("linkdir.jpg"));
    std::filesystem::create_symlink(source.file("real.bmp"), source.file("link.bmp"));
    // Its target doesn't exist, so it isn't a link to a folder and stays in the plan.
    std::filesystem::create_symlink(source.file("missing"), source.file("dangling.gif"));

    const auto plan = planBatch(source.path(), output.path());
    std::vector<std::string> names;
    for (const auto& e : plan) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling.gif", "link.bmp", "real.bmp"}));
}

TEST_F(BatchPlanTest, MissingOrEmptyFolderGivesEmptyPlan) {
    EXPECT_TRUE(planBatch(source.path(), output.path()).empty());
    // A folder that doesn't exist is no error here: the plan is empty, as for an empty folder.
    EXPECT_TRUE(planBatch(source.file("missing"), output.path()).empty());
}

// Whatever order the file system lists them in: the window and the command line do a folder the
// same way every time.
TEST_F(BatchPlanTest, FollowsTheNameOrder) {
    // Names are ordered as text, not as numbers: 10.jpg to 19.jpg come between 1.jpg and 2.jpg, so
    // 9.jpg is the last of the twenty.
    for (int i = 0; i < 20; ++i) {
        std::string name = std::to_string(i);
        name.append(".jpg");
        touch(name);
    }
    std::vector<std::string> listed;
    for (const auto& e : std::filesystem::directory_iterator(source.path())) {
        listed.push_back(e.path().filename().string());
    }
    std::vector<std::string> planned;
    for (const auto& e : planBatch(source.path(), output.path())) {
        planned.push_back(e.name);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(planned, listed);
    EXPECT_EQ(planned.front(), "0.jpg");
    EXPECT_EQ(planned.back(), "9.jpg");
}

TEST_F(BatchPlanTest, ExistingOutputsAreListedOnceAndOnlyForAcceptedEntries) {
    // Both photos lead to photo.png, which must be listed once. new.bmp is accepted but has no
    // output file yet, so it isn't listed.
    touch("photo.jpg");
    touch("photo.gif");
    touch("notes.txt");
    touch("new.bmp");
    test::writeBytes(output.file("photo.png"), {0});
    test::writeBytes(output.file("notes.png"), {0});  // notes.txt is skipped, so never replaced

    const auto existing = existingOutputFiles(planBatch(source.path(), output.path()));
    EXPECT_EQ(existing, std::vector<std::string>{output.path() + "/photo.png"});
}

// photo.jpg, photo.PNG and photo.bmp all become photo.png: each result is replaced by the next
// one written; a picture whose file was not written replaces nothing and is replaced by nothing.
TEST(ReplacedResults, FollowTheWrittenEntriesWithTheSameOutputFile) {
    std::vector<BatchEntry> plan;
    for (const char* name : {"photo.jpg", "x.gif", "photo.PNG", "notes.txt", "photo.bmp"}) {
        BatchEntry entry;
        entry.name = name;
        entry.outputFile = batchOutputFile("/out", name);
        entry.accepted = isAcceptedBatchName(name);
        plan.push_back(entry);
    }
    // Turns the index pairs into names. The flags run parallel to the plan, one for each entry,
    // including those not accepted.
    const auto pairs = [&](const std::vector<bool>& written) {
        std::vector<std::pair<std::string, std::string>> names;
        for (const ReplacedResult& r : replacedResults(plan, written)) {
            names.emplace_back(plan[r.replaced].name, plan[r.by].name);
        }
        return names;
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(pairs(acceptedEntries(plan)),
              (Pairs{{"photo.jpg", "photo.PNG"}, {"photo.PNG", "photo.bmp"}}));
    // With photo.PNG not written, photo.jpg's result lasts until photo.bmp replaces it. In the
    // next line photo.PNG is the only photo written, so there is no pair.
    EXPECT_EQ(pairs({true, true, false, false, true}), (Pairs{{"photo.jpg", "photo.bmp"}}));
    EXPECT_EQ(pairs({false, true, true, false, false}), Pairs{});
}

}  // namespace
}  // namespace kamiro
