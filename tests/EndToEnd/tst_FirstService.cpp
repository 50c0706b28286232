// A first service, end to end: the real program, started with an empty home
// on three displays (operator, projector, stage), opens a ProPresenter 6 song
// and a song file of its own, starts the audience output on the projector,
// goes live, advances, shows the stage display with a layout of its own on the
// third display, puts a looping video behind the lyrics, shows a notice and a
// countdown, blacks out and back, stops every output and quits through its own
// quit command. After each step the outputs are grabbed and judged as a viewer
// would see them.
//
// The displays are those of a real X server (Xorg with the dummy driver,
// started by tests/Support/run-test.sh) and every picture is grabbed from the
// root window, which is what the congregation would see. Where no X server
// can start, the walk runs on the offscreen platform, grabs the windows from
// inside the program, and says so. The grabs of a failing run stay in the
// build folder (FirstService-grabs) for the CI artifacts; VESPERON_KEEP_GRABS
// keeps those of a passing run too.
#include "ServiceWalk.h"

#include <RenderKit/Clock/MessageState.h>
#include <RenderKit/Stage/StageLayout.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace vesperon;

using namespace vesperon::test::walk;

class tst_FirstService : public ServiceWalk {
    Q_OBJECT

    // What the stage shows: the "덱" layout has every kind of widget.
    const StageLayout m_stageLayout = StageLayout::deck();

private Q_SLOTS:
    void initTestCase() { initWalk(); }

    void cleanup() { m_failed = m_failed || QTest::currentTestFailed(); }

    void cleanupTestCase() { finishWalk(); }

    void startsWithAnEmptyHome()
    {
        m_program = std::make_unique<Program>();
        QVERIFY2(m_program->start(), qPrintable(m_program->startError()));
        const QJsonObject hello = m_program->send(QStringLiteral("hello"));
        QVERIFY2(hello.value(QStringLiteral("ok")).toBool(), describe(hello));
        QVERIFY(QFileInfo::exists(m_program->path(QStringLiteral("data/Vesperon"))));
    }

    void opensBothKindsOfSongFile()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QString pro6Path = m_files.filePath(QStringLiteral("주 하나님 지으신 모든 세계.pro6"));
        const Pro6DocumentPtr document =
            Pro6DocumentBuilder::makeDocument(QStringLiteral("주 하나님 지으신 모든 세계"), std::nullopt, kPro6Lyrics,
                                              LyricSplitter(2, true), QSizeF(1920, 1080), songStyle(), songLayout());
        document->write(QUrl::fromLocalFile(pro6Path));
        const QString nativePath = m_files.filePath(QStringLiteral("나 같은 죄인.vesperon"));
        const SongPtr native =
            SongBuilder::makeSong(QStringLiteral("나 같은 죄인"), std::nullopt, kNativeLyrics, LyricSplitter(2, true),
                                  QSizeF(1920, 1080), songStyle(), songLayout());
        SongCodec::write(*native, QUrl::fromLocalFile(nativePath));

        QJsonObject opened = m_program->send(QStringLiteral("open"), {{QStringLiteral("path"), nativePath}});
        QVERIFY2(opened.value(QStringLiteral("ok")).toBool(), describe(opened));
        QCOMPARE(opened.value(QStringLiteral("title")).toString(), QStringLiteral("나 같은 죄인"));
        QCOMPARE(opened.value(QStringLiteral("slideCount")).toInt(), 2);

