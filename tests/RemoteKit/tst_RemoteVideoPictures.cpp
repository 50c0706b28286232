// Videos in the phone remote's pictures: the program picture draws a video
// background from its thumbnail, the stage page gets the thumbnail of the
// video on air once it has loaded, and a video that gives no frame is not
// opened again on every poll. The clips are made with GStreamer at test time.

#include <LiveKit/LiveFixtures.h>
#include <OutputKit/OutputViewFixtures.h>

#include <MediaKit/MediaBin/MediaItem.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <RemoteKit/PhoneRemote.h>
#include <RemoteKit/RemotePictures.h>
#include <Support/TestFiles.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// The clip goes through a video codec, and the served picture through JPEG too, so red need not
// come back as exactly 255, 0, 0. The limits leave room for that.
bool isRed(const QColor& color)
{
    return color.red() > 180 && color.green() < 80 && color.blue() < 80;
}

// No colour passes both this and isRed(), and a blend of the two passes neither. A test that
// checks both therefore also catches a half-covered edge.
bool isBlack(const QColor& color)
{
    return color.red() < 20 && color.green() < 20 && color.blue() < 20;
}

// Turns the callback of RemotePictures::screenPicture() into a plain return value. No answer
// within 20 seconds and an answer without a picture both come back as nullopt.
std::optional<QImage> screenPicture(RemotePictures& pictures, const OutputState& state)
{
    // The outer optional says whether the callback has run, the inner one whether it brought a
    // picture.
    std::optional<std::optional<QImage>> answer;
    pictures.screenPicture(state, SlideTheme::sanctuary(),
                           [&answer](const std::optional<QImage>& image) { answer = image; });
    // qWaitFor() runs the event loop while it waits, so work that finishes through events can
    // reach the callback.
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000))
        return std::nullopt;
    return *answer;
}

// Logs in with the remote's own PIN through the HTTP parser and route(), as a phone would. A reply
// without a token gives an empty string, which the caller has to check for.
QString login(PhoneRemote& remote, const QDateTime& now)
{
    const QByteArray body = "{\"pin\":\"" + remote.pin().toUtf8() + "\"}";
    const HTTPRequest request =
        HTTPRequest::parse("POST /api/login HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
                           "\r\n\r\n" + body)
            .request;
    return QJsonDocument::fromJson(remote.route(request, QStringLiteral("127.0.0.1"), now).body)
        .object()
        .value(QStringLiteral("token"))
        .toString();
}

// `target` is the path with its query. The token travels in the X-Remote-Token header, and the
// blank line ends the request, as a GET has no body here.
HTTPRequest pictureRequest(const QString& target, const QString& token)
{
    const QByteArray bytes =
        (QStringLiteral("GET ") + target + QStringLiteral(" HTTP/1.1\r\nX-Remote-Token: ") + token + "\r\n\r\n")
            .toUtf8();
    return HTTPRequest::parse(bytes).request;
}

} // namespace

class TestRemoteVideoPictures : public QObject {
    Q_OBJECT

private slots:
    // Qt builds the default QSettings location from the organization name, so it has to be set
    // before a test touches settings.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void videoBackgroundInProgramPicture_data()
    {
        QTest::addColumn<MediaCue::Fit>("fit");
        QTest::addColumn<bool>("edgeIsVideo");
        // A 4:3 clip on a 16:9 picture: covering crops it, fitting leaves black bars.
        QTest::newRow("fill") << MediaCue::Fit::fill << true;
        QTest::newRow("fit") << MediaCue::Fit::fit << false;
    }

    void videoBackgroundInProgramPicture()
    {
        QFETCH(MediaCue::Fit, fit);
        QFETCH(bool, edgeIsVideo);
        VESPERON_REQUIRE_CLIP_TOOL();
        QTemporaryDir dir;
        const QString clip =
            makeClip(QDir(dir.path()), QStringLiteral("red.webm"), QStringLiteral("red"), 30, 320, 240);
        QVERIFY(!clip.isEmpty());

        RemotePictures pictures;
        OutputState state;
        state.backgroundMedia = clipCue(clip, MediaCue::EndBehavior::loop, fit);
        const std::optional<QImage> picture = screenPicture(pictures, state);
        QVERIFY(picture);
        // The pixel positions below count on this size: (480, 270) is the centre and x = 20 lies
        // near the left edge.
        QCOMPARE(picture->size(), QSize(960, 540));
        QVERIFY(isRed(picture->pixelColor(480, 270)));
        // Fitting scales 320x240 by 2.25 to 720x540, which leaves bars 120 pixels wide at the left
        // and right, so x = 20 is black. Filling scales by 3 to 960x720 and crops the height, so x
        // = 20 shows the clip.
        QCOMPARE(isRed(picture->pixelColor(20, 270)), edgeIsVideo);
        QCOMPARE(isBlack(picture->pixelColor(20, 270)), !edgeIsVideo);
    }

