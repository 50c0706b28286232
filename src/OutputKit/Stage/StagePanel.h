#pragma once

#include <QImage>
#include <QString>

namespace vesperon {

// One side of the stage monitor: the lyric as text, a picture, or nothing.
// Two picture panels are equal only when they hold the same picture object.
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

// What the lyric, notes and notice widgets of a stage monitor show.
struct StageContent {
    StagePanel current;
    StagePanel next;
    QString notes;
    QString message;
    bool operator==(const StageContent&) const = default;
};

} // namespace vesperon
