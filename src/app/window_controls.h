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
class QStatusBar;
class QWidget;

namespace kamiro {

class ColorPanel;
class LinkLabel;
class PictureView;
class UpDown;

inline constexpr QSize kClientSize(795, 508);
inline constexpr int kStatusBarHeight = 19;

struct WindowControls {
    QScrollArea* scrollBox1 = nullptr;
    PictureView* image1 = nullptr;
    QGroupBox* groupBox2 = nullptr;  // About / Original Image
    PictureView* image2 = nullptr;
    QGroupBox* groupBox7 = nullptr;  // the About panel covering Image2
    QLabel* label3 = nullptr;
    QLabel* label4 = nullptr;
    QLabel* label5 = nullptr;
    QLabel* label6 = nullptr;
    QLabel* label7 = nullptr;
    QLabel* label8 = nullptr;
    LinkLabel* hyperLabel1 = nullptr;
    LinkLabel* hyperLabel2 = nullptr;
    QGroupBox* groupBox1 = nullptr;  // Colors
    // In the order "2", "4", "8" ... "256": RadioButton8, 7, 1, 2, 3, 4, 5, 6.
    std::array<QRadioButton*, 8> colorButtons{};
    QGroupBox* groupBox3 = nullptr;  // Palette
    ColorPanel* panel2 = nullptr;    // outline colour
    ColorPanel* panel3 = nullptr;    // background colour
    QLabel* label1 = nullptr;
    QLabel* label2 = nullptr;
    QGroupBox* groupBox4 = nullptr;  // Actions
    QPushButton* button1 = nullptr;  // Open
    QPushButton* button6 = nullptr;  // Automate
    QPushButton* button3 = nullptr;  // Save
    QPushButton* button2 = nullptr;  // Posterize
    QGroupBox* groupBox5 = nullptr;  // Options
    QCheckBox* checkBox3 = nullptr;  // No Outline
    QCheckBox* checkBox1 = nullptr;  // Solid Background
    QCheckBox* checkBox2 = nullptr;  // Remove Isolated Pixels
    QCheckBox* checkBox4 = nullptr;  // Greyscale
    QCheckBox* checkBox5 = nullptr;  // Antialiasing
    QCheckBox* checkBox6 = nullptr;  // Mosaic
    UpDown* upDown1 = nullptr;       // tile size
    QLabel* label9 = nullptr;        // tile size in pixels
    QGroupBox* groupBox6 = nullptr;  // Misc.
    QPushButton* button4 = nullptr;  // About
    QPushButton* button5 = nullptr;  // Quit
    QStatusBar* statusBar1 = nullptr;
    QLabel* statusText = nullptr;
    QProgressBar* batchProgress = nullptr;  // beside the status text while a batch works
    QLabel* saveNote = nullptr;  // after the status text when Save wrote another kind of PNG file
    QLabel* posterNote = nullptr;  // while the options differ from those of the poster shown
};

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
