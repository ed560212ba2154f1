#pragma once
// The Kamiro window: its controls, the state its handlers share, and the handlers. Pixels and
// files are the business of the pipeline and io layers; this class holds state and wiring.

#include <QWidget>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "pipeline/run.h"
#include "platform/row_watcher.h"
#include "window_controls.h"

class QMimeData;

namespace kamiro {

struct OpenedPicture;
class RunThread;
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
    // While Preview is ticked, a new run of the open picture, after stopping a run at work.
    // Every control that changes the poster calls it; a control added later connects to it
    // with connectPreview.
    void previewChange();
    // The palette file's dialog, and back to computed colours.
    void choosePaletteFile();
    void clearPaletteFile();

    // The name a pasted picture goes by.
    static constexpr const char* kPastedPictureName = "Pasted picture";

    // The shared state, as the handlers left it.
    const std::string& currentFile() const { return currentFile_; }
    const std::string& outputFile() const { return outputFile_; }
    const std::string& sourceDir() const { return sourceDir_; }
    const std::string& outputDir() const { return outputDir_; }
    // The palette file whose colours the poster takes; empty for computed colours.
    const std::string& paletteFile() const { return paletteFile_; }
    RgbValue outlineColor() const { return outlineColor_; }
    RgbValue backgroundColor() const { return backgroundColor_; }
    bool automating() const { return automating_; }
    const RunObjects* runObjects() const { return runObjects_.get(); }
    const Bitmap& viewBitmap() const { return view_; }
    const Bitmap& thumbnail() const { return thumbnail_; }
    QString statusText() const;
    const WindowControls& controls() const { return c_; }
    // Whether a run works on its thread now (Posterize, Preview or a batch's picture).
    bool runAtWork() const;

    // The end marker a batch leaves in CurrentFile.
    static constexpr const char* kBatchDoneMarker = "dup!";

    // A control whose signal changes the poster: Preview follows it.
    template <typename Sender, typename Signal>
    void connectPreview(Sender* control, Signal signal) {
        connect(control, signal, this, &MainWindow::previewChange);
    }

  signals:
    // A run of the window ended and the window has taken its poster (or its failure).
    void runFinished();
    // The status bar shows another text (each one, however soon the next follows).
    void statusShown(const QString& text);
    // Another palette file was chosen, or the one in use cleared.
    void paletteFileChanged();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The window's side of a run: the settings as the controls stand and texts in the status
    // bar, asked for and told from the run's thread (window_run.cpp).
    class RunEvents;
    struct WindowRun;
    struct BatchWork;
    RunSettings settings();
    void showStatus(const std::string& text);
    // Starts a run of the current picture on the run's thread; with outputFile, a batch's run
    // that writes its result there.
    void startRun(const std::string& outputFile);
    void workOnRun(WindowRun& run);
    void runEnded(WindowRun& run, std::exception_ptr error);
    void interactiveRunEnded(const WindowRun& run, std::exception_ptr error);
    void batchFileEnded(const WindowRun& run, std::exception_ptr error);
    // Open, Posterize, Save and Automate disabled for a run, and back as they were.
    void holdButtons();
    void releaseButtons();
    // What Posterize notes of a run that ended well or failed.
    void posterRunDone();
    void posterRunFailed();
    // A change Preview followed while a run still worked: the new run, now that it ended.
    void startWaitingPreview();
    void followChange();
    // Quit came during a run or a batch, which has ended now.
    void closeIfAsked();
    void connectPreviewChanges();
    // Save's file dialog and writing, for the poster on screen.
    void saveShownPoster();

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
    void readOnThread(const std::string& path);
    void pictureRead(const std::string& path, OpenedPicture& opened, bool shownEarly,
                     std::exception_ptr error);
    void runInteractively();
    // The batch up to its first picture's run; false when it ends before one.
    bool startBatch();
    // The batch's next picture, or its end.
    void nextBatchFile();
    void readBatchPicture();
    void batchPictureRead(OpenedPicture& opened, std::exception_ptr error);
    void showBatchSummary();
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
    // The poster look's and the palette's controls: their first values, the palette file's
    // buttons, the poster's currency and Preview (window_look.cpp).
    void connectPosterLook();
    void showPaletteFile();
    // The values smoothing and the smallest area start at for the picture just opened.
    void scalePosterLookToPicture();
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
    std::string paletteFile_;
    std::vector<NamedColour> paletteColours_;  // those of paletteFile_
    // Whether smoothing and the smallest area took their values for the open picture yet.
    bool reachScaled_ = false;
    bool minAreaScaled_ = false;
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
    // The view a run works into; the view takes it when the run ends, and the last one's pixels
    // stay here for the next run to reuse.
    Bitmap runView_;
    std::array<bool, 4> heldButtons_{};     // Open, Posterize, Save, Automate before the run
    bool notingOptions_ = false;            // the run at work was started as Posterize
    bool couldSave_ = false;                // Save before that run
    std::function<void()> afterPosterRun_;  // what Save does once its run ended well
    bool previewQueued_ = false;            // a change to follow once the event at hand is done
    bool previewWaiting_ = false;           // a change to follow once the run at work ended
    bool closeRequested_ = false;           // Quit during a run: close once it stopped
    std::unique_ptr<BatchWork> batch_;
    // Last: the run's thread is stopped and waited for before anything it works on goes.
    std::unique_ptr<RunThread> thread_;
};

}  // namespace kamiro
