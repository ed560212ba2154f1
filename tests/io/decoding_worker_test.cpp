// The reader's side of the decoding worker: whatever a worker does (hangs, crashes, says too
// much, lies about its picture, runs out of memory), the reader answers with one DecodeError line
// and nothing else. Stand-in workers are small shell scripts; the real worker's sandbox is
// checked by its own test mode.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "io/decode_warnings.h"
#include "io/decoding_worker.h"
#include "io/file_descriptor.h"
#include "support/child_process.h"

namespace kamiro {
namespace {

namespace fs = std::filesystem;

// printf's octal escapes for a record head: magic, kind, width, height, reason bytes, memory a
// pixel in hundredths of a byte.
std::string head(std::uint32_t kind, std::uint32_t width, std::uint32_t height,
                 std::uint32_t reason, std::uint32_t hundredths = 0) {
    // The four letters go out as they are and each number as four escapes, so a head is 24 bytes
    // once printf has run. Escapes also let the shell text carry zero bytes.
    std::string out = "KAMD";
    for (std::uint32_t value : {kind, width, height, reason, hundredths}) {
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first: 70000 is 0x11170 and becomes \160\021\001\000.
            const unsigned byte = (value >> (8 * i)) & 0xFF;
            std::array<char, 8> octal{};
            // Always three octal digits, so a digit that follows the head in a script is not taken
            // into the last escape.
            std::snprintf(octal.data(), octal.size(), "\\%03o", byte);
            out += octal.data();
        }
    }
    return out;
}

// Gives each test a folder named by process id, so test processes running side by side do not
// remove each other's scripts. The folder goes with everything in it when the test ends.
class WorkerAnswers : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kamiro-worker-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A stand-in worker running script.
    fs::path workerRunning(const std::string& script) {
        // The count goes up first, so the names start at worker-1 and no script overwrites an
        // earlier one of the same test.
        const fs::path program = dir_ / ("worker-" + std::to_string(++count_));
        {
            // The inner block closes the stream before the program is run: the script is then
            // whole on disk, and Linux refuses to execute a file still open for writing.
            std::ofstream out(program);
            out << "#!/bin/sh\n" << script << "\n";
        }
        ::chmod(program.c_str(), 0700);
        return program;
    }

    // The reason a stand-in worker's decoding ends in.
    std::string reasonFor(const std::string& script) {
        const fs::path program = workerRunning(script);
        const std::vector<std::uint8_t> file{1, 2, 3};
        try {
            (void)decodeInWorker(file, program.string(), WorkerTime{0.3, 1.0, 0.0});
        } catch (const DecodeError& e) {
            return e.what();
        }
        // Matches no expected reason, so a decoding that wrongly succeeds shows up as a mismatch.
        return "a picture";
    }

    fs::path dir_;
    int count_ = 0;
};

