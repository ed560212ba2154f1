#include "cli/cli_run_host.h"

#include <ostream>

#include "colour/palette_ahead.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "platform/plain_message.h"

namespace kamiro::cli {

void CliRunHost::showSavingStatus(const std::string& text, const std::string&) {
    lastStatus_ = text;
    // Of the texts shown during a run, only the batch's saving notice is worth a line of its own;
    // the final text is printed by the caller.
    if (echo_ != nullptr) {
        *echo_ << text << '\n';
    }
}

void CliRunHost::writeBatchPng(const Bitmap& view, const std::string& path) {
    streamBatchPng(view, path, {});
}

void CliRunHost::streamBatchPng(const Bitmap& view, const std::string& path,
                                const FinishRowsThrough& finishRows) {
    if (!writeResultFile(view, path, batchFormat_, finishRows) && notes_ != nullptr) {
        noteTruecolourPng(*notes_, path);
    }
}

Bitmap posterizePicture(Bitmap picture, const std::string& name, RunHost& host,
                        const std::string* outputFile, std::optional<QuantizedAhead> learned) {
    RunObjects objects;
    objects.reducerImage = std::make_unique<IndexedImage>();
    objects.learnedAhead = std::move(learned);
    objects.loadedBitmap = std::move(picture);
    // The view starts as the picture itself, as after Open, and keeps the picture's transparency
    // mark for the PNG file. Nothing here needs the picture once the run has drawn its result
    // over it, so the loaded bitmap serves as the view instead of a copy of it.
    const int width = objects.loadedBitmap.width();
    const int height = objects.loadedBitmap.height();
    try {
        posterize(objects, objects.loadedBitmap, host, name, outputFile);
    } catch (...) {
        rethrowForPicture(name, width, height);
    }
    return std::move(objects.loadedBitmap);
}

Bitmap posterizeLoading(const std::function<Bitmap(RowWatcher*)>& load, const std::string& name,
                        RunHost& host, const std::string* outputFile) {
    PictureAndPalette read = readQuantizing(load, quantizedPaletteSize(host.settings().colors));
    return posterizePicture(std::move(read.picture), name, host, outputFile,
                            std::move(read.learned));
}

Bitmap posterizeFile(const std::string& path, RunHost& host, const std::string* outputFile) {
    return posterizeLoading([&path](RowWatcher* watcher) { return loadPicture(path, watcher); },
                            path, host, outputFile);
}

void noteTruecolourPng(std::ostream& err, const std::string& file) {
    err << "kamiro-cli: " << file << ": " << kTruecolourPngNote << '\n';
}

void reportFailure(std::ostream& err, const std::string& file, const std::exception& e) {
    // Reading, file-creation and memory errors name their file themselves.
    if (dynamic_cast<const LoadError*>(&e) != nullptr ||
        dynamic_cast<const EFCreateError*>(&e) != nullptr ||
        dynamic_cast<const NotEnoughMemory*>(&e) != nullptr) {
        err << "kamiro-cli: " << plainMessage(e) << '\n';
    } else {
        err << "kamiro-cli: " << file << ": " << plainMessage(e) << '\n';
    }
}

}  // namespace kamiro::cli
