// The window as it first appears: every control with its kind, place, caption, hint and state.

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <set>

#include "artwork.h"
#include "color_panel.h"
#include "link_label.h"
#include "picture_view.h"
#include "up_down.h"
#include "window_fixture.h"

namespace kamiro::test {
namespace {

// No real size is negative, so the value cannot be mistaken for one. The test looks for it in w
// alone; a row that sets it there has no height checked either.
constexpr int kAuto = -1;  // size follows the caption

// The expected start state of one control. Place is relative to the parent. A null caption means
// that it is not checked, while an empty one must really be empty. The hint is always compared, so
// "" asks for no tool tip at all. The checked field counts only for buttons, check boxes and radio
// buttons.
struct ControlRow {
    const char* name;
    const char* kind;
    const char* parent;
    int x, y, w, h;
    const char* caption;
    const char* hint;
    bool enabled;
    bool checked;
};

// Parents are given by object name, and Form1 stands for the window itself. Captions and hints are
// compared character by character, with their blanks and with the & that marks the Alt key.
// GroupBox7 and Image2 overlap on purpose, as only one of them is meant to be seen at a time.
const ControlRow kControls[] = {
    {"ScrollBox1", "QScrollArea", "Form1", 1, 6, 562, 618, nullptr, "", true, false},
    {"GroupBox2", "QGroupBox", "Form1", 570, 1, 217, 185, " About  ", "", true, false},
    {"Image2", "kamiro::PictureView", "GroupBox2", 8, 17, 201, 156, nullptr, "", true, false},
    {"GroupBox7", "QGroupBox", "GroupBox2", 8, 16, 201, 161, "", "", true, false},
    {"Label5", "QLabel", "GroupBox7", 40, 56, kAuto, kAuto, "Release date: 2026-12-15", "", true,
     false},
    {"Label4", "QLabel", "GroupBox7", 18, 72, kAuto, kAuto, nullptr, "", true, false},
    {"HyperLabel2", "kamiro::LinkLabel", "GroupBox7", 72, 88, kAuto, kAuto, "kamiro@example.org",
     "", true, false},
    {"Label6", "QLabel", "GroupBox7", 24, 112, kAuto, kAuto, "Visit", "", true, false},
    {"HyperLabel1", "kamiro::LinkLabel", "GroupBox7", 48, 112, kAuto, kAuto, "Kamiro's Homepage",
     "", true, false},
    {"Label7", "QLabel", "GroupBox7", 147, 112, kAuto, kAuto, "for help,", "", true, false},
    {"Label8", "QLabel", "GroupBox7", 40, 132, kAuto, kAuto, "hints, examples  of use etc.", "",
     true, false},
    {"GroupBox1", "QGroupBox", "Form1", 570, 192, 64, 193, " Colors ", " Color reduction ", true,
     false},
    {"RadioButton8", "QRadioButton", "GroupBox1", 8, 17, kAuto, kAuto, "2", "", true, false},
    {"RadioButton7", "QRadioButton", "GroupBox1", 8, 38, kAuto, kAuto, "4", "", true, false},
    {"RadioButton1", "QRadioButton", "GroupBox1", 8, 59, kAuto, kAuto, "8", "", true, false},
    {"RadioButton2", "QRadioButton", "GroupBox1", 8, 80, kAuto, kAuto, "16", "", true, false},
    {"RadioButton3", "QRadioButton", "GroupBox1", 8, 101, kAuto, kAuto, "32", "", true, true},
    {"RadioButton4", "QRadioButton", "GroupBox1", 8, 122, kAuto, kAuto, "64", "", true, false},
    {"RadioButton5", "QRadioButton", "GroupBox1", 8, 143, kAuto, kAuto, "128", "", true, false},
    {"RadioButton6", "QRadioButton", "GroupBox1", 8, 165, kAuto, kAuto, "256", "", true, false},
    {"GroupBox3", "QGroupBox", "Form1", 642, 192, 145, 63, " Palette ", "", true, false},
    {"Panel2", "kamiro::ColorPanel", "GroupBox3", 8, 18, 33, 17, nullptr,
     " Shows Outline color dialog ", true, false},
    {"Label1", "QLabel", "GroupBox3", 48, 22, kAuto, kAuto, "Outline color", "", true, false},
    {"Panel3", "kamiro::ColorPanel", "GroupBox3", 8, 39, 33, 17, nullptr,
     "Shows Background color dialog (enable 'Solid Background' to see the effect) ", true, false},
    {"Label2", "QLabel", "GroupBox3", 47, 42, kAuto, kAuto, "Background color", "", true, false},
    {"GroupBox4", "QGroupBox", "Form1", 642, 258, 145, 81, " Actions ", "", true, false},
    {"Button1", "QPushButton", "GroupBox4", 8, 17, 57, 25, "&Open", " Open image ", true, false},
    {"Button6", "QPushButton", "GroupBox4", 72, 17, 65, 25, "A&utomate",
     " Process all images in selected folder ", true, false},
    {"Button3", "QPushButton", "GroupBox4", 8, 48, 57, 25, "&Save", " Save posterized image ",
     false, false},
    {"Button2", "QPushButton", "GroupBox4", 72, 48, 65, 25, "&Posterize",
     " Starts image processing ", false, false},
    {"GroupBox5", "QGroupBox", "Form1", 642, 342, 145, 140, " Options ", "", true, false},
    {"CheckBox3", "QCheckBox", "GroupBox5", 8, 17, kAuto, kAuto, "No Outline",
     " Switches on/off edge detection ", true, false},
    {"CheckBox1", "QCheckBox", "GroupBox5", 8, 36, kAuto, kAuto, "Solid Background",
     " If turned on, produces monochrome images ", true, false},
    {"CheckBox2", "QCheckBox", "GroupBox5", 8, 56, kAuto, kAuto, "Remove Isolated Pixels",
     " You can increase image readability using this option ", true, true},
    {"CheckBox4", "QCheckBox", "GroupBox5", 8, 76, kAuto, kAuto, "Greyscale",
     " Converts image into shades of grey ", true, false},
    {"CheckBox5", "QCheckBox", "GroupBox5", 8, 96, kAuto, kAuto, "Antialiasing",
     " Smoothes outline ", true, false},
    {"CheckBox6", "QCheckBox", "GroupBox5", 8, 116, kAuto, kAuto, "Mosaic",
     " Makes image as if they were created out of a mosaic tile ", true, false},
    {"UpDown1", "kamiro::UpDown", "GroupBox5", 73, 117, 32, 15, nullptr, "", false, false},
    {"Label9", "QLabel", "GroupBox5", 112, 118, kAuto, kAuto, "5 px", "", false, false},
    {"GroupBox6", "QGroupBox", "Form1", 570, 391, 65, 91, " Misc. ", "", true, false},
    {"Button4", "QPushButton", "GroupBox6", 8, 24, 49, 25, "&About", "", true, false},
    {"Button5", "QPushButton", "GroupBox6", 8, 56, 49, 25, "&Quit", "", true, false},
    {"PosterLookGroup", "QGroupBox", "Form1", 570, 488, 217, 132, " Poster look ", "", true, false},
    {"SmoothingBox", "QCheckBox", "PosterLookGroup", 8, 17, kAuto, kAuto, "Smoothing",
     " Flattens texture and noise inside areas and keeps edges sharp ", true, false},
    {"SmoothingReach", "QSpinBox", "PosterLookGroup", 128, 15, 81, 20, nullptr,
     " How far the smoothing reaches, in pixels ", false, false},
    {"SmallestAreaBox", "QCheckBox", "PosterLookGroup", 8, 39, kAuto, kAuto, "Smallest area",
     " Areas of one colour smaller than this take a neighbour's colour ", true, false},
    {"SmallestAreaPixels", "QSpinBox", "PosterLookGroup", 128, 37, 81, 20, nullptr,
     " The smallest area of one colour, in pixels ", false, false},
    {"OutlineWidthLabel", "QLabel", "PosterLookGroup", 10, 63, kAuto, kAuto, "Outline width", "",
     true, false},
    {"OutlineWidth", "QSpinBox", "PosterLookGroup", 128, 59, 81, 20, nullptr,
     " Width of the outlines and the frame, in pixels ", true, false},
    {"BestColoursBox", "QCheckBox", "PosterLookGroup", 8, 83, kAuto, kAuto, "Best colours",
     " Chooses 8 or more colours for the eye: closer to the picture, a little slower ", true,
     false},
    {"PaletteFileButton", "QPushButton", "PosterLookGroup", 8, 102, 66, 23, "Palette...",
     " Takes the colours from a palette file: GIMP, text, swatch exchange or a picture of few "
     "colours ",
     true, false},
    {"PaletteFileName", "QLabel", "PosterLookGroup", 79, 107, 90, 13, "No palette file",
     " The palette file in use ", true, false},
    {"ClearPaletteFile", "QPushButton", "PosterLookGroup", 172, 102, 37, 23, "Clear",
     " Computes the colours again, without the palette file ", false, false},
    {"StatusBar1", "QStatusBar", "Form1", 0, 627, 795, 19, nullptr, "", true, false},
};

// Push buttons, check boxes and radio buttons all answer to the first cast. A widget of none of
// the three kinds gives an empty string, which the tests below take as having no caption. The text
// keeps its &.
QString captionOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        return g->title();
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text();
    }
    return {};
}

