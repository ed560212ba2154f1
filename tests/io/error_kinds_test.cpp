// Every failure Kamiro raises is caught as kamiro::Error, and carries the kind its handlers sort
// it by: the command line's file naming, the reader's own texts, the worker's memory record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "io/decoders.h"
#include "io/picture_reader.h"
#include "io/worker_protocol.h"
#include "platform/plain_message.h"

namespace kamiro {
namespace {

// Holds the throw as a function, so that it happens inside the loop's try and not while the table
// is built.
struct Raised {
    const char* name;
    std::function<void()> raise;
    ErrorKind kind;
};

// Kinds are not one to a type: EInvalidGraphic and EIndexedImageError share InvalidGraphic, while
// the two memory failures have separate kinds, so a handler can tell a picture's shortage from a
// general one.
TEST(ErrorKinds, EveryFailureIsAnErrorOfItsKind) {
    const std::vector<Raised> cases = {
        {"plain", [] { throw Error("Cannot create folder x"); }, ErrorKind::Failure},
        {"graphic", [] { throw EInvalidGraphic(messages::kInvalidImageDimensions); },
         ErrorKind::InvalidGraphic},
        {"colour engine", [] { throw EIndexedImageError(messages::kColorTableOverflow); },
         ErrorKind::InvalidGraphic},
        {"operation", [] { throw EInvalidGraphicOperation(messages::kScanLineOutOfRange); },
         ErrorKind::InvalidOperation},
        {"memory", [] { throw EOutOfMemory(); }, ErrorKind::OutOfMemory},
        {"picture's memory", [] { throw NotEnoughMemory("a.png", 10, 10); },
         ErrorKind::PictureOutOfMemory},
        {"create", [] { throw EFCreateError::forFile("out.png"); }, ErrorKind::CannotCreateFile},
        {"read", [] { throw LoadError("Cannot read \"a.png\": the file is empty"); },
         ErrorKind::CannotRead},
        {"decode", [] { throw DecodeError("the file is empty"); }, ErrorKind::Decode},
        {"worker", [] { throw WorkerProtocolError("the decoder's last record is cut"); },
         ErrorKind::WorkerProtocol},
    };
    for (const Raised& c : cases) {
        try {
            c.raise();
            // Reached only if raise returned. The failure is recorded without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << c.name << ": nothing thrown";
        } catch (const Error& e) {
            // Caught by reference to the base class, which shows that a handler for Error alone
            // sees the right kind.
            EXPECT_EQ(e.kind(), c.kind) << c.name;
        } catch (...) {
            // Without this, an exception outside the Error family would end the test at that case.
            ADD_FAILURE() << c.name << ": not a kamiro::Error";
        }
    }
}

}  // namespace
}  // namespace kamiro
