// A web page on the projector of the real X server, which runs no
// compositing manager (as a plain window manager's desktop does not): the
// page is seen only while the operator has it on air. Black, 전체 지우기 and
// a slide take it off the projector's pixels; it never shows the web
// engine's white page before it; a program started again, after a quit or
// after a kill with the output host adopted, shows no page that is not on
// air. A page that cannot be shown (as root without the operator's switch
// for the web engine's sandbox) is reported as failed, in Korean, where the
// operator and the phone read what is on air. Read from outside the
// program's processes.
#include <Support/PageServer.h>
#include <Support/RunningProgram.h>
#include <Support/ScreenWatcher.h>
#include <Support/TestSupport.h>

#include <OutputKit/WebPages/WebPageError.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/LyricSplitter.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace vesperon;
using namespace vesperon::test;

namespace {

constexpr int kWaitMs = 60000;
// The projector of the three test displays.
const QRect kProjector(1920, 0, 1920, 1080);
// PageServer's page: a full orange body.
const QColor kPageColour(255, 128, 0);
const QString kTitle = QStringLiteral("주 하나님 지으신 모든 세계");
const QString kSongLyrics = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n\n"
                                           "하늘의 별 울려 퍼지는 뇌성\n주님의 권능 우주에 찼네");

bool waitUntil(const std::function<bool()>& done, int waitMs = kWaitMs)
{
    return QTest::qWaitFor(done, waitMs);
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// The share of the picture's middle, sampled, that is that colour.
double shareOf(const QImage& picture, const QColor& colour)
{
    if (picture.isNull())
        return 0;
    const QRect middle(picture.width() / 4, picture.height() / 4, picture.width() / 2, picture.height() / 2);
    int samples = 0;
    int matching = 0;
    const int step = qMax(1, middle.width() / 32);
    for (int y = middle.top(); y <= middle.bottom(); y += step)
        for (int x = middle.left(); x <= middle.right(); x += step) {
            ++samples;
            matching += near(picture.pixelColor(x, y), colour);
        }
    return samples > 0 ? double(matching) / samples : 0;
}

bool showsPage(const QImage& picture)
{
    return shareOf(picture, kPageColour) >= 0.9;
}

// Nothing of the page: not one sample of its colour.
bool pageGone(const QImage& picture)
{
    return !picture.isNull() && shareOf(picture, kPageColour) == 0;
}

// White text over black, as the lyric shows, somewhere in the middle.
bool showsLyric(const QImage& picture)
{
    return pageGone(picture) && shareOf(picture, Qt::white) > 0.002 && shareOf(picture, Qt::black) > 0.5;
}

bool isAllBlack(const QImage& picture)
{
    return shareOf(picture, Qt::black) == 1.0;
}

// Something that is neither the page nor the black under it, such as the web
// engine's white before the page's first frame; a picture half page, half
// black (the page being drawn) is not.
bool showsOtherThanPageOrBlack(const QImage& picture)
{
    return !picture.isNull() && shareOf(picture, kPageColour) + shareOf(picture, Qt::black) < 1.0;
}

// Waits, serving the test's page meanwhile, until the projector's picture is
// accepted; the last picture read in `last`.
bool waitForPicture(ScreenWatcher& eye, const std::function<bool(const QImage&)>& accepts, QImage* last)
{
    return waitUntil([&] { return accepts(*last = eye.grab()); });
}

QString colourAt(const QImage& picture)
{
    return picture.isNull() ? QStringLiteral("none")
                            : picture.pixelColor(picture.width() / 2, picture.height() / 2).name();
}

bool ok(const QJsonObject& reply)
{
    return reply.value(QStringLiteral("ok")).toBool();
}

} // namespace

class tst_WebPageOnX11 : public QObject {
    Q_OBJECT

    const QString m_executable = QStringLiteral(VESPERON_EXECUTABLE);
    QTemporaryDir m_files;

    QImage cardPicture(RunningProgram& program, const QString& widget)
    {
        const QString path = m_files.filePath(widget + QStringLiteral(".png"));
        QFile::remove(path);
        const QJsonObject grabbed = program.send(QStringLiteral("grabWidget"),
                                                 {{QStringLiteral("widget"), widget}, {QStringLiteral("path"), path}});
        if (!ok(grabbed) || !grabbed.value(QStringLiteral("visible")).toBool())
            return {};
        return QImage(path);
    }

    static QJsonObject state(RunningProgram& program) { return program.send(QStringLiteral("state")); }

