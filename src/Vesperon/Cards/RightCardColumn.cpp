/*
 * Stacks the side cards and decides which of them show, in what order and with which marks. The
 * constructor has buildCards() make one slot per card kind, then connects the controller's signals
 * to refresh(). That method takes a snapshot from activity(), combines it with the stored pins and
 * order, and lays the slots out again only if the visible list changed. Pin changes and finished
 * drags first store their result and then call refresh(), so the stored settings decide the
 * layout. buildCards() must run before any refresh(), which uses the slots and marks it creates.
 */
#include "RightCardColumn.h"

#include "AudioPanelView.h"
#include "ClockPanelView.h"
#include "MessagePanelView.h"
#include "StatusPanelView.h"

#include <CaptionKit/SermonCaptionController.h>
#include <LiveKit/LiveController.h>
#include <RenderKit/Outputs/OutputHealth.h>
#include <ServiceKit/SlideGrid/PanelReorder.h>
#include <Vesperon/Captions/SermonCaptionPanelView.h>
#include <Vesperon/Widgets/PanelDragHandle.h>
#include <Vesperon/Widgets/PanelSlot.h>
#include <Vesperon/Widgets/ProgramIcons.h>
#include <Vesperon/Widgets/SectionCard.h>

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// The filled 7-point circle beside a card's title while its feature is on air.
class Dot : public QWidget {
public:
    // The colour is fixed for the dot's life; whether the feature is on air is told by showing or
    // hiding the widget.
    Dot(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the circle fills the whole square; an outline would spread past the edge
        // and be cut off.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

} // namespace

RightCardColumn::RightCardColumn(LiveController& live, SettingsStore* settings, QWidget* parent,
                                 std::function<double()> pointerY)
    : QWidget(parent), m_live(live), m_reorder(new PanelReorder(10, this, std::move(pointerY)))
{
    setObjectName(QStringLiteral("rightCardColumn"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(6);
    pickerRow->addStretch(1);
    m_picker = new QToolButton(this);
    m_picker->setObjectName(QStringLiteral("cardPicker"));
    m_picker->setIcon(ProgramIcons::icon(QStringLiteral("plus.circle")));
    m_picker->setAccessibleName(QStringLiteral("패널"));
    m_picker->setToolTip(QStringLiteral("오른쪽에 둘 카드 고르기"));
    m_picker->setAutoRaise(true);
    m_picker->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_picker);
    // The menu is rebuilt each time it opens, so its ticks follow pins changed elsewhere. The
    // direct call below fills it before the first opening.
    connect(menu, &QMenu::aboutToShow, this, &RightCardColumn::fillPickerMenu);
    m_picker->setMenu(menu);
    fillPickerMenu();
    pickerRow->addWidget(m_picker);
    column->addLayout(pickerRow);

    m_cardsColumn = new QWidget(this);
    m_cardsColumn->setObjectName(QStringLiteral("panelColumn"));
    m_cardsLayout = new QVBoxLayout(m_cardsColumn);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(10);
    column->addWidget(m_cardsColumn);
    // The stretch takes the spare height, so the cards stay at the top at their own size.
    column->addStretch(1);

    // Has to come before the connections and the first refresh(), which look up the slots and use
    // the marks without null tests.
    buildCards(settings);

    connect(&m_live, &LiveController::clockChanged, this, &RightCardColumn::refresh);
    connect(&m_live, &LiveController::messageChanged, this, &RightCardColumn::refresh);
    connect(&m_live, &LiveController::metersChanged, this, &RightCardColumn::refresh);
    // Listening captions and a running pre-service loop or countdown show their cards.
    captionsRunning = [this] { return m_live.captionPhase().isActive(); };
    // Both conditions are replaceable functions, and activity() counts an unset one as not
    // running. They are set before the closing refresh() so that the first layout already takes
    // them into account.
    preServiceRunning = [this] { return m_live.isAnnouncementLooping() || m_live.isPreServiceCountdownRunning(); };
    connect(&m_live, &LiveController::captionsChanged, this, &RightCardColumn::refresh);
    connect(&m_live, &LiveController::preServiceChanged, this, &RightCardColumn::refresh);
    refresh();
}

RightCardColumn::~RightCardColumn() = default;

// Makes a card, drag handle and slot for each kind in allCases(). The status, message and captions
// cases also set the marks that refreshAccessories() uses unchecked, so those kinds must stay in
// the list.
void RightCardColumn::buildCards(SettingsStore* settings)
{
    for (PanelCard kind : PanelCards::allCases()) {
        auto* card = new SectionCard(PanelCards::title(kind), ProgramIcons::icon(PanelCards::symbol(kind)),
                                     PanelCards::isExpanded(kind));
        card->setObjectName(QStringLiteral("card_") + PanelCards::id(kind));
        // A state the next start would not show is not kept in this one either.
        connect(card, &SectionCard::expandedChanged, this, [card, kind](bool expanded) {
            PanelCards::setExpanded(kind, expanded, card,
                                    [card, kind] { card->setExpanded(PanelCards::isExpanded(kind)); });
        });
        auto* handle = new PanelDragHandle(card);
        handle->setObjectName(QStringLiteral("cardHandle"));
        handle->onMove = [this, kind](bool ended) { cardDragChanged(kind, ended); };
        card->setTrailing(handle);

        QWidget* body = nullptr;
        switch (kind) {
        case PanelCard::music:
            // The music body needs both a player and a settings store. If either is null the body
            // stays null, and the card is still built but without content.
            if (AudioEngine* audio = m_live.musicPlayer(); audio && settings)
                body = new AudioPanelView(*audio, m_live, *settings);
            break;
        case PanelCard::clock:
            body = new ClockPanelView(m_live);
            break;
        case PanelCard::status:
            body = new StatusPanelView(m_live);
            m_statusBadge = new StatusBadge(card);
            card->setAccessory(m_statusBadge);
            break;
        case PanelCard::message:
            body = new MessagePanelView(m_live);
            m_messageDot = new Dot(QColor(255, 149, 0), card);
            m_messageDot->setObjectName(QStringLiteral("messageDot"));
            card->setAccessory(m_messageDot);
            break;
        case PanelCard::captions:
            body = new SermonCaptionPanelView(m_live);
            m_captionsDot = new Dot(QColor(255, 59, 48), card);
            m_captionsDot->setObjectName(QStringLiteral("captionsDot"));
            card->setAccessory(m_captionsDot);
            break;
        }
        if (body)
            card->setContent(body);
        // The slot is a child of the column here but gets its place in the layout from refresh().
        auto* slot = new PanelSlot(PanelCards::id(kind), m_reorder, card, m_cardsColumn);
        m_cards.insert(kind, card);
        m_slots.insert(kind, slot);
    }
}

// Gathers in one value what can bring an unpinned card up, so that a refresh judges all cards by
// the same snapshot.
PanelActivity RightCardColumn::activity() const
{
    PanelActivity activity;
    // Anything other than fine counts as an alert, whatever its degree.
    activity.statusAlert = OutputHealths::overall(m_live.playbackReading(), m_live.systemLoad()) != OutputHealth::fine;
    activity.messageShown = m_live.message().isVisible;
    activity.captionsRunning = captionsRunning && captionsRunning();
    const ClockState& clock = m_live.clock();
    activity.clockShown = clock.showsClock || clock.showsCountdown;
    activity.preServiceRunning = preServiceRunning && preServiceRunning();
    return activity;
}

// Applies the same test as refresh() but reads pins and activity afresh, so its answer can be
// newer than shownCards().
bool RightCardColumn::isCardVisible(PanelCard card) const
{
    return PanelCards::isVisible(card, PanelCards::pinnedSet(PanelCards::storedPinned()), activity());
}

// Refreshes at once, and hands setPinned() a callback that refreshes again, so the column can
// reread the stored pins whenever that is called.
void RightCardColumn::setCardPinned(PanelCard card, bool on)
{
    PanelCards::setPinned(card, on, this, [this] { refresh(); });
    refresh();
}

// Starts from the stored pin and not from the menu's tick, which may be older.
void RightCardColumn::toggleCardPinned(PanelCard card)
{
    setCardPinned(card, !PanelCards::isPinned(card));
}

void RightCardColumn::fillPickerMenu()
{
    QMenu* menu = m_picker->menu();
    // clear() deletes the actions the menu owns, so no pointer to one may be kept past a refill.
    menu->clear();
    for (PanelCard card : PanelCards::allCases()) {
        // The music card is not offered here, so this menu cannot pin or unpin it.
        if (card == PanelCard::music)
            continue;
        QAction* action = menu->addAction(PanelCards::title(card), this, [this, card] { toggleCardPinned(card); });
        action->setData(PanelCards::id(card));
        if (PanelCards::isPinned(card))
            action->setIcon(ProgramIcons::icon(QStringLiteral("checkmark")));
        // The tick is drawn as an icon, so the action itself is not checkable and carries its
        // state in the property below.
        action->setCheckable(false);
        action->setProperty("pinned", PanelCards::isPinned(card));
    }
}

// The list from the last refresh(), in display order; it is not worked out again.
QList<PanelCard> RightCardColumn::shownCards() const
{
    return m_shownOrder;
}

void RightCardColumn::refresh()
{
    const PanelActivity now = activity();
    const QSet<QString> pinned = PanelCards::pinnedSet(PanelCards::storedPinned());
    const QList<PanelCard> order = PanelCards::order(PanelCards::storedOrder());
    QList<PanelCard> shown;
    for (PanelCard card : order)
        if (PanelCards::isVisible(card, pinned, now))
            shown.append(card);
    // Most signals change no card's visibility, and this test then spares the layout. Only visible
    // cards are compared: if two hidden cards swap places, the layout follows when one of them
    // next appears.
    if (shown != m_shownOrder) {
        // Every card keeps its place in the layout in stored order; hidden ones take no room.
        for (PanelCard card : order)
            m_cardsLayout->removeWidget(m_slots.value(card));
        // Adding puts a slot at the end, so all are removed first and then added in order.
        // Removing a widget from a layout neither deletes nor hides it.
        for (PanelCard card : order) {
            PanelSlot* slot = m_slots.value(card);
            m_cardsLayout->addWidget(slot);
            slot->setVisible(shown.contains(card));
        }
        m_shownOrder = shown;
    }
    // Runs even when the layout is unchanged, since a mark can change on a card that is already
    // showing.
    refreshAccessories(now);
}

void RightCardColumn::refreshAccessories(const PanelActivity& activity)
{
    // The snapshot holds just a yes or no for the status, so the badge needs the full health
    // worked out again.
    m_statusBadge->setHealth(OutputHealths::overall(m_live.playbackReading(), m_live.systemLoad()));
    m_messageDot->setVisible(activity.messageShown);
    m_captionsDot->setVisible(activity.captionsRunning);
}

// Called for each move of a card's handle and once more with ended set. The first move begins the
// drag, later ones shift the gap, and the end stores the new order if there is one.
void RightCardColumn::cardDragChanged(PanelCard card, bool ended)
{
    const QString id = PanelCards::id(card);
    if (!ended) {
        // The drag begins with the full stored order, hidden cards included, and with the slot
        // frames as they are at this moment.
        if (!m_reorder->dragging())
            m_reorder->begin(id, PanelCards::ids(PanelCards::order(PanelCards::storedOrder())),
                             PanelSlot::frames(m_cardsColumn));
        if (const std::optional<int> gap = m_reorder->track())
            m_reorder->moveGap(*gap);
        return;
    }
    // A press released without a move never began a drag, so there is nothing to end.
    if (!m_reorder->dragging())
        return;
    if (const std::optional<QStringList> newOrder = m_reorder->end()) {
        // The order is stored before refresh(), which reads it back from the store.
        PanelCards::storeOrder(*newOrder, this, [this] { refresh(); });
        refresh();
    }
    // Queued so that the offsets are cleared after this call has returned to the event loop, not
    // in the middle of the relayout above. The test inside is made at that later time.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_reorder->offsets().isEmpty())
                m_reorder->setOffsets({});
        },
        Qt::QueuedConnection);
}

} // namespace vesperon

#include "moc_RightCardColumn.cpp"
