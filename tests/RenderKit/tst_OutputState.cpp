#include "RenderFixtures.h"

#include <RenderKit/OutputState.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

SlidePtr lyricSlide(const QString& uuid, const QString& text)
{
    SlidePtr slide = slideWith({SlideElement(textElement(text, RVRect3D{100, 100, 0, 1720, 880}))});
    slide->uuid = uuid;
    return slide;
}

MessageState notice(const QString& text, MessageState::Destination destination, bool visible = true)
{
    return MessageState{text, MessageState::Style::overlay, visible, destination};
}

// "B" black, "C" cleared, "S" slide, "G" background, "F" foreground, "P" capture, "W" web page, "L" logo.
OutputState stateFrom(const QString& flags)
{
    OutputState state;
    if (flags.contains('S'))
        state.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("주의 사랑"));
    if (flags.contains('G'))
        state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile("/media/배경/loop.mp4"));
    if (flags.contains('F'))
        state.foregroundMedia = MediaCue::standalone(QUrl::fromLocalFile("/media/영상/intro.mov"));
    state.showsCapture = flags.contains('P');
    state.showsWebPage = flags.contains('W');
    state.isBlack = flags.contains('B');
    state.isCleared = flags.contains('C');
    state.showsLogo = flags.contains('L');
    state.message = notice(QStringLiteral("주차 안내"), MessageState::Destination::both);
    state.clock.showsClock = true;
    return state;
}

} // namespace

class TestOutputState : public QObject {
    Q_OBJECT

private slots:
    void emptyRecord()
    {
        const OutputState& empty = OutputState::empty;
        QVERIFY(!empty.slide);
        QVERIFY(!empty.nextSlide);
        QCOMPARE(empty.documentSize, QSizeF(1920, 1080));
        QVERIFY(!empty.backgroundMedia && !empty.foregroundMedia);
        QVERIFY(!empty.showsCapture && !empty.showsWebPage && !empty.isBlack && !empty.isCleared && !empty.showsLogo);
        QVERIFY(empty.clock == ClockState());
        QVERIFY(empty.message == notice(QString(), MessageState::Destination::audience, false));
        QVERIFY(empty.drawsAnything());
        QVERIFY(!empty.drawsSlideText() && !empty.drawsMessage());
        QCOMPARE(empty.stageMessage(), QString());
    }

