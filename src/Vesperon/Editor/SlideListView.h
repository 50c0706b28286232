#pragma once

#include <ServiceKit/SlideGrid/SlideReflow.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVariantAnimation;

namespace vesperon {

class ClickCatcher;
class GroupPresetStore;
class SlideEditorModel;
class SlideListContent;

// The slide editor's left column: every slide of the open song in play order
// as a numbered thumbnail from the window's own cache, a header over the first
// slide of each run of a group, rows picked by press (Ctrl toggles, Shift
// spans from the edited slide), reordered by dragging with the other rows
// making room, a context menu of group, duplicate and delete commands, and a
// button that adds a slide after the edited one. It keeps no copy of the song:
// rows are laid out again from the open slides on every change. Thumbnails
// are asked for only for the rows being painted. Main thread only.
class SlideListView : public QWidget {
    Q_OBJECT

public:
    SlideListView(SlideEditorModel& model, GroupPresetStore* groupPresets, QWidget* parent = nullptr);
    ~SlideListView() override;

    // "그룹 종류 편집…": the settings window, no tab chosen.
    std::function<void()> openSettings;

    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* content() const;
    // The catcher over row i, for tests driving the list by mouse.
    ClickCatcher* catcher(int row) const;
    int rowCount() const;
    // The context menu of a row, as the row's right click shows it.
    void fillMenu(class QMenu& menu, int row);

    // The offsets rows are drawn with now (moving towards the reflow's).
    const SlideReflow::Offsets& shownOffsets() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void animateOffsets(bool settling);
    void centreEditedRow();

    SlideEditorModel& m_model;
    QPointer<GroupPresetStore> m_groupPresets;
    QScrollArea* m_scroll = nullptr;
    SlideListContent* m_content = nullptr;
    QPushButton* m_add = nullptr;
    SlideReflow::Offsets m_shown;
    SlideReflow::Offsets m_from;
    QVariantAnimation* m_offsetAnimation = nullptr;
    QVariantAnimation* m_scrollAnimation = nullptr;
    bool m_settling = false;
};

} // namespace vesperon
