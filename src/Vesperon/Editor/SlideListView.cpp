/*
 * Draws the slide list as one tall widget inside a scroll area, with one ClickCatcher laid over
 * each row to take the mouse. A relayout turns the open slides and the current width into row
 * frames and publishes them in the model's tables, where the context menu and the centring scroll
 * read them back. Clicks, drags and menu choices go to the model by row number, and the signals of
 * the model and the live controller come back as a relayout or a repaint. Painting adds the
 * offsets in m_shown to the resting rows, and an animation moves those offsets toward the ones the
 * reflow asks for. Row numbers are positions in the open slides, so a changed song needs a
 * relayout before the frames fit it again.
 */
#include "SlideListView.h"

#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Templates/GroupPresetStore.h>
#include <ServiceKit/SlideGrid/GroupStyle.h>
#include <ServiceKit/SlideGrid/SlideDragGhostView.h>
#include <ServiceKit/SlideGrid/SpringCurve.h>

#include <LiveKit/LiveController.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <Vesperon/Widgets/ClickCatcher.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace vesperon {

namespace {

// Horizontally these leave the picture the width minus 44: 2 x 8 of row padding, 2 x 4 of line
// padding, 14 for the number and 6 between number and picture. A list 200 wide gives a picture 156
// wide, from x = 32 to x = 188.
constexpr double rowPaddingX = 8;
constexpr double rowPaddingY = 4;
constexpr double stackSpacing = 4;
constexpr double headerHeight = 14;
constexpr double headerGap = 6;
constexpr double linePadding = 4;
constexpr double numberWidth = 14;
constexpr double lineSpacing = 6;

QColor accentColor(const QWidget& widget)
{
    return widget.palette().color(QPalette::Highlight);
}

} // namespace

// The painted rows of the list and the catchers over them.
class SlideListContent : public QWidget {
public:
    // Rectangles are in the content's own coordinates, at rest and without any drag offset. The
    // thumbnail lies inside the line and the line inside the frame; the header is set only on the
    // first row of a group's run, and only while headers are shown.
    struct Row {
        QRectF frame;
        QRectF line;
        QRectF thumbnail;
        std::optional<QRectF> header;
    };

    SlideListContent(SlideListView& list, SlideEditorModel& model) : QWidget(nullptr), m_list(list), m_model(model)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    const QList<Row>& rows() const { return m_rows; }
    const QList<ClickCatcher*>& catchers() const { return m_catchers; }

