#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

namespace vesperon {

// The software-update state the About tab shows. Each setter notifies only
// when the value really changes. Main thread.
class UpdateStatus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The updater's last finished check.
    const std::optional<QDateTime>& lastCheck() const { return m_lastCheck; }
    bool checksAutomatically() const { return m_checksAutomatically; }
    // A check or an update prompt was held back until live output ends.
    bool isWaitingForQuiet() const { return m_isWaitingForQuiet; }
    // An updater was made and started.
    bool isAvailable() const { return m_isAvailable; }

    void setLastCheck(const std::optional<QDateTime>& when);
    void setChecksAutomatically(bool checks);
    void setWaitingForQuiet(bool waiting);
    void setAvailable(bool available);

signals:
    void changed();

private:
    std::optional<QDateTime> m_lastCheck;
    bool m_checksAutomatically = false;
    bool m_isWaitingForQuiet = false;
    bool m_isAvailable = false;
};

} // namespace vesperon
