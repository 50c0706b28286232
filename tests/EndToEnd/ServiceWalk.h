#pragma once

// What the end-to-end walks share: the running program and its automation
// connection, the three displays, and the viewer's eye — grabs of a display
// from the root window of the X server (or, offscreen, of the output window
// inside the program) judged by ink and colour with tolerance.

#include <RenderKit/Stage/StageLayout.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <Support/ChildHome.h>
#include <Support/OffscreenScreens.h>
#include <Support/RunningProgram.h>
#include <Support/TestFiles.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

namespace vesperon::test::walk {

// The background video's one colour, and how far a decoded frame may stray from it.
inline const QColor kVideoColor(0x20, 0x60, 0xc0);
inline constexpr int kVideoTolerance = 24;
// The notice card is black at 78 % over whatever lies beneath.
inline const QColor kCardOverVideo(qRound(0x20 * 0.22), qRound(0x60 * 0.22), qRound(0xc0 * 0.22));
// Waits of the walk: generous for a loaded two-core machine, finite everywhere.
inline constexpr int kStartMs = RunningProgram::startMs;
inline constexpr int kReplyMs = RunningProgram::replyMs;
inline constexpr int kPictureMs = 30000;

inline const QString kPro6Lyrics = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n\n"
                                                  "2절\n숲속이나 험한 산골짝에서\n지저귀는 저 새 소리들과\n\n"
                                                  "후렴\n내 영혼아 찬양하라\n주님의 높고 위대하심을");
inline const QString kNativeLyrics =
    QStringLiteral("1절\n나 같은 죄인 살리신\n그 은혜 놀라워\n\n"
                   "2절\nAmazing grace how sweet the sound\nthat saved a wretch like me");

inline Pro6DocumentBuilder::Style songStyle()
{
    return Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 80, RVColor{1, 1, 1, 1},
                                      TextTemplate::Alignment::center, false};
}

inline Pro6DocumentBuilder::Layout songLayout()
{
    return Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle};
}

inline bool isBright(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

inline bool isNear(QRgb pixel, const QColor& color, int tolerance)
{
    return test::near(QColor(pixel), color, tolerance);
}

inline bool isVideo(QRgb pixel)
{
    return isNear(pixel, kVideoColor, kVideoTolerance);
}

// Closer than a fading text's last steps come.
inline bool isOnlyVideo(QRgb pixel)
{
    return isNear(pixel, kVideoColor, 8);
}

// Counts, over the part of `area` inside the picture, the pixels that pass.
struct Count {
    qint64 passing = 0;
    qint64 total = 0;
    double fraction() const { return total ? double(passing) / double(total) : 0; }
};

inline Count count(const QImage& picture, const QRect& area, const std::function<bool(QRgb)>& passes,
                   const QList<QRect>& skipped = {})
{
    Count result;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            bool skip = false;
            for (const QRect& hole : skipped)
                skip = skip || hole.contains(x, y);
            if (skip)
                continue;
            ++result.total;
            result.passing += passes(line[x]);
        }
    }
    return result;
}

// Where the lyrics of the test songs stand: the middle of the picture, inside the text box's insets.
inline QRect lyricRegion(const QSize& size)
{
    return QRect(int(size.width() * 0.08), int(size.height() * 0.3), int(size.width() * 0.84),
                 int(size.height() * 0.4));
}

// Where no lyric, notice or clock ever goes: bands along the top and bottom edges.
inline QList<QRect> edgeBands(const QSize& size)
{
    const int band = size.height() / 12;
    const int inset = size.width() / 4;
    return {QRect(inset, 2, size.width() - 2 * inset, band),
            QRect(inset, size.height() - band - 2, size.width() - 2 * inset, band)};
}

inline QRect toRect(const QJsonObject& object)
{
    return QRectF(object.value(QStringLiteral("x")).toDouble(), object.value(QStringLiteral("y")).toDouble(),
                  object.value(QStringLiteral("width")).toDouble(), object.value(QStringLiteral("height")).toDouble())
        .toAlignedRect();
}

// Keeps the walk's home ahead of the run that lives in it, so the home is made
// before the program's socket folder is named and removed after the program ends.
struct WalkHome {
    test::ChildHome home;
};

// The program as every end-to-end test runs it, in a throwaway home of the
// walk's own; the walk adds to its environment before it starts.
class Program : private WalkHome, public RunningProgram {
public:
    using WalkHome::home;
    // Set before start: what this walk adds to the program's environment.
    QProcessEnvironment extraEnvironment;

    Program() : RunningProgram(home.path(QString()), {}) {}

    QString path(const QString& relative) const { return home.path(relative); }

    bool start()
    {
        if (!home.make())
            return false;
        environment() = home.environment();
        environment().insert(extraEnvironment);
        environment().insert(
            QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("vesperon.app.info=true\nvesperon.service.info=true\nvesperon.automation.info=true"));
        return RunningProgram::start(QStringLiteral(VESPERON_EXECUTABLE));
    }
};

