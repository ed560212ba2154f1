// The dialogs' filter texts in the form Qt's file dialog takes.

#include <gtest/gtest.h>

#include "dialogs.h"

namespace kamiro {
namespace {

// One label and its patterns make one entry, with semicolons turned into spaces. The pattern
// "*png", which has no dot, must come through unchanged.
TEST(Dialogs, FilterTextsBecomeQtNameFilters) {
    EXPECT_EQ(qtNameFilters(QStringLiteral(
                  "All Supported Formats |*.jpg;*.JPG;*.bmp;*.BMP;*.gif;*.GIF;*png;*.PNG")),
              QStringList{QStringLiteral(
                  "All Supported Formats (*.jpg *.JPG *.bmp *.BMP *.gif *.GIF *png *.PNG)")});
    // Labels and patterns alternate between the bars, so four fields give two entries. Parentheses
    // already in a label are kept.
    EXPECT_EQ(qtNameFilters(QStringLiteral("BMP - Windows Bitmap (*.bmp)|*.BMP|PNG - Portable "
                                           "Network Graphics (*.png)|*.PNG")),
              (QStringList{QStringLiteral("BMP - Windows Bitmap (*.bmp) (*.BMP)"),
                           QStringLiteral("PNG - Portable Network Graphics (*.png) (*.PNG)")}));
}

}  // namespace
}  // namespace kamiro
