#include "QuickComponents.h"

#include <OutputKit/OutputLog.h>

#include <Platform/Log/FailureNotices.h>

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

namespace vesperon::QuickComponents {

namespace {

QPointer<QQmlEngine>& sharedEngine()
{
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
    // A component that cannot be made is a broken installation (a QML module
    // missing), never a choice: the view goes on without it, so say so.
    if (!component->isReady()) {
        qCCritical(lcOutputKit) << "Qt Quick component cannot be made:" << component->errorString().trimmed();
        FailureNotices::report(FailureNotices::Kind::quickComponentMissing);
        return nullptr;
    }
    QObject* object = component->create();
    if (!object) {
        qCCritical(lcOutputKit) << "Qt Quick component made nothing:" << component->errorString().trimmed();
        FailureNotices::report(FailureNotices::Kind::quickComponentMissing);
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    object->setParent(parent);
    return object;
}

} // namespace vesperon::QuickComponents
