// Automate: every picture of a folder through Open and a run, each result written as PNG.

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <filesystem>

#include "batch_progress.h"
#include "batch_work.h"
#include "io/batch_plan.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "main_window.h"
#include "opened_picture.h"
#include "picture_view.h"
#include "platform/plain_message.h"
#include "platform/tick.h"
#include "remembered.h"
#include "run_thread.h"
#include "window_run.h"

namespace kamiro {

namespace {

QString failureText(const BatchEntry& entry, const std::exception& error) {
    const QString message = QString::fromStdString(plainMessage(error));
    const QString path = QString::fromStdString(entry.currentFile);
    return message.contains(path)
               ? message
               : QString::fromStdString(entry.name) + QStringLiteral(": ") + message;
}

// Pictures whose results share a name (photo.jpg, photo.png): the later file stays; say so.
QString replacedText(const std::vector<BatchEntry>& plan) {
    QString text;
    for (const ReplacedResult& r : replacedResults(plan, acceptedEntries(plan))) {
        text += QStringLiteral("\n%1 by %2 (%3)")
                    .arg(QString::fromStdString(plan[r.replaced].name),
                         QString::fromStdString(plan[r.by].name),
                         QString::fromStdString(fileNamePart(plan[r.by].outputFile)));
    }
    if (text.isEmpty()) {
        return text;
    }
    return QStringLiteral(
               "These pictures' results were replaced by a later picture's result of "
               "the same name:") +
           text;
}

}  // namespace

void MainWindow::automate() {
    if (thread_->working()) {
        return;
    }
    automating_ = true;
    closedDuringBatch_ = false;
    batchEnd_ = BatchEnd{};
    batchEnd_.pictureBefore = currentFile_;
    batchEnd_.couldPosterize = c_.posterizeButton->isEnabled();
    batchEnd_.couldSave = c_.saveButton->isEnabled();
    bool started = false;
    try {
        started = startBatch();
    } catch (const std::exception& error) {
        showError(currentFile_, error);
    }
    if (!started) {
        endBatch();
    }
}

bool MainWindow::makeOutputFolder() {
    if (outputDir_ == sourceDir_) {
        outputDir_ = outputSubfolderName(sourceDir_, tickCount());
    }
    // A new folder typed into the picker, or the subfolder for results beside their pictures.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(outputDir_), ec);
    if (std::filesystem::is_directory(std::filesystem::path(outputDir_), ec)) {
        return true;
    }
    dialogs_->showError(
        this, QStringLiteral("Cannot create folder %1").arg(QString::fromStdString(outputDir_)));
    return false;
}

bool MainWindow::startBatch() {
    if (sourceDir_.empty()) {
        sourceDir_ = rememberedFolder(FolderUse::Automate);
    }
    const auto source =
        dialogs_->chooseFolder(this, QStringLiteral("Select source folder"), sourceDir_);
    if (!source) {
        return false;
    }
    sourceDir_ = *source;
    rememberFolder(FolderUse::Automate, sourceDir_);
    outputDir_ = dialogs_->chooseNewOrExistingFolder(this, QStringLiteral("Select output folder"),
                                                     sourceDir_);
    if (outputDir_.empty() || !makeOutputFolder()) {
        return false;
    }
    std::vector<BatchEntry> plan = planBatch(sourceDir_, outputDir_);
    if (plan.empty()) {
        return false;
    }
    const std::vector<std::string> replaced = existingOutputFiles(plan);
    if (!replaced.empty()) {
        const QString question = QString::number(replaced.size()) +
                                 QStringLiteral(
                                     " file(s) in %1 would be replaced, the first being %2.\n"
                                     "Do you want to replace them?")
                                     .arg(QString::fromStdString(outputDir_),
                                          QString::fromStdString(fileNamePart(replaced.front())));
        if (!dialogs_->confirm(this, question)) {
            showStatus(" No files saved: the batch was cancelled.");
            return false;
        }
    }
    c_.saveButton->setEnabled(false);
    c_.posterizeButton->setEnabled(false);
    c_.openButton->setEnabled(false);
    c_.automateButton->setEnabled(false);
    const auto accepted = std::count_if(plan.begin(), plan.end(),
                                        [](const BatchEntry& entry) { return entry.accepted; });
    batch_ = std::make_unique<BatchWork>();
    batch_->plan = std::move(plan);
    batch_->progress =
        std::make_unique<BatchProgress>(c_.batchProgress, static_cast<int>(accepted));
    nextBatchFile();
    return true;
}

// The entries up to the next picture whose run starts; after the last, the closing texts.
void MainWindow::nextBatchFile() {
    try {
        BatchWork& batch = *batch_;
        while (batch.next < batch.plan.size()) {
            if (closedDuringBatch_) {
                endBatch();
                return;
            }
            const BatchEntry& entry = batch.plan[batch.next++];
            currentFile_ = entry.currentFile;
            outputFile_ = entry.outputFile;
            if (!entry.accepted) {
                batch.tally.skipped.push_back(entry.name);
                continue;
            }
            readBatchPicture();
            return;  // batchPictureRead goes on once it is read
        }
        showBatchSummary();
    } catch (const std::exception& error) {
        // The batch ends here; what it made of the file's objects goes too.
        if (batchEnd_.viewTaken) {
            releaseRunObjects();
        }
        showError(currentFile_, error);
    }
    endBatch();
}

// The picture is read on the run's thread too, the window untouched until it is.
void MainWindow::readBatchPicture() {
    auto opened = std::make_shared<OpenedPicture>();
    const std::string path = currentFile_;
    const int paletteSize = quantizedPaletteSize(settings().colors);
    const QSize thumbnailSize = c_.thumbnailView->size();
    const double pixelRatio = c_.thumbnailView->devicePixelRatioF();
    thread_->start(
        [opened, path, paletteSize, thumbnailSize, pixelRatio] {
            *opened = readOpenedPicture(
                [&path](RowWatcher* watcher) { return loadPicture(path, watcher); }, paletteSize,
                thumbnailSize, pixelRatio);
        },
        [this, opened](std::exception_ptr error) { batchPictureRead(*opened, error); });
    c_.pictureArea->setCursor(Qt::WaitCursor);
}

// A picture that cannot be read, posterized or written is reported at the end; the others are
// still done.
void MainWindow::batchPictureRead(OpenedPicture& opened, std::exception_ptr error) {
    c_.pictureArea->unsetCursor();
    BatchWork& batch = *batch_;
    const BatchEntry& entry = batch.plan[batch.next - 1];
    try {
        if (error) {
            std::rethrow_exception(error);
        }
        batchEnd_.viewTaken = true;
        batchEnd_.lastPoster.clear();
        showOpenedPicture(std::move(opened));
        startRun(outputFile_);
        return;  // the run's end comes back to batchFileEnded
    } catch (const std::exception& failure) {
        if (batchEnd_.viewTaken) {
            releaseRunObjects();
        }
        batch.tally.failed << failureText(entry, failure);
    }
    batch.progress->fileDone();
    nextBatchFile();
}

void MainWindow::batchFileEnded(const WindowRun& run, std::exception_ptr error) {
    BatchWork& batch = *batch_;
    const BatchEntry& entry = batch.plan[batch.next - 1];
    if (error) {
        try {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                rethrowForPicture(run.currentFile, run.width, run.height);
            }
        } catch (const std::exception& failure) {
            batch.tally.failed << failureText(entry, failure);
        }
    } else {
        batchEnd_.lastPoster = entry.currentFile;
        ++batch.tally.written;
    }
    // A batch run ends the life of its file's objects; the next Open makes new ones.
    releaseRunObjects();
    c_.pictureView->update();
    batch.progress->fileDone();
    nextBatchFile();
}

