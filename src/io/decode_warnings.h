#pragma once
// Warnings raised while a picture is decoded: what its file got wrong without making it
// unreadable (a colour profile that cannot be used). A decoder says what went wrong; the reader
// that called it names the file and hands the line on to whoever listens (picture_reader.h).

#include <string>
#include <vector>

namespace kamiro {

// The most warnings one picture gives; more are dropped.
inline constexpr std::size_t kMaxDecodeWarnings = 8;

// Adds a warning to the collection open on this thread, its bytes outside printable ASCII made
// '?'; dropped when none is open.
void warnWhileDecoding(const std::string& text);

// Collects the warnings raised on this thread while it lives. Collections nest: an inner one
// hides the outer one until it goes.
class DecodeWarnings {
  public:
    DecodeWarnings();
    ~DecodeWarnings();
    DecodeWarnings(const DecodeWarnings&) = delete;
    DecodeWarnings& operator=(const DecodeWarnings&) = delete;

    const std::vector<std::string>& texts() const { return texts_; }
    // Hands the warnings collected so far to the collection this one hides: for a decoder that
    // may try a file twice and must warn once.
    void passOn();

  private:
    friend void warnWhileDecoding(const std::string& text);
    std::vector<std::string> texts_;
    DecodeWarnings* outer_;
};

}  // namespace kamiro
