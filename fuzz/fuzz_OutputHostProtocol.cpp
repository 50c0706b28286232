// What the program and its output host read from each other: a byte stream
// cut into frames, taken as commands the way the host takes them (a picture's
// parts put together) and each decoded as an event (what the program reads).
// A frame is refused only with the protocol's own error; a message that is
// accepted keeps every promise its reader relies on (a process id that names
// one process, pictures within their bounds), what the host holds of a
// picture's parts stays within its bound, and a message, once encoded again,
// reads back to the same bytes.
#include "FuzzSupport.h"

#include <OutputHost/CommandAssembler.h>
#include <OutputHost/OutputHostProtocol.h>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;

namespace {

bool pictureInBounds(const QImage& image)
{
    return image.isNull() ||
           (image.width() >= 1 && image.height() >= 1 && image.width() <= maxImageWidth &&
            image.height() <= maxImageHeight && image.format() == QImage::Format_ARGB32_Premultiplied);
}

bool previewInBounds(const QImage& image)
{
    return pictureInBounds(image) && image.width() <= maxPreviewWidth && image.height() <= maxPreviewHeight;
}

void checkPromises(const Command& command)
{
    if (const auto* hello = std::get_if<HelloCommand>(&command))
        fuzz::check(hello->controllerPid > 0, "a controller pid that names no single process");
    else if (const auto* logo = std::get_if<LogoCommand>(&command); logo && logo->image)
        fuzz::check(pictureInBounds(*logo->image), "a logo outside its bounds");
    else if (const auto* step = std::get_if<StepCommand>(&command))
        fuzz::check(step->milliseconds >= 0 && step->milliseconds <= maxStepMilliseconds, "a step out of bounds");
    else if (const auto* capture = std::get_if<CaptureWindowCommand>(&command))
        fuzz::check(capture->windowID >= 1 && capture->windowID <= maxWindowID && capture->pixelSize.width() >= 1 &&
                        capture->pixelSize.height() >= 1 && capture->pixelSize.width() <= maxWindowExtent &&
                        capture->pixelSize.height() <= maxWindowExtent,
                    "a captured window no X server has");
}

void checkPromises(const Event& event)
{
    if (const auto* welcome = std::get_if<WelcomeEvent>(&event))
        fuzz::check(welcome->hostPid > 0, "a host pid that names no single process");
    else if (const auto* refused = std::get_if<RefusedEvent>(&event))
        fuzz::check(refused->controllerPid > 0, "a controller pid that names no single process");
    else if (const auto* grabbed = std::get_if<GrabbedEvent>(&event))
        fuzz::check(pictureInBounds(grabbed->image), "a grabbed picture outside its bounds");
    else if (const auto* preview = std::get_if<CapturePreviewEvent>(&event))
        fuzz::check(!preview->image.isNull() && previewInBounds(preview->image), "a capture preview beyond a card's");
    else if (const auto* snapshot = std::get_if<WebPageSnapshotEvent>(&event))
        fuzz::check(previewInBounds(snapshot->image), "a web page snapshot beyond a card's");
}

// The one command the host takes from an encoded command: its frame, or a
// picture's parts put together. Throws the protocol's error.
Command readCommand(const QByteArray& stream)
{
    FrameReader reader(maxCommandFrame);
    reader.append(stream);
    CommandAssembler host;
    std::optional<Command> command;
    while (const std::optional<QByteArray> frame = reader.next()) {
        fuzz::check(!command, "one command encodes as more than one");
        command = host.take(*frame);
    }
    fuzz::check(command && reader.pending() == 0 && !host.isAssembling(), "a command encodes as less than one");
    return *command;
}

Event readEvent(const QByteArray& stream)
{
    fuzz::check(stream.size() - 4 <= maxEventFrame, "an accepted event encodes above the frame cap");
    return decodeEvent(stream.mid(4));
}

// Encoded again, the message reads back to a message of the same bytes. The
// first encoding may differ from the input: an address or a slide read from
// other text than the program's becomes canonical on the way (and may then
// outgrow its cap, which the sender refuses rather than sends).
template <typename Message, typename Read> void checkReadsBack(const Message& message, Read read)
{
    QByteArray again;
    if (!fuzz::attempt<OutputHostProtocol::Error>([&] { again = encode(message); }))
        return;
    try {
        const Message reread = read(again);
        fuzz::check(reread.index() == message.index(), "a message reads back as another");
        fuzz::check(encode(reread) == again, "a message reads back differently");
    } catch (const OutputHostProtocol::Error&) {
        fuzz::fail("an accepted message is refused once encoded again");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The stream arrives in two pieces, split where its first byte says, as a
    // socket may hand it over.
    const qsizetype split = input.isEmpty() ? 0 : qsizetype(quint8(input.front())) % (input.size() + 1);
    FrameReader reader(maxCommandFrame);
    // The host's one reader of a connection's commands: a refused frame ends
    // the connection, after which it holds nothing.
    CommandAssembler host;
    fuzz::attempt<OutputHostProtocol::Error>([&] {
        reader.append(input.left(split));
        for (int piece = 0; piece < 2; ++piece) {
            while (const std::optional<QByteArray> frame = reader.next()) {
                fuzz::check(!frame->isEmpty() && frame->size() <= maxCommandFrame, "a frame outside its bounds");
                const bool refused = !fuzz::attempt<OutputHostProtocol::Error>([&] {
                    if (const std::optional<Command> command = host.take(*frame)) {
                        checkPromises(*command);
                        checkReadsBack(*command, readCommand);
                    }
                });
                fuzz::check(host.heldBytes() <= maxApplyBytes, "the host holds more than a picture's parts");
                fuzz::check(!refused || (!host.isAssembling() && host.heldBytes() == 0),
                            "a refused picture's parts are kept");
                fuzz::attempt<OutputHostProtocol::Error>([&] {
                    const Event event = decodeEvent(*frame);
                    checkPromises(event);
                    checkReadsBack(event, readEvent);
                });
            }
            if (piece == 0)
                reader.append(input.mid(split));
        }
        fuzz::check(reader.pending() <= input.size(), "the reader holds more than it was given");
    });
    return 0;
}
