#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace vesperon {

class SlideGridController;

// The two rows above the slide grid. The title row names the open song and
// counts its slides, offers the actions on a multiple selection, shows a
// running import and turns a failed save or delete into a small orange
// button. The tool row holds undo and redo, the group-start menu, the slide
// editor button, the arrangement, slide-size and template menus and the
// grid-size slider with its keys. Everything is read again from the
// controller and the live controller whenever they change. Main thread only.
class SlideAreaHeader : public QWidget {
    Q_OBJECT
public:
    explicit SlideAreaHeader(SlideGridController& grid, QWidget* parent = nullptr);

    void setImportProgress(const std::optional<QString>& text);
    void refresh();

private:
    QToolButton* menuButton(const QString& objectName, QMenu*& menu);

    SlideGridController& m_grid;
    std::optional<QString> m_importProgress;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_selectionStrip = nullptr;
    QLabel* m_selectionCount = nullptr;
    QMenu* m_moveMenu = nullptr;
    QLabel* m_progress = nullptr;
    QPushButton* m_deleteFailure = nullptr;
    QPushButton* m_saveFailure = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_groupStart = nullptr;
    QMenu* m_groupStartMenu = nullptr;
    QPushButton* m_editSlide = nullptr;
    QToolButton* m_arrangement = nullptr;
    QMenu* m_arrangementMenu = nullptr;
    QToolButton* m_slideSize = nullptr;
    QMenu* m_slideSizeMenu = nullptr;
    QSlider* m_cellWidth = nullptr;
    QToolButton* m_template = nullptr;
    QMenu* m_templateMenu = nullptr;
};

} // namespace vesperon
