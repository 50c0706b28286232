// What the program and preview monitors show: the preview picture drawn from
// the live controller's staged items, the program header's status, the
// web-page label, the transition text and the pane's shape and frame.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Control/MonitorRules.h>
#include <SongKit/Model/Slide.h>
#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// "slide=s2 next=- cleared=0 black=0 clock=0 countdown=0"
QString describe(const OutputState& state)
{
    // The first call fills %1 and %2 together; each later one fills the lowest marker left, so the
    // calls must stay in the order of the numbers.
    return QStringLiteral("slide=%1 next=%2 cleared=%3 black=%4 clock=%5 countdown=%6")
        .arg(state.slide ? state.slide->uuid : QStringLiteral("-"),
             state.nextSlide ? state.nextSlide->uuid : QStringLiteral("-"))
        .arg(int(state.isCleared))
        .arg(int(state.isBlack))
        .arg(int(state.clock.showsClock))
        .arg(int(state.clock.showsCountdown));
}

} // namespace

// The picture and next-slide tests run short scripts against a LiveRig, a real controller with a
// small song. The others hand their values straight to MonitorRules, and most are tables with one
// row per case.
class tst_MonitorRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Clears the settings before each test and row, so what one run stored can't leak into the
    // next.
    void init() { clearSettings(); }

    // Each row is a script and the picture it must leave in the preview. Slides count from 0, so
    // go:1 puts s1 on air with s2 to follow.
    void previewPicture_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");

        // s1 is on air, but the preview leaves it out and keeps only s2 as the next slide.
        QTest::newRow("nothing staged: the air without its slide")
            << "go:1"
            << "slide=- next=s2 cleared=0 black=0 clock=0 countdown=0";
        // A staged slide brings no next one along, although s4 follows s3 in the song.
        QTest::newRow("staged slide") << "go:1 stage:3"
                                      << "slide=s3 next=- cleared=0 black=0 clock=0 countdown=0";
        // A staged blank is told apart from nothing staged by cleared=1 and by the missing next
        // slide.
        QTest::newRow("staged blank") << "go:1 blank"
                                      << "slide=- next=- cleared=1 black=0 clock=0 countdown=0";
        QTest::newRow("black, nothing staged") << "go:1 black"
                                               << "slide=- next=s2 cleared=0 black=1 clock=0 countdown=0";
        // The black of the air is not carried over: the preview shows how s2 would look, with
        // black=0.
        QTest::newRow("black, staged slide shows") << "go:1 black stage:2"
                                                   << "slide=s2 next=- cleared=0 black=0 clock=0 countdown=0";
        QTest::newRow("cleared, staged blank stays cleared") << "go:1 clear blank"
                                                             << "slide=- next=- cleared=1 black=0 clock=0 countdown=0";
        // A clock is drawn in addition to the slide, so s2 stays; the countdown in the next row
        // takes its place instead.
        QTest::newRow("staged clock over a staged slide") << "go:1 stage:2 clockon"
                                                          << "slide=s2 next=- cleared=0 black=0 clock=1 countdown=0";
        QTest::newRow("staged countdown hides the slide text")
            << "go:1 stage:2 counton"
            << "slide=- next=- cleared=0 black=0 clock=0 countdown=1";
        // Unlike the first row, where nothing is staged at all, the next slide disappears here
        // too.
        QTest::newRow("staged countdown over nothing staged") << "go:1 counton"
                                                              << "slide=- next=- cleared=0 black=0 clock=0 countdown=1";
    }

    void previewPicture()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        // Five slides, s0 to s4, in the mode that keeps a staged picture apart from the one on
        // air.
        LiveRig rig(5, LiveController::OutputMode::previewProgram);
        // Opening the song stages its first slide; each row stages what it names.
        rig.live->setPreviewIndex(std::nullopt);
        RUN_SCRIPT(rig, script);
        QCOMPARE(describe(MonitorRules::previewPicture(*rig.live)), expected);
    }

    // Uses the overload that takes the state on air and a staged clock, so no controller is
    // needed.
    void stagedClockReplacesTheAirClock()
    {
        OutputState onAir;
        onAir.clock.showsClock = true;
        onAir.slide = songOfSlides(1)->slides().first();
        // The staged clock shows nothing while the one on air does. It must still win, so the two
        // are replaced and not combined.
        ClockState staged;
        staged.showsClock = false;
        const OutputState preview = MonitorRules::previewPicture(onAir, staged);
        QCOMPARE(preview.clock, staged);
        QCOMPARE(preview.slide, onAir.slide);
        // Without a staged clock the one on air is carried over.
        QCOMPARE(MonitorRules::previewPicture(onAir, std::nullopt).clock, onAir.clock);
    }

    void programStatus_data()
    {
        QTest::addColumn<bool>("slide");
        QTest::addColumn<bool>("black");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("text");

        // A slide counts as on air only when the output is neither black nor cleared, and the lock
        // overrides the answer whether or not a slide is there.
        QTest::newRow("nothing on air") << false << false << false << false << "";
        QTest::newRow("slide on air") << true << false << false << false << "송출 중";
        QTest::newRow("slide, black") << true << true << false << false << "";
        QTest::newRow("slide, cleared") << true << false << true << false << "";
        QTest::newRow("locked replaces on air") << true << false << false << true << "잠김";
        QTest::newRow("locked with nothing on air") << false << false << false << true << "잠김";
    }

    void programStatus()
    {
        QFETCH(bool, slide);
        QFETCH(bool, black);
        QFETCH(bool, cleared);
        QFETCH(bool, locked);
        QFETCH(QString, text);
        OutputState state;
        // One slide is enough, since only its presence differs between the rows.
        if (slide)
            state.slide = songOfSlides(1)->slides().first();
        state.isBlack = black;
        state.isCleared = cleared;
        // Goes through the status and its wording in one step; where there is no status to show,
        // the text is empty.
        QCOMPARE(MonitorRules::programStatusText(MonitorRules::programStatus(state, locked)), text);
    }

    void programTitle()
    {
        QCOMPARE(MonitorRules::programTitle(LiveController::OutputMode::direct), QStringLiteral("라이브"));
        QCOMPARE(MonitorRules::programTitle(LiveController::OutputMode::previewProgram), QStringLiteral("프로그램"));
    }

    // The word "none" in the text column stands for no label at all, as webPageBadge() substitutes
    // it for an empty optional.
    void webPageBadge_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("black");
        QTest::addColumn<bool>("audience");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");

        QTest::newRow("no page") << false << false << false << true << ""
                                 << "none";
        QTest::newRow("page live") << true << false << false << true << ""
                                   << "웹 페이지 송출 중";
        // The page is live but no audience display is given, so the label warns instead of
        // claiming that it is being shown.
        QTest::newRow("page live, no audience display") << true << false << false << false << ""
                                                        << "웹 페이지 — 회중 화면 송출이 꺼져 있습니다";
        QTest::newRow("cleared") << true << true << false << true << ""
                                 << "none";
        QTest::newRow("black") << true << false << true << true << ""
                               << "none";
        QTest::newRow("failed") << false << false << false << true << "프로그램이 멈췄습니다"
                                << "웹 페이지를 송출하지 못했습니다: 프로그램이 멈췄습니다";
        // Black hides the label of a live page, but not that of a failure: the reason has to stay
        // visible.
        QTest::newRow("failed under black") << false << false << true << true << "프로그램이 멈췄습니다"
                                            << "웹 페이지를 송출하지 못했습니다: 프로그램이 멈췄습니다";
    }

    void webPageBadge()
    {
        QFETCH(bool, live);
        QFETCH(bool, cleared);
        QFETCH(bool, black);
        QFETCH(bool, audience);
        QFETCH(QString, failure);
        QFETCH(QString, text);
        // The two optional arguments are made from plain columns: audience gives some display
        // number or none, and an empty failure becomes no failure.
        const std::optional<QString> badge =
            MonitorRules::webPageBadgeText(live, cleared, black, audience ? std::optional<quint32>(7) : std::nullopt,
                                           failure.isEmpty() ? std::nullopt : std::optional<QString>(failure));
        QCOMPARE(badge.value_or(QStringLiteral("none")), text);
    }

    // Durations are whole tenths of a second, so 15 reads as 1.5. Zero gets its own wording, since
    // it is a cut and not a short transition.
    void transitionText_data()
    {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut") << 0 << "컷 (0.0초)";
        QTest::newRow("default") << 4 << "0.4초";
        QTest::newRow("one and a half") << 15 << "1.5초";
        QTest::newRow("longest") << 30 << "3.0초";
    }

    void transitionText()
    {
        QFETCH(int, tenths);
        QFETCH(QString, text);
        QCOMPARE(MonitorRules::transitionText(tenths), text);
    }

    void sliderRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("tenths");
        // 2.5 and 0.5 are exact in binary, so they really test the half: rounding to the even
        // neighbour would give 2 and 0 instead of 3 and 1.
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("2.49") << 2.49 << 2;
        QTest::newRow("0.5") << 0.5 << 1;
        QTest::newRow("29.6") << 29.6 << 30;
    }

    void sliderRoundsHalvesAwayFromZero()
    {
        QFETCH(double, value);
        QFETCH(int, tenths);
        QCOMPARE(MonitorRules::transitionTenthsFromSlider(value), tenths);
    }

    // A size with a side of zero or less falls back to 16:9. For -1024 by 768 plain division would
    // give a negative ratio, and for a height of 0 no finite one.
    void aspectRatio_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("ratio");
        QTest::newRow("zero") << QSizeF(0, 0) << 16.0 / 9.0;
        QTest::newRow("zero height") << QSizeF(1920, 0) << 16.0 / 9.0;
        QTest::newRow("negative side") << QSizeF(-1024, 768) << 16.0 / 9.0;
        QTest::newRow("HD") << QSizeF(1920, 1080) << 16.0 / 9.0;
        QTest::newRow("XGA") << QSizeF(1024, 768) << 4.0 / 3.0;
    }

    void aspectRatio()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, ratio);
        // QCOMPARE allows doubles a tiny relative difference, so the division need not match the
        // expected fraction to the last bit.
        QCOMPARE(MonitorRules::aspectRatio(size), ratio);
    }

    void frameOpacity()
    {
        QCOMPARE(MonitorRules::borderOpacity(true), 0.85);
        QCOMPARE(MonitorRules::borderOpacity(false), 0.25);
    }

    // An empty script leaves nothing on air, and the next slide is then the first. After go:4, the
    // last of five, there is none and a dash is shown.
    void nextSlideText_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing on air: the first slide") << ""
                                                         << "가사 0";
        QTest::newRow("middle") << "go:1"
                                << "가사 2";
        QTest::newRow("last slide") << "go:4"
                                    << "—";
    }

    void nextSlideText()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        // Built without naming a mode, unlike the rig of previewPicture(), since the text depends
        // only on the slide the controller gives as next.
        LiveRig rig(5);
        RUN_SCRIPT(rig, script);
        QCOMPARE(MonitorRules::nextSlideText(rig.live->nextSlide()), text);
    }

    void nextSlideTextOfALongSlide_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // This syllable is a single UTF-16 unit, so repeating it gives a text exactly as long as
        // the limit.
        const QString atLimit = QString(QStringLiteral("가")).repeated(MonitorRules::nextSlideTextLimit);
        const QChar ellipsis(0x2026);
        QTest::newRow("at the limit: whole") << atLimit << atLimit;
        // The limit counts the kept text only; the ellipsis comes on top, so the result is one
        // unit longer than the limit.
        QTest::newRow("one beyond: its beginning") << atLimit + u'나' << atLimit + ellipsis;
        // Six units repeated 700000 times make 4.2 million, and still only the beginning may come
        // back.
        QTest::newRow("a book: its beginning")
            << QString(QStringLiteral("주 하나님 ")).repeated(700000)
            << QString(QStringLiteral("주 하나님 ")).repeated(700000).left(MonitorRules::nextSlideTextLimit) + ellipsis;
        // A character of two code units across the cut is left out whole.
        const QString pair = QString(QStringLiteral("가")).repeated(MonitorRules::nextSlideTextLimit - 1) +
                             QString::fromUcs4(U"\U0001F600") + QStringLiteral("끝");
        // The emoji takes the units just before and just after the limit. Cutting there would
        // leave half of it, so the text ends one unit earlier, before the ellipsis.
        QTest::newRow("no half character") << pair << pair.left(MonitorRules::nextSlideTextLimit - 1) + ellipsis;
    }

    void nextSlideTextOfALongSlide()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const SlidePtr next =
            slideWith({SlideElement(textBox({StyledRun{text, textStyle(QStringLiteral("Noto Sans CJK KR"))}}))});
        // Makes sure the slide itself still holds the whole text, so the shortening checked next
        // comes from nextSlideText().
        QCOMPARE(next->combinedText(), text);
        QCOMPARE(MonitorRules::nextSlideText(next), shown);
    }
};

QTEST_GUILESS_MAIN(tst_MonitorRules)
#include "tst_MonitorRules.moc"
