#include "io/decode_warnings.h"

#include <algorithm>
#include <utility>

namespace kamiro {

namespace {

thread_local DecodeWarnings* openWarnings = nullptr;

}  // namespace

DecodeWarnings::DecodeWarnings() : outer_(openWarnings) {
    openWarnings = this;
}

DecodeWarnings::~DecodeWarnings() {
    openWarnings = outer_;
}

void DecodeWarnings::passOn() {
    for (const std::string& text : texts_) {
        if (outer_ != nullptr && outer_->texts_.size() < kMaxDecodeWarnings) {
            outer_->texts_.push_back(text);
        }
    }
    texts_.clear();
}

void warnWhileDecoding(const std::string& text) {
    if (openWarnings == nullptr || openWarnings->texts_.size() >= kMaxDecodeWarnings) {
        return;
    }
    // Library messages may quote bytes of the file (a tag's name); a terminal shows the warning.
    std::string plain = text;
    std::replace_if(
        plain.begin(), plain.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '?');
    openWarnings->texts_.push_back(std::move(plain));
}

}  // namespace kamiro
