/*
 * Runs one picture from loading to its final text and words failures for the error stream.
 * posterizeFile only supplies a loader to posterizeLoading, which reads the picture, builds the
 * poster and lets the target write it while finishing rows on demand. A failure after the reading
 * passes through rethrowForPicture with the picture's name and size; reportFailure decides whether
 * a message still needs the file's name in front.
 */
#include "cli/cli_run_host.h"

#include <ostream>

#include "colour/palette_ahead.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "pipeline/run_texts.h"
#include "platform/plain_message.h"
#include "platform/tick.h"

namespace kamiro::cli {

std::string posterizeLoading(const std::function<Bitmap(RowWatcher*)>& load,
                             const std::string& name, const RunSettings& settings,
                             const ResultTarget& target) {
    // The user's own colours need no octree palette to be learned while the picture is read.
    const int learnedSize =
        settings.palette.fileColours.empty() ? quantizedPaletteSize(settings.colors) : 0;
    PictureAndPalette read = readQuantizing(load, learnedSize);
    // The processing time covers the run and the writing, not the reading.
    const std::uint32_t startTick = tickCount();
    // Taken now because read.picture is moved into the run below, while the catch block still
    // needs the size.
    const int width = read.picture.width();
    const int height = read.picture.height();
    StageTexts texts(name, [](const std::string&) {});
    int removed = 0;
    try {
        PosterRows poster =
            posterizeRows(std::move(read.picture), std::move(read.learned), settings, texts);
        // saving may be left empty, but write is called without a check, so a target has to set
        // it.
        if (target.saving) {
            target.saving(savingText(target.outputFile));
        }
        target.write(poster.picture(), [&poster](int row) { poster.finishThrough(row); });
        poster.take();
        removed = poster.removedPixels();
    } catch (...) {
        rethrowForPicture(name, width, height);
    }
    return finalText(name, millisecondsSince(startTick), removed);
}

std::string posterizeFile(const std::string& path, const RunSettings& settings,
                          const ResultTarget& target) {
    return posterizeLoading([&path](RowWatcher* watcher) { return loadPicture(path, watcher); },
                            path, settings, target);
}

// Reading, file-creation and memory errors for a picture name their file themselves.
bool namesItsFile(const std::exception& e) {
    // Exceptions outside the program's own Error type, such as std::bad_alloc, carry no kind to
    // judge by and get the file's name in front.
    const auto* error = dynamic_cast<const Error*>(&e);
    if (error == nullptr) {
        return false;
    }
    switch (error->kind()) {
        case ErrorKind::CannotRead:
        case ErrorKind::CannotCreateFile:
        case ErrorKind::PictureOutOfMemory:
            return true;
        default:
            return false;
    }
}

void noteTruecolourPng(std::ostream& err, const std::string& file) {
    err << "kamiro-cli: " << file << ": " << kTruecolourPngNote << '\n';
}

void reportFailure(std::ostream& err, const std::string& file, const std::exception& e) {
    if (namesItsFile(e)) {
        err << "kamiro-cli: " << plainMessage(e) << '\n';
    } else {
        err << "kamiro-cli: " << file << ": " << plainMessage(e) << '\n';
    }
}

}  // namespace kamiro::cli