TEST_F(WindowTest, EveryControlStartsWithItsKindPlaceCaptionHintAndState) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        // The search goes through all levels below the window, so finding the control says nothing
        // of where it sits; the parent is checked on its own further down.
        QWidget* w = find(row.name);
        ASSERT_NE(w, nullptr);
        // inherits() compares class names with their namespace and also accepts a subclass, so the
        // row names the least the control has to be.
        EXPECT_TRUE(w->inherits(row.kind)) << w->metaObject()->className();
        const QString parent = QString::fromLatin1(row.parent);
        if (parent == QLatin1String("Form1")) {
            EXPECT_EQ(w->parentWidget(), window.get());
        } else {
            EXPECT_EQ(w->parentWidget()->objectName(), parent);
        }
        // pos() counts from the parent's corner, like the table. GroupBox2 at 570 and Image2 at 8
        // inside it put the thumbnail at 578 in the window.
        EXPECT_EQ(w->pos(), QPoint(row.x, row.y));
        // Controls sized by their caption depend on the font, so only their place is fixed here;
        // NoCaptionIsCut checks that they are wide enough.
        if (row.w != kAuto) {
            EXPECT_EQ(w->size(), QSize(row.w, row.h));
        }
        if (row.caption != nullptr) {
            EXPECT_EQ(captionOf(w), QString::fromLatin1(row.caption));
        }
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(row.hint));
        // isEnabled() is false for a child of a disabled parent too, so this also notices a group
        // box that was disabled as a whole.
        EXPECT_EQ(w->isEnabled(), row.enabled);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->isChecked(), row.checked);
        }
    }
}

