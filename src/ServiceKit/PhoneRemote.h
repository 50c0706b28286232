#pragma once

#include <QObject>

namespace vesperon {

// The phone remote, owned by the application object and switched off when
// made. The server, the PIN and the phones arrive with the phone remote's own
// issue (#18); until then it cannot be switched on. Lives on the main thread.
class PhoneRemote : public QObject {
    Q_OBJECT

public:
    explicit PhoneRemote(QObject* parent = nullptr) : QObject(parent) {}

    bool isOn() const { return m_isOn; }
    bool isStarting() const { return m_isStarting; }
    // Stops the server and forgets every phone; nothing to stop yet.
    void stop();

signals:
    void changed();

private:
    bool m_isOn = false;
    bool m_isStarting = false;
};

} // namespace vesperon
