#pragma once

// Building ProPresenter 7 documents field by field for the importer's tests.

#include "ProtoWriter.h"

#include <SongKit/Text/FontAvailability.h>
#include <SongKit/ProPresenter/Pro7Importer.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <Support/Pro6Xml.h>
#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>
#include <Support/TestSupport.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace vesperon::test {

inline ProtoWriter identifier(const QString& id)
{
    return ProtoWriter().string(1, id);
}

inline ProtoWriter colour(float red, float green, float blue, std::optional<float> alpha = 1.0f)
{
    ProtoWriter w;
    w.floatValue(1, red).floatValue(2, green).floatValue(3, blue);
    if (alpha)
        w.floatValue(4, *alpha);
    return w;
}

inline ProtoWriter size(double width, double height)
{
    return ProtoWriter().doubleValue(1, width).doubleValue(2, height);
}

// A cue whose one action carries the presentation slide.
inline ProtoWriter cue(const QString& id, const ProtoWriter& baseSlide = {}, const QString& label = {})
{
    ProtoWriter presentationSlide;
    presentationSlide.message(1, baseSlide);
    ProtoWriter action;
    action.message(23, ProtoWriter().message(2, presentationSlide));
    ProtoWriter w;
    w.message(1, identifier(id));
    if (!label.isEmpty())
        w.string(2, label);
    w.message(10, action);
    return w;
}

inline ProtoWriter cueGroup(const QString& groupID, const QString& name, const QStringList& cueIDs)
{
    ProtoWriter group;
    group.message(1, identifier(groupID)).string(2, name).message(3, colour(0.1f, 0.2f, 0.3f));
    ProtoWriter w;
    w.message(1, group);
    for (const QString& id : cueIDs)
        w.message(2, identifier(id));
    return w;
}

// The top-level message with the field that marks a presentation.
inline ProtoWriter presentation()
{
    return ProtoWriter().message(1, ProtoWriter().varint(1, 1));
}

inline SongPtr parsed(const ProtoWriter& document,
                      const QUrl& url = QUrl::fromLocalFile(QStringLiteral("/songs/x.pro")))
{
    return Pro7Importer::parse(ProtoMessage(document.data()), url);
}

inline QStringList slideIDs(const SlideGroupPtr& group)
{
    QStringList ids;
    for (const SlidePtr& slide : group->slides)
        ids << slide->uuid;
    return ids;
}

// An RTF document around a body, as ProPresenter writes it: one font, red as colour 1.
inline QByteArray rtf(const QByteArray& body)
{
    return pro6::rtf(" " + body, pro6::fontTable("Helvetica Neue"), "\\red255\\green0\\blue0;");
}

// The fonts this machine has, as far as these tests are concerned: the
// answers must not depend on the fonts of the machine that runs them.
inline const QStringList testFontNames{QStringLiteral("Helvetica Neue"), QStringLiteral("HelveticaNeue")};

inline QUrl writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    if (!writeFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
    return QUrl::fromLocalFile(path);
}

} // namespace vesperon::test
