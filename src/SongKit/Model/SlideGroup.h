#pragma once

#include <SongKit/Values/RVColor.h>
#include <SongKit/Model/SongTypes.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

struct GroupPreset;

// A named, coloured run of slides of one song (verse, chorus, ...). Shared
// object; arrangements refer to it by uuid.
class SlideGroup {
public:
    SlideGroup(QString uuid, QString name, RVColor color, QList<SlidePtr> slides);

    // Takes the kind's name and colour; uuid and slides stay.
    void apply(const GroupPreset& preset);
    // Inserts at the position, clamped to the end; absent means the end.
    void insert(const SlidePtr& slide, std::optional<qsizetype> at = std::nullopt);
    // Decodes a slide in its stored form, gives it fresh identifiers and inserts it;
    // null (and no change) when the bytes are not a slide.
    SlidePtr insertSlide(const QByteArray& data, std::optional<qsizetype> at = std::nullopt);

    QString uuid;
    QString name;
    RVColor color;
    QList<SlidePtr> slides;
};

} // namespace vesperon
