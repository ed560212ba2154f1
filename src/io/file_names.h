#pragma once
// File-name rules of Open, Save and the folder batch: plain string operations on full paths.

#include <cstdint>
#include <string>

#include "io/picture_writer.h"
#include "platform/path_parts.h"  // fileNamePart

namespace kamiro {

// The folder part of a path (without the trailing separator).
std::string folderPart(const std::string& path);

// Name with ".bmp"/".png" appended unless its last four characters, upper-cased, already are
// ".BMP"/".PNG".
std::string withSaveExtension(const std::string& name, SaveFormat format);
// Save's proposal: the current file without its extension, whatever its length (withoutExtension).
std::string proposedSaveName(const std::string& currentFile);
// The path without its file name's extension (from the name's last dot on); a name without a
// dot, or whose only dot starts it (".profile"), is kept whole. For the command line's default
// result name.
std::string withoutExtension(const std::string& path);
// Whether the last three characters, upper-cased, name a file the PNG reader takes.
bool isPngName(const std::string& name);

// Batch rules.
// BMP, JPG, GIF, WMF, PNG by the last three characters; .jpeg, .tif, .tiff, .avif, .heic, .heif
// and .webp by the whole extension; any case.
bool isAcceptedBatchName(const std::string& name);
std::string batchOutputFile(const std::string& outputDir, const std::string& name);
std::string outputSubfolderName(const std::string& sourceDir, std::uint32_t tick);

}  // namespace kamiro