using test::describe;

// The three displays, as the X server and the offscreen fallback both lay them out.
struct TestDisplay {
    const char* name;
    QRect frame;
};
inline const TestDisplay kOperator{"DUMMY0", QRect(0, 0, 1920, 1080)};
inline const TestDisplay kProjector{"DUMMY1", QRect(1920, 0, 1920, 1080)};
inline const TestDisplay kStage{"DUMMY2", QRect(3840, 0, 1920, 1080)};

// Ink of a stage widget: anything brighter than the black it is drawn on.
inline bool isInk(QRgb pixel)
{
    return qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) > 90;
}

// A stage widget's cell on the display, inside the inset the view keeps.
inline QRect stageCell(const StageLayout& layout, StageLayout::Kind kind, const QSize& size)
{
    for (const StageLayout::Widget& widget : layout.widgets) {
        if (widget.kind() == kind)
            return widget.frame.rect(QRectF(QPointF(0, 0), QSizeF(size))).toAlignedRect().adjusted(10, 10, -10, -10);
    }
    return {};
}

// A walk's state and the viewer's tools; the walks add their steps as slots.
class ServiceWalk : public QObject {
protected:
    std::unique_ptr<Program> m_program;
    QTemporaryDir m_files;
    QString m_grabs;
    int m_grabNumber = 0;
    quint32 m_audience = 0;
    quint32 m_stage = 0;
    QSize m_size;
    bool m_failed = false;

