/*
 * Lays out and paints one song row, and works out the small tags under its title. paint() takes
 * the row's item from the SongListModel, draws the title, then walks the list from detailTags()
 * from left to right, pushing an x position past each tag it has drawn. The height that sizeHint()
 * reports is fixed, so the insets and fonts in paint() have to fit into it.
 */
#include "SongRowDelegate.h"

#include "SongListModel.h"

#include <Vesperon/Widgets/AppPalette.h>

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace vesperon {

namespace {

// The insets in paint() take 8 and 6 of these pixels, which leaves 34 for the title line, the gap
// of 3 and the detail line; change them together.
constexpr int kRowHeight = 48; // 4 + 3 + title + 3 + detail + 3 + 4

QColor orange()
{
    return QColor(255, 159, 10);
}

} // namespace

QList<SongRowDelegate::Tag> SongRowDelegate::detailTags(const LibraryItemInfo& info)
{
    QList<Tag> tags;
    if (info.category && !info.category->isEmpty())
        tags.append({Tag::Kind::category, *info.category});
    tags.append({Tag::Kind::slides, QString::number(info.slideCount) + QStringLiteral("장")});
    // The two tags are tested separately, so a song with picture slides but no present picture
    // gets both.
    if (info.hasNoSlideText()) {
        if (info.imageSlideCount >= 1)
            tags.append({Tag::Kind::images, QStringLiteral("이미지")});
        if (!info.hasPresentImages)
            tags.append({Tag::Kind::noContent, QStringLiteral("내용 없음")});
    }
    return tags;
}

QSize SongRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void SongRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A view on another model, such as a proxy, makes the cast null, and the row is then left
    // undrawn.
    const auto* model = qobject_cast<const SongListModel*>(index.model());
    const LibraryItemPtr item = model ? model->item(index.row()) : nullptr;
    if (!item)
        return;
    const bool isOpen = index.data(SongListModel::isOpenRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Row insets 4/8, then the row's own padding 3/6.
    const QRectF row = QRectF(option.rect).adjusted(8, 4, -8, -4);
    if (isOpen) {
        QColor tint = option.palette.color(QPalette::Highlight);
        tint.setAlphaF(0.16f);
        QPainterPath shape;
        shape.addRoundedRect(row, 5, 5);
        painter->fillPath(shape, tint);
    }
    const QRectF content = row.adjusted(6, 3, -6, -3);

    QFont titleFont = option.font;
    titleFont.setPixelSize(13);
    titleFont.setWeight(isOpen ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRectF titleRect(content.left(), content.top(), content.width(), titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(item->info.title, Qt::ElideRight, content.width()));

    QFont detailFont = option.font;
    detailFont.setPixelSize(10);
    const QFontMetricsF detailMetrics(detailFont);
    painter->setFont(detailFont);
    qreal x = content.left();
    const qreal y = titleRect.bottom() + 3;
    const qreal h = detailMetrics.height() + 2;
    for (const Tag& tag : detailTags(item->info)) {
        const qreal textWidth = detailMetrics.horizontalAdvance(tag.text);
        switch (tag.kind) {
        // The capsule draws its own centred text and moves x itself, so it continues past the
        // shared text code below. A text 30 wide gives a capsule of 40, and the next tag starts 46
        // further on.
        case Tag::Kind::category: {
            const QRectF capsule(x, y, textWidth + 10, h);
            QPainterPath shape;
            shape.addRoundedRect(capsule, h / 2, h / 2);
            painter->fillPath(shape, QColor(255, 255, 255, 26));
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(capsule, Qt::AlignCenter, tag.text);
            x = capsule.right() + 6;
            continue;
        }
        case Tag::Kind::slides:
        case Tag::Kind::images:
            painter->setPen(AppPalette::secondaryText());
            break;
        case Tag::Kind::noContent:
            painter->setPen(orange());
            break;
        }
        if (tag.kind != Tag::Kind::slides) {
            const QIcon icon = QIcon::fromTheme(tag.kind == Tag::Kind::images ? QStringLiteral("image-x-generic")
                                                                              : QStringLiteral("dialog-warning"));
            // An icon theme may lack the name; the text then starts at x with no gap. Otherwise a
            // line height h of 14 gives an icon of 12 and moves the text on by 14.
            if (!icon.isNull()) {
                icon.paint(painter, QRect(int(x), int(y + 1), int(h - 2), int(h - 2)));
                x += h;
            }
        }
        painter->drawText(QRectF(x, y, textWidth + 1, h), Qt::AlignLeft | Qt::AlignVCenter, tag.text);
        x += textWidth + 6;
    }
    painter->restore();
}

} // namespace vesperon
