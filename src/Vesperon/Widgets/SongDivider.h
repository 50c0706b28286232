#pragma once

#include <QWidget>

class QLabel;

namespace vesperon {

// The divider row that names a song in a running order: the title, bold, in
// the primary colour when the song is the open one and the secondary colour
// otherwise, followed by a faint rule to the end of the row. Main thread.
class SongDivider : public QWidget {
    Q_OBJECT
public:
    SongDivider(const QString& title, bool isOpen, QWidget* parent = nullptr);

    QString title() const;
    bool isOpen() const { return m_isOpen; }

private:
    QLabel* m_title = nullptr;
    bool m_isOpen = false;
};

} // namespace vesperon
