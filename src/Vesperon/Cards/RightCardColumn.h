#pragma once

#include <ServiceKit/Cards/PanelCard.h>

#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vesperon {

class LiveController;
class PanelReorder;
class PanelSlot;
class SectionCard;
class SettingsStore;
class StatusBadge;

// The stack of collapsible cards under the monitors: music, clock, status,
// notice and sermon captions, in the operator's stored order, each shown when
// pinned or while its feature is active (music always). Cards are reordered
// by their drag handles; hidden cards keep their places, and a drop that
// changes nothing stores nothing. Order, pinned set and each card's open
// state live in the settings; everything else is read from the live
// controller when it changes. Main thread.
class RightCardColumn : public QWidget {
    Q_OBJECT
public:
    // settings: the store the music card keeps the output device in; without
    // it (or without a music player) the music card has no body.
    // pointerY: where the dragging pointer is, by default the platform cursor.
    RightCardColumn(LiveController& live, SettingsStore* settings, QWidget* parent = nullptr,
                    std::function<double()> pointerY = {});
    ~RightCardColumn() override;

    // Whether captions are being made and whether the pre-service loop or its
    // countdown runs; read from the live controller's caption and pre-service
    // controllers unless a test sets its own.
    std::function<bool()> captionsRunning;
    std::function<bool()> preServiceRunning;

    PanelActivity activity() const;
    bool isCardVisible(PanelCard card) const;
    void setCardPinned(PanelCard card, bool on);
    void toggleCardPinned(PanelCard card);
    // The drag handle's report for `card`.
    void cardDragChanged(PanelCard card, bool ended);

    // The cards shown now, top to bottom.
    QList<PanelCard> shownCards() const;
    SectionCard* card(PanelCard card) const { return m_cards.value(card); }
    PanelSlot* slot(PanelCard card) const { return m_slots.value(card); }
    QWidget* cardsColumn() const { return m_cardsColumn; }
    PanelReorder& reorder() const { return *m_reorder; }
    QToolButton* picker() const { return m_picker; }

public slots:
    // Places and shows the cards again from the settings and the live state.
    void refresh();

private:
    void buildCards(SettingsStore* settings);
    void fillPickerMenu();
    void refreshAccessories(const PanelActivity& activity);

    LiveController& m_live;
    PanelReorder* m_reorder;
    QWidget* m_cardsColumn;
    QVBoxLayout* m_cardsLayout;
    QToolButton* m_picker;
    QHash<PanelCard, SectionCard*> m_cards;
    QHash<PanelCard, PanelSlot*> m_slots;
    StatusBadge* m_statusBadge = nullptr;
    QWidget* m_messageDot = nullptr;
    QWidget* m_captionsDot = nullptr;
    QList<PanelCard> m_shownOrder;
};

} // namespace vesperon
