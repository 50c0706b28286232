#pragma once

#include <SongKit/Model/LibraryItemInfo.h>

#include <QStringList>
#include <QStyledItemDelegate>

namespace vesperon {

// Draws one row of the song list: the title (semibold for the open song, on
// the accent tint) over a detail line of the category tag, the slide count
// and, for a song without slide text, "이미지" when it has pictures and an
// orange "내용 없음" when none of them exists. Main thread.
class SongRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Tag {
        enum class Kind { category, slides, images, noContent };
        Kind kind;
        QString text;
        bool operator==(const Tag&) const = default;
    };
    // The detail line's parts, in order.
    static QList<Tag> detailTags(const LibraryItemInfo& info);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vesperon
