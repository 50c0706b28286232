#pragma once

#include <ServiceKit/Volunteer/VolunteerScreen.h>

#include <QList>
#include <QWidget>

#include <functional>

namespace vesperon {

// The big slide cards of the volunteer screen, drawn by one widget: only the
// cards in the visible part are painted, so a long song costs no more than a
// screenful. Lays the cards out in as many columns of at least 250 points as
// fit. Main thread.
class VolunteerSlideGrid : public QWidget {
    Q_OBJECT

public:
    explicit VolunteerSlideGrid(QWidget* parent = nullptr);

    void setCards(QList<VolunteerScreen::SlideCard> cards);
    const QList<VolunteerScreen::SlideCard>& cards() const { return m_cards; }
    // The card's rectangle in this widget; empty for an index out of range.
    QRect cardRect(int index) const;
    int columnCount() const;
    // Told the card's index on a click.
    std::function<void(int index)> onTap;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsFor(int width) const;
    int cardWidthFor(int width) const;

    QList<VolunteerScreen::SlideCard> m_cards;
};

} // namespace vesperon