    // Rebuilds all rows from the top down, then the model's tables, the widget's height and the
    // catchers. Nothing is kept from the previous layout except scaled pictures and reusable
    // catchers, so it may be called again at any time.
    void relayout()
    {
        const auto& slides = m_model.live().openSlides();
        const bool headers = m_model.live().showsGroupHeaders();
        const QSizeF document = m_model.documentSize();
        // A document without height falls back to 16:9, and the floor of 0.1 below keeps a
        // document without width from causing a division by zero.
        const double aspect = document.height() > 0 ? document.width() / document.height() : 16.0 / 9.0;
        const double width = double(this->width());
        // A list narrower than the 44 taken by padding and number would give a negative width; the
        // floor keeps the picture at least 1 wide.
        const double thumbWidth = std::max(width - 2 * rowPaddingX - 2 * linePadding - numberWidth - lineSpacing, 1.0);
        const double thumbHeight = thumbWidth / std::max(aspect, 0.1);

        m_rows.clear();
        RowFrames::Table rowTable;
        SlideFrameStore::Frames thumbTable;
        double y = 0;
        for (int i = 0; i < slides.size(); ++i) {
            Row row;
            double top = y + rowPaddingY;
            // Only the neighbour above is compared, so a group that comes back later starts a new
            // run: groups A, A, B, A get headers on rows 0, 2 and 3.
            const bool startsRun = i == 0 || slides.at(i - 1).group != slides.at(i).group;
            if (headers && startsRun) {
                if (i > 0)
                    top += headerGap;
                // The 20 added on the left is taken off the width again, so the header still ends
                // at the same right edge as the line below it.
                row.header = QRectF(rowPaddingX + 20, top, width - 2 * rowPaddingX - 20, headerHeight);
                top += headerHeight + stackSpacing;
            }
            // With a width of 200 and a 16:9 document, row 0 with a header has the header at y =
            // 4, the line at 4 + 14 + 4 = 22 with a height of 87.75 + 8 = 95.75, and the frame
            // ending at 117.75 + 4 = 121.75.
            row.line = QRectF(rowPaddingX, top, width - 2 * rowPaddingX, thumbHeight + 2 * linePadding);
            row.thumbnail = QRectF(rowPaddingX + linePadding + numberWidth + lineSpacing, top + linePadding, thumbWidth,
                                   thumbHeight);
            const double bottom = row.line.bottom() + rowPaddingY;
            // The frame covers the full width and begins where the previous one ended, so frames
            // tile the list without gaps, and a header belongs to the row under it.
            row.frame = QRectF(0, y, width, bottom - y);
            rowTable[i] = row.frame;
            thumbTable.insert(SlideKey{std::nullopt, i}, row.thumbnail);
            m_rows << row;
            y = bottom;
        }
        // Pictures of slides the song no longer lists go with them.
        QSet<QString> listed;
        for (const LiveController::OpenSlide& entry : slides)
            listed.insert(entry.slide->uuid);
        // erase returns the entry after the removed one, so the iterator advances exactly once on
        // either branch.
        for (auto it = m_scaled.begin(); it != m_scaled.end();)
            it = listed.contains(it.key()) ? std::next(it) : m_scaled.erase(it);
        m_model.rowFrames().frames = rowTable;
        m_model.thumbFrames().frames = thumbTable;
        // The scroll area takes its scroll range from this minimum height. Setting it can resize
        // the widget and so run this layout again from resizeEvent; row positions depend on the
        // width and not on the height, so the repeated pass gives the same rows.
        setMinimumHeight(int(std::ceil(y)));

        // Catchers are reused, never deleted under a press: a drop that
        // reorders the song lays the rows out again from inside the release.
        while (m_catchers.size() < m_rows.size()) {
            // Catchers are added and removed only at the end of the list, so the index captured
            // here stays equal to the catcher's place. It names a row and not a slide: after a
            // reorder the same catcher serves whichever slide now stands there.
            const int index = int(m_catchers.size());
            auto* catcher = new ClickCatcher(this);
            catcher->setObjectName(QStringLiteral("slideRow%1").arg(index));
            catcher->onClick = [this, index](int, Qt::KeyboardModifiers modifiers) {
                m_model.filmstripClick(index, modifiers.testFlag(Qt::ControlModifier),
                                       modifiers.testFlag(Qt::ShiftModifier));
            };
            catcher->canDrag = [] { return true; };
            catcher->onMove = [this, index](QPointF point, bool ended) { m_model.filmstripMove(index, point, ended); };
            m_catchers << catcher;
        }
        // The surplus catcher is hidden at once so it takes no more clicks, but its deletion waits
        // for the event loop because one of its own handlers may still be running.
        while (m_catchers.size() > m_rows.size()) {
            ClickCatcher* extra = m_catchers.takeLast();
            extra->hide();
            extra->deleteLater();
        }
        // A child created after its parent is already visible stays hidden until shown, hence
        // show() for new and reused catchers alike. toAlignedRect rounds outward, so no fraction
        // of a row is left uncovered, though neighbours may overlap by a pixel.
        for (int i = 0; i < m_rows.size(); ++i) {
            m_catchers.at(i)->setGeometry(m_rows.at(i).frame.toAlignedRect());
            m_catchers.at(i)->show();
        }
        update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The hit is checked against the row's own frame as well, so the menu opens only for a
        // point that really lies inside that row.
        const std::optional<int> row = m_model.rowFrames().row(QPointF(event->pos()));
        if (!row || !m_model.rowFrames().frame(*row)->contains(QPointF(event->pos())))
            return;
        QMenu menu(this);
        m_list.fillMenu(menu, *row);
        // exec returns once the menu has closed, which is why the menu can live on the stack.
        menu.exec(event->globalPos());
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto& slides = m_model.live().openSlides();
        const QRectF exposed = QRectF(event->rect()).adjusted(-40, -40, 40, 40);
        const std::optional<int> editing = m_model.live().editingSlideIndex();
        const bool headers = m_model.live().showsGroupHeaders();
        const QSizeF document = m_model.documentSize();
        const QColor accent = accentColor(*this);
        const SlideReflow& reflow = m_model.reflow();
        // Both lengths bound the loop, because a repaint may come when the song's slides have
        // changed and the rows have not yet been laid out again.
        for (int i = 0; i < m_rows.size() && i < slides.size(); ++i) {
            const Row& row = m_rows.at(i);
            const QSizeF offset = m_list.shownOffsets().value(i);
            // Both the shifted and the resting place are tested: the header is painted at rest
            // while number and picture are painted shifted, so either part may be on screen
            // without the other.
            if (!row.frame.translated(offset.width(), offset.height()).intersects(exposed) &&
                !row.frame.intersects(exposed))
                continue;
            const LiveController::OpenSlide& entry = slides.at(i);
            const GroupStyle::Colors colors = GroupStyle::colors(entry.group->color, palette());
            // Painted before the translation and before the hidden check, so headers stay put
            // during a drag even when the first slide of their run is lifted out.
            if (row.header)
                paintHeader(painter, *row.header, entry.group->name, colors);
            // A hidden row keeps its place in the layout; its number, selection and picture are
            // simply left out.
            if (reflow.hidden().contains(i))
                continue;
            painter.save();
            painter.translate(offset.width(), offset.height());
            if (m_model.filmstripSelection().contains(i)) {
                QColor fill = accent;
                fill.setAlphaF(0.18);
                QPainterPath path;
                path.addRoundedRect(row.line, 5, 5);
                painter.fillPath(path, fill);
            }
            QFont small = font();
            // The floor also covers a font sized in pixels, for which pointSizeF() returns -1.
            small.setPointSizeF(std::max(small.pointSizeF() - 2, 7.0));
            painter.setFont(small);
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(QRectF(row.line.left() + linePadding, row.thumbnail.top(), numberWidth, 14),
                             Qt::AlignRight | Qt::AlignTop, QString::number(i + 1));
            // Comparing a number with an empty optional gives false, so no row is marked as edited
            // when no slide is being edited. The group bar is passed only while headers are shown
            // and the group's colour is not clear.
            paintThumbnail(painter, row.thumbnail, *entry.slide, document, i == editing, reflow.landed().contains(i),
                           headers && !colors.isClear ? std::optional<QColor>(colors.fill) : std::nullopt, accent);
            painter.restore();
        }
        // Painted last and outside the row offsets, so the ghost lies over the rows and follows
        // the pointer alone.
        paintGhost(painter, slides, document, accent);
    }

private:
    void paintHeader(QPainter& painter, const QRectF& header, const QString& name, const GroupStyle::Colors& colors)
    {
        // The swatch is centred on the header's height: a header from y = 4 to 18 puts it at 6 to
        // 16. It is painted even for a group without a name, for which only the text is skipped.
        const QRectF swatch(header.left(), header.center().y() - 5, 10, 10);
        QPainterPath path;
        path.addRoundedRect(swatch, 2, 2);
        painter.fillPath(path, colors.fill);
        if (GroupStyle::needsSwatchBorder(colors)) {
            QColor outline = palette().color(QPalette::PlaceholderText);
            outline.setAlphaF(0.5);
            painter.setPen(QPen(outline, 1));
            painter.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        }
        if (name.isEmpty())
            return;
        QFont caption = font();
        caption.setWeight(QFont::DemiBold);
        caption.setPointSizeF(std::max(caption.pointSizeF() - 1, 7.0));
        painter.setFont(caption);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRectF text = header.adjusted(15, 0, 0, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(name, Qt::ElideRight, int(text.width())));
    }

