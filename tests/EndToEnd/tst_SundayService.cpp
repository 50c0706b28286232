// A whole Sunday service as an operator runs it, end to end, in the real
// program on three displays (operator, projector, stage): a song typed into
// the new-song sheet from copied lyrics, a ProPresenter song and a PDF deck
// dropped on the song list, a playlist built from them and reordered, slides
// sent from the slide grid and by keys, a Bible passage put on air, a video
// background picked in the media bin, scripted sermon captions on the
// projector and on a broadcast output, volunteer mode entered and left with
// its PIN, the phone remote driven from headless Chromium, and the program
// ended through its own "앱 종료…" command. Every step goes through the
// widgets the operator uses; after each, every open output is grabbed from the
// root window and judged as a viewer would see it, and no window of the
// control side may stand on a display that shows an output.
#include "ServiceWalk.h"

#include <RenderKit/Stage/StageLayout.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>
#include <Support/ProgramFiles.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using namespace vesperon::test::walk;

namespace {

const QString kNewSongTitle = QStringLiteral("주님의 사랑");
const QString kNewSongLyrics = QStringLiteral("1절\n주님의 사랑 넓고 크도다\n나를 위해 오신 그 사랑\n\n"
                                              "후렴\n할렐루야 찬양하세\n영원토록 주를 높이세\n\n"
                                              "2절\n어두운 세상 빛이 되시니\n두려움 없이 걸어가리");
const QString kPro6Title = QStringLiteral("주 하나님 지으신 모든 세계");
const QString kDeckTitle = QStringLiteral("광고");
const QString kPlaylistName = QStringLiteral("주일 예배");
const QString kPIN = QStringLiteral("2580");

// The sermon as the scripted listener hears it: a sentence every two
// seconds for two minutes, so that the captions never fall silent (six
// seconds of silence clear them) while the walk looks.
QByteArray captionScript()
{
    const QStringList sentences{QStringLiteral("오늘 말씀은 요한복음 삼장입니다"),
                                QStringLiteral("하나님이 세상을 이처럼 사랑하셨습니다"),
                                QStringLiteral("그 사랑을 함께 나누기 원합니다")};
    QJsonArray events;
    for (int n = 0; n < 60; ++n)
        events.append(QJsonObject{{QStringLiteral("at"), 0.2 + 2.0 * n},
                                  {QStringLiteral("text"), sentences.at(n % sentences.size())},
                                  {QStringLiteral("final"), true}});
    return QJsonDocument(QJsonObject{{QStringLiteral("startAfter"), 0.1}, {QStringLiteral("events"), events}})
        .toJson(QJsonDocument::Compact);
}

// The phone's browser.
const QString kChromium = QStringLiteral("/usr/bin/chromium");

QStringList titles(const QJsonObject& state, const char* key)
{
    QStringList list;
    for (const QJsonValue& value : state.value(QLatin1String(key)).toArray())
        list.append(value.toString());
    return list;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) <= 16 && qGreen(pixel) <= 16 && qBlue(pixel) <= 16;
}

// The broadcast output's keying green.
bool isKeyGreen(QRgb pixel)
{
    return qGreen(pixel) > 200 && qRed(pixel) < 40 && qBlue(pixel) < 40;
}

// The band of the picture where captions stand: its lowest quarter.
QRect captionBand(const QSize& size)
{
    return QRect(0, size.height() * 3 / 4, size.width(), size.height() / 4);
}

// A two-page PDF deck, one big word in white on black per page.
bool writeDeck(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setResolution(72);
    // Full bleed: the page's black reaches every edge of the projector.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(150);
    font.setBold(true);
    painter.setFont(font);
    const QStringList pages{QStringLiteral("환영합니다"), QStringLiteral("헌금 안내")};
    for (int page = 0; page < pages.size(); ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        const QRect area(QPoint(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size());
        painter.fillRect(area, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignCenter, pages.at(page));
    }
    return painter.end();
}

} // namespace

class tst_SundayService : public ServiceWalk {
    Q_OBJECT

    const StageLayout m_stageLayout = StageLayout::deck();
    QString m_newSongPath;
    QString m_pro6Path;
    QString m_deckPath;
    QImage m_lastProjector;

    // The projector with lyrics on black: bright words in the middle, and
    // along the edges nothing but the black of the output.
    static bool showsWordsOnBlack(const QImage& picture, const QSize& size)
    {
        for (const QRect& band : edgeBands(size))
            if (count(picture, band, isBlack).fraction() < 0.999)
                return false;
        const Count words = count(picture, lyricRegion(size), isBright);
        return words.passing > 400 && words.fraction() < 0.4;
    }

