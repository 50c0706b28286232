// What the web page process reads from the program: a byte stream cut into
// frames and decoded as commands. A frame is refused only with the
// protocol's own error; a command that is accepted keeps every promise the
// process relies on (an http or https address, a rectangle and a fade
// within their bounds) and reads back the same after the program's own
// encoding.
#include "FuzzSupport.h"

#include <OutputKit/WebPages/WebPageProtocol.h>

using namespace vesperon;
using namespace vesperon::WebPageProtocol;

namespace {

void checkCommand(const Command& command)
{
    if (const auto* url = std::get_if<URLCommand>(&command); url && url->url) {
        fuzz::check(isAllowed(*url->url), "an address that is not http or https");
        // Text within the cap may grow when encoded again (each byte of a
        // raw UTF-8 character becomes three); the program sends no such address.
        if (!fitsInCommand(*url->url))
            return;
    } else if (const auto* attach = std::get_if<AttachCommand>(&command)) {
        const QRect& geometry = attach->geometry;
        fuzz::check(geometry.width() >= 1 && geometry.height() >= 1 && geometry.width() <= maxWindowExtent &&
                        geometry.height() <= maxWindowExtent,
                    "a window size out of bounds");
        fuzz::check(qAbs(geometry.x()) <= maxWindowPosition && qAbs(geometry.y()) <= maxWindowPosition,
                    "a window position out of bounds");
    } else if (const auto* visible = std::get_if<VisibleCommand>(&command)) {
        fuzz::check(visible->fadeMs >= 0 && visible->fadeMs <= maxFadeMs, "a fade out of bounds");
    }
    const QByteArray again = encode(command);
    fuzz::check(again.size() - 4 <= maxCommandFrame, "an accepted command encodes above the frame cap");
    try {
        const Command reread = decodeCommand(again.mid(4));
        // An address read from other text than the program's may first become
        // canonical on the way (a '#' inside a fragment is sent as %23); from
        // then on it reads back as itself.
        if (std::holds_alternative<URLCommand>(command))
            fuzz::check(encode(reread) == again, "an address the program sends reads back differently");
        else
            fuzz::check(reread == command, "a command reads back differently");
    } catch (const WebPageProtocol::Error&) {
        fuzz::fail("an accepted command is refused once encoded again");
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
    fuzz::attempt<WebPageProtocol::Error>([&] {
        reader.append(input.left(split));
        for (int piece = 0; piece < 2; ++piece) {
            while (const std::optional<QByteArray> frame = reader.next()) {
                fuzz::check(!frame->isEmpty() && frame->size() <= maxCommandFrame, "a frame outside its bounds");
                fuzz::attempt<WebPageProtocol::Error>([&] { checkCommand(decodeCommand(*frame)); });
            }
            if (piece == 0)
                reader.append(input.mid(split));
        }
        fuzz::check(reader.pending() <= input.size(), "the reader holds more than it was given");
    });
    return 0;
}
