#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vesperon {

class ControlSheets;
class GroupPresetStore;
class InspectorView;
class LiveController;
class SlideEditorCanvasView;
class SlideEditorModel;
class SlideListView;
class SlideThumbnailSource;

// The slide editor sheet over the control window: a header (position,
// unsaved badge, add menu, zoom, grid, rulers, undo, redo, "완료"), the slide
// list, the canvas and the inspector side by side in a splitter whose widths
// are kept, and a footer with the canvas's keys. It owns no song data; every
// change goes through the live controller's editing cycle. There is no
// cancel: Escape belongs to the canvas and never closes the sheet, and
// "완료" closes it only once the song is on disk (a failed write keeps the
// sheet up and says so). Main thread only.
class SlideEditorView : public QWidget {
    Q_OBJECT

public:
    SlideEditorView(LiveController& live, GroupPresetStore* groupPresets, QWidget* parent = nullptr,
                    std::shared_ptr<SlideThumbnailSource> thumbnailSource = nullptr);
    ~SlideEditorView() override;

    // Closes the sheet; set by whoever presents it.
    std::function<void()> dismiss;
    // "그룹 종류 편집…" of the slide list.
    std::function<void()> openSettings;

    // The sheet's size on a screen whose available area is that large.
    static QSize sheetSize(std::optional<QSize> available);
    // Sizes the sheet from the screen of the window it is shown over and
    // keeps Escape from closing it.
    void adoptSheet(QWidget* sheet);

    // "완료": an open inline edit is committed, the song saved, then the sheet dismissed.
    void done();

    SlideEditorModel& model() const { return *m_model; }
    SlideEditorCanvasView* canvasView() const { return m_canvas; }
    SlideListView* slideList() const { return m_list; }
    InspectorView* inspector() const { return m_inspector; }
    QSplitter* splitter() const { return m_splitter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    void showState();
    void chooseImage();

    LiveController& m_live;
    std::unique_ptr<SlideEditorModel> m_model;
    SlideListView* m_list = nullptr;
    SlideEditorCanvasView* m_canvas = nullptr;
    InspectorView* m_inspector = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_unsaved = nullptr;
    QLabel* m_failure = nullptr;
    QToolButton* m_grid = nullptr;
    QToolButton* m_rulers = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QPushButton* m_done = nullptr;
    QPointer<QWidget> m_sheet;
};

// The control window's slide editor sheet shows this view over the live
// controller's open song; "그룹 종류 편집…" runs `openSettings`.
void installSlideEditorSheet(ControlSheets& sheets, LiveController& live, GroupPresetStore& groupPresets,
                             std::function<void()> openSettings);

} // namespace vesperon