    // Grabs the projector until it shows words on black other than
    // `before`, settled: alike in every grab for longer than a crossfade
    // lasts. Two grabs in a row were not enough on a loaded machine, where
    // the output can miss frames for longer than a grab takes and a
    // half-faded picture passed for a slide.
    bool projectorShowsNewWords(const QString& step, const QImage& before, QString* why)
    {
        constexpr int kSettledMs = 800;
        QImage previous;
        QElapsedTimer unchanged;
        return grabUntil(
            step,
            [&](const QImage& picture, const QJsonObject&) {
                if (picture != previous || !unchanged.isValid()) {
                    previous = picture;
                    unchanged.start();
                    return false;
                }
                if (unchanged.elapsed() < kSettledMs || !showsWordsOnBlack(picture, m_size) || picture == before)
                    return false;
                m_lastProjector = picture;
                return true;
            },
            why);
    }

    // Every open output as the congregation, the platform and the stream see
    // it now, and no window of the control side on any of them: the
    // projector's edges show only its own background (black, the video, a
    // page's black), the stage's grid keeps its gaps black, the stream's
    // picture above its lower band is only the keying green.
    bool everyOutputIsClean(const QString& step, QString* why)
    {
        const QJsonObject state = send(QStringLiteral("state"));
        if (!controlStaysOnItsDisplay(state, why))
            return false;
        const auto background = [](QRgb p) { return isBlack(p) || isVideo(p); };
        if (!grabUntil(
                step + QStringLiteral("-projector"),
                [&](const QImage& picture, const QJsonObject&) {
                    if (picture.size() != m_size)
                        return false;
                    // Captions have the bottom edge to themselves while they run.
                    QList<QRect> bands = edgeBands(m_size);
                    if (state.value(QStringLiteral("captionsActive")).toBool())
                        bands.removeLast();
                    for (const QRect& band : bands)
                        if (count(picture, band, background).fraction() < 0.99)
                            return false;
                    return true;
                },
                why))
            return false;
        if (quint32(state.value(QStringLiteral("stageDisplay")).toInteger()) == m_stage) {
            const QSize size = kStage.frame.size();
            const QRect current = stageCell(m_stageLayout, StageLayout::Kind::currentLyric, size);
            const QRect next = stageCell(m_stageLayout, StageLayout::Kind::nextLyric, size);
            const QRect gap(current.right() + 2, current.top(), next.left() - current.right() - 4, current.height());
            return grabUntil(
                step + QStringLiteral("-stage"),
                [&](const QImage& picture, const QJsonObject&) {
                    return picture.size() == size && count(picture, gap, isInk).passing == 0;
                },
                why, kStage);
        }
        if (quint32(state.value(QStringLiteral("broadcastDisplay")).toInteger()) == m_stage) {
            return grabUntil(
                step + QStringLiteral("-broadcast"),
                [](const QImage& picture, const QJsonObject&) {
                    return count(picture, QRect(0, 0, picture.width(), picture.height() / 2), isKeyGreen).fraction() >
                           0.999;
                },
                why, kStage);
        }
        return true;
    }

    // The stage's current-lyric cell has words; its next cell what `next` says.
    bool stageFollows(const QString& step, QString* why)
    {
        const QRect current = stageCell(m_stageLayout, StageLayout::Kind::currentLyric, kStage.frame.size());
        return grabUntil(
            step,
            [&](const QImage& picture, const QJsonObject&) { return count(picture, current, isInk).passing > 2000; },
            why, kStage);
    }

    QString songsFolder() { return send(QStringLiteral("paths")).value(QStringLiteral("songs")).toString(); }

private Q_SLOTS:
    void initTestCase() { initWalk(); }

    void cleanup() { m_failed = m_failed || QTest::currentTestFailed(); }

    void cleanupTestCase() { finishWalk(); }

    void opensTheOutputs()
    {
        const QString script = m_files.filePath(QStringLiteral("captions.json"));
        QVERIFY(test::writeFile(script, captionScript()));
        m_program = std::make_unique<Program>();
        m_program->extraEnvironment.insert(QStringLiteral("VESPERON_CAPTION_SCRIPT"), script);
        QVERIFY2(m_program->start(), qPrintable(m_program->startError()));
        // A first start: the welcome guide comes up, and the operator starts.
        QJsonObject state = waitForState([](const QJsonObject& s) { return hasWindow(s, "welcomeSheet"); });
        QVERIFY2(hasWindow(state, QStringLiteral("welcomeSheet")), describe(state));
        QVERIFY(press(QStringLiteral("start"), QStringLiteral("welcomeSheet")));
        state = waitForState([](const QJsonObject& s) { return !hasWindow(s, "welcomeSheet"); });
        QVERIFY2(!hasWindow(state, QStringLiteral("welcomeSheet")), describe(state));
        const QJsonObject listed = send(QStringLiteral("screens"));
        const QJsonArray screens = listed.value(QStringLiteral("screens")).toArray();
        QVERIFY2(screens.size() == 3, describe(listed));
        m_audience = displayID(screens, kProjector);
        m_stage = displayID(screens, kStage);
        m_size = kProjector.frame.size();
        QVERIFY2(m_audience && m_stage, describe(listed));
        QJsonObject reply = send(QStringLiteral("startAudience"), {{QStringLiteral("display"), qint64(m_audience)}});
        QVERIFY2(reply.value(QStringLiteral("hasLiveOutput")).toBool(), describe(reply));
        reply = send(QStringLiteral("stageLayout"), {{QStringLiteral("name"), m_stageLayout.name}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        reply = send(QStringLiteral("startStage"), {{QStringLiteral("display"), qint64(m_stage)}});
        QCOMPARE(quint32(reply.value(QStringLiteral("stageDisplay")).toInteger()), m_stage);
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("outputs-open"), &dirty), qPrintable(dirty));
    }

