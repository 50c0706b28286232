// What the program reads from its web page process: a byte stream cut into
// frames and decoded as events. A frame is refused only with the protocol's
// own error; an accepted still picture lies within the protocol's bounds in
// the one pixel format the program draws, and every accepted event reads
// back the same after the process's own encoding. The picture size the
// process scales its pages to is always one the program accepts.
#include "FuzzSupport.h"

#include <OutputKit/WebPages/WebPageProtocol.h>

#include <QtEndian>

using namespace vesperon;
using namespace vesperon::WebPageProtocol;

namespace {

void checkEvent(const Event& event)
{
    if (const auto* snapshot = std::get_if<SnapshotEvent>(&event)) {
        fuzz::check(fitsInSnapshot(snapshot->image.size()), "a picture outside the bounds");
        fuzz::check(snapshot->image.format() == QImage::Format_ARGB32_Premultiplied, "a picture in another format");
    }
    const QByteArray again = encode(event);
    fuzz::check(again.size() - 4 <= maxEventFrame, "an accepted event encodes above the frame cap");
    try {
        fuzz::check(decodeEvent(again.mid(4)) == event, "an event reads back differently");
    } catch (const WebPageProtocol::Error&) {
        fuzz::fail("an accepted event is refused once encoded again");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    if (input.size() >= 4) {
        // Any page size, as a window of any shape gives it.
        const QSize page(qFromBigEndian<qint16>(input.constData()), qFromBigEndian<qint16>(input.constData() + 2));
        const QSize picture = snapshotSize(page);
        fuzz::check(page.isEmpty() ? picture.isEmpty() : fitsInSnapshot(picture),
                    "a page's picture size the program refuses");
    }
    const qsizetype split = input.isEmpty() ? 0 : qsizetype(quint8(input.front())) % (input.size() + 1);
    FrameReader reader(maxEventFrame);
    fuzz::attempt<WebPageProtocol::Error>([&] {
        reader.append(input.left(split));
        for (int piece = 0; piece < 2; ++piece) {
            while (const std::optional<QByteArray> frame = reader.next()) {
                fuzz::check(!frame->isEmpty() && frame->size() <= maxEventFrame, "a frame outside its bounds");
                fuzz::attempt<WebPageProtocol::Error>([&] { checkEvent(decodeEvent(*frame)); });
            }
            if (piece == 0)
                reader.append(input.mid(split));
        }
    });
    return 0;
}
