#pragma once

#include "SlideGridController.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;

namespace vesperon {

class SlideAreaHeader;
class SlideGridView;

// The control window's centre column above the media bin: the title and tool
// rows, a divider, and the slide grid of the open song or running order, or
// the empty state while there is nothing to show. It owns the grid's view
// state (the controller) for as long as the window lives and asks before a
// library-wide resize. Main thread only.
class SlideArea : public QWidget {
    Q_OBJECT
public:
    explicit SlideArea(LiveController& live, std::unique_ptr<SlideThumbnailCache> thumbnails = nullptr,
                       QWidget* parent = nullptr);
    ~SlideArea() override;

    SlideGridController& controller() const { return *m_controller; }
    SlideGridView& grid() const { return *m_grid; }
    SlideAreaHeader& header() const { return *m_header; }
    void setStores(const SlideGridController::Stores& stores);
    void setImportProgress(const std::optional<QString>& text);
    bool showsEmptyState() const;
    // The confirmation of a library-wide resize while it is up.
    QMessageBox* libraryResizeDialog() const { return m_resizeDialog; }
    // The summary of the last library-wide resize while it is up.
    QMessageBox* librarySummary() const { return m_summary; }

private:
    void refresh();
    void askLibraryResize();

    std::unique_ptr<SlideGridController> m_controller;
    SlideAreaHeader* m_header = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    SlideGridView* m_grid = nullptr;
    QMessageBox* m_resizeDialog = nullptr;
    QPointer<QMessageBox> m_summary;
};

} // namespace vesperon
