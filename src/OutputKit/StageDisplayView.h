#pragma once

#include <RenderKit/ClockState.h>

#include <QImage>
#include <QString>

#include <functional>

class QQuickItem;

namespace vesperon {

// One side of the stage monitor: the lyric as text, a picture, or nothing.
struct StagePanel {
    enum class Kind { empty, text, picture };
    Kind kind = Kind::empty;
    QString text;
    QImage picture;

    static StagePanel makeText(const QString& text) { return {Kind::text, text, {}}; }
    static StagePanel makePicture(const QImage& image) { return {Kind::picture, {}, image}; }
    bool operator==(const StagePanel& other) const
    {
        return kind == other.kind && text == other.text && picture.cacheKey() == other.picture.cacheKey();
    }
};

// What a stage monitor shows besides the clock.
struct StageContent {
    StagePanel current;
    StagePanel next;
    QString notes;
    QString message;
    bool operator==(const StageContent&) const = default;
};

// What the output window controller asks of a stage monitor view. Each
// setter redraws only when its value changed. Main thread only.
class StageDisplayView {
public:
    virtual ~StageDisplayView() = default;

    virtual QQuickItem* item() = 0;
    virtual void setContent(const StageContent& content) = 0;
    virtual void setClock(const ClockState& clock) = 0;
    // On: the captured window shows in place of the current panel.
    virtual void setShowsCapture(bool shows) = 0;
    virtual void setEscapeButtonEnabled(bool enabled) = 0;

    std::function<void()> onRequestStop;
};

} // namespace vesperon
