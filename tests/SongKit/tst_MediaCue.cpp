/*
 * Checks the media cue value: how a file name decides its kind, what the two presets set, how cues
 * compare and hash, and the exact JSON they turn into. The JSON tests share one constant text: the
 * round trip must produce it byte for byte and read it back, and the failure test changes one spot
 * in a copy of it and compares the message of the exception. Only the test of file existence
 * touches the disk, in a temporary directory. The test class keeps no state, so its slots do not
 * depend on their order.
 */
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <SongKit/Values/MediaCue.h>
#include <SongKit/Model/SongDecoder.h>
#include <SongKit/Model/SongEncoder.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

// Lets Kind be stored in a test row and fetched again, as the kindOf test does.
Q_DECLARE_METATYPE(vesperon::MediaCue::Kind)

namespace {

// The encoder's output is compared with this text byte by byte, so the alphabetical key order, the
// missing spaces and the percent-encoding all count. In the URL, 음악 appears as its six UTF-8 bytes
// and the space as %20.
const char cueJson[] = R"json({"endBehavior":"holdLastFrame","fit":"actualSize","isMuted":false,"kind":"audio",)json"
                       R"json("url":"file:///%EC%9D%8C%EC%95%85/song%201.mp3","volume":0.8})json";

MediaCue decodeCue(const QByteArray& bytes)
{
    // The name handed to the reader becomes the start of the path in error messages, as in
    // "background.volume", which the failure rows expect.
    const JsonValue root = JsonReader::parseObject(bytes);
    return SongDecoder::mediaCue(JsonReader(root, QStringLiteral("background")));
}

QByteArray encodeCue(const MediaCue& cue)
{
    JsonWriter out;
    SongEncoder::write(out, cue);
    return out.take();
}

} // namespace

