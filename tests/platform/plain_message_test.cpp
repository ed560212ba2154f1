// Failures in plain words: what a user reads for each kind of exception.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/plain_message.h"

namespace kamiro {
namespace {

// The expected needs count a megabyte as 1,000,000 bytes and get coarser as they grow: 7.04 goes
// up to 8, 17.6 to the nearest ten (20), 211.2 and 2112 to the nearest hundred (200 and 2100).
TEST(PlainMessage, NotEnoughMemoryNamesPictureSizeAndRoundedNeed) {
    struct Case {
        int width;
        int height;
        const char* need;
    };
    // 8.8 bytes a pixel: 211 MB, 105.6 MB, 17.6 MB, 2.1 GB, and less than a megabyte.
    const Case cases[] = {{6000, 4000, "about 200 MB"}, {4000, 3000, "about 100 MB"},
                          {2000, 1000, "about 20 MB"},  {16000, 15000, "about 2100 MB"},
                          {300, 200, "about 1 MB"},     {1000, 800, "about 8 MB"}};
    for (const Case& c : cases) {
        const std::string text = notEnoughMemoryText("photo.jpg", c.width, c.height);
        EXPECT_EQ(text, "Not enough memory to posterize photo.jpg (" + std::to_string(c.width) +
                            " × " + std::to_string(c.height) + " pixels; " + c.need +
                            " are needed)");
    }
}

// Throws what make throws and returns what rethrowForPicture made of it.
template <class Make>
std::string afterRethrow(Make make) {
    // rethrowForPicture gets no exception as an argument, so it has to be called while the handler
    // is active. What it throws leaves the inner try and is caught by the outer one; if nothing is
    // thrown, the last line's text makes the comparison fail.
    try {
        try {
            make();
        } catch (...) {
            rethrowForPicture("big.png", 6000, 4000);
        }
    } catch (const std::exception& e) {
        return plainMessage(e);
    }
    return "nothing thrown";
}

TEST(PlainMessage, EveryLackOfMemoryInARunBecomesTheSentence) {
    const std::string sentence =
        "Not enough memory to posterize big.png (6000 × 4000 pixels; about 200 MB are needed)";
    EXPECT_EQ(afterRethrow([] { throw std::bad_alloc(); }), sentence);
    // A vector longer than max_size() throws std::length_error, not std::bad_alloc, yet it counts
    // as lack of memory too.
    EXPECT_EQ(afterRethrow([] { std::vector<double>(std::vector<double>().max_size() + 1); }),
              sentence);
    EXPECT_EQ(afterRethrow([] { throw EOutOfMemory(messages::kFailedToAllocateDib); }), sentence);
    // This is the error std::thread reports when the system cannot start another thread.
    EXPECT_EQ(afterRethrow([] {
                  throw std::system_error(
                      std::make_error_code(std::errc::resource_unavailable_try_again));
              }),
              sentence);
    // Other failures pass unchanged, a picture's own lack of memory among them.
    EXPECT_EQ(afterRethrow([] { throw NotEnoughMemory("small.png", 640, 480); }),
              notEnoughMemoryText("small.png", 640, 480));
    EXPECT_EQ(afterRethrow([] { throw EIndexedImageError(messages::kInvalidImageDimensions); }),
              messages::kInvalidImageDimensions);
}

TEST(PlainMessage, KamirosOwnTextsStayAsTheyAre) {
    EXPECT_EQ(plainMessage(EFCreateError::forFile("/tmp/x/out.png")),
              "Cannot create file /tmp/x/out.png");
    EXPECT_EQ(plainMessage(EInvalidGraphicOperation(messages::kScanLineOutOfRange)),
              messages::kScanLineOutOfRange);
    // Without a picture at hand the exception keeps its own text; only rethrowForPicture swaps it
    // for the sentence with name and size.
    EXPECT_EQ(plainMessage(EOutOfMemory()), messages::kOutOfMemory);
}

// Texts of the standard library that must never reach a user, and what is said instead.
TEST(PlainMessage, StandardExceptionsBecomeSentences) {
    // Stays empty if nothing is thrown, so a missing exception fails the comparison below.
    std::string lengthText;
    try {
        std::string(std::string().max_size() + 1, 'x');
    } catch (const std::length_error& e) {
        lengthText = plainMessage(e);
    }
    EXPECT_EQ(lengthText, "Not enough memory");
    EXPECT_EQ(plainMessage(std::bad_alloc()), "Not enough memory");

    // Only the path and the error code's text may reach the user, not the phrase about a directory
    // iterator. filesystem_error is also a system_error, so plainMessage has to tell the two apart
    // to name the path.
    const std::filesystem::filesystem_error folder(
        "directory iterator cannot open directory", std::filesystem::path("/srv/pictures"),
        std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(plainMessage(folder), "/srv/pictures: Permission denied");
    EXPECT_EQ(plainMessage(std::system_error(std::make_error_code(std::errc::no_space_on_device))),
              "The system refused: No space left on device");
    // The code decides, not the type: this system_error is lack of memory and does not get the
    // "The system refused" wording.
    EXPECT_EQ(plainMessage(std::system_error(std::make_error_code(std::errc::not_enough_memory))),
              "Not enough memory");

    // Faults of the program: the standard library's texts name its own functions and types.
    const std::string internal =
        "Kamiro stopped at an internal error; please report what you were doing to its "
        "developers";
    // std::out_of_range and std::length_error are both std::logic_error, but only the latter means
    // lack of memory. A check for the common base must therefore not come before the one for
    // length_error.
    std::string outOfRange;
    try {
        (void)std::vector<int>().at(3);
    } catch (const std::out_of_range& e) {
        outOfRange = plainMessage(e);
    }
    EXPECT_EQ(outOfRange, internal);
    std::string badAccess;
    // bad_optional_access is neither a logic_error nor a runtime_error, so checks for those two
    // bases would miss it.
    try {
        (void)std::optional<int>().value();
    } catch (const std::bad_optional_access& e) {
        badAccess = plainMessage(e);
    }
    EXPECT_EQ(badAccess, internal);
    // overflow_error shares the base runtime_error with system_error, but carries no error code to
    // put into words.
    EXPECT_EQ(plainMessage(std::overflow_error("_Base_bitset::_M_do_to_ulong")), internal);
    EXPECT_EQ(plainMessage(std::future_error(std::future_errc::no_state)), internal);
}

}  // namespace
}  // namespace kamiro