TEST_F(WindowTest, WindowTitleSizeFontAndStatus) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Kamiro 1.05"));
    // Matches the last row of the table: the status bar is 795 wide, starts at 627 and is 19 high,
    // which ends at 646.
    EXPECT_EQ(window->size(), QSize(795, 646));
    // pixelSize() gives -1 for a font set in points. The layout is in pixels, so the font has to
    // be as well, or the captions would change their width with the screen's resolution.
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->statusText(), QStringLiteral(" Ready."));
    EXPECT_EQ(window->outlineColor(), kBlack);
    EXPECT_EQ(window->backgroundColor(), kWhite);
    EXPECT_EQ(find<ColorPanel>("Panel2")->color(), kBlack);
    EXPECT_EQ(find<ColorPanel>("Panel3")->color(), kWhite);
    EXPECT_TRUE(shown("GroupBox7"));
    EXPECT_TRUE(window->currentFile().empty());
    EXPECT_EQ(window->runObjects(), nullptr);
}

TEST_F(WindowTest, AboutPanelTextsAndLinks) {
    auto* title = find<QLabel>("Label3");
    EXPECT_EQ(title->text(), QStringLiteral("K a m i r o  1 . 0 5"));
    EXPECT_EQ(title->font().pixelSize(), 24);
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    EXPECT_EQ(title->height(), 29);
    // The title may grow beyond 173 pixels if the font needs it, but must stay centred on its
    // original place. With the left edge at 12 the centre is 12 + 86 = 98, and a label 4 pixels
    // wider would have to start at 10.
    EXPECT_GE(title->width(), 173);
    EXPECT_EQ(title->geometry().center().x(), 12 + 173 / 2);

    auto* mail = find<LinkLabel>("HyperLabel2");
    auto* home = find<LinkLabel>("HyperLabel1");
    EXPECT_EQ(mail->target(), QUrl(QStringLiteral("mailto:kamiro@example.org")));
    EXPECT_EQ(home->target(), QUrl(QStringLiteral("https://kamiro.example.org")));
    for (LinkLabel* link : {mail, home}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        // The colour at rest, before the mouse has been over the link.
        EXPECT_EQ(link->captionColor(), QColor(0, 0, 128));
    }
}

