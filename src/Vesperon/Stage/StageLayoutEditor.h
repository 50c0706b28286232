#pragma once

#include <ServiceKit/Stage/StageLayoutDraft.h>

#include <QWidget>

class QComboBox;
class QInputDialog;
class QLabel;
class QPushButton;
class QToolButton;

namespace vesperon {

class LiveController;
class StageGridView;
class StageLayoutStore;

// The stage layout editor of the settings window's stage tab: the layout
// picker (which is also the stage display's layout), duplicating, deleting
// and resetting layouts, adding widgets of each kind, and the grid whose
// tiles move and resize them. Every change goes to the store; adding a
// widget, finishing a drag, removing a widget and tidying also hand the
// store's selected layout to the live controller, so an open stage display
// follows at once. A drag changes only the draft: the store is written once,
// when the gesture ends. Main thread.
class StageLayoutEditor : public QWidget {
    Q_OBJECT

public:
    StageLayoutEditor(StageLayoutStore& store, LiveController& live, QWidget* parent = nullptr);

    const StageLayoutDraft& editing() const { return m_editing; }
    StageGridView& grid() const { return *m_grid; }
    // The duplicate alert, while it is open.
    QInputDialog* duplicateDialog() const { return m_duplicateDialog; }

    // The menu actions, as the menus run them.
    void duplicateSelected();
    void deleteSelected();
    void resetToPresets();
    void addWidget(StageLayout::Kind kind);
    void removeSelectedWidget();
    void tidy();

private:
    StageLayout shown() const;
    void refresh();
    void handOver();
    void commit();

    StageLayoutStore& m_store;
    LiveController& m_live;
    StageLayoutDraft m_editing;
    QComboBox* m_picker = nullptr;
    QToolButton* m_layoutMenu = nullptr;
    QAction* m_deleteAction = nullptr;
    QToolButton* m_addMenu = nullptr;
    StageGridView* m_grid = nullptr;
    QLabel* m_widgetTitle = nullptr;
    QLabel* m_widgetSize = nullptr;
    QPushButton* m_removeButton = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_overlap = nullptr;
    QPushButton* m_tidyButton = nullptr;
    QLabel* m_onAir = nullptr;
    QInputDialog* m_duplicateDialog = nullptr;
};

} // namespace vesperon
