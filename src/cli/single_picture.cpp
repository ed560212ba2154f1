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
#include "io/file_names.h"
#include "io/picture_reader.h"
#include "io/picture_writer.h"

namespace kamiro::cli {

namespace {

constexpr const char* kStdStream = "-";

SaveFormat formatOf(const CliOptions& options) {
    if (options.palette)
        return SaveFormat::IndexedPng;
    return options.bmp ? SaveFormat::Bmp : SaveFormat::Png;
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
Bitmap loadFromStandardInput() {
    const std::vector<std::uint8_t> bytes = readStandardInput();
    static constexpr std::uint8_t kPngSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
    const bool png =
        bytes.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, bytes.begin());
    return loadPictureFromMemory(bytes, png ? "standard input.png" : "standard input");
}

Bitmap posterizeInput(const std::string& picture, RunHost& host) {
    if (picture != kStdStream) {
        return posterizeFile(picture, host, nullptr);
    }
    return posterizePicture(loadFromStandardInput(), "standard input", host, nullptr);
}

// False when an indexed PNG was asked for and the truecolour one written.
bool writeResult(const Bitmap& view, const std::string& target, SaveFormat format) {
    if (target != kStdStream) {
        return writePictureFile(view, target, format);
    }
    bool asAsked = true;
    std::vector<std::uint8_t> bytes;
    if (format == SaveFormat::IndexedPng) {
        EncodedPng png = encodeIndexedPng(view);
        bytes = std::move(png.bytes);
        asAsked = png.indexed;
    } else {
        bytes = format == SaveFormat::Bmp ? encodeBmp(view) : encodePng(view);
    }
    std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) {
        throw Error("Cannot write the result to standard output");
    }
    return asAsked;
}

}  // namespace

std::string resultPathFor(const CliOptions& options, const std::string& picture) {
    if (options.output) {
        return *options.output == kStdStream
                   ? *options.output
                   : withSaveExtension(*options.output, formatOf(options));
    }
    if (picture == kStdStream) {
        return kStdStream;
    }
    const std::string stem = picture.size() > 4 ? picture.substr(0, picture.size() - 4) : "";
    return stem + "-kamiro" + (options.bmp ? ".bmp" : ".png");
}

int posterizePictures(const CliOptions& options, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    for (const std::string& picture : options.pictures) {
        const std::string target = resultPathFor(options, picture);
        if (!options.force && target != kStdStream && exists(target)) {
            err << "kamiro-cli: " << target << " exists; use --force to replace it\n";
            exitCode = kExitFailure;
            continue;
        }
        try {
            CliRunHost host(runSettingsFrom(options), nullptr);
            const Bitmap view = posterizeInput(picture, host);
            const bool asAsked = writeResult(view, target, formatOf(options));
            if (!asAsked && !options.quiet) {
                noteTruecolourPng(err, target == kStdStream ? "standard output" : target);
            }
            if (!options.quiet) {
                // Standard output may carry the picture itself.
                (target == kStdStream ? err : out) << host.lastStatus() << '\n';
            }
        } catch (const std::exception& e) {
            reportFailure(err, picture, e);
            exitCode = kExitFailure;
        }
    }
    return exitCode;
}

}  // namespace kamiro::cli