        // The service's song: the ProPresenter document stays as it was.
        const QByteArray pro6Bytes = test::readFile(pro6Path);
        opened = m_program->send(QStringLiteral("open"), {{QStringLiteral("path"), pro6Path}});
        QVERIFY2(opened.value(QStringLiteral("ok")).toBool(), describe(opened));
        QCOMPARE(opened.value(QStringLiteral("title")).toString(), QStringLiteral("주 하나님 지으신 모든 세계"));
        QCOMPARE(opened.value(QStringLiteral("slideCount")).toInt(), 3);
        QCOMPARE(test::readFile(pro6Path), pro6Bytes);
    }

    void startsTheAudienceOutputOnTheSecondDisplay()
    {
        QVERIFY(m_program && m_program->isRunning());
        const QJsonObject listed = m_program->send(QStringLiteral("screens"));
        const QJsonArray screens = listed.value(QStringLiteral("screens")).toArray();
        QVERIFY2(screens.size() == 3, describe(listed));
        // Primary first: the operator's display.
        QCOMPARE(screens.at(0).toObject().value(QStringLiteral("name")).toString(), QLatin1String(kOperator.name));
        m_audience = displayID(screens, kProjector);
        m_stage = displayID(screens, kStage);
        QVERIFY2(m_audience && m_stage, describe(listed));
        m_size = kProjector.frame.size();

        const QJsonObject started =
            m_program->send(QStringLiteral("startAudience"), {{QStringLiteral("display"), qint64(m_audience)}});
        QVERIFY2(started.value(QStringLiteral("hasLiveOutput")).toBool(), describe(started));
        QCOMPARE(quint32(started.value(QStringLiteral("audienceDisplay")).toInteger()), m_audience);

        // Nothing on air yet: the audience sees black, at the display's size.
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("output-started"),
                     [this](const QImage& picture, const QJsonObject&) {
                         return picture.size() == m_size &&
                                count(picture, picture.rect(), [](QRgb p) { return qGray(p) < 16; }).fraction() > 0.99;
                     },
                     &why),
                 qPrintable(why));
    }

    void goesLiveAndAdvances()
    {
        QVERIFY(m_program && m_program->isRunning() && m_audience);
        QJsonObject reply = m_program->send(QStringLiteral("goLive"), {{QStringLiteral("index"), 0}});
        QCOMPARE(reply.value(QStringLiteral("liveIndex")).toInt(-1), 0);
        QImage first;
        QString why;
        const auto showsLyrics = [this, &first](const QImage& picture, const QJsonObject&) {
            const Count text = count(picture, lyricRegion(m_size), isBright);
            // Some text, and no more of it than lyrics cover.
            if (text.passing < 400 || text.fraction() > 0.4)
                return false;
            first = picture;
            return true;
        };
        QVERIFY2(grabUntil(QStringLiteral("first-slide"), showsLyrics, &why), qPrintable(why));
        const QImage firstSlide = first;

        reply = m_program->send(QStringLiteral("advance"));
        QCOMPARE(reply.value(QStringLiteral("liveIndex")).toInt(-1), 1);
        QVERIFY2(grabUntil(
                     QStringLiteral("second-slide"),
                     [&](const QImage& picture, const QJsonObject& grab) {
                         // Other words, fully faded in.
                         return showsLyrics(picture, grab) && picture != firstSlide &&
                                count(picture, lyricRegion(m_size), isBright).passing > 400 &&
                                count(picture, lyricRegion(m_size), [](QRgb p) {
                                    return qGray(p) > 60 && qGray(p) < 190;
                                }).fraction() < 0.05;
                     },
                     &why),
                 qPrintable(why));
    }

    void showsTheStageDisplayWithItsLayout()
    {
        QVERIFY(m_program && m_program->isRunning() && m_stage);
        QJsonObject reply =
            m_program->send(QStringLiteral("stageLayout"), {{QStringLiteral("name"), m_stageLayout.name}});
        QVERIFY2(reply.value(QStringLiteral("ok")).toBool(), describe(reply));
        reply = m_program->send(QStringLiteral("startStage"), {{QStringLiteral("display"), qint64(m_stage)}});
        QCOMPARE(quint32(reply.value(QStringLiteral("stageDisplay")).toInteger()), m_stage);
        // The audience output stays where it was.
        QCOMPARE(quint32(reply.value(QStringLiteral("audienceDisplay")).toInteger()), m_audience);

        using Kind = StageLayout::Kind;
        const QSize size = kStage.frame.size();
        const QRect current = stageCell(m_stageLayout, Kind::currentLyric, size);
        const QRect next = stageCell(m_stageLayout, Kind::nextLyric, size);
        const QRect clock = stageCell(m_stageLayout, Kind::clock, size);
        const QRect countdown = stageCell(m_stageLayout, Kind::countdown, size);
        QVERIFY(!current.isEmpty() && !next.isEmpty() && !clock.isEmpty() && !countdown.isEmpty());
        const auto inkIn = [](const QImage& picture, const QRect& cell) { return count(picture, cell, isInk).passing; };

        // The second slide is live and the chorus comes next; the clock runs
        // and the countdown, not started, shows its dash.
        QImage shown;
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("stage"),
                     [&](const QImage& picture, const QJsonObject&) {
                         shown = picture;
                         return picture.size() == size && inkIn(picture, current) > 2000 &&
                                inkIn(picture, next) > 300 && inkIn(picture, clock) > 300 &&
                                inkIn(picture, countdown) > 30;
                     },
                     &why, kStage),
                 qPrintable(why));
        // Nothing between the cells: the gaps of the grid stay black.
        const QRect gap(current.right() + 2, current.top(), next.left() - current.right() - 4, current.height());
        QVERIFY2(count(shown, gap, isInk).passing == 0, "ink between the stage widgets");

        // The chorus goes live: it moves into the current cell, and nothing comes next.
        const QImage before = shown.copy(current);
        reply = m_program->send(QStringLiteral("advance"));
        QCOMPARE(reply.value(QStringLiteral("liveIndex")).toInt(-1), 2);
        QVERIFY2(grabUntil(
                     QStringLiteral("stage-follows"),
                     [&](const QImage& picture, const QJsonObject&) {
                         return picture.copy(current) != before && inkIn(picture, current) > 2000 &&
                                inkIn(picture, next) == 0;
                     },
                     &why, kStage),
                 qPrintable(why));
        // The clock ticks: within two seconds other digits stand there.
        const QImage time = shown.copy(clock);
        QVERIFY2(grabUntil(
                     QStringLiteral("stage-clock"),
                     [&](const QImage& picture, const QJsonObject&) {
                         return inkIn(picture, clock) > 300 && picture.copy(clock) != time;
                     },
                     &why, kStage),
                 qPrintable(why));
    }

    void putsALoopingVideoBehindTheLyrics()
    {
        QVERIFY(m_program && m_program->isRunning() && m_audience);
        const QString video = m_files.filePath(QStringLiteral("배경.webm"));
        makeVideo(video);
        const QJsonObject reply = m_program->send(QStringLiteral("background"), {{QStringLiteral("path"), video}});
        QVERIFY2(reply.value(QStringLiteral("background")).toString() == video, describe(reply));

        const auto videoBehindLyrics = [this](const QImage& picture, const QJsonObject&) {
            for (const QRect& band : edgeBands(m_size))
                if (count(picture, band, isVideo).fraction() < 0.98)
                    return false;
            return count(picture, lyricRegion(m_size), isBright).passing > 400;
        };
        QString why;
        QVERIFY2(grabUntil(QStringLiteral("video-background"), videoBehindLyrics, &why), qPrintable(why));
        // The clip lasts 1.5 s: still there after it has looped at least once.
        QTest::qWait(2000);
        QVERIFY2(grabUntil(QStringLiteral("video-looped"), videoBehindLyrics, &why), qPrintable(why));
    }

    void showsANoticeWhereItsCardGoes()
    {
        QVERIFY(m_program && m_program->isRunning() && m_audience);
        const QString text = QStringLiteral("주차장 차량 이동 부탁드립니다");
        QJsonObject reply = m_program->send(QStringLiteral("notice"), {{QStringLiteral("text"), text}});
        QVERIFY2(reply.value(QStringLiteral("noticeShowing")).toBool(), describe(reply));

        MessageState notice;
        notice.text = text;
        notice.isVisible = true;
        const QRect card = notice.frame(QRectF(QPointF(0, 0), QSizeF(m_size))).toAlignedRect().adjusted(4, 4, -4, -4);
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("notice"),
                     [&](const QImage& picture, const QJsonObject&) {
                         const Count dark = count(picture, card, [](QRgb p) { return isNear(p, kCardOverVideo, 12); });
                         const Count words = count(picture, card, isBright);
                         const Count outside = count(picture, edgeBands(m_size).first(), isVideo);
                         // A dark card with the words on it, the video around it.
                         return dark.fraction() > 0.6 && words.passing > 200 && outside.fraction() > 0.98;
                     },
                     &why),
                 qPrintable(why));

        reply = m_program->send(QStringLiteral("hideNotice"));
        QVERIFY2(!reply.value(QStringLiteral("noticeShowing")).toBool(true), describe(reply));
        QVERIFY2(grabUntil(
                     QStringLiteral("notice-hidden"),
                     [&](const QImage& picture, const QJsonObject&) {
                         return count(picture, card, [](QRgb p) { return isNear(p, kCardOverVideo, 12); }).fraction() <
                                0.05;
                     },
                     &why),
                 qPrintable(why));
    }

    void showsACountdownInsteadOfTheLyrics()
    {
        QVERIFY(m_program && m_program->isRunning() && m_audience);
        const QJsonObject reply = m_program->send(QStringLiteral("countdown"), {{QStringLiteral("minutes"), 5}});
        QVERIFY2(reply.value(QStringLiteral("countdownShowing")).toBool(), describe(reply));
        QVERIFY2(reply.value(QStringLiteral("cleared")).toBool(), describe(reply));
        QString why;
        QImage shown;
        QRect digits;
        QVERIFY2(grabUntil(
                     QStringLiteral("countdown"),
                     [&](const QImage& picture, const QJsonObject& grab) {
                         const QJsonArray rects = grab.value(QStringLiteral("clockRects")).toArray();
                         if (rects.size() != 1)
                             return false;
                         digits = toRect(rects.first().toObject());
                         shown = picture.copy(digits);
                         // The digits where the countdown goes; around them, once the
                         // lyrics have faded out, only the video.
                         return count(picture, digits, isBright).passing > 200 &&
                                count(picture, lyricRegion(m_size), isOnlyVideo, {digits.adjusted(-16, -16, 16, 16)})
                                        .fraction() > 0.98;
                     },
                     &why),
                 qPrintable(why));
        // The stage counts down with it, in the countdown's own cell.
        const QRect stageCountdown = stageCell(m_stageLayout, StageLayout::Kind::countdown, kStage.frame.size());
        QVERIFY2(grabUntil(
                     QStringLiteral("stage-countdown"),
                     [&](const QImage& picture, const QJsonObject&) {
                         // "4:59" and the like: far more ink than the dash.
                         return count(picture, stageCountdown, isInk).passing > 1500;
                     },
                     &why, kStage),
                 qPrintable(why));
        // It counts down: within a few seconds other digits stand there.
        QVERIFY2(grabUntil(
                     QStringLiteral("countdown-ticks"),
                     [&](const QImage& picture, const QJsonObject&) {
                         const QImage now = picture.copy(digits);
                         return count(now, now.rect(), isBright).passing > 200 && now != shown;
                     },
                     &why),
                 qPrintable(why));
    }

    void blacksOutAndBack()
    {
        QVERIFY(m_program && m_program->isRunning() && m_audience);
        QJsonObject reply = m_program->send(QStringLiteral("black"));
        QVERIFY2(reply.value(QStringLiteral("black")).toBool(), describe(reply));
        QString why;
        QVERIFY2(grabUntil(
                     QStringLiteral("black"),
                     [](const QImage& picture, const QJsonObject&) {
                         return count(picture, picture.rect(), [](QRgb p) {
                                    return qRed(p) <= 6 && qGreen(p) <= 6 && qBlue(p) <= 6;
                                }).fraction() == 1.0;
                     },
                     &why),
                 qPrintable(why));

        reply = m_program->send(QStringLiteral("black"));
        QVERIFY2(!reply.value(QStringLiteral("black")).toBool(true), describe(reply));
        QVERIFY2(grabUntil(
                     QStringLiteral("back-from-black"),
                     [&](const QImage& picture, const QJsonObject& grab) {
                         const QJsonArray rects = grab.value(QStringLiteral("clockRects")).toArray();
                         for (const QRect& band : edgeBands(m_size))
                             if (count(picture, band, isVideo).fraction() < 0.98)
                                 return false;
                         return !rects.isEmpty() &&
                                count(picture, toRect(rects.first().toObject()), isBright).passing > 200;
                     },
                     &why),
                 qPrintable(why));
    }

    void stopsEveryOutputAndQuits()
    {
        QVERIFY(m_program && m_program->isRunning() && m_audience);
        const QJsonObject stopped = m_program->send(QStringLiteral("stopAll"));
        QVERIFY2(!stopped.value(QStringLiteral("hasLiveOutput")).toBool(true), describe(stopped));
        const QJsonObject grab =
            m_program->send(QStringLiteral("grab"), {{QStringLiteral("display"), qint64(m_audience)},
                                                     {QStringLiteral("path"), QDir(m_grabs).filePath("stopped.png")}});
        QVERIFY2(!grab.value(QStringLiteral("ok")).toBool(true), describe(grab));

        const QString snapshot = m_program->path(QStringLiteral("data/Vesperon/session.json"));
        const QJsonObject quit = m_program->send(QStringLiteral("quit"));
        QVERIFY2(quit.value(QStringLiteral("ok")).toBool(), describe(quit));
        QVERIFY(m_program->process.waitForFinished(kStartMs));
        m_program->collectLog();
        QCOMPARE(m_program->process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(m_program->process.exitCode() == 0, m_program->log.constData());
        QVERIFY(m_program->log.contains("quit allowed"));
        QVERIFY(!QFile::exists(snapshot));
    }
};

int main(int argc, char** argv)
{
    return runWalk<tst_FirstService>(argc, argv, "FirstService");
}
#include "tst_FirstService.moc"
