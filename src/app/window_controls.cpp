/*
 * Creates the main window's widgets at fixed pixel positions and moves them when the window
 * changes size. buildControls runs one builder per area, each filling its pointers in a shared
 * WindowControls, then lets placeControls set what depends on the window's size. The small helpers
 * name, place and size a single widget; they measure captions against the parent's width, so a
 * group box has to get its geometry before its children are made. No signals are connected here:
 * the struct only hands out the pointers, while Qt's parent-child tree owns the widgets. Resizing
 * calls placeControls again, and minimumClientSize tells how small the window may become.
 */
#include "window_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>

#include "color_panel.h"
#include "link_label.h"
#include "picture_view.h"
#include "pipeline/smallest_area.h"
#include "pipeline/smoothing.h"
#include "pipeline/wide_outline.h"
#include "poster_look.h"
#include "up_down.h"

namespace kamiro {

namespace {

const char* const kReleaseDate = "2026-12-15";
// Serves both as the contact link's text and, behind "mailto:", as its target, so the two cannot
// differ.
const char* const kContactAddress = "kamiro@example.org";
const char* const kHomepage = "https://kamiro.example.org";
// The picture area's width at the window's minimum size.
constexpr int kMinPictureWidth = 160;

// Returns the widget with its own type, not as a QWidget, so that a creation can be wrapped in
// this call and still be assigned to a typed member or passed on to autoSized.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Narrows the font of a caption wider than the room it has, slightly tighter letters first, then
// condensed faces: captions were laid out for a narrower face than most desktops have.
void fitCaption(QWidget* widget, int room) {
    // Each step starts from this copy, so stretch and spacing replace those of the step before
    // instead of adding up.
    const QFont original = widget->font();
    const struct {
        int stretch;
        qreal spacing;
    } steps[] = {{QFont::Unstretched, 98},    {QFont::Unstretched, 96},   {QFont::Unstretched, 94},
                 {QFont::SemiCondensed, 100}, {QFont::SemiCondensed, 96}, {QFont::Condensed, 100},
                 {QFont::Condensed, 95},      {QFont::Condensed, 90},     {QFont::Condensed, 85}};
    // The width is tested before a step is applied, so a caption that fits at once keeps its font
    // untouched. The last step is applied without a test after it: a very long caption can still
    // end up wider than the room.
    for (const auto& step : steps) {
        if (widget->sizeHint().width() <= room) {
            return;
        }
        QFont narrower = original;
        narrower.setStretch(step.stretch);
        narrower.setLetterSpacing(QFont::PercentageSpacing, step.spacing);
        widget->setFont(narrower);
    }
}

// A control whose size follows its caption, placed with its top-left corner at (x, y); the
// caption is narrowed when it would reach past rightEdge (by default the parent's inner edge).
template <typename W>
W* autoSized(W* widget, int x, int y, int rightEdge = -1) {
    // The parent's width is read now, so it must already be final. In the 145 pixel wide options
    // box the edge becomes 143, and a caption at x = 8 has 135 pixels before it is narrowed.
    if (rightEdge < 0 && widget->parentWidget() != nullptr) {
        rightEdge = widget->parentWidget()->width() - 2;
    }
    // Must come before adjustSize, which takes its size from the font in force at that moment.
    fitCaption(widget, rightEdge - x);
    widget->adjustSize();
    widget->move(x, y);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, int x, int y) {
    return autoSized(named(new QLabel(caption, parent), name), x, y);
}

// The geometry is set at creation because the children added next measure their captions against
// the box's width.
QGroupBox* groupBox(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* box = named(new QGroupBox(title, parent), name);
    box->setGeometry(geometry);
    return box;
}

// The size is fixed, so unlike the other captions a button's is not narrowed to fit. An "&" in the
// caption makes the next letter its Alt shortcut, and a null hint leaves the button without a
// tooltip.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const char* hint,
                    QRect geometry) {
    auto* b = named(new QPushButton(caption, parent), name);
    b->setGeometry(geometry);
    if (hint != nullptr) {
        b->setToolTip(QString::fromLatin1(hint));
    }
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, const char* hint,
                    int y) {
    auto* box = autoSized(named(new QCheckBox(caption, parent), name), 8, y);
    box->setToolTip(QString::fromLatin1(hint));
    return box;
}

// The view is made without a parent because setWidget hands it to the scroll area, which then owns
// it. The area gets no geometry here; placeControls gives it one.
void buildPictureArea(QWidget* window, WindowControls& c) {
    c.pictureArea = named(new QScrollArea(window), "ScrollBox1");
    c.pictureArea->setBackgroundRole(QPalette::Dark);
    c.pictureArea->setWidgetResizable(true);
    c.pictureView = named(new PictureView(PictureFit::Stretch), "Image1");
    c.pictureArea->setWidget(c.pictureView);
}

// The thumbnail and the panel are siblings, and Qt draws later siblings on top, so the panel has
// to be created second to cover the thumbnail. It spans y 16 to 176 and the thumbnail 17 to 172,
// both from x = 8 and 201 wide.
void buildAboutGroup(QWidget* window, WindowControls& c) {
    c.aboutGroup = groupBox(window, "GroupBox2", QStringLiteral(" About  "), {570, 1, 217, 185});
    c.thumbnailView = named(new PictureView(PictureFit::Proportional, c.aboutGroup), "Image2");
    c.thumbnailView->setGeometry(8, 17, 201, 156);
    c.aboutPanel = groupBox(c.aboutGroup, "GroupBox7", QString(), {8, 16, 201, 161});
    // A panel hides what lies under it: the thumbnail once a picture is open.
    c.aboutPanel->setBackgroundRole(QPalette::Window);
    // A child widget does not paint its background by default; without this the thumbnail would
    // show through between the labels.
    c.aboutPanel->setAutoFillBackground(true);
    QWidget* about = c.aboutPanel;

    c.titleLabel = named(new QLabel(QStringLiteral("K a m i r o  1 . 0 5"), about), "Label3");
    QFont big = c.titleLabel->font();
    big.setPixelSize(24);
    c.titleLabel->setFont(big);
    c.titleLabel->setAlignment(Qt::AlignCenter);
    QPalette black = c.titleLabel->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    c.titleLabel->setPalette(black);
    // Centred on its place; wider than that only when the caption needs it.
    fitCaption(c.titleLabel, 201 - 4);
    // Widening moves the left edge by half the extra width, which keeps the centre in place: at
    // 173 the label starts at 12, at 193 it starts at 12 - 10 = 2, and both are centred on 98.5.
    const int width = std::max(173, c.titleLabel->sizeHint().width());
    c.titleLabel->setGeometry(12 + (173 - width) / 2, 16, width, 29);

    c.releaseDateLabel =
        label(about, "Label5", QStringLiteral("Release date: ") + QString::fromLatin1(kReleaseDate),
              40, 56);
    c.taglineLabel =
        label(about, "Label4", QStringLiteral("Posters made of your pictures."), 18, 72);
    c.contactLink = autoSized(
        named(new LinkLabel(QString::fromLatin1(kContactAddress),
                            QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kContactAddress)),
                            about),
              "HyperLabel2"),
        72, 88);
    // "Visit", the link and "for help," share a line: each must end before the next begins.
    c.visitLabel =
        autoSized(named(new QLabel(QStringLiteral("Visit"), about), "Label6"), 24, 112, 47);
    c.homepageLink = autoSized(named(new LinkLabel(QStringLiteral("Kamiro's Homepage"),
                                                   QUrl(QString::fromLatin1(kHomepage)), about),
                                     "HyperLabel1"),
                               48, 112, 146);
    c.forHelpLabel = label(about, "Label7", QStringLiteral("for help,"), 147, 112);
    c.hintsLabel = label(about, "Label8", QStringLiteral("hints, examples  of use etc."), 40, 132);
}

