#pragma once

#include "SlideGridDrags.h"
#include "SlideTextEditor.h"

#include <ServiceKit/SlideGrid/GridMotion.h>
#include <ServiceKit/SlideGrid/SlideGridRules.h>
#include <ServiceKit/SlideGrid/SlideKey.h>

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>

#include <optional>

class QPushButton;
class QTimer;

namespace vesperon {

class GroupHeader;
class SlideGridController;

// The slide grid: the sections of the open song (or of the running order)
// laid out group by group on the same placement rule the drag reflow
// previews with, drawn by painting — cells, group blocks, song dividers, the
// marquee and the drag ghost, visible rows only — with widgets only where
// input needs them (group headers, the inline lyric editor). The cell frames
// it reports are in the viewport's coordinates, which is the grid's
// coordinate space. Clicks, drags, menus and file drops go to the
// controller. Main thread only.
class SlideGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double headerHeight = 24;

    explicit SlideGridView(SlideGridController& grid, QWidget* parent = nullptr);
    ~SlideGridView() override;

    SlideGridDrags& drags() { return m_drags; }

    struct Cell {
        int section = 0;
        int entry = 0;
        SlideKey key;
        // Content coordinates, without drag offsets.
        QRectF rect;
        double pictureHeight = 0;
    };
    struct Header {
        int section = 0;
        QRectF rect;
    };
    struct Divider {
        int section = 0;
        QRectF rect;
    };
    const QList<SlideGridRules::GridSection>& sections() const { return m_sections; }
    const QList<Cell>& cells() const { return m_cells; }
    // A cell's rectangle in the viewport, where it is drawn now.
    std::optional<QRectF> cellRect(const SlideKey& key) const;
    QList<GroupHeader*> headers() const;
    SlideTextEditor* inlineEditor() const { return m_editor; }
    double contentHeight() const { return m_contentHeight; }

    // Scrolls so that the song's first section is at the top, waiting up to
    // 4 s for its sections to arrive.
    void scrollToSong(int song);

    // What moves between one state of the grid and the next; a frame timer
    // runs while anything does.
    GridMotion& motion() { return m_motion; }
    // One frame of motion: header widgets placed and the grid repainted as
    // they stand now.
    void stepMotion();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void relayout();
    void publishFrames();
    void placeWidgets();
    void followInlineEdit();
    void press(QMouseEvent* event, int clickCount);
    const Cell* cellAt(const QPointF& viewportPoint) const;
    double scrollY() const;
    // Vertical offset of the items of a section from group drags and the reflow.
    double sectionShift(int section, bool isHeader) const;
    QRectF shownCellRect(const Cell& cell) const;
    void paintCell(QPainter& painter, const Cell& cell);
    void paintBlocks(QPainter& painter);
    void paintGhost(QPainter& painter);
    // The cell picture at its drawn size with rounded corners, made once per
    // thumbnail and size, so painting a cell is a plain copy.
    QPixmap cellPicture(const QString& key, const QImage& image, const QSize& size);
    void scrollToSongAttempt(int song, int attempts, int settlePasses);
    // The cells' reflow offsets as drawn: they follow the engine's with the
    // drag spring while the pointer moves and glide home with the drop
    // spring; a drop itself is drawn at once.
    void followOffsets();
    QSizeF shownOffset(int slide) const;
    // The other group blocks make room with the drag spring; the dropped one
    // glides home from where it was let go with the drop spring.
    void followGroupReorder();
    // Headers, the content's tail and the backdrops of a slide drag follow
    // the reflow's preview with the drag spring.
    void followReflowGroups();
    // The glow of landed cells ends with a fade; a new drag ends it at once.
    void followLanded();
    Motion motionFor(const Motion& motion) const;
    void runFrames();

    SlideGridController& m_grid;
    SlideGridDrags m_drags;
    QList<SlideGridRules::GridSection> m_sections;
    QList<Cell> m_cells;
    QList<Header> m_headers;
    QList<Divider> m_dividers;
    QHash<QString, QRectF> m_blocks;
    QList<GroupHeader*> m_headerWidgets;
    double m_contentHeight = 0;
    SlideGridRules::ColumnLayout m_columns;
    bool m_showsHeaders = false;
    QPointer<SlideTextEditor> m_editor;
    QPointer<QWidget> m_editorButtons;

    struct Press {
        QPointF at;
        std::optional<Cell> cell;
        bool dragging = false;
        bool marquee = false;
        // A plain press on a slide of a multiple selection keeps the
        // selection for a drag of all of them; a release without a drag
        // leaves that slide alone selected.
        bool collapsesOnRelease = false;
    };
    std::optional<Press> m_press;
    std::optional<int> m_scrollTarget;
    struct Picture {
        qint64 image = 0;
        QSize size;
        QPixmap pixmap;
    };
    QHash<QString, Picture> m_pictures;
    GridMotion m_motion;
    QTimer* m_frames = nullptr;
    // What every item of one paint shares, read once per paint.
    struct PaintState {
        bool runningOrder = false;
        std::optional<int> openSong;
    };
    PaintState m_paintState;
};

} // namespace vesperon
