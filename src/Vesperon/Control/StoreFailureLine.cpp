/*
 * Turns the list of stores that failed to save into one red label. The constructor shows what is
 * known already, and each later signal reads the whole list again, so text, tooltip and visibility
 * always change together in follow().
 */
#include "StoreFailureLine.h"

#include <Platform/Storage/StoreHealth.h>

namespace vesperon {

StoreFailureLine::StoreFailureLine(StoreHealth& health, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("storeFailureLine"));
    setStyleSheet(QStringLiteral("color: #d64541;"));
    // Stores load before the window exists: what they reported meanwhile shows at once.
    follow(health.notSaved());
    // The list is taken afresh from health, not built up here, so repeated signals add no
    // duplicates.
    connect(&health, &StoreHealth::storeNotSaved, this, [this, &health] { follow(health.notSaved()); });
}

QString StoreFailureLine::textFor(const QStringList& stores)
{
    if (stores.isEmpty())
        return {};
    return QStringLiteral("저장되지 않고 있습니다: ") + stores.join(QStringLiteral(", ")) +
           QStringLiteral(" (이번에 바꾼 내용은 다시 시작하면 남아 있지 않습니다)");
}

void StoreFailureLine::follow(const QStringList& stores)
{
    setText(textFor(stores));
    setToolTip(text());
    setVisible(!stores.isEmpty());
}

} // namespace vesperon

#include "moc_StoreFailureLine.cpp"