// The buttons exclude one another only because they share this group box as their parent; no
// QButtonGroup is involved.
void buildColorGroup(QWidget* window, WindowControls& c) {
    c.colorsGroup = groupBox(window, "GroupBox1", QStringLiteral(" Colors "), {570, 192, 64, 193});
    c.colorsGroup->setToolTip(QStringLiteral(" Color reduction "));
    static const char* const kNames[] = {"RadioButton8", "RadioButton7", "RadioButton1",
                                         "RadioButton2", "RadioButton3", "RadioButton4",
                                         "RadioButton5", "RadioButton6"};
    static const int kTops[] = {17, 38, 59, 80, 101, 122, 143, 165};
    // One index ties together the count, the object name, the top and the place in colorButtons,
    // so the lists must keep the same order and length. For i = 2 the button reads "8", is named
    // RadioButton1 and sits at y = 59.
    for (std::size_t i = 0; i < c.colorButtons.size(); ++i) {
        c.colorButtons[i] = autoSized(
            named(new QRadioButton(QString::number(kColorCounts[i]), c.colorsGroup), kNames[i]), 8,
            kTops[i]);
    }
    c.colorButtons[4]->setChecked(true);  // 32
}

// The colour panels end at x = 41 and the captions begin just after. "Background color" starts at
// 47 and has 143 - 47 = 96 pixels before its font is narrowed.
void buildPaletteGroup(QWidget* window, WindowControls& c) {
    c.paletteGroup =
        groupBox(window, "GroupBox3", QStringLiteral(" Palette "), {642, 192, 145, 63});
    c.outlineColorPanel = named(new ColorPanel(kBlack, c.paletteGroup), "Panel2");
    c.outlineColorPanel->setGeometry(8, 18, 33, 17);
    c.outlineColorPanel->setToolTip(QStringLiteral(" Shows Outline color dialog "));
    c.outlineColorLabel = label(c.paletteGroup, "Label1", QStringLiteral("Outline color"), 48, 22);
    c.backgroundColorPanel = named(new ColorPanel(kWhite, c.paletteGroup), "Panel3");
    c.backgroundColorPanel->setGeometry(8, 39, 33, 17);
    c.backgroundColorPanel->setToolTip(QStringLiteral(
        "Shows Background color dialog (enable 'Solid Background' to see the effect) "));
    c.backgroundColorLabel =
        label(c.paletteGroup, "Label2", QStringLiteral("Background color"), 47, 42);
}