// Scripts write records to descriptor 3. The first number of a head is the record's kind: 1 a size
// ahead of the work, 2 a picture, 3 a refusal with its text, 4 out of memory, 6 a warning.
TEST_F(WorkerAnswers, EachFailureOfTheWorkerIsOneLineOfReason) {
    struct Case {
        const char* what;
        std::string script;
        std::string reason;
    };
    // With exec, sleep takes the place of the shell, so the process started is itself the one that
    // hangs. The reason length must agree with the text behind the head: "no pixels" is 9 bytes,
    // and the control byte case is 3 (escape, bracket, 2). The cut record stops after 5 of 24
    // bytes.
    const std::vector<Case> cases = {
        {"hangs", "exec sleep 30", "the decoder stopped (time limit)"},
        {"hangs after its size", "printf '" + head(1, 8, 8, 0) + "' >&3; exec sleep 30",
         "the decoder stopped (time limit)"},
        {"crashes", "kill -SEGV $$", "the decoder stopped (crash)"},
        {"ends without a word", "exit 0", "the decoder stopped (crash)"},
        {"says nonsense", "printf 'nonsense, nonsense, nonsense' >&3",
         "the decoder stopped (broken answer)"},
        {"cuts its record", "printf 'KAMD\\002' >&3", "the decoder stopped (broken answer)"},
        {"claims a picture over the limits", "printf '" + head(2, 70000, 8, 0) + "' >&3",
         "the decoder stopped (broken answer)"},
        {"claims a picture it did not write", "printf '" + head(2, 8, 8, 0) + "' >&3",
         "the decoder stopped (broken answer)"},
        {"answers twice", "printf '" + head(4, 0, 0, 0) + head(4, 0, 0, 0) + "' >&3",
         "the decoder stopped (broken answer)"},
        {"sends control bytes", "printf '" + head(3, 0, 0, 3) + "\\033[2' >&3",
         "the decoder stopped (broken answer)"},
        {"says too much", "yes 'KAMD' >&3", "the decoder stopped (broken answer)"},
        {"runs out of memory", "printf '" + head(4, 0, 0, 0) + "' >&3",
         "the picture needs more memory than it declares"},
        {"refuses the file", "printf '" + head(3, 0, 0, 9) + "no pixels' >&3", "no pixels"},
        {"warns after its answer",
         "printf '" + head(3, 0, 0, 1) + "x" + head(6, 0, 0, 1) + "y' >&3",
         "the decoder stopped (broken answer)"},
        {"warns with a size", "printf '" + head(6, 8, 8, 1) + "y' >&3",
         "the decoder stopped (broken answer)"},
        {"warns without end",
         "for i in 1 2 3 4 5 6 7 8 9; do printf '" + head(6, 0, 0, 1) + "y'; done >&3",
         "the decoder stopped (broken answer)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reasonFor(c.script), c.reason) << c.what;
    }
}

// Pixels travel on standard output, apart from the record on descriptor 3. At 3 bytes a pixel, 2
// pixels fill 6 bytes, and the two zeros pad the row to a multiple of 4.
TEST_F(WorkerAnswers, APictureOfTheRightSizeComesBack) {
    // 2 x 1 pixels: one row of 6 bytes padded to 8.
    const std::string script = "printf '\\001\\002\\003\\004\\005\\006\\000\\000' >&1; printf '" +
                               head(2, 2, 1, 0) + "' >&3";
    const fs::path program = dir_ / "worker-picture";
    {
        std::ofstream out(program);
        out << "#!/bin/sh\n" << script << "\n";
    }
    ::chmod(program.c_str(), 0700);
    const std::vector<std::uint8_t> file{1};
    const Bitmap picture = decodeInWorker(file, program.string(), WorkerTime{});
    // Fatal checks, because the row comparison below reads 6 bytes and would run past the row of a
    // narrower picture.
    ASSERT_EQ(picture.width(), 2);
    ASSERT_EQ(picture.height(), 1);
    // The two padding bytes are left out of the comparison.
    EXPECT_EQ(std::vector<std::uint8_t>(picture.row(0), picture.row(0) + 6),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

// Warnings the worker raises ahead of its picture come to the reader's thread with it; those of
// a worker whose picture does not come are not heard.
TEST_F(WorkerAnswers, WarningsComeWithThePictureOnly) {
    // The length 5 counts the bytes of "odd 1". The warning stands ahead of the final record, as
    // the protocol asks; one behind it is a broken answer in the table of failures above.
    const std::string warning = head(6, 0, 0, 5) + "odd 1";
    const std::string picture = "printf '\\001\\002\\003\\004\\005\\006\\000\\000' >&1; printf '" +
                                warning + head(2, 2, 1, 0) + "' >&3";
    const std::vector<std::uint8_t> file{1};
    {
        const DecodeWarnings heard;
        (void)decodeInWorker(file, workerRunning(picture).string(), WorkerTime{});
        EXPECT_EQ(heard.texts(), std::vector<std::string>{"odd 1"});
    }
    // A fresh collection, opened after the first has closed, so that the warning already heard
    // cannot be mistaken for one from the failing worker.
    const DecodeWarnings heard;
    EXPECT_THROW(
        (void)decodeInWorker(
            file, workerRunning("printf '" + warning + head(4, 0, 0, 0) + "' >&3").string(),
            WorkerTime{}),
        DecodeError);
    EXPECT_TRUE(heard.texts().empty());
}

// The planner's question: a size and the memory a pixel when the worker states them, none
// (the planner's estimate of an unreadable file) whatever else it does.
TEST_F(WorkerAnswers, AHeaderSizeOrNoneWhateverTheWorkerDoes) {
    const FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(file.get(), 0);
    const auto sizeFrom = [&](const std::string& script) {
        return headerSizeInWorker(file.get(), workerRunning(script).string(),
                                  WorkerTime{0.3, 1.0, 0.0});
    };
    // 2600 hundredths of a byte are 26.0 bytes a pixel, a value a double holds exactly, so plain
    // equality is enough.
    const auto stated = sizeFrom("printf '" + head(5, 40000, 3, 0, 2600) + "' >&3");
    ASSERT_TRUE(stated);
    EXPECT_EQ(stated->width, 40000);
    EXPECT_EQ(stated->height, 3);
    EXPECT_EQ(stated->runBytesPerPixel, 26.0);

    // A correct answer does not count if the worker then crashes or answers again. Kinds 1 and 2
    // carry a size too, but only kind 5 answers this question. 10001 hundredths are 100.01 bytes a
    // pixel.
    const std::vector<std::pair<const char*, std::string>> failures = {
        {"hangs", "exec sleep 30"},
        {"crashes after its answer", "printf '" + head(5, 4, 3, 0) + "' >&3; kill -SEGV $$"},
        {"refuses the file", "printf '" + head(3, 0, 0, 2) + "no' >&3"},
        {"declares a size to be bounded by", "printf '" + head(1, 4, 3, 0) + "' >&3"},
        {"answers with a picture", "printf '" + head(2, 1, 1, 0) + "' >&3"},
        {"states a size of nothing", "printf '" + head(5, 0, 3, 0) + "' >&3"},
        {"states too much memory a pixel", "printf '" + head(5, 4, 3, 0, 10001) + "' >&3"},
        {"answers twice", "printf '" + head(5, 4, 3, 0) + head(5, 4, 3, 0) + "' >&3"},
        {"cannot be started", "exec /nonexistent-program"},
    };
    for (const auto& [what, script] : failures) {
        EXPECT_FALSE(sizeFrom(script)) << what;
    }
    // Here the program itself does not exist; in the last case above the shell starts and its exec
    // fails.
    EXPECT_FALSE(headerSizeInWorker(file.get(), (dir_ / "missing").string(), WorkerTime{}));
}

// Runs the real worker, looked up beside the test's own executable so that the current folder does
// not matter. Its exit code is the verdict, and its error output is shown on failure.
TEST(WorkerSandbox, RefusesFilesSocketsOtherDescriptorsAndProcessesAndBoundsMemoryFiles) {
    std::array<char, 4096> self{};
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(n, 0);
    const fs::path worker =
        fs::path(std::string(self.data(), static_cast<std::size_t>(n))).parent_path() /
        "kamiro-decoder";
    const testing::ChildResult r = testing::runChild(worker.string(), {"--check-sandbox"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace kamiro
