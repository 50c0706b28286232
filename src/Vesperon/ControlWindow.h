#pragma once

#include <QMainWindow>

class QLabel;
class QTreeWidget;

namespace vesperon {

// The operator's main window. For now it opens a song file and shows its
// groups and slides; the live controls arrive with the live controller.
class ControlWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ControlWindow(QWidget* parent = nullptr);

    // Shows the song at the path, or its error in the status line. Main thread.
    void openSong(const QString& path);

private:
    void chooseSong();

    QTreeWidget* m_tree = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace vesperon
