#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vesperon {

// Which Host a request may name, so that a web page whose name was made to
// point at this machine (DNS rebinding) cannot reach the remote through a
// visitor's browser: an address of this machine (any interface, loopback
// included), "localhost", or a name the remote's sheet shows, each with or
// without a port. Also tells whether an Origin is the remote's own, as a
// phone that opened the remote under that Host sends it. Main thread.
class RemoteHostCheck {
public:
    // The names and addresses the sheet shows, besides this machine's own.
    using ShownHosts = std::function<QStringList()>;
    using AddressSource = std::function<QList<QHostAddress>()>;

    explicit RemoteHostCheck(ShownHosts shown = {}, AddressSource addresses = {});

    bool accepts(const std::optional<QString>& host);
    // True when origin is "http://" + host, letter case aside.
    static bool isOwnOrigin(const QString& origin, const QString& host);
    // The host of a Host value without its port, lower-cased, an IPv6
    // literal without its brackets; none when the value is malformed.
    static std::optional<QString> hostPart(const QString& host);

private:
    bool isOwnAddress(const QHostAddress& address);

    ShownHosts m_shown;
    AddressSource m_addresses;
    QList<QHostAddress> m_known;
    QElapsedTimer m_knownAge;
};

} // namespace vesperon
