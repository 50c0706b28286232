#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;

namespace vesperon {

// The header of a column pane: its title with a symbol in the secondary
// colour and an optional trailing widget, on the card fill with a hairline
// along the bottom. Main thread.
class PaneHeader : public QWidget {
    Q_OBJECT
public:
    PaneHeader(const QString& title, const QIcon& symbol, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QString title() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
};

} // namespace vesperon
