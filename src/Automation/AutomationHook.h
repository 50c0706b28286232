#pragma once

#include "OperatorCommands.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSizeF>
#include <QLocalSocket>
#include <QObject>
#include <QSize>

#include <optional>

namespace vesperon {

class Application;
class OutputWindow;
class OutputWindowController;

// A test build's remote control of the running program. Started with
// `--automation=<local server>`, the program connects to that server once
// its control window is set up and takes one JSON command a line, answering
// each with one JSON line: {"ok": true, …} or {"ok": false, "error": "…"}.
// Every command goes through the program's own entry points — the control
// window's open-song path, the live controller, the output roles and the
// quit command of the menu — never through pixels, so a test walks the same
// paths an operator does. Grabs of an output window are written as PNG files.
//
// Compiled only into test builds (CMake option VESPERON_AUTOMATION); without
// the command-line option it does nothing. Main thread only.
class AutomationHook : public QObject {
    Q_OBJECT

public:
    // Reads the command line; makes a hook owned by the application when it names a server.
    static void install(Application& app);

    AutomationHook(Application& app, QString serverName);

private:
    void connectToServer();
    void readCommands();
    QJsonObject perform(const QJsonObject& command);
    QJsonObject grab(const QJsonObject& command);
    QJsonObject clockRects(const QSizeF& size) const;
    QJsonObject describeState();
    QJsonObject outputMenu();
    QJsonObject liveOutputs();
    OutputWindowController* outputWindows() const;
    // The output window on the command's "display", if one is open there.
    OutputWindow* outputWindow(const QJsonObject& command) const;
    // Where the outputs run in the output host: the size of the host's
    // window on the command's display, when it has one there.
    std::optional<QSize> hostedOutputSize(const QJsonObject& command) const;
    QJsonObject grabHosted(const QJsonObject& command);

    Application& m_app;
    QString m_serverName;
    QLocalSocket m_socket;
    OperatorCommands m_operator;
    QByteArray m_pending;
};

} // namespace vesperon
