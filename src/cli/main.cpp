// kamiro-cli: the posterize run without a window.

#include <exception>
#include <iostream>
#include <mutex>
#include <string>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/result_format.h"
#include "cli/single_picture.h"
#include "io/picture_reader.h"
#include "platform/plain_message.h"

int main(int argc, char** argv) {
    using namespace kamiro::cli;
    kamiro::setUpPictureReading();
    CliOptions options;
    try {
        // Tests whether a code is present, not its value, so the 0 of shown help stops the program
        // too.
        if (const auto stop = parseCommandLine(argc, argv, options)) {
            return *stop;
        }
        if (!options.quiet) {
            // Pictures of a batch are read on several threads; each line goes out whole.
            kamiro::setReadWarningListener([](const std::string& line) {
                // Static, so that calls from all threads lock the same mutex.
                static std::mutex lock;
                const std::lock_guard<std::mutex> held(lock);
                std::cerr << "kamiro-cli: " << line << '\n';
            });
        }
        if (options.antialias && tracesVectors(options) && !options.quiet) {
            std::cerr << "kamiro-cli: vector files are traced from the poster as it is before "
                         "--antialias softens it (viewers soften the shapes' edges themselves)\n";
        }
        // By now the warning listener is in place, before any picture is read. posterizePictures
        // reports each picture's failure itself and goes on or stops as the options say, so the
        // handler below isn't its usual way to report one.
        return options.batchFolders.empty() ? posterizePictures(options, std::cout, std::cerr)
                                            : runBatch(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // What escapes the run ends as one line and exit code 1, distinct from the 2 of wrong
        // usage.
        std::cerr << "kamiro-cli: " << kamiro::plainMessage(e) << '\n';
        return kExitFailure;
    }
}
