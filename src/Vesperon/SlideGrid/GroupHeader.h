#pragma once

#include <SongKit/Model/SongTypes.h>
#include <SongKit/Values/RVColor.h>

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace vesperon {

class GroupColorPicker;

// The header row of a group in the slide grid: the colour swatch (a click
// opens the palette), the group's name (a click selects the group, a double
// click renames it), the menu of the group and, where the group may be
// moved, a drag handle. It edits nothing itself: renaming, recolouring and
// deleting go to the callbacks, which the grid routes to the live controller.
// A rename in progress is committed when its field loses the focus, so a
// typed name is never dropped. Main thread only.
class GroupHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 24;

    explicit GroupHeader(QWidget* parent = nullptr);

    // The group shown; its name and colour are read again on each call.
    void setGroup(const SlideGroupPtr& group);
    const SlideGroupPtr& group() const { return m_group; }

    std::function<void()> onSelect;
    std::function<void(const QString& draft)> onRename;
    std::function<void(const RVColor& color)> onPickColor;
    std::function<void()> onDelete;
    std::function<bool()> canDelete;

    bool isRenaming() const { return m_renaming; }
    void startRenaming();
    void commitRename();
    void cancelRename();
    // The header menu's entries, in order, as they would be shown now.
    QMenu* buildMenu(QWidget* parent);
    // The palette popup, opened on the swatch.
    GroupColorPicker* openColorPicker();
    // Where the drag handle of the group goes, at the row's end.
    void setDragHandle(QWidget* handle);
    QWidget* dragHandle() const { return m_handle; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void endRenaming();

    SlideGroupPtr m_group;
    QToolButton* m_swatch = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_field = nullptr;
    QToolButton* m_menuButton = nullptr;
    QWidget* m_handle = nullptr;
    bool m_renaming = false;
    QString m_shownName;
    RVColor m_shownColor;
};

} // namespace vesperon
