#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesperon {

class LiveController;
class WindowCapture;

// The media bin's window-capture tile: the captured window live in a small
// picture, a click on it sends the capture out (into the preview first in
// preview/program mode), and buttons to pick a window, pick another and end
// the sharing. Everything shown is derived from the capture and the live
// controller; the tile keeps nothing of its own. Main thread.
class CaptureCell : public QWidget {
    Q_OBJECT
public:
    CaptureCell(LiveController& live, WindowCapture& capture, QWidget* parent = nullptr);

    enum class Border { neutral, staged, onAir };
    Border border() const;
    QString statusText() const;

    // The thumbnail's click.
    void thumbnailClicked();
    // "공유 끝내기": the capture stops and leaves the outputs and the preview.
    void endSharing();

private:
    class Thumbnail;

    void refresh();

    LiveController& m_live;
    WindowCapture& m_capture;
    Thumbnail* m_thumbnail;
    QLabel* m_status;
    QPushButton* m_pick;
    QPushButton* m_change;
    QPushButton* m_end;
};

} // namespace vesperon
