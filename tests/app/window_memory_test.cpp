// The window when memory runs out during a run: the message box says so in a sentence, and the
// window goes on as after any failed run, with its picture still open for the next run.

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "support/sanitizer.h"
#include "test_pictures.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

// The address space this process uses now, in bytes.
rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// For as long as it lives, the process may not grow: what the window's texts and events need comes
// from memory it already holds, and a run reuses much of its blocks, so any headroom at all can
// let a run through.
class LittleMemoryLeft {
  public:
    explicit LittleMemoryLeft(rlim_t headroom) {
        ::getrlimit(RLIMIT_AS, &saved_);
        const rlimit tight{addressSpaceInUse() + headroom, saved_.rlim_max};
        ::setrlimit(RLIMIT_AS, &tight);
    }
    ~LittleMemoryLeft() { ::setrlimit(RLIMIT_AS, &saved_); }
    LittleMemoryLeft(const LittleMemoryLeft&) = delete;
    LittleMemoryLeft& operator=(const LittleMemoryLeft&) = delete;

  private:
    rlimit saved_{};
};

TEST_F(WindowTest, RunOutOfMemoryShowsTheSentenceAndTheNextRunWorks) {
    if (kamiro::testing::kSanitized) {
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
    }
    TempFolder folder;
    const std::string path = folder.file("large.png");
    writePngFile(makePicture(4000, 3000), path);
    script.openAnswers.push_back(path);
    click("Button1");
    ASSERT_TRUE(enabled("Button2"));

    {
        // The window does not paint while the limit holds: Qt's painting waits for helper
        // threads that a full address space cannot start, which is not what this test is about.
        window->setUpdatesEnabled(false);
        const LittleMemoryLeft limit(0);  // a 12-megapixel run needs new blocks
        click("Button2");
    }
    window->setUpdatesEnabled(true);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].toStdString(), "Not enough memory to posterize " + path +
                                                  " (4000 × 3000 pixels; about 100 MB are needed)");
    // As after any failed run: the buttons are back, Save waits for a run that ends well.
    EXPECT_TRUE(enabled("Button1"));
    EXPECT_TRUE(enabled("Button2"));
    EXPECT_TRUE(enabled("Button6"));
    EXPECT_FALSE(enabled("Button3"));

    // The picture is still open: the next run makes the command line's poster of it.
    click("Button2");
    EXPECT_EQ(script.errors.size(), 1u);
    ASSERT_TRUE(enabled("Button3"));
    const std::string saved = folder.file("poster.png");
    script.saveAnswers.push_back(SaveChoice{saved, 2});
    click("Button3");
    EXPECT_EQ(fileBytes(saved), encodePng(referenceRun(path, RunSettings{})));
}

}  // namespace
}  // namespace kamiro::test