    void derivedFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("drawn"); // the derived properties that are true, same letters
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("everything") << "SGFPWL"
                                    << "SGFPW";
        QTest::newRow("black hides all") << "BSGFPWL"
                                         << "";
        // Clearing removes the words, the capture and the web page; media stay.
        QTest::newRow("cleared keeps media") << "CSGFPWL"
                                             << "GF";
        QTest::newRow("slide only") << "S"
                                    << "S";
        QTest::newRow("capture only") << "P"
                                      << "P";
    }

    void derivedFlags()
    {
        QFETCH(QString, flags);
        QFETCH(QString, drawn);
        const OutputState state = stateFrom(flags);
        QCOMPARE(state.drawsAnything(), !flags.contains('B'));
        QCOMPARE(state.drawsSlideText(), drawn.contains('S'));
        QCOMPARE(state.drawsBackground(), drawn.contains('G'));
        QCOMPARE(state.drawsForeground(), drawn.contains('F'));
        QCOMPARE(state.drawsCapture(), drawn.contains('P'));
        QCOMPARE(state.drawsWebPage(), drawn.contains('W'));
        // Clearing never touches the notice, the clock or the logo flag.
        QCOMPARE(state.drawsMessage(), !flags.contains('B'));
        QVERIFY(state.clock.showsClock);
        QCOMPARE(state.showsLogo, flags.contains('L'));
    }

    void noticeRouting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<MessageState::Destination>("destination");
        QTest::addColumn<bool>("isBlack");
        QTest::addColumn<bool>("drawsMessage");
        QTest::addColumn<QString>("stageMessage");
        using D = MessageState::Destination;
        const QString padded = QStringLiteral("  예배 후 친교실로\n오세요 \n");
        const QString trimmed = QStringLiteral("예배 후 친교실로\n오세요");
        QTest::newRow("audience") << padded << true << D::audience << false << true << QString();
        QTest::newRow("stage") << padded << true << D::stage << false << false << trimmed;
        QTest::newRow("both") << padded << true << D::both << false << true << trimmed;
        QTest::newRow("both, black") << padded << true << D::both << true << false << trimmed;
        QTest::newRow("stage, black") << padded << true << D::stage << true << false << trimmed;
        QTest::newRow("switched off") << padded << false << D::both << false << false << QString();
        QTest::newRow("blank") << QStringLiteral(" \n\t \n") << true << D::both << false << false << QString();
        QTest::newRow("no-break space only")
            << QStringLiteral("\u00a0") << true << D::both << false << false << QString();
    }

    void noticeRouting()
    {
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(MessageState::Destination, destination);
        QFETCH(bool, isBlack);
        QFETCH(bool, drawsMessage);
        QFETCH(QString, stageMessage);
        OutputState state;
        state.message = notice(text, destination, visible);
        state.isBlack = isBlack;
        QCOMPARE(state.drawsMessage(), drawsMessage);
        QCOMPARE(state.stageMessage(), stageMessage);
    }

    void transportMediaPrefersForeground_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("both") << "GF"
                              << "/media/영상/intro.mov";
        QTest::newRow("background") << "G"
                                    << "/media/배경/loop.mp4";
        QTest::newRow("foreground") << "F"
                                    << "/media/영상/intro.mov";
        QTest::newRow("none") << ""
                              << "";
    }

    void transportMediaPrefersForeground()
    {
        QFETCH(QString, flags);
        QFETCH(QString, expectedPath);
        const std::optional<MediaCue> cue = stateFrom(flags).transportMedia();
        QCOMPARE(cue.has_value(), !expectedPath.isEmpty());
        if (cue)
            QCOMPARE(cue->url.toLocalFile(), expectedPath);
    }

    void backgroundURLReplacesTheWholeCue()
    {
        OutputState state;
        QVERIFY(!state.backgroundURL());
        state.backgroundMedia = MediaCue(QUrl::fromLocalFile("/media/old.mp4"), MediaCue::Kind::video, false, 0.3,
                                         MediaCue::EndBehavior::black, MediaCue::Fit::stretch);
        const QUrl still = QUrl::fromLocalFile("/media/배경/cross.PNG");
        state.setBackgroundURL(still);
        QCOMPARE(state.backgroundURL(), std::optional<QUrl>(still));
        QVERIFY(state.backgroundMedia ==
                MediaCue(still, MediaCue::Kind::image, true, 1.0, MediaCue::EndBehavior::loop, MediaCue::Fit::fit));
        state.setBackgroundURL(std::nullopt);
        QVERIFY(!state.backgroundMedia);
    }

    void showsSameSlide()
    {
        OutputState black = stateFrom("BS");
        OutputState cleared = stateFrom("CS");
        QVERIFY(black.showsSameSlide(cleared));
        QVERIFY(cleared.showsSameSlide(OutputState::empty));

        OutputState first;
        first.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이"));
        OutputState twin;
        twin.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이"));
        QVERIFY(first.slide != twin.slide);
        QVERIFY(twin.showsSameSlide(first));

        OutputState edited;
        edited.slide = lyricSlide(QStringLiteral("A"), QStringLiteral("새벽 빛이 창을"));
        QVERIFY(!edited.showsSameSlide(first));

        OutputState otherId;
        otherId.slide = lyricSlide(QStringLiteral("B"), QStringLiteral("새벽 빛이"));
        QVERIFY(!otherId.showsSameSlide(first));

        // Exactly one of the two draws text.
        QVERIFY(!first.showsSameSlide(black));
        QVERIFY(!black.showsSameSlide(first));

        // The same object is the same slide without comparing stored forms.
        OutputState copy = first;
        copy.clock.showsSeconds = true;
        QVERIFY(copy.showsSameSlide(first));
        QCOMPARE(copy.slide.get(), first.slide.get());
    }

    void sameMedia()
    {
        OutputState a = stateFrom("GF");
        OutputState b = a;
        QVERIFY(b.hasSameBackground(a) && b.hasSameForeground(a));
        b.backgroundMedia->volume = 0.5;
        QVERIFY(!b.hasSameBackground(a));
        QVERIFY(b.hasSameForeground(a));
        b.foregroundMedia.reset();
        QVERIFY(!b.hasSameForeground(a));
        QVERIFY(OutputState::empty.hasSameBackground(OutputState()));
    }
};

QTEST_GUILESS_MAIN(TestOutputState)
#include "tst_OutputState.moc"