void buildActionGroup(QWidget* window, WindowControls& c) {
    c.actionsGroup =
        groupBox(window, "GroupBox4", QStringLiteral(" Actions "), {642, 258, 145, 81});
    // The clipboard shortcuts read this button's enabled state as the sign that no run or batch is
    // at work, so disabling it for another reason also stops copy and paste.
    c.openButton =
        button(c.actionsGroup, "Button1", QStringLiteral("&Open"), " Open image ", {8, 17, 57, 25});
    c.automateButton = button(c.actionsGroup, "Button6", QStringLiteral("A&utomate"),
                              " Process all images in selected folder ", {72, 17, 65, 25});
    c.saveButton = button(c.actionsGroup, "Button3", QStringLiteral("&Save"),
                          " Save posterized image ", {8, 48, 57, 25});
    c.posterizeButton = button(c.actionsGroup, "Button2", QStringLiteral("&Posterize"),
                               " Starts image processing ", {72, 48, 65, 25});
    // No picture is open while the window is being built, so there is nothing to save or posterize
    // yet.
    c.saveButton->setEnabled(false);
    c.posterizeButton->setEnabled(false);
}

void buildOptionGroup(QWidget* window, WindowControls& c) {
    c.optionsGroup =
        groupBox(window, "GroupBox5", QStringLiteral(" Options "), {642, 342, 145, 140});
    QWidget* g = c.optionsGroup;
    c.noOutlineBox = checkBox(g, "CheckBox3", QStringLiteral("No Outline"),
                              " Switches on/off edge detection ", 17);
    c.solidBackgroundBox = checkBox(g, "CheckBox1", QStringLiteral("Solid Background"),
                                    " If turned on, produces monochrome images ", 36);
    c.removeIsolatedPixelsBox =
        checkBox(g, "CheckBox2", QStringLiteral("Remove Isolated Pixels"),
                 " You can increase image readability using this option ", 56);
    // The only option that starts switched on.
    c.removeIsolatedPixelsBox->setChecked(true);
    c.greyscaleBox = checkBox(g, "CheckBox4", QStringLiteral("Greyscale"),
                              " Converts image into shades of grey ", 76);
    c.antialiasingBox =
        checkBox(g, "CheckBox5", QStringLiteral("Antialiasing"), " Smoothes outline ", 96);
    c.mosaicBox = checkBox(g, "CheckBox6", QStringLiteral("Mosaic"),
                           " Makes image as if they were created out of a mosaic tile ", 116);
    c.tileSizeSpinner = named(new UpDown(2, 99, 5, g), "UpDown1");
    c.tileSizeSpinner->setGeometry(73, 117, 32, 15);
    // Mosaic starts unticked, so its tile size and the label beside it start disabled.
    c.tileSizeSpinner->setEnabled(false);
    // The 5 in this text is written separately from the 5 given to the spinner; change them
    // together.
    c.tileSizeLabel = label(g, "Label9", QStringLiteral("5 px"), 112, 118);
    c.tileSizeLabel->setEnabled(false);
}

