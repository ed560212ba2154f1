#pragma once
// The batch's progress in the status bar: shown for as long as the batch works, however it ends.

class QProgressBar;

namespace kamiro {

class BatchProgress {
  public:
    // Shows bar counting from 0 to files.
    BatchProgress(QProgressBar* bar, int files);
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // One more file done; painted at once, since the batch gives the event loop few chances.
    void fileDone();

  private:
    QProgressBar* bar_;
};

}  // namespace kamiro