    // Works from the back to the front: black ground, picture and group bar inside the rounded
    // clip, then the outlines without it. The save and restore around it confine the clip and the
    // landing scale to this one picture.
    void paintThumbnail(QPainter& painter, const QRectF& frame, const Slide& slide, const QSizeF& document, bool edited,
                        bool landed, std::optional<QColor> bar, const QColor& accent)
    {
        painter.save();
        if (landed) {
            // Moving the origin to the centre and back makes the picture grow evenly: 156 wide
            // becomes 162.24, or 3.12 more on each side.
            painter.translate(frame.center());
            painter.scale(1.04, 1.04);
            painter.translate(-frame.center());
        }
        QPainterPath clip;
        clip.addRoundedRect(frame, 4, 4);
        painter.setClipPath(clip);
        painter.fillRect(frame, Qt::black);
        const std::optional<QImage> image = m_model.thumbnails().displayImage(slide, slide.uuid, document);
        if (image && !image->isNull()) {
            // The picture keeps its own proportions and is centred, with the black ground showing
            // beside it. A 4:3 picture in a 156 x 87.75 frame becomes 117 x 87.75, leaving 19.5 on
            // the left and right. With no picture yet, the frame stays black.
            const QSizeF fitted = QSizeF(image->size()).scaled(frame.size(), Qt::KeepAspectRatio);
            const QRectF target(frame.center() - QPointF(fitted.width(), fitted.height()) / 2, fitted);
            painter.drawPixmap(target.topLeft(), scaledPicture(slide.uuid, *image, target.size()));
        }
        if (bar) {
            QPainterPath barPath;
            barPath.addRoundedRect(QRectF(frame.left(), frame.top(), 3, frame.height()), 1.5, 1.5);
            painter.fillPath(barPath, *bar);
        }
        // The outlines need the clip off, since the landing glow reaches outside the frame and
        // would be cut away.
        painter.setClipping(false);
        if (edited) {
            // A pen is centred on its path, so insetting by half its width, here 1 for a pen of 2,
            // keeps the whole stroke inside the frame.
            painter.setPen(QPen(accent, 2));
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
        } else {
            QColor line(255, 255, 255);
            line.setAlphaF(0.15);
            painter.setPen(QPen(line, 1));
            painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        if (landed) {
            QColor glow = accent;
            glow.setAlphaF(0.75);
            // The path lies 1 outside the frame and the pen is 6 wide, so the glow runs from 2
            // inside to 4 outside. The solid outline after it covers the inner part.
            painter.setPen(QPen(glow, 6));
            painter.drawRoundedRect(frame.adjusted(-1, -1, 1, 1), 5, 5);
            painter.setPen(QPen(accent, 3));
            painter.drawRoundedRect(frame.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        }
        painter.restore();
    }

    // Scaling a picture for every paint of a scrolling list costs frames; a
    // row keeps its scaled picture until the picture or its size changes.
    const QPixmap& scaledPicture(const QString& key, const QImage& image, const QSizeF& size)
    {
        // The cache works in device pixels so the picture stays sharp on dense screens: 156 x
        // 87.75 at a ratio of 2 is stored as 312 x 176, and setDevicePixelRatio makes it draw at
        // its logical size again.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (size * ratio).toSize();
        // An unknown key inserts an entry with a null pixmap, whose size does not match, so the
        // first use scales the picture. The returned reference points into the hash and must be
        // used before the hash is changed again.
        Scaled& scaled = m_scaled[key];
        if (scaled.imageKey != image.cacheKey() || scaled.pixmap.size() != pixels) {
            scaled.imageKey = image.cacheKey();
            scaled.pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            scaled.pixmap.setDevicePixelRatio(ratio);
        }
        return scaled.pixmap;
    }

    // Shows the first dragged slide under the pointer along with the number of slides being
    // dragged. Nothing is painted without a pointer location, without dragged indices, or when the
    // first index no longer exists in the song.
    void paintGhost(QPainter& painter, const QList<LiveController::OpenSlide>& slides, const QSizeF& document,
                    const QColor& accent)
    {
        const SlideDragGhost& ghost = m_model.dragGhost();
        if (!ghost.location() || ghost.indices().isEmpty())
            return;
        const int first = ghost.indices().first();
        if (first < 0 || first >= slides.size())
            return;
        const Slide& slide = *slides.at(first).slide;
        SlideDragGhostView view;
        // If the thumbnail is not available, the cache's stale image for the same slide stands in.
        view.image = m_model.thumbnails().thumbnail(slide, slide.uuid, document);
        if (!view.image)
            view.image = m_model.thumbnails().staleImage(slide.uuid);
        view.aspect = document.width() / std::max(document.height(), 1.0);
        view.count = int(ghost.indices().size());
        // Subtracting the grab point keeps the ghost under the pointer where it was picked up: a
        // location of (100, 300) and a grab of (20, 10) put its corner at (80, 290).
        view.origin = *ghost.location() - ghost.grab;
        view.width = ghost.width;
        painter.save();
        painter.setOpacity(0.85);
        view.paint(painter, accent);
        painter.restore();
    }

    SlideListView& m_list;
    SlideEditorModel& m_model;
    QList<Row> m_rows;
    QList<ClickCatcher*> m_catchers;
    struct Scaled {
        qint64 imageKey = 0;
        QPixmap pixmap;
    };
    // Keyed by the slide's uuid and not by row, so a reordered slide keeps its scaled picture.
    QHash<QString, Scaled> m_scaled;
};

SlideListView::SlideListView(SlideEditorModel& model, GroupPresetStore* groupPresets, QWidget* parent)
    : QWidget(parent), m_model(model), m_groupPresets(groupPresets)
{
    setObjectName(QStringLiteral("slideList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new SlideListContent(*this, model);
    m_content->setObjectName(QStringLiteral("slideListContent"));
    // The scroll area takes ownership of the content here and switches on its background filling,
    // so the calls that switch it off have to come afterwards.
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    m_add = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("슬라이드"), this);
    m_add->setObjectName(QStringLiteral("addSlide"));
    m_add->setToolTip(QStringLiteral("현재 슬라이드 뒤에 추가합니다. 서식은 그대로 물려받습니다."));
    // Otherwise Enter in a surrounding dialog could press this button.
    m_add->setAutoDefault(false);
    auto* addRow = new QVBoxLayout;
    addRow->setContentsMargins(8, 8, 8, 8);
    addRow->addWidget(m_add);
    layout->addLayout(addRow);
    connect(m_add, &QPushButton::clicked, this, [this] { m_model.addSlideAfterCurrent(); });

    m_offsetAnimation = new QVariantAnimation(this);
    // The animation runs only a fraction from 0 to 1; the handler blends each row between m_from
    // and the reflow's current target, so one animation serves all rows. Halfway, a row going from
    // 40 to 100 is shown at 70.
    m_offsetAnimation->setStartValue(0.0);
    m_offsetAnimation->setEndValue(1.0);
    connect(m_offsetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const SlideReflow::Offsets& target = m_model.reflow().offsets();
        SlideReflow::Offsets shown;
        // Keys of both ends are gathered, so a row whose offset has gone from the target is still
        // moved along instead of dropping out on the first step.
        QSet<int> keys(target.keyBegin(), target.keyEnd());
        for (auto it = m_from.cbegin(); it != m_from.cend(); ++it)
            keys.insert(it.key());
        for (const int key : std::as_const(keys)) {
            const QSizeF from = m_from.value(key);
            const QSizeF to = target.value(key);
            const QSizeF now = from + (to - from) * t;
            if (!now.isNull())
                shown.insert(key, now);
        }
        m_shown = shown;
        m_content->update();
    });
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(250);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    LiveController& live = m_model.live();
    const auto repaint = [this] { m_content->update(); };
    connect(&live, &LiveController::openSongChanged, this, &SlideListView::relayout);
    connect(&live, &LiveController::editingChanged, this, &SlideListView::relayout);
    // Choosing another slide to edit changes no geometry, so a repaint is enough, followed by a
    // scroll to that row.
    connect(&live, &LiveController::editingSlideIndexChanged, this, [this] {
        m_content->update();
        centreEditedRow();
    });
    connect(&m_model, &SlideEditorModel::filmstripSelectionChanged, this, repaint);
    connect(&m_model.thumbnails(), &SlideThumbnailCache::thumbnailChanged, this, repaint);
    connect(&m_model.reflow(), &SlideReflow::hiddenChanged, this, repaint);
    connect(&m_model.reflow(), &SlideReflow::landedChanged, this, repaint);
    connect(&m_model.reflow(), &SlideReflow::offsetsChanged, this, [this] { animateOffsets(m_settling); });
    // Only a note for the next offsetsChanged, which uses it up; the request therefore has to
    // arrive before the offsets change for that change to run as a settling.
    connect(&m_model, &SlideEditorModel::settleRequested, this, [this] { m_settling = true; });
    connect(&m_model.dragGhost(), &SlideDragGhost::locationChanged, this, repaint);
}

SlideListView::~SlideListView() = default;

QWidget* SlideListView::content() const
{
    return m_content;
}

// Returns null for a row outside the current layout.
ClickCatcher* SlideListView::catcher(int row) const
{
    const QList<ClickCatcher*>& catchers = m_content->catchers();
    return row >= 0 && row < catchers.size() ? catchers.at(row) : nullptr;
}

int SlideListView::rowCount() const
{
    return int(m_content->rows().size());
}

void SlideListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model.setColumnWidth(width());
}

void SlideListView::relayout()
{
    m_content->relayout();
}

void SlideListView::animateOffsets(bool settling)
{
    // Cleared before either way out, so one settle request affects a single change of offsets.
    m_settling = false;
    m_offsetAnimation->stop();
    // A drop lands the rows where the ghost was, at once; only the settling
    // after it and the room made during a drag move with a spring.
    if (!settling && !m_model.reflow().frozen()) {
        m_shown = m_model.reflow().offsets();
        m_content->update();
        return;
    }
    // Starts from what is on screen, not from the previous target, so a change in mid-flight
    // causes no jump: a row shown at 40 on its way to 100 turns back from 40.
    m_from = m_shown;
    const SpringCurve spring = settling ? SpringCurve::dropping() : SpringCurve::dragging();
    m_offsetAnimation->setDuration(spring.durationMs());
    m_offsetAnimation->setEasingCurve(settling ? SpringCurve::droppingEasing() : SpringCurve::draggingEasing());
    m_offsetAnimation->start();
}

void SlideListView::centreEditedRow()
{
    const std::optional<int> index = m_model.live().editingSlideIndex();
    if (!index)
        return;
    const std::optional<QRectF> frame = m_model.rowFrames().frame(*index);
    if (!frame)
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Puts the row's middle at the viewport's middle as far as the range allows. In a viewport 600
    // high, a row centred at 900 scrolls to 600, while one centred at 100 would need -200 and
    // stops at the top.
    const int target =
        std::clamp(int(frame->center().y() - m_scroll->viewport()->height() / 2.0), bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // A scroll still under way is replaced, and the new one sets out from where the bar stands
    // now.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

// Fills the menu for one row; the actions capture the row number by value and hand it to the model
// when chosen.
void SlideListView::fillMenu(QMenu& menu, int row)
{
    LiveController& live = m_model.live();
    const auto& slides = live.openSlides();

    QMenu* addGroup = menu.addMenu(QStringLiteral("그룹 추가"));
    if (m_groupPresets) {
        for (const GroupPreset& preset : m_groupPresets->presets()) {
            // The preset is captured as a copy, so the action does not depend on the store's list
            // staying unchanged while the menu is open.
            addGroup->addAction(preset.name, this, [this, row, preset] { m_model.startGroupAtSlide(row, preset); });
        }
    }
    addGroup->addSeparator();
    // The callback is looked up when the entry is chosen, so it may be set late; without one the
    // entry does nothing.
    addGroup->addAction(QStringLiteral("그룹 종류 편집…"), this, [this] {
        if (openSettings)
            openSettings();
    });

    QMenu* moveTo = menu.addMenu(QStringLiteral("그룹으로 이동"));
    // Slides cannot be moved between groups from here while an arrangement is set.
    moveTo->setEnabled(!live.arrangement().has_value());
    for (const SlideSection& section : live.slideSections()) {
        QList<int> indices;
        bool holdsRow = false;
        for (const SectionEntry& entry : section.entries) {
            indices << entry.index;
            holdsRow = holdsRow || entry.index == row;
        }
        // A section may have no group; its title is then built from an empty name and the slide
        // indices. The section that already holds the row is listed but disabled.
        QAction* item =
            moveTo->addAction(GroupStyle::title(section.group ? section.group->name : QString(), indices), this,
                              [this, row, group = section.group] { m_model.moveSlideToGroup(row, group); });
        item->setEnabled(!holdsRow);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("복제"), this, [this, row] { m_model.duplicateSlide(row); });
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("삭제"), this, [this, row] { m_model.deleteSlide(row); });
    // The last remaining slide cannot be deleted, so the song keeps at least one.
    remove->setEnabled(slides.size() >= 2);
}

} // namespace vesperon

#include "moc_SlideListView.cpp"