void buildMiscGroup(QWidget* window, WindowControls& c) {
    c.miscGroup = groupBox(window, "GroupBox6", QStringLiteral(" Misc. "), {570, 391, 65, 91});
    c.aboutButton =
        button(c.miscGroup, "Button4", QStringLiteral("&About"), nullptr, {8, 24, 49, 25});
    c.quitButton =
        button(c.miscGroup, "Button5", QStringLiteral("&Quit"), nullptr, {8, 56, 49, 25});
}

// A spinner of whole pixels that cannot leave its range; it tells of a typed value once it is
// whole (Enter or leaving the field), not at every digit.
QSpinBox* pixelSpinner(QWidget* parent, const char* name, const char* hint, int minimum,
                       int maximum, int value, int y) {
    auto* spinner = named(new QSpinBox(parent), name);
    // The range has to come before the value: setValue clamps to the range in force, and a new
    // QSpinBox stops at 99, so a larger starting value would be cut.
    spinner->setRange(minimum, maximum);
    spinner->setValue(value);
    spinner->setSuffix(QStringLiteral(" px"));
    spinner->setKeyboardTracking(false);
    spinner->setAccelerated(true);
    spinner->setToolTip(QString::fromLatin1(hint));
    // Spans x 128 to 209 in the 217 pixel wide poster look box, which is why captions beside a
    // spinner are given 124 as their right edge.
    spinner->setGeometry(128, y, 81, 20);
    return spinner;
}

// Differs from checkBox in that the caller picks the right edge: 124 where a spinner shares the
// row, 209 where the caption has the row to itself.
QCheckBox* lookBox(QWidget* parent, const char* name, const QString& caption, const char* hint,
                   int y, int rightEdge) {
    auto* box = autoSized(named(new QCheckBox(caption, parent), name), 8, y, rightEdge);
    box->setToolTip(QString::fromLatin1(hint));
    return box;
}