    void typesANewSongFromCopiedLyrics()
    {
        QVERIFY(m_program && m_program->isRunning());
        // The lyrics were copied from a web page; the operator opens "새 곡",
        // pastes them with "클립보드에서", types the title and makes the song.
        QVERIFY(send(QStringLiteral("copyText"), {{QStringLiteral("text"), kNewSongLyrics}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        QVERIFY(press(QStringLiteral("newSongButton")));
        QJsonObject state = waitForState([](const QJsonObject& s) { return hasWindow(s, "newSongSheet"); });
        QVERIFY2(hasWindow(state, QStringLiteral("newSongSheet")), describe(state));
        QString where;
        QVERIFY2(controlStaysOnItsDisplay(state, &where), qPrintable(where));
        QVERIFY(press(QStringLiteral("paste"), QStringLiteral("newSongSheet")));
        QVERIFY(type(QStringLiteral("title"), kNewSongTitle, QStringLiteral("newSongSheet")));
        QVERIFY(press(QStringLiteral("create"), QStringLiteral("newSongSheet")));

        // Saved into the library and opened, three slides of two lines; the sheet is gone.
        state = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("title")).toString() == kNewSongTitle &&
                   titles(s, "library").contains(kNewSongTitle);
        });
        QVERIFY2(titles(state, "library").contains(kNewSongTitle), describe(state));
        QCOMPARE(state.value(QStringLiteral("title")).toString(), kNewSongTitle);
        QCOMPARE(state.value(QStringLiteral("slideCount")).toInt(), 3);
        QVERIFY2(!hasWindow(state, QStringLiteral("newSongSheet")), describe(state));
        m_newSongPath = state.value(QStringLiteral("openPath")).toString();
        QCOMPARE(QFileInfo(m_newSongPath).absolutePath(), QFileInfo(songsFolder()).absoluteFilePath());
        QVERIFY(QFileInfo(m_newSongPath).size() > 0);

        // A song made is not a song on air: the projector stays black.
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("new-song-saved"),
                     [](const QImage& picture, const QJsonObject&) {
                         return count(picture, picture.rect(), isBlack).fraction() > 0.999;
                     },
                     &why),
                 qPrintable(why));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-new-song"), &dirty), qPrintable(dirty));
    }

    void importsAProPresenterSongAndAPdfDeck()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QString pro6 = m_files.filePath(kPro6Title + QStringLiteral(".pro6"));
        Pro6DocumentBuilder::makeDocument(
            kPro6Title, std::nullopt,
            QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n\n"
                           "후렴\n내 영혼아 찬양하라\n주님의 높고 위대하심을"),
            LyricSplitter(2, true), QSizeF(1920, 1080), songStyle(), songLayout())
            ->write(QUrl::fromLocalFile(pro6));
        const QString deck = m_files.filePath(kDeckTitle + QStringLiteral(".pdf"));
        QVERIFY(writeDeck(deck));

        // Both dragged from the file manager onto the song list.
        const QJsonObject dropped =
            send(QStringLiteral("dropSongFiles"), {{QStringLiteral("paths"), QJsonArray{pro6, deck}}});
        QVERIFY2(dropped.value(QStringLiteral("ok")).toBool(), describe(dropped));
        const QJsonObject state = waitForState([](const QJsonObject& s) {
            const QStringList library = titles(s, "library");
            return library.contains(kPro6Title) && library.contains(kDeckTitle) &&
                   s.value(QStringLiteral("importsRunning")).toInt() == 0;
        });
        QVERIFY2(titles(state, "library").contains(kPro6Title), describe(state));
        QVERIFY2(titles(state, "library").contains(kDeckTitle), describe(state));
        QVERIFY2(state.value(QStringLiteral("importFailure")).toString().isEmpty(), describe(state));
        // The ProPresenter document is copied as it is; the deck became a song of its own.
        const QDir songs(songsFolder());
        m_pro6Path = songs.filePath(QFileInfo(pro6).fileName());
        QCOMPARE(test::readFile(m_pro6Path), test::readFile(pro6));
        const QStringList made = songs.entryList({kDeckTitle + QStringLiteral(".*")}, QDir::Files);
        QVERIFY2(made.size() == 1, qPrintable(made.join(u',')));
        m_deckPath = songs.filePath(made.first());
        // The song that was open stays open.
        QCOMPARE(state.value(QStringLiteral("title")).toString(), kNewSongTitle);
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-import"), &dirty), qPrintable(dirty));
    }

    void buildsAndReordersThePlaylist()
    {
        QVERIFY(m_program && m_program->isRunning() && !m_deckPath.isEmpty());
        // "+", the name typed into the alert, Return.
        QVERIFY(press(QStringLiteral("newPlaylistButton")));
        QVERIFY(type(QString(), kPlaylistName, QStringLiteral("playlistNameDialog"), Then::pressesReturn));
        QJsonObject reply = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("playlist")).toString() == kPlaylistName &&
                   !hasWindow(s, "playlistNameDialog");
        });
        QVERIFY2(!hasWindow(reply, QStringLiteral("playlistNameDialog")), describe(reply));
        // The three songs dragged onto the playlist column, in service order.
        reply = send(QStringLiteral("dropOnPlaylist"),
                     {{QStringLiteral("paths"), QJsonArray{m_newSongPath, m_pro6Path, m_deckPath}}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        QJsonObject state = waitForState([](const QJsonObject& s) { return titles(s, "playlistEntries").size() == 3; });
        QCOMPARE(state.value(QStringLiteral("playlist")).toString(), kPlaylistName);
        QCOMPARE(titles(state, "playlistEntries"), (QStringList{kNewSongTitle, kPro6Title, kDeckTitle}));

        // The announcements go first: their row dragged above the others.
        reply = send(QStringLiteral("dragPlaylistEntry"), {{QStringLiteral("from"), 2}, {QStringLiteral("to"), 0}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        const QStringList order{kDeckTitle, kNewSongTitle, kPro6Title};
        state = waitForState([&order](const QJsonObject& s) { return titles(s, "playlistEntries") == order; });
        QCOMPARE(titles(state, "playlistEntries"), order);
        // And the order is what the playlist file keeps.
        const QString file = m_program->path(QStringLiteral("data/Vesperon/service-playlists.json"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QByteArray bytes = test::readFile(file);
                         const qsizetype deck = bytes.indexOf(kDeckTitle.toUtf8());
                         const qsizetype song = bytes.indexOf(kNewSongTitle.toUtf8());
                         return deck >= 0 && song > deck && bytes.indexOf(kPro6Title.toUtf8()) > song;
                     },
                     kPictureMs),
                 test::readFile(file).constData());

        // The first entry opened from its row, its second page sent from the grid.
        reply = send(QStringLiteral("clickPlaylistEntry"), {{QStringLiteral("index"), 0}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        state = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("title")).toString() == kDeckTitle &&
                   s.value(QStringLiteral("listedSlides")).toInt() >= 2;
        });
        QCOMPARE(state.value(QStringLiteral("title")).toString(), kDeckTitle);
        QCOMPARE(state.value(QStringLiteral("slideCount")).toInt(), 2);
        reply = send(QStringLiteral("clickSlide"), {{QStringLiteral("index"), 1}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        state = waitForState([](const QJsonObject& s) { return s.value(QStringLiteral("liveIndex")).toInt(-1) == 1; });
        QCOMPARE(state.value(QStringLiteral("liveIndex")).toInt(-1), 1);
        // The page fills the projector: its big white words in the middle, its black around them.
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("deck-page"),
                     [this](const QImage& picture, const QJsonObject&) {
                         const QRect middle(m_size.width() / 4, m_size.height() / 3, m_size.width() / 2,
                                            m_size.height() / 3);
                         return count(picture, middle, isBright).passing > 5000 &&
                                count(picture, edgeBands(m_size).first(), isBlack).fraction() > 0.99;
                     },
                     &why),
                 qPrintable(why));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-playlist"), &dirty), qPrintable(dirty));
    }

    void sendsSlidesFromTheGridAndByKeys()
    {
        QVERIFY(m_program && m_program->isRunning());
        QJsonObject reply = send(QStringLiteral("clickPlaylistEntry"), {{QStringLiteral("index"), 1}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        QJsonObject state = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("title")).toString() == kNewSongTitle &&
                   s.value(QStringLiteral("listedSlides")).toInt() >= 3;
        });
        QCOMPARE(state.value(QStringLiteral("title")).toString(), kNewSongTitle);
        // Opening a song puts nothing on air: the deck's page stays until a slide is sent.
        reply = send(QStringLiteral("clickSlide"), {{QStringLiteral("index"), 0}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        state = waitForState([](const QJsonObject& s) { return s.value(QStringLiteral("liveIndex")).toInt(-1) == 0; });
        QCOMPARE(state.value(QStringLiteral("liveIndex")).toInt(-1), 0);
        QString why;
        QVERIFY2(projectorShowsNewWords(QStringLiteral("grid-first-slide"), QImage(), &why), qPrintable(why));
        QVERIFY2(stageFollows(QStringLiteral("grid-stage"), &why), qPrintable(why));

        // The clicker's keys: Space and → send the next slide, ← the one
        // before, which looks again as it did.
        QHash<int, QImage> slides{{0, m_lastProjector}};
        const QList<std::pair<QString, int>> keys{
            {QStringLiteral("Space"), 1}, {QStringLiteral("Right"), 2}, {QStringLiteral("Left"), 1}};
        for (const auto& [key, expected] : keys) {
            const QImage before = m_lastProjector;
            reply = send(QStringLiteral("key"), {{QStringLiteral("key"), key}});
            QVERIFY2(reply.value(QStringLiteral("liveIndex")).toInt(-1) == expected, describe(reply));
            QVERIFY2(projectorShowsNewWords(QStringLiteral("key-") + key, before, &why), qPrintable(why));
            QVERIFY2(!slides.contains(expected) || slides.value(expected) == m_lastProjector, qPrintable(key));
            slides.insert(expected, m_lastProjector);
        }
        QVERIFY(slides.value(0) != slides.value(1) && slides.value(1) != slides.value(2) &&
                slides.value(0) != slides.value(2));
        QVERIFY2(controlStaysOnItsDisplay(send(QStringLiteral("state")), &why), qPrintable(why));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-keys"), &dirty), qPrintable(dirty));
    }

    void putsABiblePassageOnAir()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QImage before = m_lastProjector;
        QVERIFY(press(QStringLiteral("bibleButton")));
        QJsonObject state = waitForState([](const QJsonObject& s) { return hasWindow(s, "bibleSheet"); });
        QVERIFY2(hasWindow(state, QStringLiteral("bibleSheet")), describe(state));
        QString where;
        QVERIFY2(controlStaysOnItsDisplay(state, &where), qPrintable(where));
        QVERIFY(type(QStringLiteral("reference"), QStringLiteral("요 3:16"), QStringLiteral("bibleSheet")));
        QVERIFY(press(QStringLiteral("goLive"), QStringLiteral("bibleSheet")));
        state = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("title")).toString().contains(QStringLiteral("3:16")) &&
                   s.value(QStringLiteral("liveIndex")).toInt(-1) == 0 && !hasWindow(s, "bibleSheet");
        });
        QVERIFY2(state.value(QStringLiteral("title")).toString().contains(QStringLiteral("요한복음")), describe(state));
        QCOMPARE(state.value(QStringLiteral("liveIndex")).toInt(-1), 0);
        QVERIFY2(!hasWindow(state, QStringLiteral("bibleSheet")), describe(state));
        QString why;
        QVERIFY2(projectorShowsNewWords(QStringLiteral("bible"), before, &why), qPrintable(why));
        QVERIFY2(stageFollows(QStringLiteral("bible-stage"), &why), qPrintable(why));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-bible"), &dirty), qPrintable(dirty));
    }

    // A second start in the middle of the service (autostart beside a manual
    // start, a double-click on a slow launcher) hands over to the running
    // program and ends: the projector, the output host and every stored file
    // stay as they were.
    void aSecondStartLeavesTheServiceAlone()
    {
        QVERIFY(m_program && m_program->isRunning());
        const qint64 host = send(QStringLiteral("state")).value(QStringLiteral("outputHostPid")).toInteger();
        const QString root = m_program->home.path(QString());
        const Files before = settledFilesOf(root, kPictureMs);
        QJsonObject reply;
        const QString grabs = QDir(m_grabs).filePath(QStringLiteral("second-start-%1.png"));
        const QImage shown = grab(kProjector, m_audience, grabs.arg(QStringLiteral("before")), &reply)
                                 .convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!shown.isNull(), describe(reply));

        QProcess again;
        QProcessEnvironment environment = m_program->home.environment();
        environment.insert(m_program->extraEnvironment);
        again.setProcessEnvironment(environment);
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QStringLiteral(VESPERON_EXECUTABLE), {});
        const bool ended = again.waitForFinished(kStartMs);
        if (!ended) {
            again.kill();
            again.waitForFinished();
        }
        QVERIFY2(ended && again.exitStatus() == QProcess::NormalExit, again.readAll().constData());
        QCOMPARE(again.exitCode(), 0);

        QVERIFY(m_program->isRunning());
        QCOMPARE(send(QStringLiteral("state")).value(QStringLiteral("outputHostPid")).toInteger(), host);
        const QImage after = grab(kProjector, m_audience, grabs.arg(QStringLiteral("after")), &reply)
                                 .convertToFormat(QImage::Format_RGB32);
        QVERIFY2(after == shown, qPrintable(QStringLiteral("the projector changed; see %1").arg(grabs)));
        const QString changed = differences(before, filesOf(root));
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
    }

    void picksAVideoBackgroundInTheMediaBin()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QString video = m_files.filePath(QStringLiteral("물결.webm"));
        makeVideo(video);
        // The bin's background tab, and the clip dragged into it from the file manager.
        QVERIFY(press(QStringLiteral("tab-background")));
        QJsonObject reply = send(QStringLiteral("dropOnMediaBin"), {{QStringLiteral("paths"), QJsonArray{video}}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        QJsonObject state =
            waitForState([](const QJsonObject& s) { return titles(s, "media").contains(QStringLiteral("물결.webm")); });
        QVERIFY2(titles(state, "media").contains(QStringLiteral("물결.webm")), describe(state));
        // The song's first slide again, then a click on the clip's cell puts it behind the words.
        QVERIFY(send(QStringLiteral("clickPlaylistEntry"), {{QStringLiteral("index"), 1}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        waitForState([](const QJsonObject& s) { return s.value(QStringLiteral("title")).toString() == kNewSongTitle; });
        QVERIFY(
            send(QStringLiteral("clickSlide"), {{QStringLiteral("index"), 0}}).value(QStringLiteral("ok")).toBool());
        reply = send(QStringLiteral("clickMedia"), {{QStringLiteral("name"), QStringLiteral("물결.webm")}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        state = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("background")).toString().endsWith(QStringLiteral("물결.webm"));
        });
        const QString background = state.value(QStringLiteral("background")).toString();
        // Played from the media store, not from where it was dropped.
        QVERIFY2(background.endsWith(QStringLiteral("물결.webm")) && background != video, describe(state));
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("media-bin-background"),
                     [this](const QImage& picture, const QJsonObject&) {
                         for (const QRect& band : edgeBands(m_size))
                             if (count(picture, band, isVideo).fraction() < 0.98)
                                 return false;
                         return count(picture, lyricRegion(m_size), isBright).passing > 400;
                     },
                     &why),
                 qPrintable(why));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-media-bin"), &dirty), qPrintable(dirty));
    }

    void showsSermonCaptionsOnTheProjectorAndTheBroadcast()
    {
        QVERIFY(m_program && m_program->isRunning());
        // The stage monitor becomes the stream's feed for the sermon.
        QJsonObject reply = send(QStringLiteral("startBroadcast"), {{QStringLiteral("display"), qint64(m_stage)}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        QJsonObject state = waitForState([this](const QJsonObject& s) {
            return quint32(s.value(QStringLiteral("broadcastDisplay")).toInteger()) == m_stage;
        });
        QVERIFY2(state.value(QStringLiteral("stageDisplay")).isNull(), describe(state));
        // The stream's picture: the lyrics in its lower band over the keying green, nothing else.
        QString why;
        QImage lyricsBand;
        QVERIFY2(
            grabUntil(
                QStringLiteral("broadcast-before-captions"),
                [&](const QImage& picture, const QJsonObject&) {
                    const QRect band = captionBand(picture.size());
                    lyricsBand = picture.copy(band);
                    return count(picture, band, isBright).passing > 1000 &&
                           count(picture, QRect(0, 0, picture.width(), picture.height() / 2), isKeyGreen).fraction() >
                               0.999;
                },
                &why, kStage),
            qPrintable(why));

        // On the projector the lyrics stand over the video; the band below them is the video's.
        QVERIFY2(grabUntil(
                     QStringLiteral("projector-before-captions"),
                     [](const QImage& picture, const QJsonObject&) {
                         return count(picture, captionBand(picture.size()), isVideo).fraction() > 0.98;
                     },
                     &why),
                 qPrintable(why));

        // The sermon: its captions go to the congregation too and take
        // precedence over the slide's words; then they start.
        QVERIFY(pressLabelled(QStringLiteral("회중 화면에도")));
        QVERIFY(pressLabelled(QStringLiteral("설교 자막 우선")));
        QVERIFY(press(QStringLiteral("startStop")));
        state = waitForState([](const QJsonObject& s) { return s.value(QStringLiteral("captionsActive")).toBool(); });
        QVERIFY2(state.value(QStringLiteral("captionsActive")).toBool(), describe(state));
        // White words where the band had none.
        const auto captionShown = [](const QImage& picture, const QJsonObject&) {
            return count(picture, captionBand(picture.size()), isBright).passing > 1000;
        };
        QVERIFY2(grabUntil(QStringLiteral("captions-projector"), captionShown, &why), qPrintable(why));
        QVERIFY2(everyOutputIsClean(QStringLiteral("during-captions"), &why), qPrintable(why));
        QVERIFY2(grabUntil(
                     QStringLiteral("captions-broadcast"),
                     [&](const QImage& picture, const QJsonObject& grab) {
                         return captionShown(picture, grab) && picture.copy(captionBand(picture.size())) != lyricsBand;
                     },
                     &why, kStage),
                 qPrintable(why));

        // The sermon ends: the captions go, the slides have the word again, and
        // the monitor faces the platform again.
        QVERIFY(press(QStringLiteral("startStop")));
        QVERIFY(pressLabelled(QStringLiteral("슬라이드 우선")));
        QVERIFY(pressLabelled(QStringLiteral("회중 화면에도")));
        state = waitForState([](const QJsonObject& s) { return !s.value(QStringLiteral("captionsActive")).toBool(); });
        QVERIFY2(!state.value(QStringLiteral("captionsActive")).toBool(true), describe(state));
        reply = send(QStringLiteral("startStage"), {{QStringLiteral("display"), qint64(m_stage)}});
        QCOMPARE(quint32(reply.value(QStringLiteral("stageDisplay")).toInteger()), m_stage);
        QVERIFY2(reply.value(QStringLiteral("broadcastDisplay")).isNull(), describe(reply));
        QVERIFY2(grabUntil(
                     QStringLiteral("captions-gone"),
                     [](const QImage& picture, const QJsonObject&) {
                         return count(picture, captionBand(picture.size()), isVideo).fraction() > 0.98;
                     },
                     &why),
                 qPrintable(why));
        QVERIFY2(stageFollows(QStringLiteral("stage-again"), &why), qPrintable(why));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-captions"), &dirty), qPrintable(dirty));
    }

    void handsOverToAVolunteerAndBack()
    {
        QVERIFY(m_program && m_program->isRunning());
        QVERIFY(press(QStringLiteral("volunteerModeButton")));
        QVERIFY(type(QStringLiteral("volunteerPinField"), kPIN));
        QVERIFY(press(QStringLiteral("volunteerStart")));
        QJsonObject state =
            waitForState([](const QJsonObject& s) { return s.value(QStringLiteral("volunteer")).toBool(); });
        QVERIFY2(state.value(QStringLiteral("volunteer")).toBool(), describe(state));
        QString where;
        QVERIFY2(controlStaysOnItsDisplay(state, &where), qPrintable(where));
        // The volunteer's big "다음" sends the next slide.
        const int live = state.value(QStringLiteral("liveIndex")).toInt(-1);
        QVERIFY(press(QStringLiteral("volunteerNext")));
        state = waitForState(
            [live](const QJsonObject& s) { return s.value(QStringLiteral("liveIndex")).toInt(-1) == live + 1; });
        QCOMPARE(state.value(QStringLiteral("liveIndex")).toInt(-1), live + 1);
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("volunteer-next"),
                     [this](const QImage& picture, const QJsonObject&) {
                         return count(picture, lyricRegion(m_size), isBright).passing > 400 &&
                                count(picture, edgeBands(m_size).first(), isVideo).fraction() > 0.98;
                     },
                     &why),
                 qPrintable(why));

        QVERIFY2(everyOutputIsClean(QStringLiteral("volunteer-on"), &why), qPrintable(why));
        // Leaving asks for the PIN: a wrong one keeps the mode, the right one ends it.
        QVERIFY(press(QStringLiteral("volunteerExit")));
        state = waitForState([](const QJsonObject& s) { return s.value(QStringLiteral("askingPIN")).toBool(); });
        QVERIFY2(state.value(QStringLiteral("askingPIN")).toBool(), describe(state));
        QVERIFY(type(QStringLiteral("pinEntry"), QStringLiteral("1111")));
        state = send(QStringLiteral("state"));
        QVERIFY2(state.value(QStringLiteral("volunteer")).toBool() && state.value(QStringLiteral("askingPIN")).toBool(),
                 describe(state));
        // The prompt says so, in its own words.
        const QJsonObject message =
            send(QStringLiteral("read"), {{QStringLiteral("label"), QStringLiteral("pinMessage")}});
        QVERIFY2(message.value(QStringLiteral("visible")).toBool() &&
                     !message.value(QStringLiteral("text")).toString().trimmed().isEmpty(),
                 describe(message));
        QVERIFY(type(QStringLiteral("pinEntry"), kPIN));
        state = waitForState([](const QJsonObject& s) { return !s.value(QStringLiteral("volunteer")).toBool(); });
        QVERIFY2(!state.value(QStringLiteral("volunteer")).toBool(true), describe(state));
        QVERIFY2(controlStaysOnItsDisplay(state, &where), qPrintable(where));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-volunteer"), &dirty), qPrintable(dirty));
    }

    void takesTheNextSlideFromAPhone()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QString modules = QStringLiteral(VESPERON_PHONE_MODULES);
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (!QFileInfo(kChromium).isExecutable() || node.isEmpty() ||
            !QFileInfo::exists(modules + QStringLiteral("/node_modules/puppeteer-core")))
            QFAIL("Chromium, Node.js or puppeteer-core is missing: run scripts/deps.sh");

        // The output menu's "휴대폰 리모컨": its sheet starts the remote and shows the PIN.
        QJsonObject reply =
            send(QStringLiteral("menu"), {{QStringLiteral("action"), QStringLiteral("phoneRemoteEntry")}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        QJsonObject state = waitForState([](const QJsonObject& s) { return hasWindow(s, "phoneRemoteSheet"); });
        QVERIFY2(hasWindow(state, QStringLiteral("phoneRemoteSheet")), describe(state));
        state = waitForState([](const QJsonObject& s) {
            return s.value(QStringLiteral("remoteOn")).toBool() && s.value(QStringLiteral("remotePort")).toInt() > 0;
        });
        const int port = state.value(QStringLiteral("remotePort")).toInt();
        // The PIN as the sheet shows it to the operator, who reads it out.
        const QJsonObject shown =
            send(QStringLiteral("read"), {{QStringLiteral("label"), QStringLiteral("phoneRemotePIN")},
                                          {QStringLiteral("in"), QStringLiteral("phoneRemoteSheet")}});
        const QString pin = shown.value(QStringLiteral("text")).toString();
        QVERIFY2(port > 0 && pin.size() == 4 && shown.value(QStringLiteral("visible")).toBool(), describe(shown));
        QCOMPARE(pin, state.value(QStringLiteral("remotePIN")).toString());
        QString where;
        QVERIFY2(controlStaysOnItsDisplay(state, &where), qPrintable(where));
        const int live = state.value(QStringLiteral("liveIndex")).toInt(-1);
        const QImage before = m_lastProjector;

        QProcess phone;
        phone.setProcessChannelMode(QProcess::SeparateChannels);
        phone.start(node, {QStringLiteral(VESPERON_PHONE_SCRIPT), modules,
                           QStringLiteral("http://127.0.0.1:%1").arg(port), pin, kChromium});
        QVERIFY2(phone.waitForStarted(10000), qPrintable(phone.errorString()));
        const bool finished = QTest::qWaitFor([&phone] { return phone.state() == QProcess::NotRunning; }, 120000);
        if (!finished) {
            phone.kill();
            phone.waitForFinished(5000);
        }
        const QByteArray said = phone.readAllStandardOutput();
        QVERIFY2(finished && phone.exitCode() == 0, (said + phone.readAllStandardError()).constData());
        QVERIFY2(said.contains("fact liveAfter " + QByteArray::number(live + 1)), said.constData());

        state = send(QStringLiteral("state"));
        QCOMPARE(state.value(QStringLiteral("liveIndex")).toInt(-1), live + 1);
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("phone-next"),
                     [&](const QImage& picture, const QJsonObject&) {
                         return picture != before && count(picture, lyricRegion(m_size), isBright).passing > 400 &&
                                count(picture, edgeBands(m_size).first(), isVideo).fraction() > 0.98;
                     },
                     &why),
                 qPrintable(why));
        QVERIFY(press(QStringLiteral("phoneRemoteOnOff"), QStringLiteral("phoneRemoteSheet")));
        state = waitForState([](const QJsonObject& s) { return !s.value(QStringLiteral("remoteOn")).toBool(); });
        QVERIFY2(!state.value(QStringLiteral("remoteOn")).toBool(true), describe(state));
        QString dirty;
        QVERIFY2(everyOutputIsClean(QStringLiteral("after-phone"), &dirty), qPrintable(dirty));
    }

    void endsThroughItsOwnQuitCommand()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QJsonObject quit =
            send(QStringLiteral("menu"), {{QStringLiteral("action"), QStringLiteral("quitCommand")}});
        QVERIFY2(quit.value(QStringLiteral("ok")).toBool(), describe(quit));
        QCOMPARE(quit.value(QStringLiteral("text")).toString(), QStringLiteral("앱 종료…"));
        QVERIFY(m_program->process.waitForFinished(kStartMs));
        m_program->collectLog();
        QCOMPARE(m_program->process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(m_program->process.exitCode() == 0, m_program->log.constData());
        QVERIFY(m_program->log.contains("quit allowed"));
        // Ended on purpose: no snapshot is left for a recovery at the next start.
        QVERIFY(!QFile::exists(m_program->path(QStringLiteral("data/Vesperon/session.json"))));
    }
};

int main(int argc, char** argv)
{
    return runWalk<tst_SundayService>(argc, argv, "SundayService");
}
#include "tst_SundayService.moc"
