/*
 * Decides whether the Host of a request names this machine. accepts splits the value with
 * hostPart, sends a literal address to isOwnAddress and compares anything else with "localhost",
 * the machine's own name and the shown names. Addresses are reduced by plain, and names are
 * lower-cased and lose a final dot, so both sides of a comparison have the same form. The
 * interface addresses are kept between calls and read again on a miss.
 */
#include "RemoteHostCheck.h"

#include <QHostInfo>
#include <QNetworkInterface>

#include <algorithm>

namespace vesperon {
namespace {

// Addresses change when the network does (a new lease, another Wi-Fi); a
// Host that names none of the known ones reads them again, at most this often.
constexpr qint64 rereadMs = 1000;

QHostAddress plain(QHostAddress address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4);
    address.setScopeId(QString());
    return address;
}

bool isPort(QStringView text)
{
    // With five digits at most toInt cannot overflow: 99999 still fits and is then refused as
    // above 65535.
    if (text.size() > 5)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // An empty port passes, so "host:" reads as "host".
    return text.isEmpty() || text.toInt() <= 65535;
}

QString withoutFinalDot(QString name)
{
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

} // namespace

// An empty address source is replaced here, so isOwnAddress can call it untested; an empty m_shown
// stays empty and is tested before use.
RemoteHostCheck::RemoteHostCheck(ShownHosts shown, AddressSource addresses)
    : m_shown(std::move(shown))
    , m_addresses(addresses ? std::move(addresses) : AddressSource([] { return QNetworkInterface::allAddresses(); }))
{
}

std::optional<QString> RemoteHostCheck::hostPart(const QString& host)
{
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        const QStringView rest = QStringView(host).sliced(close + 1);
        if (!rest.isEmpty() && (!rest.startsWith(u':') || !isPort(rest.sliced(1))))
            return std::nullopt;
        return host.mid(1, close - 1).toLower();
    }
    const qsizetype colon = host.indexOf(u':');
    // A second colon means an IPv6 literal without brackets, as in ::1, where a port could not be
    // told apart.
    if (colon >= 0 && (host.indexOf(u':', colon + 1) >= 0 || !isPort(QStringView(host).sliced(colon + 1))))
        return std::nullopt;
    const QString name = withoutFinalDot(colon < 0 ? host : host.left(colon)).toLower();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool RemoteHostCheck::isOwnOrigin(const QString& origin, const QString& host)
{
    return origin.compare(QStringLiteral("http://") + host, Qt::CaseInsensitive) == 0;
}

bool RemoteHostCheck::accepts(const std::optional<QString>& host)
{
    if (!host)
        return false;
    const std::optional<QString> name = hostPart(*host);
    if (!name)
        return false;
    const bool bracketed = host->startsWith(u'[');
    QHostAddress address;
    if (address.setAddress(*name)) {
        // An IPv6 literal only in brackets, an IPv4 one only without.
        if ((address.protocol() == QAbstractSocket::IPv6Protocol) != bracketed)
            return false;
        return isOwnAddress(plain(address));
    }
    if (bracketed)
        return false;
    if (*name == QLatin1String("localhost"))
        return true;
    QStringList names;
    const QString machine = QHostInfo::localHostName().toLower();
    // An empty machine name would otherwise add a bare ".local".
    if (!machine.isEmpty())
        names << machine << machine + QStringLiteral(".local");
    if (m_shown) {
        for (const QString& shown : m_shown())
            names << withoutFinalDot(shown.toLower());
    }
    return names.contains(*name);
}

bool RemoteHostCheck::isOwnAddress(const QHostAddress& address)
{
    const auto known = [&] {
        return std::any_of(m_known.cbegin(), m_known.cend(),
                           [&](const QHostAddress& own) { return plain(own) == address; });
    };
    if (m_knownAge.isValid() && known())
        return true;
    if (m_shown) {
        for (const QString& shown : m_shown()) {
            QHostAddress listed;
            if (listed.setAddress(shown) && plain(listed) == address)
                return true;
        }
    }
    // A miss soon after a reading is answered from that reading, so a run of unknown addresses
    // does not list the interfaces each time.
    if (m_knownAge.isValid() && m_knownAge.elapsed() < rereadMs)
        return false;
    m_known = m_addresses();
    m_knownAge.start();
    return known();
}

} // namespace vesperon