// Below the options and across both columns, after every control of the classic window.
void buildPosterLookGroup(QWidget* window, WindowControls& c) {
    c.posterLookGroup =
        groupBox(window, "PosterLookGroup", QStringLiteral(" Poster look "), {570, 488, 217, 132});
    QWidget* g = c.posterLookGroup;
    // Before a picture is open, the values a 640 x 480 picture would start at.
    c.smoothingBox =
        lookBox(g, "SmoothingBox", QStringLiteral("Smoothing"),
                " Flattens texture and noise inside areas and keeps edges sharp ", 17, 124);
    c.smoothReachSpinner =
        pixelSpinner(g, "SmoothingReach", " How far the smoothing reaches, in pixels ",
                     kSmoothReachMin, kSmoothReachMax, startingSmoothReach(640, 480), 15);
    // Follows its tick box, which starts unticked; the smallest area's spinner below is treated
    // the same way.
    c.smoothReachSpinner->setEnabled(false);
    c.minAreaBox =
        lookBox(g, "SmallestAreaBox", QStringLiteral("Smallest area"),
                " Areas of one colour smaller than this take a neighbour's colour ", 39, 124);
    c.minAreaSpinner =
        pixelSpinner(g, "SmallestAreaPixels", " The smallest area of one colour, in pixels ",
                     kMinAreaMin, kMinAreaMax, startingMinArea(640, 480), 37);
    c.minAreaSpinner->setEnabled(false);
    // A plain label instead of a tick box, so the width has no off state and its spinner stays
    // enabled, starting at 1 pixel.
    c.outlineWidthLabel =
        named(new QLabel(QStringLiteral("Outline width"), g), "OutlineWidthLabel");
    autoSized(c.outlineWidthLabel, 10, 63, 124);
    c.outlineWidthSpinner =
        pixelSpinner(g, "OutlineWidth", " Width of the outlines and the frame, in pixels ",
                     kOutlineWidthMin, kOutlineWidthMax, 1, 59);
    c.bestColoursBox = lookBox(
        g, "BestColoursBox", QStringLiteral("Best colours"),
        " Chooses 8 or more colours for the eye: closer to the picture, a little slower ", 83, 209);
    c.paletteFileButton = button(g, "PaletteFileButton", QStringLiteral("Palette..."),
                                 " Takes the colours from a palette file: GIMP, text, swatch "
                                 "exchange or a picture of few colours ",
                                 {8, 102, 66, 23});
    c.paletteFileLabel =
        named(new QLabel(QString::fromLatin1(kNoPaletteFile), g), "PaletteFileName");
    // A fixed size rather than autoSized, since the text changes with the chosen file: 79 + 90 =
    // 169 keeps it clear of the Clear button at 172, whatever the name's length.
    c.paletteFileLabel->setGeometry(79, 107, 90, 13);
    c.paletteFileLabel->setToolTip(QStringLiteral(" The palette file in use "));
    c.clearPaletteButton =
        button(g, "ClearPaletteFile", QStringLiteral("Clear"),
               " Computes the colours again, without the palette file ", {172, 102, 37, 23});
    // Nothing can be cleared until a palette file is in use.
    c.clearPaletteButton->setEnabled(false);
}

