#pragma once

#include "StageDisplayView.h"

#include <RenderKit/Stage/StageTextLayout.h>

#include <QFont>
#include <QHash>
#include <QImage>
#include <QUuid>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>

#include <functional>
#include <memory>

namespace vesperon {

class OutputEscapeButton;
class PictureItem;
class VideoLayer;
class WindowCaptureFeed;

// The stage monitor: draws the widgets of the feed's layout (current and next
// lyric as fitted text or a framed picture, clock, countdown in its tone
// colour, notes, notice) on black, each in its grid cell inset by 10 points,
// and carries the hover stop button. Over the first current-lyric cell, while
// nothing is current, it shows the captured window (when on air) or the
// video the audience output plays (through the frame relay) as child items
// that take the frames as they come: frames are never painted here.
//
// Guarantees: a feed redraws only when what is drawn changed; a text's font
// size is searched once per text, cell and style (at most 13 measurements)
// and kept in a cache emptied whole when an insertion finds 257 entries; the
// view redraws every second while it is in a window. Main thread; paint()
// runs while the main thread waits for the scene graph.
class StageOutputView final : public QQuickPaintedItem, public StageDisplayView {
    Q_OBJECT

public:
    // How a widget's text is drawn.
    struct TextStyle {
        QFont::Weight weight = QFont::Normal;
        double smallestSize = 14;
        bool centred = true;
        bool monospacedDigits = false;
        bool oneLine = false;
    };

    static constexpr int fittedSizeLimit = 257;
    static constexpr double cellInset = 10;

    explicit StageOutputView(WindowCaptureFeed* capture = nullptr, QQuickItem* parent = nullptr);
    ~StageOutputView() override;

    QQuickItem* item() override { return this; }
    void show(const StageFeed& feed) override;
    const StageFeed& feed() const override { return m_feed; }
    void setFrameRelay(const std::shared_ptr<FrameRelay>& relay) override;
    void setEscapeButtonEnabled(bool enabled) override;

    bool escapeButtonEnabled() const;
    // How many times the view asked to be drawn again (tests count redraws).
    int redrawCount() const { return m_redraws; }

    // The font size a text gets in a cell: from the cache, else searched and
    // kept. The text is measured with the cell's width (unlimited for one line).
    double fittedSize(const QString& text, const QSizeF& cell, const TextStyle& style);
    int fittedSizeCount() const { return int(m_fittedSizes.size()); }
    // Text measurements made so far (tests check that the cache holds).
    quint64 measurements() const { return m_measurements; }
    // Characters this view handed to Qt's text layout so far, measuring and
    // drawing: a text far longer than its cell shows costs what the cell can
    // show (tests check that it stays bounded).
    quint64 laidOutCharacters() const { return m_laidOutCharacters; }

    // Where "now" comes from for the clock and countdown; the benchmark steps it.
    void setTimeSource(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Where the video or the captured window is shown now; none while hidden.
    std::optional<QRectF> previewRect() const;
    std::optional<QRectF> captureRect() const;

    // The colours the countdown is drawn in: white, orange at a minute or
    // less, red when the time is up (also for "—" left after the target passed).
    static QColor countdownColour(const ClockState& clock, const QDateTime& now);

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redraw();
    // Answers whether a layer was shown or hidden (its frame is drawn here).
    bool placeLayers();
    void setShowsCapture(bool shows);
    void drawFittedText(QPainter& painter, const QUuid& widget, const QString& text, const QColor& colour,
                        const QRectF& cell, const TextStyle& style);
    void drawPicture(QPainter& painter, const QImage& image, const QRectF& cell, const QColor& frame);
    bool fits(const QString& text, double size, const QSizeF& cell, const TextStyle& style);
    // The text's layout at the reference size, made once per text and style.
    StageTextLayout& measured(const QString& text, const TextStyle& style);
    // The beginning of the text that reaches as far down the cell at that
    // size as TextReach lays a text out: all of it when it ends before.
    QString shownText(const QString& text, double size, const QSizeF& cell, const TextStyle& style);
    QFont fontFor(double size, const TextStyle& style) const;
    // The first current-lyric cell while nothing is current.
    std::optional<QRectF> hostCell() const;

    StageFeed m_feed;
    WindowCaptureFeed* m_captureFeed = nullptr;
    std::shared_ptr<FrameRelay> m_relay;
    QPointer<VideoLayer> m_preview;
    QPointer<PictureItem> m_capture;
    bool m_previewSubscribed = false;
    // A text and what else decides how it is drawn. The text, which may hold
    // megabytes, is kept as the shared string it came as, never copied into a key.
    struct TextKey {
        QString text;
        QString rest;
        bool operator==(const TextKey& other) const;
    };
    friend size_t qHash(const TextKey& key, size_t seed) { return qHashMulti(seed, key.text, key.rest); }
    QHash<TextKey, double> m_fittedSizes;
    // Each widget's text as last drawn: glyphs this large are drawn from
    // their outlines every time, so a text that did not change is copied.
    struct DrawnText {
        TextKey key;
        QImage image;
    };
    QHash<QUuid, DrawnText> m_drawnTexts;
    // The text of the last search shaped once at a reference size: each size
    // tried breaks its lines again at the width scaled to that size, instead
    // of shaping the text anew in a font of every size.
    std::unique_ptr<StageTextLayout> m_measured;
    QString m_measuredText;
    TextStyle m_measuredStyle;
    quint64 m_measurements = 0;
    quint64 m_laidOutCharacters = 0;
    std::unique_ptr<OutputEscapeButton> m_escape;
    QTimer m_clockTimer;
    std::function<QDateTime()> m_now;
    int m_redraws = 0;
};

} // namespace vesperon
