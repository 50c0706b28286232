/*
 * Answers phones over HTTP on the thread this object lives on, where the live controller is too.
 * start() makes a new PIN and opens a server whose handler does no more than queue admit() here;
 * admit() checks the Host and passes the request to handle(), which sends GETs for pictures to
 * servePicture() and the rest to route(). Pictures may be answered later through the reply
 * callback and are named by a token that is both cache key and entity tag. Tokens, edit counts and
 * stage pictures have no lock, so the methods using them must stay on this thread;
 * PhoneRemoteEntry is the one piece guarded by a mutex.
 */
#include "PhoneRemote.h"

#include "RemoteKitLog.h"
#include "RemotePictures.h"

#include <LiveKit/LiveController.h>
#include <Platform/Json/JsonWriter.h>
#include <ServiceKit/SlideGrid/SlideThumbnailCache.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <algorithm>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

namespace vesperon {

// The server's way into the controller: cleared when the controller goes, so
// a request arriving then is answered at once instead of reaching a dead object.
struct PhoneRemoteEntry {
    // Held by the server's handler from its look at the pointer until the call is queued, and by
    // the destructor while it clears the pointer, so the object cannot go away between the two.
    QMutex mutex;
    PhoneRemote* remote = nullptr;
};

namespace {

const QString offText = QStringLiteral("리모컨이 꺼져 있습니다");
const QString noAddress = QStringLiteral("없는 주소");
const QString notAllowed = QStringLiteral("허용되지 않는 요청");
const QString reenterPIN = QStringLiteral("PIN을 다시 입력하세요");
const QString noSlide = QStringLiteral("없는 슬라이드");
const QString cannotDraw = QStringLiteral("그림을 만들 수 없습니다");

// Reads a page from the resources built into the program, anew at each call; one that cannot be
// opened gives empty bytes.
QByteArray page(const QString& name)
{
    QFile file(QStringLiteral(":/vesperon/remote/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Lower is better. The exact names are tested first because "en0" would also match the "en"
// prefix: en0 gives 0, en1 gives 1, enp3s0 and wlan0 give 2, tun0 gives 3.
int interfaceRank(const QString& name)
{
    if (name == QLatin1String("en0"))
        return 0;
    if (name == QLatin1String("en1"))
        return 1;
    // Linux names its wired and wireless cards en…, eth… and wl…
    if (name.startsWith(QLatin1String("en")) || name.startsWith(QLatin1String("eth")) ||
        name.startsWith(QLatin1String("wl")))
        return 2;
    return 3;
}

// Matches by the start of the name, so docker0 is virtual while a bridge called br0, which lacks
// the dash of "br-", is kept.
bool isVirtualInterface(const QString& name)
{
    for (const char* prefix : {"docker", "veth", "br-", "virbr", "podman", "cni", "flannel", "lxcbr", "vboxnet"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// A failed system call gives an empty list, so the caller goes on with no addresses instead of an
// error. Names and addresses are copied into strings before the system's list is freed.
QList<PhoneRemote::InterfaceAddress> systemInterfaces()
{
    QList<PhoneRemote::InterfaceAddress> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read. Letting only AF_INET through is also what makes the sockaddr_in size below right.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        char host[1025] = {};
        // NI_NUMERICHOST writes the address as digits without asking a name server, which could
        // block the main thread.
        if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        found.append({QString::fromLocal8Bit(entry->ifa_name), QString::fromLatin1(host)});
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace

// The host list is a function, not a fixed value: when it runs it reads the interface source and
// computer name as they are then, so a later setInterfaceSource() or a late name from Avahi counts
// too.
PhoneRemote::PhoneRemote(QObject* parent)
    : QObject(parent)
    , m_pictures(std::make_unique<RemotePictures>())
    , m_entry(std::make_shared<PhoneRemoteEntry>())
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_hosts([this] {
        QStringList shown = rankedHosts(m_interfaces ? m_interfaces() : systemInterfaces(), m_localHostName);
        // rankedHosts() has already added the name with ".local"; this adds the bare one. For the
        // name "hall" the list ends in "hall.local", "hall".
        if (!m_localHostName.isEmpty())
            shown.append(m_localHostName);
        return shown;
    })
{
    // No lock is needed yet: the entry reaches another thread only through the handler made in
    // start().
    m_entry->remote = this;
    // Started once the server listens. Without this tick a phone that went quiet would stay in the
    // count until another request came in.
    m_presence.setInterval(1000);
    connect(&m_presence, &QTimer::timeout, this, [this] { refreshPresence(now()); });
}

PhoneRemote::~PhoneRemote()
{
    {
        // The lock ends with this block, before stop(). stop() waits for the server to end, and a
        // handler waiting for the same mutex would keep both sides waiting for each other.
        const QMutexLocker locker(&m_entry->mutex);
        m_entry->remote = nullptr;
    }
    stop();
}

QList<quint16> PhoneRemote::ports()
{
    QList<quint16> list;
    for (quint16 port = 8080; port <= 8099; ++port)
        list.append(port);
    return list;
}

// A call while on or starting does nothing, so the PIN being shown stays valid. After a failed
// start both flags are false and the call goes through.
void PhoneRemote::start(LiveController& live, const QList<quint16>& ports)
{
    if (m_isOn || m_isStarting)
        return;
    // Marks this start, because the outcome of listen() arrives through a callback. With start,
    // stop, start the number goes 1, 2, 3; an answer still carrying 1 is then dropped and cannot
    // switch the newer run on or off.
    const int generation = ++m_generation;
    m_live = &live;
    m_access = RemoteAccess::fresh();
    // A copy for display. login() compares it with the PIN inside m_access to notice that a new
    // one was drawn.
    m_pin = m_access.pin();
    m_lastSeen.clear();
    m_edits.clear();
    m_stageImages.clear();
    // Goes into the stage picture tags. The counter in those tags begins at 0 with each new
    // object, so without this part a phone could take a picture kept from an earlier run for the
    // present one.
    m_session = RemoteAccess::makeToken().left(8);
    m_startFailed = false;
    m_isStarting = true;
    // Sent before listening begins, so a view can show the PIN and the starting state while the
    // port is still being sought.
    emit changed();

    QPointer<PhoneRemote> self(this);
    live.setSlideContentObserver(this, [self](const QString& slideID) {
        if (self)
            self->noteSlideEdited(slideID);
    });
    resolveLocalHostName();

    // A weak pointer, so the handler does not keep the entry alive by itself. Both a vanished
    // entry and a cleared pointer are answered with 503 right away.
    std::weak_ptr<PhoneRemoteEntry> entry = m_entry;
    m_server = std::make_unique<RemoteServer>(
        [entry](const HTTPRequest& request, const QString& client, const Reply& reply) {
            const std::shared_ptr<PhoneRemoteEntry> alive = entry.lock();
            if (!alive) {
                reply(HTTPResponse::error(offText, 503));
                return;
            }
            const QMutexLocker locker(&alive->mutex);
            PhoneRemote* remote = alive->remote;
            if (!remote) {
                reply(HTTPResponse::error(offText, 503));
                return;
            }
            // Queued, so the server thread holds the mutex just long enough to post the call and
            // does not wait for the answer. The plain pointer in the function is enough because Qt
            // drops calls still queued for an object that is destroyed; the request and reply are
            // copied since they outlive this handler.
            QMetaObject::invokeMethod(
                remote, [remote, request, client, reply] { remote->admit(request, client, reply); },
                Qt::QueuedConnection);
        },
        m_serverOptions);
    m_server->listen(ports, this, [this, generation](std::optional<quint16> port) {
        if (generation != m_generation)
            return;
        // No port could be opened. The PIN stays set here, so a later stop() still finds something
        // to clear and reports the change.
        if (!port) {
            m_server.reset();
            m_startFailed = true;
            m_isStarting = false;
            emit changed();
            return;
        }
        m_port = port;
        m_isOn = true;
        m_presence.start();
        m_isStarting = false;
        emit changed();
    });
}

// May be called when already off, as the destructor does. m_startFailed is left alone, so a failed
// start can still be shown until the next start() resets it.
void PhoneRemote::stop()
{
    // First, so that a listen() outcome still on its way no longer matches its generation.
    ++m_generation;
    if (m_server) {
        m_server->stop();
        m_server.reset();
    }
    if (m_live)
        m_live->removeSlideContentObserver(this);
    m_stageImages.clear();
    m_presence.stop();
    // Replaces the whole access table, so tokens handed out before now are no longer accepted.
    m_access = RemoteAccess::fresh();
    m_lastSeen.clear();
    // Must be read before the fields below are cleared. It keeps changed() from being sent when
    // nothing visible was set.
    const bool wasShown = m_isOn || m_isStarting || !m_pin.isEmpty() || m_port || m_connectedCount != 0;
    m_isOn = false;
    m_isStarting = false;
    m_port = std::nullopt;
    m_pin.clear();
    m_connectedCount = 0;
    if (wasShown)
        emit changed();
}

// Asks without blocking: the name comes in later through the watcher, and changed() is sent then
// because addresses() depends on it. If there is no bus, or the call fails or gets no answer
// within 2000 ms, the name known so far stays.
void PhoneRemote::resolveLocalHostName()
{
    // Avahi publishes the computer's name on the local network; without it
    // there is no ".local" address to offer.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Avahi"), QStringLiteral("/"), QStringLiteral("org.freedesktop.Avahi.Server"),
        QStringLiteral("GetHostNameFqdn"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QString> reply = *watcher;
        if (reply.isError())
            return;
        QString name = reply.value();
        // Kept without the suffix, since rankedHosts() puts it back: "hall.local" is stored as
        // "hall" and offered as "hall.local".
        if (name.endsWith(QLatin1String(".local")))
            name.chop(6);
        if (name != m_localHostName) {
            m_localHostName = name;
            emit changed();
        }
    });
}

// Filters, sorts, then drops repeats. wlan0, docker0, enp3s0 and en0 come out as en0, enp3s0,
// wlan0. Because repeats go after sorting, an address found on two interfaces keeps its better
// place.
QStringList PhoneRemote::rankedHosts(const QList<InterfaceAddress>& interfaces, const QString& localHostName)
{
    QList<InterfaceAddress> kept;
    for (const InterfaceAddress& entry : interfaces) {
        if (entry.second.startsWith(QLatin1String("169.254.")) || isVirtualInterface(entry.first))
            continue;
        kept.append(entry);
    }
    // Equal ranks go by name, compared as text. The stable sort leaves several addresses of one
    // interface in the order the system gave them.
    std::stable_sort(kept.begin(), kept.end(), [](const InterfaceAddress& a, const InterfaceAddress& b) {
        const int rankA = interfaceRank(a.first);
        const int rankB = interfaceRank(b.first);
        if (rankA != rankB)
            return rankA < rankB;
        return a.first < b.first;
    });
    QStringList hosts;
    for (const InterfaceAddress& entry : kept) {
        if (!hosts.contains(entry.second))
            hosts.append(entry.second);
    }
    if (!localHostName.isEmpty())
        hosts.append(localHostName + QStringLiteral(".local"));
    return hosts;
}

// Reads the interfaces again at each call, so a changed network shows the next time the list is
// asked for.
QStringList PhoneRemote::addresses() const
{
    if (!m_port)
        return {};
    QStringList list;
    for (const QString& host : rankedHosts(m_interfaces ? m_interfaces() : systemInterfaces(), m_localHostName))
        list.append(QStringLiteral("http://%1:%2").arg(host).arg(*m_port));
    return list;
}

// Counts tokens, not devices: a phone that logged in twice counts twice until its older token has
// been quiet for 3000 ms. One last seen 2999 ms ago stays, at 3000 ms it goes. Leaving the count
// does not end the login; the next accepted request puts the token back.
void PhoneRemote::refreshPresence(const QDateTime& now)
{
    for (auto seen = m_lastSeen.begin(); seen != m_lastSeen.end();) {
        if (seen.value().msecsTo(now) < presenceMs)
            ++seen;
        else
            seen = m_lastSeen.erase(seen);
    }
    set(m_connectedCount, int(m_lastSeen.size()));
}

// A slide not edited before starts at 0 and so becomes 1. The count is part of the state and of
// the picture tokens, which is how phones learn that a slide they hold is out of date; the drawn
// thumbnail has to be dropped as well, or the new token would be given the old picture.
void PhoneRemote::noteSlideEdited(const QString& slideID)
{
    ++m_edits[slideID];
    m_pictures->list().invalidate(slideID);
}

// The Host is checked here and not in handle(), so requests off the wire have to enter through
// this method. It comes before login, so a request refused here costs no PIN attempt.
void PhoneRemote::admit(const HTTPRequest& request, const QString& client, const Reply& reply)
{
    if (!m_hosts.accepts(request.header(QStringLiteral("host")))) {
        reply(HTTPResponse::misdirected());
        return;
    }
    handle(request, client, now(), reply);
}

// Pictures get the reply itself because drawing may finish after this method returns; everything
// else is answered before it does. A .jpg address with a method other than GET goes to route() as
// well.
void PhoneRemote::handle(const HTTPRequest& request, const QString& client, const QDateTime& now, Reply reply)
{
    if (request.method == QLatin1String("GET") && request.path.startsWith(QLatin1String("/api/")) &&
        request.path.endsWith(QLatin1String(".jpg"))) {
        servePicture(request, now, reply);
        return;
    }
    reply(route(request, client, now));
}

// The header wins: when it is present, even with a wrong token, the query is not looked at.
// Success also records the token as seen, so a phone's regular polling is what keeps it in the
// count; a refused request leaves the count as it was.
bool PhoneRemote::authorize(const HTTPRequest& request, const QDateTime& now, bool allowsQueryToken)
{
    std::optional<QString> token = request.header(QStringLiteral("x-remote-token"));
    if (!token && allowsQueryToken && request.query.contains(QStringLiteral("t")))
        token = request.query.value(QStringLiteral("t"));
    if (!token || token->isEmpty() || !m_access.hasToken(*token))
        return false;
    m_lastSeen.insert(*token, now);
    refreshPresence(now);
    return true;
}

// Text that is not JSON gives a null document and ends as no PIN. A number is refused too, since
// 0042 could not keep its zeros as one. An empty string is still a string and is returned, so it
// is tried like another PIN.
std::optional<QString> PhoneRemote::loginPIN(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue pin = document.isObject() ? document.object().value(QStringLiteral("pin")) : QJsonValue();
    if (!pin.isString())
        return std::nullopt;
    return pin.toString();
}

HTTPResponse PhoneRemote::login(const HTTPRequest& request, const QString& client, const QDateTime& now)
{
    // A page of another site can post here from a visitor's phone; its
    // guesses would count against everybody, so they are not even compared.
    if (const std::optional<QString> origin = request.header(QStringLiteral("origin"))) {
        const std::optional<QString> host = request.header(QStringLiteral("host"));
        if (!host || !RemoteHostCheck::isOwnOrigin(*origin, *host))
            return HTTPResponse::error(notAllowed, 403);
    }
    // A body without a PIN ends here, before attempt(), and so is not counted as a wrong guess.
    const std::optional<QString> pin = loginPIN(request.body);
    if (!pin)
        return HTTPResponse::error(QStringLiteral("PIN을 입력하세요"), 400);
    const RemoteAccess::Outcome outcome = m_access.attempt(*pin, client, now);
    // attempt() may have drawn a new PIN. The test for on or starting matters because after stop()
    // m_access holds a PIN of its own while m_pin is empty, and that PIN must not appear as if the
    // remote were on.
    if ((m_isOn || m_isStarting) && m_access.pin() != m_pin) {
        qCInfo(lcRemoteKit) << "phone remote: a new PIN after" << RemoteAccess::wrongPINsPerPIN << "wrong PINs";
        set(m_pin, m_access.pin());
    }
    switch (outcome.kind) {
    case RemoteAccess::Outcome::Kind::token: {
        // Counts the phone from the moment of login instead of from its first poll.
        m_lastSeen.insert(outcome.token, now);
        refreshPresence(now);
        const QJsonObject reply{{QStringLiteral("token"), outcome.token}};
        return HTTPResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    }
    case RemoteAccess::Outcome::Kind::locked: {
        JsonWriter writer;
        writer.beginObject();
        writer.key("error");
        writer.value(QString::number(outcome.seconds) + QStringLiteral("초 뒤에 다시 하세요"));
        writer.key("retryAfter");
        writer.value(outcome.seconds);
        writer.endObject();
        HTTPResponse response = HTTPResponse::json(writer.take(), 429);
        // The same seconds as in the body: the page can read either, and general HTTP clients know
        // the header.
        response.headers.append({QStringLiteral("Retry-After"), QString::number(outcome.seconds)});
        return response;
    }
    case RemoteAccess::Outcome::Kind::wrong:
        break;
    }
    return HTTPResponse::error(QStringLiteral("PIN이 틀렸습니다"), 401);
}

// Uses m_live without a test, so callers must have made sure the controller is there. The commands
// answer with it too, which gives the phone the new state without another request.
HTTPResponse PhoneRemote::stateAnswer() const
{
    return HTTPResponse::json(RemoteState::make(*m_live, m_edits).toJson());
}

// The order of the tests sets the answer. Pages and login come before the token check, since a
// phone has no token yet; addresses outside /api/ get 404 without one. Past authorize() a token is
// certain, so an unknown /api/ address is 401 to a stranger and 404 to a phone that is logged in.
HTTPResponse PhoneRemote::route(const HTTPRequest& request, const QString& client, const QDateTime& now)
{
    const QString& method = request.method;
    const QString& path = request.path;
    const bool isGet = method == QLatin1String("GET");
    const bool isPost = method == QLatin1String("POST");
    if (isGet && (path == QLatin1String("/") || path == QLatin1String("/index.html")))
        return HTTPResponse::html(page(QStringLiteral("remote.html")));
    if (isGet && path == QLatin1String("/stage"))
        return HTTPResponse::html(page(QStringLiteral("stage.html")));
    if (isPost && path == QLatin1String("/api/login"))
        return login(request, client, now);
    if (path == QLatin1String("/api/login") || path == QLatin1String("/") || path == QLatin1String("/stage"))
        return HTTPResponse::error(notAllowed, 405);
    if (!path.startsWith(QLatin1String("/api/")))
        return HTTPResponse::error(noAddress, 404);
    // The token must be in the header here; one in the query is not accepted for state, stage or
    // commands.
    if (!authorize(request, now, false))
        return HTTPResponse::error(reenterPIN, 401);
    if (!m_live)
        return HTTPResponse::error(offText, 503);
    LiveController& live = *m_live;
    if (isGet && path == QLatin1String("/api/state"))
        return stateAnswer();
    if (isGet && path == QLatin1String("/api/stage"))
        return HTTPResponse::json(stageJSON(now).toJson());
    if (path == QLatin1String("/api/stage"))
        return HTTPResponse::error(notAllowed, 405);
    if (isPost) {
        if (path == QLatin1String("/api/next")) {
            live.advance();
            return stateAnswer();
        }
        if (path == QLatin1String("/api/prev")) {
            live.goBack();
            return stateAnswer();
        }
        if (path == QLatin1String("/api/black")) {
            live.toggleBlack();
            return stateAnswer();
        }
        if (path == QLatin1String("/api/clear")) {
            live.toggleClearText();
            return stateAnswer();
        }
        if (path == QLatin1String("/api/go")) {
            const std::optional<qint64> index =
                request.query.contains(QStringLiteral("index"))
                    ? HTTPRequest::parseInteger(request.query.value(QStringLiteral("index")))
                    : std::nullopt;
            // Compared as a 64-bit number before it is narrowed to int, so a huge value cannot
            // wrap round to a real slide. With 7 slides 0 to 6 pass and 7 is refused, as are a
            // missing index and text that is not a number.
            if (!index || *index < 0 || *index >= live.openSlides().size())
                return HTTPResponse::error(noSlide, 400);
            live.jumpToSlide(int(*index));
            return stateAnswer();
        }
    }
    // Reached with a known address but the wrong method, such as GET on /api/next or POST on
    // /api/state: 405 instead of 404.
    for (const char* known : {"/api/state", "/api/next", "/api/prev", "/api/black", "/api/clear", "/api/go"}) {
        if (path == QLatin1String(known))
            return HTTPResponse::error(notAllowed, 405);
    }
    return HTTPResponse::error(noAddress, 404);
}

// Needs a live controller. It is built anew for each use, so a changed text template is picked up
// by the next picture.
SlideTheme PhoneRemote::pictureTheme() const
{
    SlideTheme theme = SlideTheme::sanctuary();
    theme.textTemplate = m_live->textTemplate();
    return theme;
}

void PhoneRemote::servePicture(const HTTPRequest& request, const QDateTime& now, const Reply& reply)
{
    // Pictures may carry the token as "t" in the query, because an image element in a page cannot
    // send a header of its own.
    if (!authorize(request, now, true)) {
        reply(HTTPResponse::error(reenterPIN, 401));
        return;
    }
    if (!m_live) {
        reply(HTTPResponse::error(offText, 503));
        return;
    }
    LiveController& live = *m_live;
    // Set before anything is drawn, so thumbnails follow the present theme and generation.
    m_pictures->list().setTheme(pictureTheme(), int(live.thumbnailGeneration()));
    // Takes off "/api/" (5 characters) and ".jpg" (4), which handle() has checked.
    // "/api/slide/3.jpg" has 16 characters, so 7 are kept from position 5: "slide/3". The shortest
    // address, "/api/.jpg", leaves an empty name, which splits into one piece and gets 404.
    const QString name = request.path.mid(5, request.path.size() - 9);
    const QStringList pieces = name.split(u'/');
    if (pieces.size() != 2) {
        reply(HTTPResponse::error(noAddress, 404));
        return;
    }
    const QString& kind = pieces[0];
    const QString& which = pieces[1];
    if (kind == QLatin1String("slide")) {
        // Anything but a number in the list is no slide.
        const qint64 index = which.isEmpty() ? -1 : HTTPRequest::parseInteger(which).value_or(-1);
        const SongPtr song = live.openDocument();
        const QList<LiveController::OpenSlide>& slides = live.openSlides();
        if (index < 0 || index >= slides.size() || !song) {
            reply(HTTPResponse::error(noSlide, 404));
            return;
        }
        // Taken out of the list by value: the list belongs to the controller and may have changed
        // by the time the picture is drawn.
        const SlidePtr slide = slides[int(index)].slide;
        const LibraryItemPtr item = live.openItem();
        const QString itemPath = item ? item->info.url.toLocalFile() : QString();
        const QSizeF documentSize = song->authoredSize;
        // Built from what the picture depends on, including the edit counts, so an edited slide
        // gets another token and an unchanged one can be answered from the cache.
        const QString token =
            RemoteState::slideRevision(*slide, itemPath, live.thumbnailGeneration(), m_edits, documentSize);
        const std::optional<QString> scope = item ? std::optional(itemPath) : std::nullopt;
        // Drawing can be put off, and the pictures may be gone by then. Both functions below test
        // the pointer again and give no picture in that case.
        QPointer<RemotePictures> pictures(m_pictures.get());
        answerPicture(
            request, token,
            [pictures, slide, scope, documentSize](std::function<void(const std::optional<QImage>&)> done) {
                if (!pictures) {
                    done(std::nullopt);
                    return;
                }
                pictures->waitFor(
                    slideThumbnailWaitMs,
                    [pictures, slide, scope, documentSize]() -> std::optional<QImage> {
                        if (!pictures)
                            return std::nullopt;
                        return pictures->slideThumbnail(*slide, scope, documentSize);
                    },
                    std::move(done));
            },
            reply);
        return;
    }
    if (kind == QLatin1String("screen") && which == QLatin1String("program")) {
        serveScreen(request, live.state(), reply);
        return;
    }
    if (kind == QLatin1String("screen") && which == QLatin1String("preview")) {
        const std::optional<OutputState> preview = RemoteState::previewOutput(live);
        if (!preview) {
            reply(HTTPResponse::error(QStringLiteral("보여 줄 화면이 없습니다"), 404));
            return;
        }
        serveScreen(request, *preview, reply);
        return;
    }
    if (kind == QLatin1String("stage") && (which == QLatin1String("current") || which == QLatin1String("next"))) {
        // Filled by stagePanel() when a phone asks for the stage, so before the first such
        // request, or once the slot shows text or nothing, there is no picture to give.
        const auto stored = m_stageImages.constFind(which);
        if (stored == m_stageImages.constEnd()) {
            reply(HTTPResponse::error(QStringLiteral("그림이 없습니다"), 404));
            return;
        }
        // Copied because the next stage request may replace or remove the stored entry. QImage
        // shares its pixels, so the copy is cheap.
        const QImage image = stored->first;
        answerPicture(
            request, stored->second, [image](std::function<void(const std::optional<QImage>&)> done) { done(image); },
            reply);
        return;
    }
    reply(HTTPResponse::error(noAddress, 404));
}

// The state and theme are copied into the drawing function, so the picture shows the screen the
// token was made for even if the operator steps on meanwhile.
void PhoneRemote::serveScreen(const HTTPRequest& request, const OutputState& state, const Reply& reply)
{
    const QString token = RemoteState::screenRevision(state, m_live->thumbnailGeneration(), m_edits);
    QPointer<RemotePictures> pictures(m_pictures.get());
    const SlideTheme theme = pictureTheme();
    answerPicture(
        request, token,
        [pictures, state, theme](std::function<void(const std::optional<QImage>&)> done) {
            if (!pictures) {
                done(std::nullopt);
                return;
            }
            pictures->screenPicture(state, theme, std::move(done));
        },
        reply);
}

// Goes from cheapest to dearest: the phone's own copy (304), the JPEG cache, and drawing last. The
// limit on waiting drawings is tested after the first two, so pictures at hand are still served
// when the queue is full.
void PhoneRemote::answerPicture(const HTTPRequest& request, const QString& token,
                                const std::function<void(std::function<void(const std::optional<QImage>&)>)>& draw,
                                const Reply& reply)
{
    if (const std::optional<QString> tag = request.header(QStringLiteral("if-none-match"))) {
        QString value = *tag;
        // Strips the weak mark, quotes and spaces, so W/"abc" is compared as abc. A header listing
        // several tags is not taken apart; it matches nothing and the picture is sent in full.
        value.remove(QStringLiteral("W/"));
        qsizetype start = 0;
        qsizetype end = value.size();
        while (start < end && (value[start] == u'"' || value[start] == u' '))
            ++start;
        while (end > start && (value[end - 1] == u'"' || value[end - 1] == u' '))
            --end;
        if (value.sliced(start, end - start) == token) {
            reply(HTTPResponse::notModified(token));
            return;
        }
    }
    // Permanent only if the address itself names this token, since a changed picture then has a
    // different address. With an old "v" the present picture is sent without that promise. The
    // fallback character stands for a missing "v" and keeps it from matching a token.
    const bool immutable = request.query.value(QStringLiteral("v"), QStringLiteral("\x01")) == token;
    if (const std::optional<QByteArray> cached = m_pictures->cachedJPEG(token)) {
        reply(HTTPResponse::jpeg(*cached, token, immutable));
        return;
    }
    if (m_pictures->pending() >= maxPendingRenders) {
        HTTPResponse busy = HTTPResponse::error(QStringLiteral("잠시 뒤에 다시"), 503);
        busy.headers.append({QStringLiteral("Retry-After"), QStringLiteral("1")});
        reply(busy);
        return;
    }
    // The function holds copies of the reply, token and flag because it may run after this method
    // has returned.
    m_pictures->jpeg(token, draw, [reply, token, immutable](const std::optional<QByteArray>& data) {
        if (!data) {
            reply(HTTPResponse::error(cannotDraw, 404));
            return;
        }
        reply(HTTPResponse::jpeg(*data, token, immutable));
    });
}

// Gives either text or the tag of a picture and keeps m_stageImages in step, so a tag sent to a
// phone belongs to a picture it can fetch. Text and empty panels remove the slot's old picture.
RemoteStage::Panel PhoneRemote::stagePanel(const StageFeed::Panel& panel, const QString& slot)
{
    switch (panel.kind) {
    case StageFeed::Panel::Kind::text:
        m_stageImages.remove(slot);
        return {panel.text, std::nullopt};
    case StageFeed::Panel::Kind::picture: {
        const auto stored = m_stageImages.constFind(slot);
        // Copies of one QImage share a cache key until one is changed. An equal key therefore
        // keeps the old tag, and phones that poll do not load the same picture again.
        if (stored != m_stageImages.constEnd() && stored->first.cacheKey() == panel.picture.cacheKey())
            return {std::nullopt, stored->second};
        ++m_stageCounter;
        // With session "abcdefgh" and counter 5 the tag is "sabcdefgh5". Both slots draw from the
        // one counter, so "current" and "next" do not get the same tag.
        const QString tag = u's' + m_session + QString::number(m_stageCounter);
        m_stageImages.insert(slot, {panel.picture, tag});
        return {std::nullopt, tag};
    }
    case StageFeed::Panel::Kind::empty:
        break;
    }
    m_stageImages.remove(slot);
    return {};
}

// Needs a live controller, which route() has checked. Besides building the answer it stores the
// pictures the phone will fetch next, so it changes this object's state.
RemoteStage PhoneRemote::stageJSON(const QDateTime& now)
{
    LiveController& live = *m_live;
    // Without a feed source the phone still gets the layout, with empty panels.
    const StageFeed feed = m_stageFeed ? m_stageFeed(live.stageLayout(), live.stagePictureLayout())
                                       : StageFeed{live.stageLayout(), {}, {}, {}, {}, {}, {}, false};
    RemoteStage stage;
    stage.layout = feed.layout.name;
    for (const StageLayout::Widget& widget : feed.layout.widgets) {
        const StageLayout::Kind kind = widget.kind();
        if (kind == StageLayout::Kind::unsupported)
            continue;
        // Clamped first, so a phone receives a frame fitted to the grid whatever the layout
        // stored.
        const StageLayout::GridFrame frame = widget.frame.clamped();
        stage.widgets.append({StageLayoutKinds::toString(kind), frame.column, frame.row, frame.width, frame.height});
    }
    // The stage window plays the video itself; a phone gets its thumbnail,
    // once the media cache has it (a later poll picks it up).
    StagePanel current = feed.current;
    if (current.kind == StagePanel::Kind::empty && feed.videoOnAir) {
        if (const std::optional<QImage> thumbnail = m_pictures->mediaThumbnail(*feed.videoOnAir))
            current = StagePanel::makePicture(*thumbnail);
    }
    stage.current = stagePanel(current, QStringLiteral("current"));
    stage.next = stagePanel(feed.next, QStringLiteral("next"));
    stage.notes = feed.notes;
    stage.message = feed.message;
    // Clock, countdown and tone all use the request's one time, so they agree within an answer.
    stage.clock = feed.clock.stageClockText(now);
    stage.countdown = feed.clock.countdownText(now, false);
    stage.tone = CountdownTones::table.word(feed.countdownTone(now));
    return stage;
}

} // namespace vesperon

#include "moc_PhoneRemote.cpp"
