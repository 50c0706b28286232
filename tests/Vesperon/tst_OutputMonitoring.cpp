// What the control window's views need of the outputs, served by the output
// host: the stage picture for the phone drawn here from the last picture
// sent (host or no host), whether an audience view plays from the host's
// status, the page reload as a command, and one relay for the mirrors that
// outlives every host.

#include <OutputHost/OutputHostClient.h>
#include <OutputKit/Media/FrameRelay.h>
#include <Vesperon/Control/OutputMonitoring.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;

namespace {

OutputState stateWithStageNotice(const QString& text)
{
    OutputState state;
    state.message.text = text;
    state.message.isVisible = true;
    state.message.destination = MessageState::Destination::stage;
    return state;
}

} // namespace

class tst_OutputMonitoring : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void stageFeedFollowsTheLastPictureSentWithoutAHost()
    {
        OutputHostClient client;
        const auto monitoring = OutputMonitoring::of(client);
        const StageLayout layout = StageLayout::leader();
        QCOMPARE(monitoring->stageFeed(layout, std::nullopt).message, QString());
        QCOMPARE(monitoring->stageFeed(layout, std::nullopt).layout, layout);

        client.apply(stateWithStageNotice(QStringLiteral("  예배 후 점심  ")), true);
        QCOMPARE(monitoring->stageFeed(layout, std::nullopt).message, QStringLiteral("예배 후 점심"));
        client.apply(stateWithStageNotice(QString()), false);
        QCOMPARE(monitoring->stageFeed(layout, std::nullopt).message, QString());
    }

    void audienceViewAndReloadGoThroughTheHost()
    {
        const QString path = m_dir.filePath(QStringLiteral("host"));
        QLocalServer server;
        QVERIFY(server.listen(path));
        OutputHostClient client;
        const auto monitoring = OutputMonitoring::of(client);
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        QVERIFY(socket->waitForConnected(2000));
        client.attach(std::move(socket));
        QTRY_VERIFY(server.hasPendingConnections());
        QLocalSocket* peer = server.nextPendingConnection();

        QVERIFY(!monitoring->hasAudienceView());
        HostStatus status;
        status.hasAudienceView = true;
        peer->write(encode(StatusEvent{status}));
        QTRY_VERIFY(monitoring->hasAudienceView());

        monitoring->reloadWebPage();
        FrameReader reader(maxCommandFrame);
        QList<Command> received;
        QTRY_VERIFY([&] {
            reader.append(peer->readAll());
            while (const std::optional<QByteArray> frame = reader.next())
                received.append(decodeCommand(*frame));
            return !received.isEmpty() && std::holds_alternative<ReloadWebPageCommand>(received.last());
        }());
    }

    void mirrorsKeepOneRelayAcrossHosts()
    {
        OutputHostClient client;
        const auto monitoring = OutputMonitoring::of(client);
        const std::shared_ptr<FrameRelay> relay = monitoring->frameRelay();
        QVERIFY(relay);
        // A host that names frames that are not there leaves the relay in place, without a source.
        const QString path = m_dir.filePath(QStringLiteral("frames-host"));
        QLocalServer server;
        QVERIFY(server.listen(path));
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(path);
        QVERIFY(socket->waitForConnected(2000));
        client.attach(std::move(socket));
        QTRY_VERIFY(server.hasPendingConnections());
        QLocalSocket* peer = server.nextPendingConnection();
        peer->write(encode(SharedFramesEvent{QStringLiteral("/vesperon-frames-none"), 1}));
        QTRY_VERIFY(client.sharedFrames());
        QCOMPARE(monitoring->frameRelay(), relay);
        QVERIFY(!relay->hasSource());
    }
};

QTEST_MAIN(tst_OutputMonitoring)

#include "tst_OutputMonitoring.moc"
