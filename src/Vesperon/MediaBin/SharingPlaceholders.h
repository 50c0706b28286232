#pragma once

#include <QWidget>

namespace vesperon {

class LiveController;

// The window-capture tile of the sharing pane. Its real content arrives with
// the panel cards (TODO #52); until then an empty, named place of its size.
class CaptureCell : public QWidget {
    Q_OBJECT
public:
    explicit CaptureCell(LiveController& live, QWidget* parent = nullptr);
};

// The saved web pages of the sharing pane, with its editing state empty.
// Its real content arrives with the panel cards (TODO #52).
class WebPageCell : public QWidget {
    Q_OBJECT
public:
    explicit WebPageCell(LiveController& live, QWidget* parent = nullptr);
};

} // namespace vesperon