void MainWindow::showBatchSummary() {
    const std::vector<BatchEntry>& plan = batch_->plan;
    const BatchTally& tally = batch_->tally;
    QString summary = tally.counts();
    if (tally.done()) {
        // Without the status text's leading blank, which the status line gets back below.
        summary =
            QString::fromStdString(batchDoneText(outputDir_)).mid(1) + QLatin1Char('\n') + summary;
    }
    // The status is the summary's first line, with the blank every status text starts with.
    c_.statusText->setText(QLatin1Char(' ') + summary.section(QLatin1Char('\n'), 0, 0));
    c_.saveNote->hide();
    if (!tally.skipped.empty()) {
        QStringList names;
        for (const std::string& name : tally.skipped) {
            names << QString::fromStdString(name);
        }
        summary += QStringLiteral("\nSkipped, not named as a picture: ") +
                   names.join(QStringLiteral(", "));
    }
    if (!tally.failed.isEmpty()) {
        summary += QStringLiteral("\nFailed:\n") + tally.failed.join(QLatin1Char('\n'));
    }
    if (const QString replacedNote = replacedText(plan); !replacedNote.isEmpty()) {
        summary += QStringLiteral("\n\n") + replacedNote;
    }
    if (tally.done()) {
        dialogs_->showInformation(this, summary);
    } else {
        dialogs_->showError(this, summary);
    }
}

// Closing ends the program. A batch at work finishes the picture it is on, so that every file
// written stays whole, and starts no other; a run of Posterize or Preview stops at its next
// stage. The window closes once they have ended.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeRequested_ && !mayClose()) {
        event->ignore();
        return;
    }
    if (automating_) {
        closedDuringBatch_ = true;
    }
    if (automating_ || thread_->working()) {
        closeRequested_ = true;
        if (!automating_) {
            thread_->requestStop();
        }
        event->ignore();
        return;
    }
    closeRequested_ = false;
    QWidget::closeEvent(event);
}

// The controls come back as they were: the picture open before stays current when the batch
// showed none of its own, and the last poster the batch made stays workable when it can.
void MainWindow::endBatch() {
    automating_ = false;
    batch_.reset();
    c_.openButton->setEnabled(true);
    c_.automateButton->setEnabled(true);
    if (!batchEnd_.viewTaken) {
        currentFile_ = batchEnd_.pictureBefore;
        c_.posterizeButton->setEnabled(batchEnd_.couldPosterize);
        c_.saveButton->setEnabled(batchEnd_.couldSave);
        closeIfAsked();
        return;
    }
    currentFile_ = kBatchDoneMarker;
    if (!batchEnd_.lastPoster.empty() && !closedDuringBatch_) {
        keepLastBatchPoster(batchEnd_.lastPoster);
    }
    closeIfAsked();
}

// The poster stays as the batch wrote it; the picture is read again for the objects Posterize
// starts from. When it cannot be, the window is left as after any batch.
void MainWindow::keepLastBatchPoster(const std::string& picture) {
    try {
        OpenedPicture opened = readPicture(picture);
        runObjects_ = std::move(opened.objects);
        thumbnail_ = std::move(opened.thumbnail);
    } catch (const std::exception&) {
        return;
    }
    c_.thumbnailView->update();
    currentFile_ = picture;
    posterSettings_ = settings();
    posterUnsaved_ = false;
    c_.posterizeButton->setEnabled(true);
    c_.saveButton->setEnabled(true);
}

}  // namespace kamiro
