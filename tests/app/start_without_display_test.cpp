// The program started where no window can be shown: --help and --version still answer, and a
// plain start says why it cannot go on instead of aborting.

#include <gtest/gtest.h>

#include "support/child_process.h"

namespace kamiro::test {
namespace {

using kamiro::testing::runChild;

// kamiro with every way to a display taken away.
kamiro::testing::ChildResult withoutDisplay(const std::vector<std::string>& args) {
    std::vector<std::string> envArgs{"-u", "DISPLAY",         "-u",           "WAYLAND_DISPLAY",
                                     "-u", "QT_QPA_PLATFORM", KAMIRO_APP_PATH};
    envArgs.insert(envArgs.end(), args.begin(), args.end());
    return runChild("/usr/bin/env", envArgs);
}

TEST(StartWithoutDisplay, HelpAndVersionAnswerAndAPlainStartSaysWhy) {
    const auto help = withoutDisplay({"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("[picture]"), std::string::npos) << help.out;

    const auto version = withoutDisplay({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out.rfind("Kamiro 1.05\n", 0), 0u) << version.out;

    const auto start = withoutDisplay({});
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_EQ(start.err,
              "kamiro: no display could be reached to show the window on (DISPLAY or "
              "WAYLAND_DISPLAY unset or unreachable); kamiro-cli works without one.\n");
}

}  // namespace
}  // namespace kamiro::test
