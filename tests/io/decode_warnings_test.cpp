// Warnings raised while decoding: kept by the innermost collection open on the thread, handed
// outwards only when asked, bounded in number, and plain text whatever the library quoted.

#include "io/decode_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kamiro {
namespace {

using Texts = std::vector<std::string>;

TEST(DecodeWarnings, InnermostCollectionKeepsThemUntilPassedOn) {
    warnWhileDecoding("nobody listens");  // dropped, no collection open
    const DecodeWarnings outer;
    {
        DecodeWarnings firstTry;
        warnWhileDecoding("tried once");
        EXPECT_EQ(firstTry.texts(), Texts{"tried once"});
    }
    EXPECT_TRUE(outer.texts().empty());
    {
        DecodeWarnings secondTry;
        warnWhileDecoding("tried twice");
        secondTry.passOn();
        EXPECT_TRUE(secondTry.texts().empty());
    }
    EXPECT_EQ(outer.texts(), Texts{"tried twice"});
    // Another thread's decoding has collections of its own.
    std::thread([] { warnWhileDecoding("elsewhere"); }).join();
    EXPECT_EQ(outer.texts(), Texts{"tried twice"});
}

TEST(DecodeWarnings, BoundedInNumberAndPlainText) {
    const DecodeWarnings heard;
    warnWhileDecoding("tag '\x1b[2J' \xc3\xa9 unknown\n");
    for (std::size_t i = 0; i < 2 * kMaxDecodeWarnings; ++i) {
        warnWhileDecoding("again");
    }
    ASSERT_EQ(heard.texts().size(), kMaxDecodeWarnings);
    EXPECT_EQ(heard.texts().front(), "tag '?[2J' ?? unknown?");
}

}  // namespace
}  // namespace kamiro
