#pragma once

#include <QByteArray>
#include <QObject>

class QQmlEngine;

namespace vesperon {

// The few Qt Quick objects that exist only as QML types (VideoOutput and the
// render-thread animators) made from C++: one engine for the program, each
// snippet compiled once. Main thread.
namespace QuickComponents {

// Made on first use, released with the application.
QQmlEngine& engine();

// A new object from a QML snippet ("import QtQuick\nOpacityAnimator {}"),
// owned by `parent` (C++ ownership); nullptr and a logged reason when the
// snippet cannot be made.
QObject* create(const QByteArray& qml, QObject* parent);

} // namespace QuickComponents

} // namespace vesperon
