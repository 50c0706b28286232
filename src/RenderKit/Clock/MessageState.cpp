/*
 * Decides whether a notice shows, where its box lies and which outputs it reaches. Visibility
 * depends on the trimmed text, and the box scales with the bounds it is given, so the same notice
 * keeps its proportions at every resolution.
 */
#include "MessageState.h"

#include <SongKit/Text/TextUtil.h>

namespace vesperon {

QString MessageState::drawnText() const
{
    return TextUtil::trimmed(text);
}

bool MessageState::isShowing() const
{
    // A notice of nothing but white space stays hidden even when switched on.
    return isVisible && !drawnText().isEmpty();
}

QRectF MessageState::frame(const QRectF& bounds) const
{
    const double w = bounds.width();
    const double h = bounds.height();
    switch (style) {
    case Style::overlay: {
        // In 1920 by 1080 the card is 1459.2 by 475.2 with its top left corner at (230.4, 302.4).
        QRectF card(0, 0, 0.76 * w, 0.44 * h);
        card.moveCenter(bounds.center());
        return card;
    }
    case Style::lowerThird: {
        const double height = 0.16 * h;
        const double inset = 0.05 * w;
        // The band's bottom edge sits 7 % of the height above the bottom.
        return QRectF(bounds.x() + inset, bounds.y() + h - height - 0.07 * h, w - 2 * inset, height);
    }
    }
    return {};
}

namespace MessageStyles {

const QList<MessageState::Style>& allCases()
{
    static const QList<MessageState::Style> cases = table.values();
    return cases;
}

QString label(MessageState::Style style)
{
    return table.label(style);
}

QString hint(MessageState::Style style)
{
    switch (style) {
    case MessageState::Style::overlay:
        return QStringLiteral("화면 가운데 카드. 가사를 덮습니다");
    case MessageState::Style::lowerThird:
        return QStringLiteral("화면 아래 띠. 가사는 그대로 보입니다");
    }
    return {};
}

} // namespace MessageStyles

namespace MessageDestinations {

const QList<MessageState::Destination>& allCases()
{
    static const QList<MessageState::Destination> cases = table.values();
    return cases;
}

QString label(MessageState::Destination destination)
{
    return table.label(destination);
}

bool reachesAudience(MessageState::Destination destination)
{
    // Testing for the one excluded destination lets "both" pass here and in reachesStage().
    return destination != MessageState::Destination::stage;
}

bool reachesStage(MessageState::Destination destination)
{
    return destination != MessageState::Destination::audience;
}

} // namespace MessageDestinations

} // namespace vesperon