TEST_F(WindowTest, NoCaptionIsCut) {
    // Goes through all the widgets, also those Qt creates inside scroll areas and spin boxes, so a
    // control added later is covered without being listed here.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString caption = captionOf(w);
        // Hidden controls are passed over, since nobody can see their text cut.
        if (caption.isEmpty() || !w->isVisibleTo(window.get())) {
            continue;
        }
        SCOPED_TRACE(w->objectName().toStdString());
        QString plain = caption;
        // The & is not drawn but marks the next letter as the Alt key, so "A&utomate" is measured
        // as "Automate".
        plain.remove(QLatin1Char('&'));
        const int textWidth = w->fontMetrics().horizontalAdvance(plain);
        if (qobject_cast<QGroupBox*>(w) != nullptr) {
            // Leaves 16 pixels for the frame beside the title. GroupBox1 is 64 wide, so " Colors "
            // may take 48 at most.
            EXPECT_LE(textWidth + 16, w->width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // The size hint of a check box or radio button includes the mark and the gap before
            // the text, which the text width alone would miss. For a push button the hint also
            // holds the style's padding, more than the small buttons here need to have, so only
            // the text and 4 pixels are asked for.
            if (qobject_cast<QPushButton*>(w) == nullptr) {
                EXPECT_LE(b->sizeHint().width(), w->width());
            }
            EXPECT_LE(textWidth + 4, w->width());
        } else {
            EXPECT_LE(textWidth, w->width());
        }
        // Inside the parent, so nothing is clipped by it either.
        EXPECT_LE(w->geometry().right(), w->parentWidget()->width() - 1);
    }
}

TEST_F(WindowTest, CaptionedControlsDoNotOverlapTheirNeighbours) {
    QList<QWidget*> captioned;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Group boxes are left out because they have their own captions but serve as parents.
        // Controls that are hidden at the start are kept, so the texts of the About panel are
        // compared as well.
        if (!captionOf(w).isEmpty() && qobject_cast<QGroupBox*>(w) == nullptr) {
            captioned << w;
        }
    }
    for (QWidget* a : captioned) {
        for (QWidget* b : captioned) {
            // Geometry counts from the parent, so only rectangles with the same parent can be
            // compared. The order of the pointers takes each pair once and keeps a control from
            // being compared with itself.
            if (a < b && a->parentWidget() == b->parentWidget()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " and " << b->objectName().toStdString();
            }
        }
    }
}

