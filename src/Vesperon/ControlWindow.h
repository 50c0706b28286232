#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QMainWindow>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesperon {

// The operator's main window. For now it opens a song file, lists its groups
// and slides and previews the chosen slide as the audience would see it; the
// live controls arrive with the live controller.
class ControlWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ControlWindow(QWidget* parent = nullptr);

    // Shows the song at the path, or its error in the status line. Main thread.
    void openSong(const QString& path);

private:
    void chooseSong();
    void showPreview(QTreeWidgetItem* item);

    SongPtr m_song;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace vesperon
