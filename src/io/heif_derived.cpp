#include "io/heif_derived.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "io/decoders.h"
#include "io/file_descriptor.h"
#include "io/system_reason.h"

namespace kamiro {

namespace {

using Parts = std::unordered_map<std::uint32_t, std::vector<std::uint32_t>>;

[[noreturn]] void damaged(const std::string& why) {
    throw DecodeError("damaged HEIF file (" + why + ")");
}

[[noreturn]] void nestedTooDeep() {
    damaged("grids or overlays nested more than " + std::to_string(kMaxHeifDerivedDepth) + " deep");
}

// libheif's text, through a memory file (the decoding worker may make one and open no other).
std::string listingOf(heif_context* context) {
    const FileDescriptor fd(::memfd_create("kamiro-heif-boxes", MFD_CLOEXEC));
    if (fd.get() < 0) {
        throw DecodeError("the HEIF file's boxes cannot be listed (" + systemReason(errno) + ")");
    }
    heif_context_debug_dump_boxes_to_file(context, fd.get());
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw DecodeError("the HEIF file's boxes cannot be listed (" + systemReason(errno) + ")");
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n =
            ::pread(fd.get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw DecodeError("the HEIF file's boxes cannot be listed");
        }
        done += static_cast<std::size_t>(n);
    }
    return text;
}

// The numbers of text, in order.
std::vector<std::uint32_t> numbersIn(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        std::uint32_t value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error == std::errc()) {
            numbers.push_back(value);
            at = next;
        } else {
            ++at;
        }
    }
    return numbers;
}

// Each derived picture's parts, from the listing's lines
// "reference with type 'dimg' from ID: 1 to IDs: 2 3 4 5". Text a file puts into the listing
// (an item's name) can only add lines of its own, which only makes the file look deeper.
Parts partsIn(std::string_view listing) {
    constexpr std::string_view kFrom = "reference with type 'dimg' from ID: ";
    constexpr std::string_view kTo = " to IDs: ";
    Parts parts;
    for (std::size_t at = listing.find(kFrom); at != std::string_view::npos;
         at = listing.find(kFrom, at + 1)) {
        const std::size_t lineEnd = std::min(listing.find('\n', at), listing.size());
        const std::string_view line =
            listing.substr(at + kFrom.size(), lineEnd - at - kFrom.size());
        const std::size_t to = line.find(kTo);
        std::uint32_t from = 0;
        if (to == std::string_view::npos ||
            std::from_chars(line.data(), line.data() + to, from).ec != std::errc()) {
            continue;
        }
        std::vector<std::uint32_t>& list = parts[from];
        const std::vector<std::uint32_t> more = numbersIn(line.substr(to + kTo.size()));
        list.insert(list.end(), more.begin(), more.end());
        if (list.size() > static_cast<std::size_t>(kMaxHeifParts)) {
            damaged("a grid or overlay of more than " + std::to_string(kMaxHeifParts) +
                    " pictures");
        }
    }
    return parts;
}

// How many derived pictures deep item goes (0 for a coded one); refuses beyond the limit,
// which also stops a picture made of itself.
int depthOf(std::uint32_t item, const Parts& parts, std::unordered_map<std::uint32_t, int>& known,
            int level) {
    const auto it = parts.find(item);
    if (it == parts.end()) {
        return 0;
    }
    if (const auto seen = known.find(item); seen != known.end()) {
        return seen->second;
    }
    if (level > kMaxHeifDerivedDepth) {
        nestedTooDeep();
    }
    int deepest = 0;
    for (const std::uint32_t part : it->second) {
        deepest = std::max(deepest, depthOf(part, parts, known, level + 1));
    }
    const int depth = deepest + 1;
    if (depth > kMaxHeifDerivedDepth) {
        nestedTooDeep();
    }
    known.emplace(item, depth);
    return depth;
}

}  // namespace

void checkDerivedPictures(heif_context* context) {
    const Parts parts = partsIn(listingOf(context));
    std::unordered_map<std::uint32_t, int> known;
    for (const auto& [item, _] : parts) {
        depthOf(item, parts, known, 1);
    }
}

}  // namespace kamiro
