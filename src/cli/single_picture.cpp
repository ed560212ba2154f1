#include "cli/single_picture.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <ostream>
#include <vector>

#include "cli/cli_run_host.h"
#include "cli/command_line.h"
#include "cli/folders.h"
#include "cli/result_format.h"
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"
#include "io/png_chunks.h"
#include "vector/separations.h"

namespace kamiro::cli {

namespace {

constexpr const char* kStdStream = "-";

// --palette writes indexed PNG; --bmp, or an -o name ending in ".bmp" (any case), BMP; everything
// else PNG. (--palette goes with neither of the others.)
SaveFormat formatFor(const CliOptions& options, const std::string& target) {
    if (options.palette) {
        return SaveFormat::IndexedPng;
    }
    const bool bmpName = target.size() >= 4 && withSaveExtension(target, SaveFormat::Bmp) == target;
    return options.bmp || bmpName ? SaveFormat::Bmp : SaveFormat::Png;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// At most one byte more than a picture file may have, so that an endless stream is refused
// instead of filling memory.
std::vector<std::uint8_t> readStandardInput() {
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (bytes.size() <= kMaxPictureFileBytes &&
           std::cin.read(buffer, sizeof buffer).gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + std::cin.gcount());
    }
    if (bytes.size() > kMaxPictureFileBytes) {
        throw LoadError("Cannot read \"standard input\": more than " +
                        std::to_string(kMaxPictureFileBytes) + " bytes");
    }
    return bytes;
}

// A picture from standard input has no name to choose its reader by, so its first bytes do.
Bitmap loadFromStandardInput(RowWatcher* watcher) {
    const std::vector<std::uint8_t> bytes = readStandardInput();
    const bool png = startsWithPngSignature(bytes);
    return loadPictureFromMemory(bytes, png ? "standard input.png" : "standard input", watcher);
}

// False when an indexed PNG was asked for and the truecolour one written.
bool writeResult(const Bitmap& view, const std::string& target, const ResultFormat& format,
                 const FinishRowsThrough& finishRows) {
    if (target != kStdStream) {
        return writeResultFile(view, target, format, finishRows);
    }
    const EncodedPicture file = encodeResult(view, format, finishRows);
    std::cout.write(reinterpret_cast<const char*>(file.bytes.data()),
                    static_cast<std::streamsize>(file.bytes.size()));
    std::cout.flush();
    if (!std::cout) {
        throw Error("Cannot write the result to standard output");
    }
    return file.asAsked;
}

std::string defaultResultPath(const CliOptions& options, const std::string& picture) {
    if (picture == kStdStream) {
        return kStdStream;
    }
    if (options.svg || options.pdf) {
        return withoutExtension(picture) + "-kamiro" +
               vector::vectorExtension(options.svg ? vector::VectorFormat::Svg
                                                   : vector::VectorFormat::Pdf);
    }
    return withoutExtension(picture) + "-kamiro" + (options.bmp ? ".bmp" : ".png");
}

}  // namespace

std::string resultPathFor(const CliOptions& options, const std::string& picture) {
    if (!options.output) {
        return defaultResultPath(options, picture);
    }
    const std::string& output = *options.output;
    if (output == kStdStream) {
        return output;
    }
    if (namesFolder(output)) {
        if (picture == kStdStream) {
            throw EFCreateError(
                "-o " + output +
                " is a folder, and a picture from standard input has no name for its "
                "result there; give -o a file name");
        }
        return (output.back() == '/' ? output : output + '/') +
               fileNamePart(defaultResultPath(options, picture));
    }
    if (const auto vectorFormat = vectorFormatFor(options, output)) {
        return vector::withVectorExtension(output, *vectorFormat);
    }
    return withSaveExtension(output, formatFor(options, output));
}

namespace {

std::string posterizeInto(const std::string& picture, const ResultTarget& target,
                          const RunSettings& settings) {
    if (picture != kStdStream) {
        return posterizeFile(picture, settings, target);
    }
    return posterizeLoading(loadFromStandardInput, "standard input", settings, target);
}

struct PictureTally {
    int written = 0;
    int failed = 0;
};

// What the result at target is written as; separations are named after it.
ResultFormat resultFormatFor(const CliOptions& options, const std::string& target) {
    const auto vectorFormat = vectorFormatFor(options, target);
    ResultFormat format = vectorFormat ? ResultFormat(vectorSettingsFrom(options, *vectorFormat))
                                       : ResultFormat(formatFor(options, target));
    if (format.vector && format.vector->separations) {
        format.vector->separations->posterName = fileNamePart(target);
        // SVG plates go beside the proof, and are not replaced unasked either.
        if (format.vector->format == vector::VectorFormat::Svg && !options.force) {
            if (const auto plate = vector::existingPlateFile(target)) {
                throw EFCreateError(*plate + " exists; use --force to replace it");
            }
        }
    }
    return format;
}

// One picture to its result file; throws what stops it.
void posterizeOne(const CliOptions& options, const std::string& picture, std::ostream& out,
                  std::ostream& err) {
    const std::string target = resultPathFor(options, picture);
    if (!options.force && target != kStdStream && exists(target)) {
        throw EFCreateError(target + " exists; use --force to replace it");
    }
    if (options.output && options.output->back() == '/') {
        createFolders(*options.output);
    }
    const ResultFormat format = resultFormatFor(options, target);
    bool asAsked = true;
    ResultTarget result;
    result.outputFile = target;
    result.write = [&](const Bitmap& poster, const FinishRowsThrough& finishRows) {
        asAsked = writeResult(poster, target, format, finishRows);
    };
    const std::string finalStatus = posterizeInto(picture, result, runSettingsFrom(options));
    if (options.quiet) {
        return;
    }
    if (!asAsked) {
        noteTruecolourPng(err, target == kStdStream ? "standard output" : target);
    }
    // Standard output may carry the picture itself.
    (target == kStdStream ? err : out) << finalStatus << '\n';
}

}  // namespace

int posterizePictures(const CliOptions& options, std::ostream& out, std::ostream& err) {
    PictureTally tally;
    for (const std::string& picture : options.pictures) {
        try {
            posterizeOne(options, picture, out, err);
            ++tally.written;
        } catch (const std::exception& e) {
            reportFailure(err, picture, e);
            ++tally.failed;
            if (options.stopOnError) {
                break;
            }
        }
    }
    // Several pictures are accounted for as a batch is: every one of them.
    if (options.pictures.size() > 1 && !options.quiet) {
        const int notDone =
            static_cast<int>(options.pictures.size()) - tally.written - tally.failed;
        out << ' ' << tally.written << " written, " << notDone << " skipped, " << tally.failed
            << " failed.\n";
    }
    return tally.failed > 0 ? kExitFailure : kExitOk;
}

}  // namespace kamiro::cli
