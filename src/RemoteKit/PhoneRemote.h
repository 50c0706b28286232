#pragma once

#include "HTTPMessage.h"
#include "RemoteAccess.h"
#include "RemoteHostCheck.h"
#include "RemoteServer.h"
#include "RemoteState.h"

#include <OutputKit/Stage/StageFeed.h>
#include <RenderKit/Slides/SlideTheme.h>

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vesperon {

class LiveController;
class RemotePictures;
struct PhoneRemoteEntry;

// The phone remote: phones on the church's network open its page, log in
// with the four-digit PIN shown here and step, blank and clear the slides; a
// tablet on the platform shows the stage. Owns the server while on, the PIN
// and tokens (new at every start and stop), the presence count and the
// remote's pictures. Every request is answered on the main thread, where the
// live controller lives; the server thread never waits for it, and stop()
// has ended the server when it returns. Neither PIN nor token is logged.
class PhoneRemote : public QObject {
    Q_OBJECT

public:
    using Reply = RemoteServer::Reply;
    // The stage display's feed for the stage layout and the picture layout.
    using StageFeedSource =
        std::function<StageFeed(const StageLayout& layout, const std::optional<StageLayout>& pictureLayout)>;
    // A network interface's name and IPv4 address, as the system lists them.
    using InterfaceAddress = QPair<QString, QString>;

    static constexpr int maxPendingRenders = 24;
    static constexpr int slideThumbnailWaitMs = 10'000;
    static constexpr qint64 presenceMs = 3'000;

    explicit PhoneRemote(QObject* parent = nullptr);
    ~PhoneRemote() override;

    // 8080 … 8099.
    static QList<quint16> ports();

    bool isOn() const { return m_isOn; }
    bool isStarting() const { return m_isStarting; }
    std::optional<quint16> port() const { return m_port; }
    const QString& pin() const { return m_pin; }
    int connectedCount() const { return m_connectedCount; }
    bool startFailed() const { return m_startFailed; }

    void setStageFeedSource(StageFeedSource source) { m_stageFeed = std::move(source); }
    // Where and how the next start listens (tests: loopback, short limits).
    void setServerOptions(const RemoteServer::Options& options) { m_serverOptions = options; }
    void setTimeSource(std::function<QDateTime()> now) { m_now = std::move(now); }
    // Where the addresses come from: the system's interfaces unless set.
    void setInterfaceSource(std::function<QList<InterfaceAddress>()> source) { m_interfaces = std::move(source); }
    QDateTime now() const { return m_now(); }

    // Starts on the first free port; the outcome shows in isOn, port and startFailed.
    void start(LiveController& live, const QList<quint16>& ports);
    void stop();

    // Every request the server parsed, with the peer's host and arrival time.
    void handle(const HTTPRequest& request, const QString& client, const QDateTime& now, Reply reply);
    // A login whose Origin is another site's is refused (403) without
    // counting against anyone; a hundred wrong PINs draw a new PIN, shown
    // at once, while phones already in keep their tokens.
    HTTPResponse route(const HTTPRequest& request, const QString& client, const QDateTime& now);
    bool authorize(const HTTPRequest& request, const QDateTime& now, bool allowsQueryToken);
    RemoteStage stageJSON(const QDateTime& now);

    // "http://host:port" per usable address, the best first, then the
    // ".local" name; empty while off.
    QStringList addresses() const;
    // Up, running, not loopback, IPv4, not link-local, not a container or
    // virtual bridge; wireless and wired first, each address once.
    static QStringList rankedHosts(const QList<InterfaceAddress>& interfaces, const QString& localHostName);

    // The PIN text of a login body: a JSON object whose "pin" is a string
    // (other keys ignored); none for anything else.
    static std::optional<QString> loginPIN(const QByteArray& body);

    void noteSlideEdited(const QString& slideID);
    void refreshPresence(const QDateTime& now);
    RemotePictures& pictures() const { return *m_pictures; }
    const SlideEdits& edits() const { return m_edits; }

signals:
    void changed();

private:
    // A request off the wire: refused with 421 unless its Host is this machine.
    void admit(const HTTPRequest& request, const QString& client, const Reply& reply);
    HTTPResponse login(const HTTPRequest& request, const QString& client, const QDateTime& now);
    HTTPResponse stateAnswer() const;
    void servePicture(const HTTPRequest& request, const QDateTime& now, const Reply& reply);
    void serveScreen(const HTTPRequest& request, const OutputState& state, const Reply& reply);
    void answerPicture(const HTTPRequest& request, const QString& token,
                       const std::function<void(std::function<void(const std::optional<QImage>&)>)>& draw,
                       const Reply& reply);
    RemoteStage::Panel stagePanel(const StageFeed::Panel& panel, const QString& slot);
    SlideTheme pictureTheme() const;
    void resolveLocalHostName();
    template <typename T> void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    bool m_isOn = false;
    bool m_isStarting = false;
    std::optional<quint16> m_port;
    QString m_pin;
    int m_connectedCount = 0;
    bool m_startFailed = false;
    std::unique_ptr<RemoteServer> m_server;
    RemoteAccess m_access = RemoteAccess::fresh();
    QPointer<LiveController> m_live;
    QHash<QString, QDateTime> m_lastSeen;
    QTimer m_presence;
    int m_generation = 0;
    std::unique_ptr<RemotePictures> m_pictures;
    SlideEdits m_edits;
    QHash<QString, QPair<QImage, QString>> m_stageImages;
    int m_stageCounter = 0;
    QString m_session;
    QString m_localHostName;
    std::shared_ptr<PhoneRemoteEntry> m_entry;
    StageFeedSource m_stageFeed;
    RemoteServer::Options m_serverOptions;
    std::function<QDateTime()> m_now;
    std::function<QList<InterfaceAddress>()> m_interfaces;
    RemoteHostCheck m_hosts;
};

} // namespace vesperon