    // A video that cannot be read adds no layer, and its failed try is not
    // started again by the next picture or poll.
    void unreadableVideoIsNotTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.webm"));
        QVERIFY(test::writeFile(path, "no video in here"));
        const MediaCue cue = clipCue(path, MediaCue::EndBehavior::loop, MediaCue::Fit::fill);
        const std::optional<MediaItem> item = MediaItem::make(cue.url);
        QVERIFY(item);

        RemotePictures pictures;
        OutputState state;
        state.backgroundMedia = cue;
        const std::optional<QImage> picture = screenPicture(pictures, state);
        QVERIFY(picture);
        // The picture still has to arrive when its background fails; only the video is left out.
        QVERIFY(isBlack(picture->pixelColor(480, 270)));

        QVERIFY(!pictures.media().isFetching(*item));
        // Asks for the thumbnail as a second user of the same cache. The fetch check before it
        // shows that the first try has ended, the one after it that this call began no new one.
        QVERIFY(!pictures.mediaThumbnail(cue));
        QVERIFY(!pictures.media().isFetching(*item));
        QCOMPARE(pictures.media().memoryCount(), 0);
    }

    void stageShowsTheVideoOnAirOnceItsThumbnailLoaded()
    {
        VESPERON_REQUIRE_CLIP_TOOL();
        QTemporaryDir dir;
        const QString clip = makeClip(QDir(dir.path()), QStringLiteral("red.webm"), QStringLiteral("red"), 30);
        QVERIFY(!clip.isEmpty());

        LiveRig rig;
        PhoneRemote remote;
        RemoteServerOptions options;
        options.address = QHostAddress::LocalHost;
        remote.setServerOptions(options);
        remote.start(*rig.live, {0});
        QVERIFY(QTest::qWaitFor([&remote] { return remote.isOn(); }, 5000));

        StageFeed feed;
        feed.layout = rig.live->stageLayout();
        feed.videoOnAir = clipCue(clip);
        feed.next = StagePanel::makeText(QStringLiteral("다음 가사"));
        // The lambda holds `feed` by reference and returns a copy, so a change made to `feed`
        // later shows up in the next stageJSON().
        remote.setStageFeedSource([&feed](const StageLayout&, const std::optional<StageLayout>&) { return feed; });

        // The first poll starts the thumbnail; a later one names it.
        const RemoteStage first = remote.stageJSON(rig.clock);
        QVERIFY(!first.current.image && !first.current.text);
        // Each check is itself a poll, just as a phone keeps asking, and the event loop runs
        // between the checks.
        QVERIFY(QTest::qWaitFor([&] { return remote.stageJSON(rig.clock).current.image.has_value(); }, 20000));
        const RemoteStage loaded = remote.stageJSON(rig.clock);
        QVERIFY(loaded.current.image);
        QVERIFY(!loaded.current.text);
        QCOMPARE(loaded.next.text, std::optional(QStringLiteral("다음 가사")));
        // The cache hands out the same picture: the tag stays, so phones keep it.
        QCOMPARE(remote.stageJSON(rig.clock).current.image, loaded.current.image);

        // Login and picture request use the same clock value and client address, so the token is
        // used under the conditions it was given out for.
        const QString token = login(remote, rig.clock);
        QVERIFY(!token.isEmpty());
        std::optional<HTTPResponse> answer;
        remote.handle(pictureRequest(QStringLiteral("/api/stage/current.jpg?v=") + *loaded.current.image, token),
                      QStringLiteral("127.0.0.1"), rig.clock,
                      [&answer](const HTTPResponse& response) { answer = response; });
        QVERIFY(QTest::qWaitFor([&answer] { return answer.has_value(); }, 15000));
        QCOMPARE(answer->status, 200);
        // 31536000 seconds are 365 days. Such a long life works because the tag is part of the
        // address: another picture gets another tag and so another address.
        QCOMPARE(answer->cacheControl, QStringLiteral("private, max-age=31536000, immutable"));
        const QImage served = QImage::fromData(answer->body, "JPEG");
        QVERIFY(!served.isNull());
        QVERIFY(isRed(served.pixelColor(served.width() / 2, served.height() / 2)));

        // Words on the current panel win over the video.
        feed.current = StagePanel::makeText(QStringLiteral("가사"));
        // feed.videoOnAir is still set here, so the words alone make the image go away.
        const RemoteStage worded = remote.stageJSON(rig.clock);
        QCOMPARE(worded.current.text, std::optional(QStringLiteral("가사")));
        QVERIFY(!worded.current.image);
    }
};

// QTEST_MAIN creates the application object that the event loop needs. The .moc include has to
// stay because a class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestRemoteVideoPictures)
#include "tst_RemoteVideoPictures.moc"
