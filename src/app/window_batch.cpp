// Automate: every picture of a folder through Open and a run, each result written as PNG.

#include <QCloseEvent>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "batch_progress.h"
#include "io/batch_plan.h"
#include "io/file_names.h"
#include "main_window.h"
#include "platform/tick.h"

namespace kamiro {

void MainWindow::automate() {
    automating_ = true;
    closedDuringBatch_ = false;
    try {
        runBatch();
    } catch (const std::exception& error) {
        // The batch ends at this file; what it made of the file's objects goes too.
        releaseRunObjects();
        showError(currentFile_, error);
    }
    endBatch();
}

void MainWindow::runBatch() {
    const auto source =
        dialogs_->chooseFolder(this, QStringLiteral("Select source folder"), sourceDir_);
    if (!source) {
        return;
    }
    sourceDir_ = *source;
    outputDir_ = dialogs_->chooseNewOrExistingFolder(this, QStringLiteral("Select output folder"),
                                                     sourceDir_);
    if (outputDir_.empty()) {
        return;
    }
    if (outputDir_ == sourceDir_) {
        outputDir_ = outputSubfolderName(sourceDir_, tickCount());
        std::error_code ignored;  // a folder that cannot be made shows when the first save fails
        std::filesystem::create_directory(std::filesystem::path(outputDir_), ignored);
    }
    const std::vector<BatchEntry> plan = planBatch(sourceDir_, outputDir_);
    if (plan.empty()) {
        return;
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
            return;
        }
    }
    c_.button3->setEnabled(false);
    c_.button2->setEnabled(false);
    c_.button1->setEnabled(false);
    c_.button6->setEnabled(false);
    // The picture open before the batch stops being current; its objects would only linger.
    releaseRunObjects();
    const auto accepted = std::count_if(plan.begin(), plan.end(),
                                        [](const BatchEntry& entry) { return entry.accepted; });
    BatchProgress progress(c_.batchProgress, static_cast<int>(accepted));
    for (const BatchEntry& entry : plan) {
        if (closedDuringBatch_) {
            return;
        }
        currentFile_ = entry.currentFile;
        outputFile_ = entry.outputFile;
        if (entry.accepted) {
            loadCurrentPicture();
            progress.fileDone();
        }
    }
    showStatus(" Done. Files saved succesfully to " + folderPart(outputFile_));
    // Pictures whose results share a name (photo.jpg, photo.png): the later file stays; say so.
    QString replacedText;
    for (const ReplacedResult& r : replacedResults(plan, acceptedEntries(plan))) {
        replacedText += QStringLiteral("\n%1 by %2 (%3)")
                            .arg(QString::fromStdString(plan[r.replaced].name),
                                 QString::fromStdString(plan[r.by].name),
                                 QString::fromStdString(fileNamePart(plan[r.by].outputFile)));
    }
    if (!replacedText.isEmpty()) {
        dialogs_->showInformation(this, QStringLiteral("These pictures' results were replaced by a later "
                                                 "picture's result of the same name:") +
                                      replacedText);
    }
}

// Closing ends the program. A batch at work learns of it while its run lets events through; it
// finishes the picture it is on, so that every file written stays whole, and starts no other.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (automating_) {
        closedDuringBatch_ = true;
    }
    QWidget::closeEvent(event);
}

void MainWindow::endBatch() {
    automating_ = false;
    c_.button1->setEnabled(true);
    c_.button6->setEnabled(true);
    currentFile_ = kBatchDoneMarker;
}

}  // namespace kamiro