class TestMediaCue : public QObject {
    Q_OBJECT

private slots:
    void kindOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<MediaCue::Kind>("kind");
        QTest::addColumn<bool>("supported");
        // Upper and lower case in the extension make no difference.
        QTest::newRow("Intro.MP4") << QStringLiteral("Intro.MP4") << MediaCue::Kind::video << true;
        QTest::newRow("clip.MKV") << QStringLiteral("clip.MKV") << MediaCue::Kind::video << true;
        QTest::newRow("photo.JPEG") << QStringLiteral("photo.JPEG") << MediaCue::Kind::image << true;
        QTest::newRow("scan.tif") << QStringLiteral("scan.tif") << MediaCue::Kind::image << true;
        QTest::newRow("song.Mp3") << QStringLiteral("song.Mp3") << MediaCue::Kind::audio << true;
        QTest::newRow("찬양.flac") << QStringLiteral("찬양.flac") << MediaCue::Kind::audio << true;
        // An unknown or absent extension still yields a kind, namely video, so kindOf alone does
        // not show that a file can be used; isSupported has to be asked as well.
        QTest::newRow("notes.txt") << QStringLiteral("notes.txt") << MediaCue::Kind::video << false;
        QTest::newRow("README") << QStringLiteral("README") << MediaCue::Kind::video << false;
        // Only the last extension counts: this is a zip, whatever stands before it.
        QTest::newRow("archive.mp4.zip") << QStringLiteral("archive.mp4.zip") << MediaCue::Kind::video << false;
    }

    void kindOf()
    {
        QFETCH(QString, name);
        QFETCH(MediaCue::Kind, kind);
        QFETCH(bool, supported);
        // No such file is created here; the answers have to come from the name in the URL.
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/media/") + name);
        QCOMPARE(MediaCue::kindOf(url), kind);
        QCOMPARE(MediaCue::isSupported(url), supported);
    }

    void backgroundAndStandalone()
    {
        const QUrl loop = QUrl::fromLocalFile("/media/loop.mov");
        // A background is muted and loops, while the standalone cue below has its sound on and
        // holds its last frame. Both take their kind from the extension and share full volume and
        // Fit::fit.
        const MediaCue background = MediaCue::background(loop);
        QVERIFY(background ==
                MediaCue(loop, MediaCue::Kind::video, true, 1.0, MediaCue::EndBehavior::loop, MediaCue::Fit::fit));
        QVERIFY(!background.isStill());

        const QUrl logo = QUrl::fromLocalFile("/media/logo.png");
        const MediaCue standalone = MediaCue::standalone(logo);
        QVERIFY(standalone == MediaCue(logo, MediaCue::Kind::image, false, 1.0, MediaCue::EndBehavior::holdLastFrame,
                                       MediaCue::Fit::fit));
        QVERIFY(standalone.isStill());
    }

    void explicitKindIsKept()
    {
        const QUrl song = QUrl::fromLocalFile("/media/song.mp3");
        // A kind that is passed in wins over the extension, so an mp3 can be declared a video.
        // Only std::nullopt makes the constructor work it out from the URL, which gives audio for
        // the same file.
        QCOMPARE(
            MediaCue(song, MediaCue::Kind::video, false, 1, MediaCue::EndBehavior::black, MediaCue::Fit::fill).kind,
            MediaCue::Kind::video);
        QCOMPARE(MediaCue(song, std::nullopt, false, 1, MediaCue::EndBehavior::black, MediaCue::Fit::fill).kind,
                 MediaCue::Kind::audio);
    }

    void equalityAndHash()
    {
        const MediaCue a = MediaCue::background(QUrl::fromLocalFile("/m/a.mov"));
        MediaCue b = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        b.volume = 0.5;
        QVERIFY(!(a == b));
        // Volume goes back to its old value first, so that fit is the only difference left in the
        // next comparison.
        b.volume = 1.0;
        b.fit = MediaCue::Fit::fill;
        QVERIFY(!(a == b));

        // 0.0 and -0.0 compare equal but differ in their bits. A hash taken over the raw bytes
        // would give equal cues different hashes and break lookups in a QHash or QSet.
        MediaCue zero = a;
        zero.volume = 0.0;
        MediaCue negativeZero = a;
        negativeZero.volume = -0.0;
        QVERIFY(zero == negativeZero);
        QCOMPARE(qHash(zero), qHash(negativeZero));
    }

    void labelsAndOrder()
    {
        // The order is part of the contract, because the label lists below are compared position
        // by position.
        QCOMPARE(EndBehaviors::allCases(),
                 (QList<MediaCue::EndBehavior>{MediaCue::EndBehavior::loop, MediaCue::EndBehavior::holdLastFrame,
                                               MediaCue::EndBehavior::black}));
        QStringList labels;
        for (MediaCue::EndBehavior behavior : EndBehaviors::allCases())
            labels << EndBehaviors::label(behavior);
        QCOMPARE(labels, (QStringList{"반복", "마지막 프레임 유지", "블랙"}));

        QCOMPARE(Fits::allCases(), (QList<MediaCue::Fit>{MediaCue::Fit::fill, MediaCue::Fit::fit,
                                                         MediaCue::Fit::stretch, MediaCue::Fit::actualSize}));
        labels.clear();
        QStringList raws;
        for (MediaCue::Fit fit : Fits::allCases()) {
            labels << Fits::label(fit);
            // These words are the ones stored in JSON, so changing one would stop saved cues from
            // being read; "actualSize" appears in cueJson.
            raws << Fits::table.word(fit);
        }
        QCOMPARE(labels, (QStringList{"화면 채우기", "전체 보이기", "비율 무시하고 늘이기", "원본 크기"}));
        QCOMPARE(raws, (QStringList{"fill", "fit", "stretch", "actualSize"}));
        QVERIFY(EndBehaviors::table.fromWord(u"holdLastFrame") == MediaCue::EndBehavior::holdLastFrame);
        // Lookup by word respects case, and a word that does not match gives an empty result
        // instead of a default.
        QVERIFY(!EndBehaviors::table.fromWord(u"HoldLastFrame"));
        QVERIFY(!Fits::table.fromWord(u"Fill"));
        QVERIFY(!MediaCueKinds::table.fromWord(u"Video"));
        QVERIFY(MediaCueKinds::table.fromWord(u"audio") == MediaCue::Kind::audio);
    }

    void jsonRoundTrip()
    {
        // The kind is left to the constructor, which derives audio from .mp3; the JSON then states
        // it explicitly.
        const MediaCue cue(QUrl::fromLocalFile(QStringLiteral("/음악/song 1.mp3")), std::nullopt, false, 0.8,
                           MediaCue::EndBehavior::holdLastFrame, MediaCue::Fit::actualSize);
        QCOMPARE(encodeCue(cue), QByteArray(cueJson));
        QVERIFY(decodeCue(QByteArray(cueJson)) == cue);
    }

    void jsonFailures_data()
    {
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("problem");
        QTest::newRow("endBehavior hold")
            << QByteArray("\"holdLastFrame\"") << QByteArray("\"hold\"")
            << QStringLiteral("\"background.endBehavior\": 허용되지 않는 값입니다 (\"hold\")");
        QTest::newRow("fit Fill") << QByteArray("\"actualSize\"") << QByteArray("\"Fill\"")
                                  << QStringLiteral("\"background.fit\": 허용되지 않는 값입니다 (\"Fill\")");
        QTest::newRow("kind Audio") << QByteArray("\"audio\"") << QByteArray("\"Audio\"")
                                    << QStringLiteral("\"background.kind\": 허용되지 않는 값입니다 (\"Audio\")");
        // The comma before the key is removed with it, so the text remains valid JSON and the
        // failure is about the missing key, not the syntax.
        QTest::newRow("no volume") << QByteArray(",\"volume\":0.8") << QByteArray()
                                   << QStringLiteral("\"background.volume\": 필수 키가 없습니다");
        QTest::newRow("volume as text")
            << QByteArray("0.8}") << QByteArray("\"0.8\"}")
            << QStringLiteral("\"background.volume\": 형식이 맞지 않습니다 (기대: 숫자, 실제: 문자열)");
        // A null value gets its own message, separate from the one for a wrong type in the row
        // above.
        QTest::newRow("isMuted null") << QByteArray("\"isMuted\":false") << QByteArray("\"isMuted\":null")
                                      << QStringLiteral("\"background.isMuted\": 값이 null입니다 (기대: 불리언)");
        // The URL is checked strictly: a raw space is refused rather than quietly encoded as %20.
        QTest::newRow("url with a space") << QByteArray("song%201") << QByteArray("song 1")
                                          << QStringLiteral("\"background.url\": 올바른 URL이 아닙니다 "
                                                            "(\"file:///%EC%9D%8C%EC%95%85/song 1.mp3\")");
    }

    void jsonFailures()
    {
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, problem);
        QByteArray bytes(cueJson);
        // If cueJson changes and the searched text is gone, replace() would do nothing. This stops
        // the row here with a clear cause.
        QVERIFY(bytes.contains(find));
        bytes.replace(find, replacement);
        try {
            decodeCue(bytes);
            // Reached only when decoding accepts the altered text.
            QFAIL("decoding did not fail");
        } catch (const JsonReader::Failure& failure) {
            QCOMPARE(failure.description(), problem);
        }
    }

    void exists()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("배경.mov"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const MediaCue cue = MediaCue::background(QUrl::fromLocalFile(path));
        // The file is empty, so existing is enough. The same cue is asked again after the removal
        // and must then say no, which rules out a remembered answer.
        QVERIFY(cue.exists());
        QVERIFY(QFile::remove(path));
        QVERIFY(!cue.exists());

        // Not a file URL: false without looking, even for a path that exists.
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QVERIFY(!MediaCue::background(QUrl(QStringLiteral("https://example.com") + path)).exists());
        // The counterpart to the check above: the path does exist, so only the URL's scheme made
        // the other answer false.
        QVERIFY(MediaCue::background(QUrl::fromLocalFile(path)).exists());
    }
};

QTEST_GUILESS_MAIN(TestMediaCue)
#include "tst_MediaCue.moc"
