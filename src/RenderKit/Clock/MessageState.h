#pragma once

#include <Platform/Core/EnumTable.h>

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace vesperon {

// A notice the operator puts on screen during the service: its text, whether
// it is a card over the lyrics or a band below them, whether it is switched
// on and which outputs show it. A plain value inside every OutputState.
struct MessageState {
    enum class Style { overlay, lowerThird };
    enum class Destination { audience, stage, both };

    // As typed; drawnText() is what is shown.
    QString text;
    Style style = Style::overlay;
    bool isVisible = false;
    Destination destination = Destination::audience;

    bool operator==(const MessageState&) const = default;

    // The text without white space and line breaks at either end; inner line breaks stay.
    QString drawnText() const;
    // Switched on and with something to show.
    bool isShowing() const;
    // The card (overlay) or band (lowerThird) inside bounds, y growing downwards.
    QRectF frame(const QRectF& bounds) const;
};

namespace MessageStyles {
inline constexpr auto table = makeEnumTable<MessageState::Style>({
    {MessageState::Style::overlay, "overlay", "공지 오버레이"},
    {MessageState::Style::lowerThird, "lowerThird", "하단 자막바"},
});
const QList<MessageState::Style>& allCases();
QString label(MessageState::Style style);
QString hint(MessageState::Style style);
} // namespace MessageStyles

namespace MessageDestinations {
inline constexpr auto table = makeEnumTable<MessageState::Destination>({
    {MessageState::Destination::audience, "audience", "회중 화면"},
    {MessageState::Destination::stage, "stage", "스테이지"},
    {MessageState::Destination::both, "both", "양쪽"},
});
const QList<MessageState::Destination>& allCases();
QString label(MessageState::Destination destination);
bool reachesAudience(MessageState::Destination destination);
bool reachesStage(MessageState::Destination destination);
} // namespace MessageDestinations

} // namespace vesperon
