#pragma once
// Where a batch of the window stands between its pictures' runs, which end on their own time.

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "batch_progress.h"
#include "io/batch_plan.h"
#include "main_window.h"

namespace kamiro {

// What became of the batch's files, for the closing texts.
struct BatchTally {
    int written = 0;
    std::vector<std::string> skipped;  // names that are not those of pictures Kamiro reads
    QStringList failed;                // "name: reason"

    QString counts() const {
        return QStringLiteral("%1 written, %2 skipped, %3 failed.")
            .arg(written)
            .arg(skipped.size())
            .arg(failed.size());
    }
    // Success: something written, nothing failed.
    bool done() const { return written > 0 && failed.isEmpty(); }
};

struct MainWindow::BatchWork {
    std::vector<BatchEntry> plan;
    std::size_t next = 0;  // the entry after the one at work
    BatchTally tally;
    std::unique_ptr<BatchProgress> progress;
};

}  // namespace kamiro
