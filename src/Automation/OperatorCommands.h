#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class QWidget;

namespace vesperon {

class Application;

// The automation hook's commands that act as the operator's hands: a button
// pressed, a field typed into, text copied to the clipboard, files dropped on
// the song list, the playlist column or the media bin, a slide cell, a
// playlist row or a media cell clicked, a menu command chosen, a list row
// chosen (the window picker's), any named widget clicked or its picture read
// (a card's thumbnail). Widgets are
// found by their object names among every window of the program, the shown
// one first, so a test presses what the operator would see; each command
// answers at once and the test waits for the state it expects. Main thread.
class OperatorCommands {
public:
    explicit OperatorCommands(Application& app) : m_app(app) {}

    // The answer to a command of this kind; none when the name is not one of them.
    std::optional<QJsonObject> perform(const QString& name, const QJsonObject& command);
    // What the operator's part of the state is: the library, the playlist, the
    // modes and the remote. Added to the hook's state answer.
    void describe(QJsonObject& state) const;

private:
    // The widget of that class and name, shown ones first, inside the window
    // named `within` when given.
    template <class T> T* find(const QString& name, const QString& within = {}) const;

    QJsonObject press(const QJsonObject& command);
    QJsonObject type(const QJsonObject& command);
    QJsonObject clickSlide(const QJsonObject& command);
    QJsonObject clickPlaylistEntry(const QJsonObject& command);
    QJsonObject playlistCommand(const QString& name, const QJsonObject& command);
    QJsonObject mediaCommand(const QString& name, const QJsonObject& command);
    QJsonObject menuCommand(const QJsonObject& command);
    QJsonObject chooseRow(const QJsonObject& command);
    // A widget clicked, or what it shows written as a PNG file.
    QJsonObject widgetCommand(const QString& name, const QJsonObject& command);

    Application& m_app;
};

} // namespace vesperon
