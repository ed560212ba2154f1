#pragma once
// The Kamiro window: its controls, the state its handlers share, and the handlers. Pixels and
// files are the business of the pipeline and io layers; this class holds state and wiring.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialogs.h"
#include "pipeline/run.h"
#include "platform/row_watcher.h"
#include "window_controls.h"

class QMimeData;

namespace kamiro {

struct OpenedPicture;
class ViewZoom;

class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(std::unique_ptr<Dialogs> dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Handlers, one per control.
    void openPicture();
    // Opens path as Open does with a chosen file: the start-up argument and dropped files.
    void openPath(const std::string& path);
    void posterize();
    void saveResult();
    void automate();
    void chooseOutlineColor();
    void chooseBackgroundColor();
    void toggleAbout();
    void quit();
    void disableGreyscale();
    void enableGreyscale();
    // Solid Background wins over Greyscale: checking it unchecks Greyscale, and Greyscale
    // cannot be checked while it is.
    void uncheckGreyscaleUnderSolidBackground();
    void keepGreyscaleOffUnderSolidBackground();
    void toggleTileSize();
    void showTileSize();
    // Posterize as the button starts it, keeping note of the options the poster was made with.
    void posterizeNotingOptions();
    // Ctrl+C: the poster, or the picture before a run, as an image; Ctrl+V: a picture (or a
    // picture file) from the clipboard, opened as Open does.
    void copyPicture();
    void pastePicture();

    // The name a pasted picture goes by.
    static constexpr const char* kPastedPictureName = "Pasted picture";

    // The shared state, as the handlers left it.
    const std::string& currentFile() const { return currentFile_; }
    const std::string& outputFile() const { return outputFile_; }
    const std::string& sourceDir() const { return sourceDir_; }
    const std::string& outputDir() const { return outputDir_; }
    RgbValue outlineColor() const { return outlineColor_; }
    RgbValue backgroundColor() const { return backgroundColor_; }
    bool automating() const { return automating_; }
    const RunObjects* runObjects() const { return runObjects_.get(); }
    const Bitmap& viewBitmap() const { return view_; }
    const Bitmap& thumbnail() const { return thumbnail_; }
    QString statusText() const;
    const WindowControls& controls() const { return c_; }

    // The end marker a batch leaves in CurrentFile.
    static constexpr const char* kBatchDoneMarker = "dup!";

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The window's side of a run: the settings as the controls stand, texts in the status bar,
    // pending events let through (window_run.cpp).
    class RunEvents;
    RunSettings settings();
    void showStatus(const std::string& text);
    // Runs the current picture into the view; returns the pixels removed.
    int runIntoView();

    void connectHandlers();
    // Zoom and compare in the view, and the Ctrl shortcuts.
    void connectView();
    // Runs a handler body; an exception ends it with a message box, never reaching Qt's loop.
    void guarded(const std::function<void()>& body);
    void showError(const std::string& file, const std::exception& error);

    void releaseRunObjects() { runObjects_.reset(); }
    // Reads path with all the window keeps of it, leaving the window untouched.
    OpenedPicture readPicture(const std::string& path);
    OpenedPicture readPicture(const std::function<Bitmap(RowWatcher*)>& load);
    // Makes a read picture the current one; only here the previous picture's objects go.
    void showOpenedPicture(OpenedPicture&& opened);
    void runInteractively();
    void runBatchFile();
    void runBatch();
    void endBatch();
    // Whether the output folder exists or could be made; says why not when it could not.
    bool makeOutputFolder();
    // After a batch: the last poster it showed becomes the current picture's, when it can.
    void keepLastBatchPoster(const std::string& picture);
    // Whether the window may close now; asks during a batch and about an unsaved poster.
    bool mayClose();
    // The status note and the Posterize mark that say whether the options match the poster's.
    void showPosterCurrency();
    bool optionsDifferFromPoster();
    void connectClipboard();
    void connectOptionKeys();
    void connectPosterCurrency();
    std::optional<RgbValue> askColor();
    // The file a drag would open: none while Open is held by a run or a batch.
    std::optional<std::string> droppablePicture(const QMimeData* data) const;
    void openDroppedPicture(const std::string& path);

    std::unique_ptr<Dialogs> dialogs_;
    WindowControls c_;
    Bitmap placeholder_;
    Bitmap view_;
    Bitmap thumbnail_;
    std::unique_ptr<RunObjects> runObjects_;
    RgbValue outlineColor_ = kBlack;
    RgbValue backgroundColor_ = kWhite;
    RgbValue colorDialogColor_ = kBlack;
    std::string sourceDir_;
    std::string outputDir_;
    std::string currentFile_;
    std::string outputFile_;
    bool automating_ = false;
    bool closedDuringBatch_ = false;  // the batch stops after the picture it is working on
    // What the end of a batch restores or keeps.
    struct BatchEnd {
        std::string pictureBefore;  // CurrentFile when the batch started
        bool couldPosterize = false;
        bool couldSave = false;
        bool viewTaken = false;  // a picture of the batch replaced the view and its objects
        std::string lastPoster;  // the picture whose finished poster is on screen
    } batchEnd_;
    std::optional<RunSettings> posterSettings_;  // those of the poster on screen, if one is
    // The settings a run into the view ended with, which drew its frame (or none): Save traces
    // the poster before softening from them. None since the last Open.
    std::optional<RunSettings> viewRunSettings_;
    bool posterUnsaved_ = false;  // a poster made here and not saved since
    bool centred_ = false;
    ViewZoom* zoom_ = nullptr;  // a child of the window
};

}  // namespace kamiro