    static QString label(RunningProgram& program, const QString& name)
    {
        const QJsonObject read = program.send(QStringLiteral("read"), {{QStringLiteral("label"), name}});
        return read.value(QStringLiteral("visible")).toBool(true) ? read.value(QStringLiteral("text")).toString()
                                                                  : QString();
    }

    static bool press(RunningProgram& program, const QString& button)
    {
        return ok(program.send(QStringLiteral("press"), {{QStringLiteral("button"), button}}));
    }

    static qint64 hostPid(RunningProgram& program)
    {
        return state(program).value(QStringLiteral("outputHostPid")).toInteger();
    }

    // The program with the song open and the audience output on the projector.
    std::unique_ptr<RunningProgram> startProgram(const ProgramHome& home, const QProcessEnvironment& env,
                                                 bool startsAudience = true)
    {
        auto program = std::make_unique<RunningProgram>(home, env);
        if (!program->start(m_executable)) {
            qWarning().noquote() << "the program did not start:" << program->startError();
            return nullptr;
        }
        if (!waitUntil([&] { return hostPid(*program) > 0; })) {
            qWarning() << "no output host";
            return nullptr;
        }
        const QString songs = program->send(QStringLiteral("paths")).value(QStringLiteral("songs")).toString();
        const QString songPath = QDir(songs).filePath(kTitle + QStringLiteral(".vesperon"));
        if (!QFile::exists(songPath)) {
            const SongPtr song = SongBuilder::makeSong(
                kTitle, std::nullopt, kSongLyrics, LyricSplitter(2, true), QSizeF(1920, 1080),
                Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                           TextTemplate::Alignment::center, false},
                Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle});
            SongCodec::write(*song, QUrl::fromLocalFile(songPath));
        }
        const QJsonObject opened = program->send(QStringLiteral("open"), {{QStringLiteral("path"), songPath}});
        if (opened.value(QStringLiteral("slideCount")).toInt() < 2) {
            qWarning() << "the song did not open:" << describe(opened);
            return nullptr;
        }
        if (!press(*program, QStringLiteral("tab-share"))) {
            qWarning() << "no sharing tab";
            return nullptr;
        }
        if (!startsAudience)
            return program;
        qint64 projector = 0;
        for (const QJsonValue& screen :
             program->send(QStringLiteral("screens")).value(QStringLiteral("screens")).toArray())
            if (screen.toObject().value(QStringLiteral("name")).toString() == QLatin1String("DUMMY1"))
                projector = screen.toObject().value(QStringLiteral("id")).toInteger();
        const QJsonObject audience =
            program->send(QStringLiteral("startAudience"), {{QStringLiteral("display"), projector}});
        if (!projector || audience.value(QStringLiteral("audienceDisplay")).toInteger() != projector) {
            qWarning() << "no audience output on the projector:" << describe(audience);
            return nullptr;
        }
        return program;
    }

    // The operator adds the served page on the web page card.
    static bool addPage(RunningProgram& program, const PageServer& page)
    {
        return ok(program.send(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("addressField")},
                                                        {QStringLiteral("text"), page.url().toString()}})) &&
               ok(program.send(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("nameField")},
                                                        {QStringLiteral("text"), QStringLiteral("예배 안내")}})) &&
               press(program, QStringLiteral("addPage"));
    }

    static bool goLive(RunningProgram& program, int index)
    {
        return program.send(QStringLiteral("goLive"), {{QStringLiteral("index"), index}})
                   .value(QStringLiteral("liveIndex"))
                   .toInt(-1) == index;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
            const QByteArray why = "no real X server to watch: " + qgetenv("VESPERON_REAL_X_UNAVAILABLE");
            if (runsInCI())
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        for (const char* helper : {"vesperon-output", "vesperon-web"}) {
            const QString path = QFileInfo(m_executable).dir().filePath(QLatin1String(helper));
            if (!QFileInfo(path).isExecutable())
                QSKIP(qPrintable(QStringLiteral("not built beside the program: ") + path));
        }
        QVERIFY(m_files.isValid());
    }

    void aPageIsOnTheProjectorOnlyWhileOnAir()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        auto program = startProgram(home, home.environment());
        QVERIFY(program);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));
        QVERIFY(goLive(*program, 0));
        QImage shown;
        QVERIFY2(waitForPicture(eye, showsLyric, &shown),
                 qPrintable(QStringLiteral("the projector shows %1").arg(colourAt(shown))));

        // Added and sent out: the page replaces the lyric, with no white page on the way.
        PageServer page;
        QVERIFY(page.listening);
        QVERIFY(addPage(*program, page));
        QVERIFY(waitUntil([&] { return press(*program, QStringLiteral("sendPage")); }));
        int whiteFrames = 0;
        QVERIFY2(waitForPicture(
                     eye,
                     [&whiteFrames](const QImage& picture) {
                         if (shareOf(picture, Qt::white) > 0.5)
                             ++whiteFrames;
                         return showsPage(picture);
                     },
                     &shown),
                 qPrintable(QStringLiteral("the projector shows %1 (%2 page requests)%3")
                                .arg(colourAt(shown))
                                .arg(page.pageRequests)
                                .arg(program->logLines(QStringLiteral("WebPage")))));
        QCOMPARE(whiteFrames, 0);
        QVERIFY(state(*program).value(QStringLiteral("webPageLive")).toBool());

        // 블랙: the projector is black, the page gone from it; lifted, the page is back.
        QVERIFY(press(*program, QStringLiteral("blackButton")));
        QVERIFY2(waitForPicture(eye, isAllBlack, &shown),
                 qPrintable(QStringLiteral("under black the projector shows %1").arg(colourAt(shown))));
        QVERIFY(press(*program, QStringLiteral("blackButton")));
        QVERIFY(waitForPicture(eye, showsPage, &shown));

        // 전체 지우기 takes it off.
        QVERIFY(press(*program, QStringLiteral("clearAllButton")));
        QVERIFY2(waitForPicture(eye, pageGone, &shown),
                 qPrintable(QStringLiteral("after 전체 지우기 the projector shows %1").arg(colourAt(shown))));

        // Sent out again, then a slide: the lyric replaces the page.
        QVERIFY(press(*program, QStringLiteral("sendPage")));
        QVERIFY(waitForPicture(eye, showsPage, &shown));
        QVERIFY(goLive(*program, 1));
        QVERIFY2(waitForPicture(eye, showsLyric, &shown),
                 qPrintable(QStringLiteral("after a slide the projector shows %1").arg(colourAt(shown))));
        QVERIFY(!state(*program).value(QStringLiteral("webPageLive")).toBool());

        QVERIFY(ok(program->send(QStringLiteral("quit"))));
        QVERIFY(program->process.waitForFinished(kWaitMs));
    }

    // Whether the engine's view has drawn the page's first frame when the
    // page's window goes on the screen is a matter of a few milliseconds, so
    // the first showing of a page is watched in a few programs in turn: from
    // black the projector goes straight to the page every time.
    void aPageFirstShownShowsNothingBeforeIt()
    {
        for (int time = 1; time <= 8; ++time) {
            QTemporaryDir root;
            QVERIFY(root.isValid());
            const ProgramHome home(root.path());
            QVERIFY(home.make());
            auto program = startProgram(home, home.environment());
            QVERIFY(program);
            ScreenWatcher eye(kProjector);
            QVERIFY2(eye.isValid(), qPrintable(eye.error()));
            QImage shown;
            QVERIFY2(waitForPicture(eye, isAllBlack, &shown),
                     qPrintable(QStringLiteral("the projector shows %1").arg(colourAt(shown))));

            PageServer page;
            QVERIFY(page.listening);
            QVERIFY(addPage(*program, page));
            QVERIFY(waitUntil([&] { return press(*program, QStringLiteral("sendPage")); }));
            QImage other;
            QVERIFY(waitForPicture(
                eye,
                [&other](const QImage& picture) {
                    if (other.isNull() && showsOtherThanPageOrBlack(picture))
                        other = picture;
                    return showsPage(picture);
                },
                &shown));
            QVERIFY2(other.isNull(),
                     qPrintable(QStringLiteral("in the %1. program the projector showed %2 before the page")
                                    .arg(time)
                                    .arg(colourAt(other))));

            QVERIFY(ok(program->send(QStringLiteral("quit"))));
            QVERIFY(program->process.waitForFinished(kWaitMs));
        }
    }

    // The page stays the current one across the restart and is loaded at
    // once (its card shows it), but it is not on air: the projector shows
    // the lyric the operator puts up, never the page over it.
    void aRestartedProgramShowsNoPageThatIsNotOnAir_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("quit and started again") << false;
        QTest::newRow("killed, its output host adopted") << true;
    }
    void aRestartedProgramShowsNoPageThatIsNotOnAir()
    {
        QFETCH(bool, killed);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        QProcessEnvironment env = home.environment();
        if (killed)
            env.insert(QStringLiteral("VESPERON_RESUME_OUTPUT"), QStringLiteral("1"));
        // Sent out and taken off again before the projector was chosen, so
        // that only what the restarted program does decides what it shows.
        auto first = startProgram(home, env, false);
        QVERIFY(first);
        const qint64 host = hostPid(*first);
        PageServer page;
        QVERIFY(page.listening);
        QVERIFY(addPage(*first, page));
        QVERIFY(waitUntil([&] { return press(*first, QStringLiteral("sendPage")); }));
        QVERIFY(waitUntil([&] { return state(*first).value(QStringLiteral("webPageLive")).toBool(); }));
        QVERIFY(goLive(*first, 0));
        QVERIFY(!state(*first).value(QStringLiteral("webPageLive")).toBool());
        // The page is loaded and drawn: its still picture reached the card.
        QImage card;
        QVERIFY2(waitUntil([&] { return showsPage(card = cardPicture(*first, QStringLiteral("webPageThumbnail"))); }),
                 qPrintable(QStringLiteral("the web page card shows %1").arg(colourAt(card))));

        if (killed) {
            first->process.kill();
            QVERIFY(first->process.waitForFinished(kWaitMs));
        } else {
            QVERIFY(ok(first->send(QStringLiteral("quit"))));
            QVERIFY(first->process.waitForFinished(kWaitMs));
        }
        first.reset();

        // Started again, the operator chooses the projector.
        auto second = startProgram(home, env);
        QVERIFY(second);
        ScreenWatcher eye(kProjector);
        QVERIFY2(eye.isValid(), qPrintable(eye.error()));
        QImage shown;
        if (killed)
            QCOMPARE(hostPid(*second), host);
        QVERIFY(!state(*second).value(QStringLiteral("webPageLive")).toBool());
        QVERIFY(goLive(*second, 1));
        // After a quit the page is loaded anew at the start: drawn once its
        // still picture reaches the card. An adopted host's page stayed loaded.
        if (!killed)
            QVERIFY2(
                waitUntil([&] { return showsPage(card = cardPicture(*second, QStringLiteral("webPageThumbnail"))); }),
                qPrintable(QStringLiteral("the web page card shows %1").arg(colourAt(card))));
        QVERIFY2(waitForPicture(eye, showsLyric, &shown),
                 qPrintable(QStringLiteral("the projector shows %1 with no page on air").arg(colourAt(shown))));
        QVERIFY(!state(*second).value(QStringLiteral("webPageLive")).toBool());

        QVERIFY(ok(second->send(QStringLiteral("quit"))));
        QVERIFY(second->process.waitForFinished(kWaitMs));
    }

    // As root without QTWEBENGINE_DISABLE_SANDBOX the page process refuses to
    // run: the page is not on air, and the program monitor, the card and the
    // phone say that it failed and why.
    void aPageThatCannotBeShownIsReportedAsFailed()
    {
        if (::geteuid() != 0)
            QSKIP("only root runs the web engine without its sandbox");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const ProgramHome home(root.path());
        QVERIFY(home.make());
        QProcessEnvironment env = home.environment();
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        auto program = startProgram(home, env);
        QVERIFY(program);
        PageServer page;
        QVERIFY(page.listening);
        QVERIFY(addPage(*program, page));
        QVERIFY(waitUntil([&] { return press(*program, QStringLiteral("sendPage")); }));

        const QString reason = WebPageError(WebPageError::Kind::sandboxAsRoot).description();
        const QString said = QStringLiteral("웹 페이지를 송출하지 못했습니다: ") + reason;
        QJsonObject now;
        QVERIFY2(waitUntil([&] {
                     now = state(*program);
                     return !now.value(QStringLiteral("webPageFailure")).toString().isEmpty();
                 }),
                 qPrintable(describe(now)));
        QCOMPARE(now.value(QStringLiteral("webPageFailure")).toString(), reason);
        QVERIFY(!now.value(QStringLiteral("webPageLive")).toBool());
        QCOMPARE(label(*program, QStringLiteral("programWebPage")), said);
        QCOMPARE(label(*program, QStringLiteral("pageFailure")), said);
        QCOMPARE(page.pageRequests, 0);

        QVERIFY(ok(program->send(QStringLiteral("quit"))));
        QVERIFY(program->process.waitForFinished(kWaitMs));
    }
};

QTEST_MAIN(tst_WebPageOnX11)
#include "tst_WebPageOnX11.moc"
