#pragma once
// What a drag onto the window carries, as far as opening a picture is concerned.

#include <optional>
#include <string>

class QMimeData;

namespace kamiro {

// The local file a drag carries when it carries exactly one URL and that URL names a local file;
// nothing for several URLs, remote URLs, folders or plain text.
std::optional<std::string> droppedFile(const QMimeData* data);

}  // namespace kamiro