    static bool onRealX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    // One picture of a display as a viewer sees it: on X from the root
    // window, offscreen from the output window inside the program. The reply
    // carries where the clock texts go.
    QImage grab(const TestDisplay& display, quint32 id, const QString& file, QJsonObject* reply)
    {
        if (!onRealX()) {
            *reply = m_program->send(QStringLiteral("grab"),
                                     {{QStringLiteral("display"), qint64(id)}, {QStringLiteral("path"), file}});
            return reply->value(QStringLiteral("ok")).toBool() ? QImage(file) : QImage();
        }
        *reply = m_program->send(QStringLiteral("clockRects"), {{QStringLiteral("display"), qint64(id)}});
        if (!reply->value(QStringLiteral("ok")).toBool())
            return {};
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == QLatin1String(display.name)) {
                const QImage picture = screen->grabWindow(0).toImage();
                picture.save(file, "PNG");
                return picture;
            }
        }
        *reply = {{QStringLiteral("error"), QStringLiteral("no screen named ") + QLatin1String(display.name)}};
        return {};
    }

    // Grabs a display until `viewer` accepts the picture or the wait runs
    // out. Every grab is kept as "<number>-<step>.png"; the last one is what a
    // failure shows.
    bool grabUntil(const QString& step, const std::function<bool(const QImage&, const QJsonObject&)>& viewer,
                   QString* why, const TestDisplay& display = kProjector)
    {
        const quint32 id = &display == &kStage ? m_stage : m_audience;
        const QString file =
            QDir(m_grabs).filePath(QStringLiteral("%1-%2.png").arg(++m_grabNumber, 2, 10, QChar('0')).arg(step));
        const QDeadlineTimer deadline(kPictureMs);
        QJsonObject reply;
        do {
            const QImage picture = grab(display, id, file, &reply).convertToFormat(QImage::Format_RGB32);
            if (picture.isNull()) {
                *why = QString::fromUtf8(describe(reply));
                return false;
            }
            if (viewer(picture, reply))
                return true;
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        *why = QStringLiteral("%1: the picture never showed it; see %2").arg(step, file);
        return false;
    }

    quint32 displayID(const QJsonArray& screens, const TestDisplay& display) const
    {
        for (const QJsonValue& value : screens) {
            const QJsonObject screen = value.toObject();
            if (screen.value(QStringLiteral("name")).toString() == QLatin1String(display.name))
                return quint32(screen.value(QStringLiteral("id")).toInteger());
        }
        return 0;
    }

    void makeVideo(const QString& path)
    {
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=solid-color"),
                   QStringLiteral("foreground-color=0xff2060c0"), QStringLiteral("num-buffers=45"), QStringLiteral("!"),
                   QStringLiteral("video/x-raw,width=320,height=180,framerate=30/1"), QStringLiteral("!"),
                   QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"),
                   QStringLiteral("webmmux"), QStringLiteral("!"), QStringLiteral("filesink"),
                   QStringLiteral("location=") + path});
        QVERIFY2(gst.waitForFinished(60000), qPrintable(gst.errorString()));
        QCOMPARE(gst.exitCode(), 0);
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // MARK: the operator's hands, through the automation hook

    // Asks for the state until `seen` accepts it or the wait runs out.
    QJsonObject waitForState(const std::function<bool(const QJsonObject&)>& seen, int waitMs = kPictureMs)
    {
        const QDeadlineTimer deadline(waitMs);
        QJsonObject state;
        do {
            state = m_program->send(QStringLiteral("state"));
            if (!state.value(QStringLiteral("ok")).toBool() || seen(state))
                return state;
            QTest::qWait(50);
        } while (!deadline.hasExpired() && m_program->isRunning());
        return state;
    }

    // No window of the control side (sheet, popup, alert, the window itself)
    // on a display that shows an output.
    static bool controlStaysOnItsDisplay(const QJsonObject& state, QString* where)
    {
        for (const QJsonValue& value : state.value(QStringLiteral("windows")).toArray()) {
            const QJsonObject window = value.toObject();
            if (window.value(QStringLiteral("screen")).toString() != QLatin1String(kOperator.name)) {
                *where = QString::fromUtf8(describe(window));
                return false;
            }
        }
        return true;
    }

    QJsonObject send(const QString& name, QJsonObject fields = {}) { return m_program->send(name, std::move(fields)); }

    // Presses a button of the program, by its object name, in a window when named.
    bool press(const QString& button, const QString& in = {})
    {
        QJsonObject fields{{QStringLiteral("button"), button}};
        if (!in.isEmpty())
            fields.insert(QStringLiteral("in"), in);
        // A button still greyed out (a sheet still loading) is pressed once it can be.
        const QDeadlineTimer deadline(kReplyMs);
        QJsonObject reply = send(QStringLiteral("press"), fields);
        while (reply.value(QStringLiteral("error")).toString().startsWith(QLatin1String("the button is disabled")) &&
               !deadline.hasExpired()) {
            QTest::qWait(50);
            reply = send(QStringLiteral("press"), fields);
        }
        if (!reply.value(QStringLiteral("ok")).toBool())
            qWarning().noquote() << "press" << button << describe(reply);
        return reply.value(QStringLiteral("ok")).toBool();
    }

    // A button without a name of its own, by the words on it.
    bool pressLabelled(const QString& text)
    {
        const QJsonObject reply = send(QStringLiteral("press"), {{QStringLiteral("text"), text}});
        if (!reply.value(QStringLiteral("ok")).toBool())
            qWarning().noquote() << "press" << text << describe(reply);
        return reply.value(QStringLiteral("ok")).toBool();
    }

    // Types into a text field, by its name, and presses Return after it when told.
    enum class Then { stays, pressesReturn };
    bool type(const QString& field, const QString& text, const QString& in = {}, Then then = Then::stays)
    {
        QJsonObject fields{{QStringLiteral("field"), field},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("enter"), then == Then::pressesReturn}};
        if (!in.isEmpty())
            fields.insert(QStringLiteral("in"), in);
        const QJsonObject reply = send(QStringLiteral("type"), fields);
        if (!reply.value(QStringLiteral("ok")).toBool())
            qWarning().noquote() << "type" << field << describe(reply);
        return reply.value(QStringLiteral("ok")).toBool();
    }

    // The state lists a window of the control side, shown, by that name.
    static bool hasWindow(const QJsonObject& state, const QString& name)
    {
        for (const QJsonValue& value : state.value(QStringLiteral("windows")).toArray())
            if (value.toObject().value(QStringLiteral("name")).toString() == name)
                return true;
        return false;
    }

    void initWalk()
    {
        m_grabs = QStringLiteral(VESPERON_GRAB_DIR);
        QDir(m_grabs).removeRecursively();
        QVERIFY(QDir().mkpath(m_grabs));
        QVERIFY(m_files.isValid());
    }

    void finishWalk()
    {
        if (m_program)
            qInfo().noquote() << "program log:\n" << m_program->log;
        // VESPERON_KEEP_GRABS keeps them after a passing run too, to look at.
        if (!m_failed && !qEnvironmentVariableIsSet("VESPERON_KEEP_GRABS"))
            QDir(m_grabs).removeRecursively();
    }
};

// Runs a walk: on X with the test's own connection to the X server, whose
// screens it grabs; elsewhere offscreen with the same three displays.
template <class Walk> int runWalk(int argc, char** argv, const char* name)
{
    std::unique_ptr<QGuiApplication> app;
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        qInfo().noquote() << name << ": no real X server ("
                          << qEnvironmentVariable("VESPERON_REAL_X_UNAVAILABLE", QStringLiteral("none asked for"))
                          << "); the walk runs offscreen and grabs the windows from inside the program";
        // Three displays side by side, laid out as on the X server; the program
        // gets them through the environment it inherits.
        useOffscreenScreens({{QLatin1String(kOperator.name), kOperator.frame},
                             {QLatin1String(kProjector.name), kProjector.frame},
                             {QLatin1String(kStage.name), kStage.frame}});
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    Walk walk;
    return QTest::qExec(&walk, argc, argv);
}

} // namespace vesperon::test::walk
