/*
 * Makes objects from QML source text, using one engine for the whole program and a cache with one
 * component per distinct source. create() gets the engine first, then finds or compiles the
 * component, then makes the object from it. The engine is the parent of the components, so they
 * share its lifetime.
 */
#include "QuickComponents.h"

#include "OutputLog.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

namespace vesperon::QuickComponents {

namespace {

QPointer<QQmlEngine>& sharedEngine()
{
    // Turns null by itself when the engine is destroyed, so engine() never returns a dangling one.
    static QPointer<QQmlEngine> engine;
    return engine;
}

QHash<QByteArray, QQmlComponent*>& components()
{
    static QHash<QByteArray, QQmlComponent*> cache;
    return cache;
}

} // namespace

QQmlEngine& engine()
{
    QPointer<QQmlEngine>& shared = sharedEngine();
    if (!shared) {
        // The application owns it, so it outlives every view and ends with the program.
        shared = new QQmlEngine(QCoreApplication::instance());
        // Only the pointers are dropped here; the components are the engine's children and are
        // deleted with it.
        QObject::connect(shared, &QObject::destroyed, [] { components().clear(); });
    }
    return *shared;
}

QObject* create(const QByteArray& qml, QObject* parent)
{
    QQmlEngine& qmlEngine = engine();
    QQmlComponent*& component = components()[qml];
    if (!component) {
        component = new QQmlComponent(&qmlEngine, &qmlEngine);
        component->setData(qml, QUrl());
    }
    // A component that failed to compile stays in the cache, so the same source warns again on
    // each call without being compiled again.
    if (!component->isReady()) {
        qCWarning(lcOutputKit) << "Qt Quick component cannot be made:" << component->errorString();
        return nullptr;
    }
    QObject* object = component->create();
    if (!object) {
        qCWarning(lcOutputKit) << "Qt Quick component made nothing:" << component->errorString();
        return nullptr;
    }
    // Keeps the QML garbage collector from deleting the object. With a null parent the caller has
    // to delete it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    object->setParent(parent);
    return object;
}

} // namespace vesperon::QuickComponents