TEST_F(WindowTest, PictureAreaGrowsWhileGroupBoxesKeepTheRightEdge) {
    // This is 200 wider and 100 higher than at the start. The picture area takes both, from 562 ×
    // 618 to 762 × 718. The group boxes move right by 200 and keep their height in the window, as
    // from 570 to 770, and the status bar moves down from 627 to 727.
    window->resize(995, 746);
    // Lets layout work still waiting in the event queue finish before the places are read.
    QApplication::processEvents();
    EXPECT_EQ(find("ScrollBox1")->geometry(), QRect(1, 6, 762, 718));
    EXPECT_EQ(find("GroupBox2")->pos(), QPoint(770, 1));
    EXPECT_EQ(find("GroupBox5")->pos(), QPoint(842, 342));
    EXPECT_EQ(find("PosterLookGroup")->pos(), QPoint(770, 488));
    EXPECT_EQ(find("StatusBar1")->geometry(), QRect(0, 727, 995, 19));
}

// The window may shrink, but not so far that a control is cut off or covered.
TEST_F(WindowTest, WindowShrinksUntilTheControlsWouldBeCutOff) {
    EXPECT_EQ(window->size(), QSize(795, 646));
    const QSize smallest = window->minimumSize();
    // The width must really be able to shrink, while the height may already be at its least.
    EXPECT_LT(smallest.width(), 795);
    EXPECT_LE(smallest.height(), 646);
    window->resize(100, 100);
    QApplication::processEvents();
    // The request for 100 × 100 is far below the minimum, so the window has to stop exactly there.
    // The checks below mean nothing at any other size, hence the ASSERT.
    ASSERT_EQ(window->size(), smallest);
    // The image goes to the working directory for a look by eye; no check depends on it.
    window->grab().save(QStringLiteral("window-smallest.png"));

    const QRect client = window->rect();
    const QRect picture = find("ScrollBox1")->geometry();
    const QRect status = find("StatusBar1")->geometry();
    EXPECT_GE(picture.width(), 100);
    EXPECT_TRUE(client.contains(status));
    EXPECT_EQ(status.width(), client.width());
    for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "GroupBox5",
                             "GroupBox6", "PosterLookGroup"}) {
        SCOPED_TRACE(name);
        const QRect box = find(name)->geometry();
        EXPECT_TRUE(client.contains(box));
        // Rectangles that merely touch do not intersect, so a box may stand right beside the
        // picture area but not cover a single pixel of it.
        EXPECT_FALSE(box.intersects(picture));
        EXPECT_FALSE(box.intersects(status));
    }
    EXPECT_FALSE(picture.intersects(status));
}

TEST_F(WindowTest, PlaceholderIsStretchedOverThePictureArea) {
    auto* view = find<PictureView>("Image1");
    EXPECT_EQ(view->fit(), PictureFit::Stretch);
    // The view is as large as the visible part of the scroll area, so the stretched placeholder
    // needs no scroll bars. The bitmap behind it keeps its own 526 × 448.
    EXPECT_EQ(view->size(), find<QScrollArea>("ScrollBox1")->viewport()->size());
    EXPECT_EQ(window->viewBitmap().width(), 526);
    EXPECT_EQ(window->viewBitmap().height(), 448);
    window->grab().save(QStringLiteral("window-start.png"));
}

// Needs no window, because the placeholder is made by a plain function.
TEST(Artwork, PlaceholderUsesFourLightGreys) {
    const Bitmap picture = placeholderPicture();
    ASSERT_EQ(picture.width(), 526);
    ASSERT_EQ(picture.height(), 448);
    std::set<RgbValue> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // A pixel takes three bytes, so the one at x = 2 starts 6 bytes into its row. The set
            // keeps each colour once, however many pixels have it.
            colours.insert(pixelValue(picture.row(y) + 3 * x));
        }
    }
    const std::set<RgbValue> greys{rgb(219, 219, 219), rgb(221, 221, 221), rgb(223, 223, 223),
                                   rgb(224, 224, 224)};
    // Comparing the whole sets works both ways: a fifth colour fails the test, and so does a grey
    // that is never used.
    EXPECT_EQ(colours, greys);
}

}  // namespace
}  // namespace kamiro::test
