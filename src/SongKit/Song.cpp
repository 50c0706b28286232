/*
 * Holds a song and derives its flat slide list, shown title and full text. slides() walks the
 * groups in their stored order, and allText() walks that list. Arrangements play no part in
 * either, so a slide in one group is listed once however often an arrangement repeats it.
 */
#include "Song.h"

#include "Slide.h"
#include "SlideGroup.h"

#include <QFileInfo>

namespace vesperon {

Song::Song(QString uuid_, QString title, std::optional<QString> category_, std::optional<QString> notes_,
           QSizeF authoredSize_, CCLIInfo ccli_, QList<SlideGroupPtr> groups_, QList<SongArrangement> arrangements_,
           std::optional<QUrl> fileURL_)
    : uuid(std::move(uuid_)),
      storedTitle(std::move(title)),
      category(std::move(category_)),
      notes(std::move(notes_)),
      authoredSize(authoredSize_),
      ccli(std::move(ccli_)),
      groups(std::move(groups_)),
      arrangements(std::move(arrangements_)),
      fileURL(std::move(fileURL_))
{
}

QList<SlidePtr> Song::slides() const
{
    QList<SlidePtr> all;
    for (const SlideGroupPtr& group : groups)
        all += group->slides;
    return all;
}

QString Song::title() const
{
    if (!storedTitle.isEmpty())
        return storedTitle;
    // A stored title wins, even one of blanks alone; the file name is only the next choice.
    if (!fileURL)
        return QStringLiteral("Untitled");
    const QString name = fileURL->fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "Hymn.v2.pro" gives "Hymn.v2".
    return dot < 0 ? name : name.left(dot);
}

QString Song::allText() const
{
    QStringList texts;
    for (const SlidePtr& slide : slides()) {
        QString text = slide->combinedText();
        if (!text.isEmpty())
            texts << std::move(text);
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace vesperon