void buildStatusBar(QWidget* window, WindowControls& c) {
    c.statusBar = named(new QStatusBar(window), "StatusBar1");
    c.statusBar->setSizeGripEnabled(false);
    // A permanent label rather than a temporary message, which hover tips could wipe out.
    c.statusText = named(new QLabel(c.statusBar), "StatusText");
    // The stretch of 1 gives this label the bar's spare width, which pushes the widgets added
    // after it to the right.
    c.statusBar->addWidget(c.statusText, 1);
    c.batchProgress = named(new QProgressBar(c.statusBar), "BatchProgress");
    // Shows the current value and the maximum, as in "3 / 20", in place of a percentage.
    c.batchProgress->setFormat(QStringLiteral("%v / %m"));
    c.batchProgress->setFixedSize(160, kStatusBarHeight - 4);
    c.statusBar->addPermanentWidget(c.batchProgress);
    // A hidden widget takes no room in the bar, so the status text has the space until a batch
    // needs it; the two notes start hidden for the same reason.
    c.batchProgress->hide();
    c.saveNote = named(new QLabel(c.statusBar), "SaveNote");
    c.statusBar->addWidget(c.saveNote);
    c.saveNote->hide();
    c.posterNote = named(new QLabel(c.statusBar), "PosterNote");
    c.statusBar->addPermanentWidget(c.posterNote);
    c.posterNote->hide();
    // After every other control, where the group boxes leave no room.
    c.previewBox = named(new QCheckBox(QStringLiteral("Preview"), c.statusBar), "PreviewBox");
    c.previewBox->setToolTip(QStringLiteral(" Posterizes again after every change "));
    // Permanent widgets line up in the order they are added, so adding this one last puts it at
    // the right end.
    c.statusBar->addPermanentWidget(c.previewBox);
}

}  // namespace

// The window's font must be set beforehand because captions are fitted once, here; placeControls
// later moves the boxes without measuring again. The order of the calls matters too, as Qt's
// default Tab order follows the order of creation.
WindowControls buildControls(QWidget* window) {
    WindowControls c;
    buildPictureArea(window, c);
    buildAboutGroup(window, c);
    buildColorGroup(window, c);
    buildPaletteGroup(window, c);
    buildActionGroup(window, c);
    buildOptionGroup(window, c);
    buildMiscGroup(window, c);
    buildPosterLookGroup(window, c);
    buildStatusBar(window, c);
    // Gives the picture area and the status bar their first geometry. At this size the growth is
    // zero, so the group boxes stay where they were built.
    placeControls(c, kClientSize);
    return c;
}

// Resizing never changes a box's top or height, so the result is the same at any window size. The
// poster look box reaches lowest, at 488 + 132 = 620, which gives 620 + 19 = 639 for the height;
// the width is 795 - (562 - 160) = 393.
QSize minimumClientSize(const WindowControls& c) {
    int bottom = 0;
    for (const QGroupBox* box : {c.aboutGroup, c.colorsGroup, c.paletteGroup, c.actionsGroup,
                                 c.optionsGroup, c.miscGroup, c.posterLookGroup}) {
        // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the added 1.
        bottom = std::max(bottom, box->geometry().bottom() + 1);
    }
    return {kClientSize.width() - (562 - kMinPictureWidth), bottom + kStatusBarHeight};
}

void placeControls(const WindowControls& c, QSize client) {
    // Growth is counted from kClientSize, not from the present positions, so repeated calls do not
    // add up; it is negative for a smaller window. A client of 1000 x 700 gives 205 and 54: the
    // picture area becomes 767 x 672, the columns start at 775 and 847, and the status bar sits at
    // y = 681.
    const int growX = client.width() - kClientSize.width();
    const int growY = client.height() - kClientSize.height();
    // 6 pixels above the picture area and 3 between it and the status bar.
    c.pictureArea->setGeometry(1, 6, std::max(0, 562 + growX),
                               std::max(0, kClientSize.height() - kStatusBarHeight - 9 + growY));
    // These left edges repeat the x values the builders use, so a box moved in its builder has to
    // be moved here as well, or the first placeControls puts it back. The tops are not listed:
    // each box keeps the y it was built with.
    const std::pair<QGroupBox*, int> rightBoxes[] = {
        {c.aboutGroup, 570},   {c.colorsGroup, 570}, {c.paletteGroup, 642},   {c.actionsGroup, 642},
        {c.optionsGroup, 642}, {c.miscGroup, 570},   {c.posterLookGroup, 570}};
    for (const auto& [box, left] : rightBoxes) {
        box->move(left + growX, box->y());
    }
    c.statusBar->setGeometry(0, client.height() - kStatusBarHeight, client.width(),
                             kStatusBarHeight);
}

}  // namespace kamiro
