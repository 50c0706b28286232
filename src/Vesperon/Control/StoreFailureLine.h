#pragma once

#include <QLabel>

namespace vesperon {

class StoreHealth;

// The control window's one line about stores that are not being saved: hidden
// while every store saves, then naming each store StoreHealth reported, so
// the operator knows this run's changes to them will not be there at the next
// start. It never pops up or beeps; it is said once and stays. Main thread only.
class StoreFailureLine : public QLabel {
    Q_OBJECT

public:
    explicit StoreFailureLine(StoreHealth& health, QWidget* parent = nullptr);

    // The line for these stores; empty for none.
    static QString textFor(const QStringList& stores);

private:
    void follow(const QStringList& stores);
};

} // namespace vesperon
