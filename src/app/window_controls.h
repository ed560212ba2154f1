#pragma once
// The window's controls: built with their captions, hints, geometry and initial state, and
// placed again when the window changes size.

#include <QSize>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QWidget;

namespace kamiro {

class ColorPanel;
class LinkLabel;
class PictureView;
class UpDown;

// The window as first shown: the classic 795 x 508 grown in height by the poster look's group.
inline constexpr QSize kClientSize(795, 646);
inline constexpr int kStatusBarHeight = 19;

// Each member is named for what it does; the widget's objectName, given beside it, is the name
// tests and tools find it by.
struct WindowControls {
    QScrollArea* pictureArea = nullptr;    // ScrollBox1
    PictureView* pictureView = nullptr;    // Image1
    QGroupBox* aboutGroup = nullptr;       // GroupBox2: About / Original Image
    PictureView* thumbnailView = nullptr;  // Image2
    QGroupBox* aboutPanel = nullptr;       // GroupBox7, covering the thumbnail
    QLabel* titleLabel = nullptr;          // Label3
    QLabel* taglineLabel = nullptr;        // Label4
    QLabel* releaseDateLabel = nullptr;    // Label5
    QLabel* visitLabel = nullptr;          // Label6
    QLabel* forHelpLabel = nullptr;        // Label7
    QLabel* hintsLabel = nullptr;          // Label8
    LinkLabel* homepageLink = nullptr;     // HyperLabel1
    LinkLabel* contactLink = nullptr;      // HyperLabel2
    QGroupBox* colorsGroup = nullptr;      // GroupBox1
    // In the order "2", "4", "8" ... "256": RadioButton8, 7, 1, 2, 3, 4, 5, 6.
    std::array<QRadioButton*, 8> colorButtons{};
    QGroupBox* paletteGroup = nullptr;             // GroupBox3
    ColorPanel* outlineColorPanel = nullptr;       // Panel2
    ColorPanel* backgroundColorPanel = nullptr;    // Panel3
    QLabel* outlineColorLabel = nullptr;           // Label1
    QLabel* backgroundColorLabel = nullptr;        // Label2
    QGroupBox* actionsGroup = nullptr;             // GroupBox4
    QPushButton* openButton = nullptr;             // Button1
    QPushButton* automateButton = nullptr;         // Button6
    QPushButton* saveButton = nullptr;             // Button3
    QPushButton* posterizeButton = nullptr;        // Button2
    QGroupBox* optionsGroup = nullptr;             // GroupBox5
    QCheckBox* noOutlineBox = nullptr;             // CheckBox3
    QCheckBox* solidBackgroundBox = nullptr;       // CheckBox1
    QCheckBox* removeIsolatedPixelsBox = nullptr;  // CheckBox2
    QCheckBox* greyscaleBox = nullptr;             // CheckBox4
    QCheckBox* antialiasingBox = nullptr;          // CheckBox5
    QCheckBox* mosaicBox = nullptr;                // CheckBox6
    UpDown* tileSizeSpinner = nullptr;             // UpDown1
    QLabel* tileSizeLabel = nullptr;               // Label9: the tile size in pixels
    QGroupBox* miscGroup = nullptr;                // GroupBox6
    QPushButton* aboutButton = nullptr;            // Button4
    QPushButton* quitButton = nullptr;             // Button5
    QStatusBar* statusBar = nullptr;               // StatusBar1
    QLabel* statusText = nullptr;
    QProgressBar* batchProgress = nullptr;  // beside the status text while a batch works
    QLabel* saveNote = nullptr;    // after the status text when Save wrote another kind of PNG file
    QLabel* posterNote = nullptr;  // while the options differ from those of the poster shown
    QCheckBox* previewBox = nullptr;  // Preview, at the status bar's right end
    // The poster look and the palette, below the options; each is off as the window starts.
    QGroupBox* posterLookGroup = nullptr;       // PosterLookGroup
    QCheckBox* smoothingBox = nullptr;          // SmoothingBox
    QSpinBox* smoothReachSpinner = nullptr;     // SmoothingReach, in pixels
    QCheckBox* minAreaBox = nullptr;            // SmallestAreaBox
    QSpinBox* minAreaSpinner = nullptr;         // SmallestAreaPixels
    QLabel* outlineWidthLabel = nullptr;        // OutlineWidthLabel
    QSpinBox* outlineWidthSpinner = nullptr;    // OutlineWidth, in pixels
    QCheckBox* bestColoursBox = nullptr;        // BestColoursBox
    QPushButton* paletteFileButton = nullptr;   // PaletteFileButton: the file dialog
    QLabel* paletteFileLabel = nullptr;         // PaletteFileName: the chosen file's name
    QPushButton* clearPaletteButton = nullptr;  // ClearPaletteFile
};

// The palette file label's text with no file chosen.
inline constexpr const char* kNoPaletteFile = "No palette file";

// Creates every control as a child of window (whose font should be set first).
WindowControls buildControls(QWidget* window);

// Anchors: the picture area follows every edge, the group boxes the top-right corner and the
// status bar the bottom edge.
void placeControls(const WindowControls& controls, QSize client);

// The smallest client size that cuts off no control: the group boxes and the status bar keep
// their room, the picture area keeps a width to scroll in.
QSize minimumClientSize(const WindowControls& controls);

// The colour counts of colorButtons, in the same order.
inline constexpr std::array<int, 8> kColorCounts{2, 4, 8, 16, 32, 64, 128, 256};

}  // namespace kamiro
