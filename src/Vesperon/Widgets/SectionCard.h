#pragma once

#include <QIcon>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace vesperon {

// The titled card of the control window's columns: a header row (title with
// its symbol, an optional accessory, an optional trailing widget at the far
// end) above the content, on a rounded card fill with a hairline border.
// A collapsible card has a chevron in its header, which turns down while the
// card is open; clicking the header flips the state, which belongs to the
// caller; the trailing widget stays clickable without flipping it. A fixed
// card always shows its content. Main thread.
class SectionCard : public QWidget {
    Q_OBJECT
public:
    // expanded: none for a fixed card, else the state a collapsible card starts with.
    SectionCard(const QString& title, const QIcon& symbol, std::optional<bool> expanded, QWidget* parent = nullptr);

    void setContent(QWidget* content);
    void setAccessory(QWidget* accessory);
    void setTrailing(QWidget* trailing);

    bool isCollapsible() const { return m_expanded.has_value(); }
    // A fixed card is always expanded.
    bool isExpanded() const { return m_expanded.value_or(true); }
    // Sets the state from outside (the caller's value changed); no signal.
    void setExpanded(bool expanded);
    QString title() const;
    QWidget* content() const { return m_content; }

signals:
    // The operator flipped a collapsible card.
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle();
    void showState();

    std::optional<bool> m_expanded;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QToolButton* m_toggle = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_accessorySlot = nullptr;
    QWidget* m_trailingSlot = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace vesperon
