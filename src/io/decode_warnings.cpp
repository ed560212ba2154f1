#include "io/decode_warnings.h"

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
    if (openWarnings != nullptr && openWarnings->texts_.size() < kMaxDecodeWarnings) {
        openWarnings->texts_.push_back(text);
    }
}

}  // namespace kamiro
