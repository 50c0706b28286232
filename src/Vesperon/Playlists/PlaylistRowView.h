#pragma once

#include <ServiceKit/Playlists/PlaylistStore.h>

#include <QWidget>

#include <functional>

class QLabel;

namespace vesperon {

class ClickCatcher;
class StatusSymbol;

// One entry of the playlist sidebar: its number, its kind or a missing-file
// warning, its title and note, tinted when it is the open song or selected.
// Presses and drags land on a click catcher over the whole row; a right
// click goes to `onMenu`. Main thread.
class PlaylistRowView : public QWidget {
    Q_OBJECT
public:
    PlaylistRowView(const PlaylistStore::Item& item, int number, QWidget* parent = nullptr);

    struct Marks {
        bool isMissing = false;
        bool isOpen = false;
        bool isSelected = false;
        bool isLanded = false;
        bool operator==(const Marks&) const = default;
    };
    void setMarks(const Marks& marks);
    const Marks& marks() const { return m_marks; }
    const PlaylistStore::Item& item() const { return m_item; }
    ClickCatcher* catcher() const { return m_catcher; }

    std::function<void(QPoint globalPosition)> onMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyMarks();

    PlaylistStore::Item m_item;
    Marks m_marks;
    QLabel* m_number;
    QLabel* m_kind;
    StatusSymbol* m_warning;
    QLabel* m_title;
    QLabel* m_detail;
    ClickCatcher* m_catcher;
};

} // namespace vesperon
