#pragma once

// Frames and receivers for the frame relay and playback meter tests: solid
// frames made in memory, a player whose sink the test feeds by hand (a fake
// decoder), and a receiver that records what a relay delivers.

#include <OutputKit/Media/FrameRelay.h>

#include <QColor>
#include <QMediaPlayer>
#include <QObject>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>
#include <vector>

namespace vesperon::test {

// A frame of one colour, BGRA, with a presentation time in microseconds.
inline QVideoFrame solidFrame(const QColor& color, qint64 startTimeUs = -1, QSize size = QSize(64, 36))
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        const uchar pixel[4] = {uchar(color.blue()), uchar(color.green()), uchar(color.red()), 255};
        for (int y = 0; y < size.height(); ++y) {
            uchar* row = frame.bits(0) + y * frame.bytesPerLine(0);
            for (int x = 0; x < size.width(); ++x)
                std::memcpy(row + 4 * x, pixel, 4);
        }
        frame.unmap();
    }
    frame.setStartTime(startTimeUs);
    return frame;
}

// The colour in the middle of a delivered frame or picture.
inline QColor centreColor(const FrameRelay::Frame& delivered)
{
    QImage image = delivered.picture.isNull() ? delivered.frame.toImage() : delivered.picture;
    if (image.isNull())
        return {};
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A player that decodes nothing: the test puts frames into its sink as a decoder would.
struct FedPlayer {
    // Before the player, so the player goes first.
    QVideoSink sink;
    QMediaPlayer player;

    explicit FedPlayer(const QUrl& source = QUrl::fromLocalFile(QStringLiteral("/nonexistent/fed.webm")))
    {
        player.setVideoSink(&sink);
        player.setSource(source);
    }
    void feed(const QColor& color, qint64 startTimeUs = -1) { sink.setVideoFrame(solidFrame(color, startTimeUs)); }
};

// Records every delivery of a relay: frames by their centre colour, blanks as invalid colours.
class RecordingReceiver : public QObject {
public:
    std::vector<QColor> deliveries;
    int blanks = 0;
    bool lastHadPicture = false;

    FrameRelay::Delivery delivery()
    {
        return [this](const FrameRelay::Frame* frame) {
            if (!frame) {
                ++blanks;
                return;
            }
            lastHadPicture = !frame->picture.isNull();
            deliveries.push_back(centreColor(*frame));
        };
    }
    int frames() const { return int(deliveries.size()); }
    QColor last() const { return deliveries.empty() ? QColor() : deliveries.back(); }
};

} // namespace vesperon::test
