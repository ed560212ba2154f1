#pragma once
// The run's host on the command line: fixed settings, no pending events, the last status text
// kept (and the batch's saving notices echoed when asked), batch results written as PNG files (BMP
// with --bmp, indexed PNG with --palette).

#include <exception>
#include <functional>
#include <optional>
#include <iosfwd>
#include <string>

#include "cli/result_format.h"
#include "io/picture_writer.h"
#include "pipeline/run.h"
#include "colour/quantized_ahead.h"
#include "platform/row_watcher.h"

namespace kamiro::cli {

class CliRunHost : public RunHost {
  public:
    // A batch result asked for as an indexed PNG and written as truecolour is noted on notes when
    // given.
    CliRunHost(RunSettings settings, std::ostream* echo, ResultFormat batchFormat = SaveFormat::Png,
               std::ostream* notes = nullptr)
        : settings_(settings), echo_(echo), batchFormat_(batchFormat), notes_(notes) {}

    RunSettings settings() override { return settings_; }
    void setBackgroundColor(RgbValue color) override { settings_.backgroundColor = color; }
    void showStatus(const std::string& text) override { lastStatus_ = text; }
    void showSavingStatus(const std::string& text, const std::string& path) override;
    void writeBatchPng(const Bitmap& view, const std::string& path) override;
    bool writesWhileFinishing() const override { return true; }
    void streamBatchPng(const Bitmap& view, const std::string& path,
                        const FinishRowsThrough& finishRows) override;

    const std::string& lastStatus() const { return lastStatus_; }

  private:
    RunSettings settings_;
    std::ostream* echo_;
    ResultFormat batchFormat_;
    std::ostream* notes_;
    std::string lastStatus_;
};

// Runs a loaded picture as Posterize does after Open; the finished view comes back. name is
// the picture's file for the status texts. In a batch (outputFile given) the run writes it there.
// What a quantizer learned of this picture while it was read spares the run quantizing it.
Bitmap posterizePicture(Bitmap picture, const std::string& name, RunHost& host,
                        const std::string* outputFile,
                        std::optional<QuantizedAhead> learned = std::nullopt);
// The same for the picture load reads (passing on the watcher it is given): when the run will
// quantize, the rows go into the quantizer as the decoder finishes them.
Bitmap posterizeLoading(const std::function<Bitmap(RowWatcher*)>& load, const std::string& name,
                        RunHost& host, const std::string* outputFile);
// The same for the picture in a file.
Bitmap posterizeFile(const std::string& path, RunHost& host, const std::string* outputFile);

// The note for a result asked for as an indexed PNG and written as truecolour.
void noteTruecolourPng(std::ostream& err, const std::string& file);

// "kamiro-cli: " and the message, naming the file unless the message does already.
void reportFailure(std::ostream& err, const std::string& file, const std::exception& e);

}  // namespace kamiro::cli
