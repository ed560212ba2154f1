#include "io/file_names.h"

#include <algorithm>
#include <cctype>

namespace kamiro {

namespace {

constexpr char kSeparator = kPathSeparator;

// The last n characters upper-cased, or empty when the text is shorter than n.
std::string upperTail(const std::string& text, std::size_t n) {
    if (text.size() < n) {
        return {};
    }
    std::string tail = text.substr(text.size() - n);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return tail;
}

// Left-to-right replacement that does not look again at what it put in, so "///" becomes "//".
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

std::string folderPart(const std::string& path) {
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == std::string::npos) {
        return {};
    }
    // The root keeps its separator: the folder of "/x.png" is "/", not "".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string withSaveExtension(const std::string& name, SaveFormat format) {
    const bool bmp = format == SaveFormat::Bmp;
    if (upperTail(name, 4) == (bmp ? ".BMP" : ".PNG")) {
        return name;
    }
    return name + (bmp ? ".bmp" : ".png");
}

std::string proposedSaveName(const std::string& currentFile) {
    return withoutExtension(currentFile);
}

std::string withoutExtension(const std::string& path) {
    const std::size_t nameStart = path.size() - fileNamePart(path).size();
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= nameStart ? path : path.substr(0, dot);
}

bool isPngName(const std::string& name) {
    return upperTail(name, 3) == "PNG";
}

namespace {

// The dotted extensions of the pictures read beyond the original five kinds; the whole extension
// goes when the result is named.
std::size_t newerPictureExtensionLength(const std::string& name) {
    if (upperTail(name, 4) == ".TIF") {
        return 4;
    }
    const std::string tail = upperTail(name, 5);
    for (const char* known : {".JPEG", ".TIFF", ".AVIF", ".HEIC", ".HEIF", ".WEBP"}) {
        if (tail == known) {
            return 5;
        }
    }
    return 0;
}

}  // namespace

bool isAcceptedBatchName(const std::string& name) {
    const std::string tail = upperTail(name, 3);
    return tail == "BMP" || tail == "JPG" || tail == "GIF" || tail == "WMF" || tail == "PNG" ||
           newerPictureExtensionLength(name) > 0;
}

std::string batchOutputFile(const std::string& outputDir, const std::string& name) {
    const std::string full = outputDir + kSeparator + name;
    // photo.jpeg becomes photo.png, not photo.jpng; the original kinds keep their rule.
    const std::size_t newer = newerPictureExtensionLength(name);
    if (newer > 0) {
        return full.substr(0, full.size() - newer) + ".png";
    }
    return (full.size() >= 3 ? full.substr(0, full.size() - 3) : std::string{}) + "png";
}

std::string outputSubfolderName(const std::string& sourceDir, std::uint32_t tick) {
    return replaceAll(sourceDir + "/kamiro_output." + std::to_string(tick), "//", "/");
}

}  // namespace kamiro
