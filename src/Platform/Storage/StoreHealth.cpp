#include "StoreHealth.h"

#include <Platform/Log/Log.h>

#include <QCoreApplication>
#include <QThread>

namespace vesperon {

StoreHealth::StoreHealth(QObject* parent) : QObject(parent) {}

StoreHealth& StoreHealth::shared()
{
    // Never destroyed: stores may report while the program ends.
    static auto* health = [] {
        auto* made = new StoreHealth;
        // Reports from workers are queued to the application's thread.
        if (QCoreApplication* application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *health;
}

void StoreHealth::report(const QString& store, const QString& reason)
{
    if (QThread::currentThread() == thread()) {
        record(store, reason);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, store, reason] { record(store, reason); }, Qt::QueuedConnection);
}

void StoreHealth::record(const QString& store, const QString& reason)
{
    qCWarning(lcPlatform) << "store not being saved:" << store << reason;
    if (m_notSaved.contains(store))
        return;
    m_notSaved.append(store);
    emit storeNotSaved(store);
}

void StoreHealth::reset()
{
    m_notSaved.clear();
}

} // namespace vesperon

#include "moc_StoreHealth.cpp"
