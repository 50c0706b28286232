// The card column's pure rules and the figures the cards show: stored order,
// visibility, the pinned set, the status grades and notes, and the music labels.
#include <ServiceKit/Cards/MusicLabels.h>
#include <ServiceKit/Cards/PanelCard.h>
#include <ServiceKit/Cards/StatusFigures.h>

#include <QTest>

using namespace vesperon;

namespace {

// Turns the cards into one comma-separated text, the same shape as the stored order, so a mismatch
// prints readable ids. An empty list gives an empty string.
QString joined(const QList<PanelCard>& cards)
{
    return PanelCards::ids(cards).join(u',');
}

// Returns an optional so that the result can go straight to the StatusFigures calls and can share
// a conditional expression with std::nullopt in frameRateNote(). The default display rate of 60 is
// the source of the "60Hz" in the expected notes.
std::optional<PlaybackReading> reading(double fps, double nominal, double display = 60)
{
    PlaybackReading value;
    value.framesPerSecond = fps;
    value.nominalFrameRate = nominal;
    value.displayPerSecond = display;
    return value;
}

} // namespace

class tst_CardRules : public QObject {
    Q_OBJECT

private slots:
    // The rows fix a two-step rule: known ids keep their stored order, first occurrence only, then
    // the cards not named follow in default order. "captions,foo,captions,music" keeps captions
    // and music, then gains clock, status and message.
    void order_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // Missing cards are appended in this order, so every expected text below holds all five
        // ids, each once.
        const QString defaults = QStringLiteral("music,clock,status,message,captions");
        QTest::newRow("empty") << QString() << defaults;
        QTest::newRow("no card id") << QStringLiteral("foo,,bar") << defaults;
        QTest::newRow("unknown and repeated dropped")
            << QStringLiteral("captions,foo,captions,music") << QStringLiteral("captions,music,clock,status,message");
        // " clock" with its leading space matches no id, so only status is taken from the text;
        // clock then comes back in its default place behind music.
        QTest::newRow("no trimming") << QStringLiteral(" clock,status")
                                     << QStringLiteral("status,music,clock,message,captions");
        QTest::newRow("case matters") << QStringLiteral("Music,clock")
                                      << QStringLiteral("clock,music,status,message,captions");
        QTest::newRow("empty pieces") << QStringLiteral(",,message,,")
                                      << QStringLiteral("message,music,clock,status,captions");
        QTest::newRow("full order kept") << QStringLiteral("captions,message,status,clock,music")
                                         << QStringLiteral("captions,message,status,clock,music");
    }
    void order()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(joined(PanelCards::order(stored)), expected);
    }

    // Music shows in every row, even with no flag and no pin; another card needs its activity or a
    // pin. The clock card has two triggers, clockShown and preServiceRunning.
    void visibility_data()
    {
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<int>("activeFlag");
        QTest::addColumn<QString>("visible");
        // activeFlag: -1 none, 0 statusAlert, 1 messageShown, 2 captionsRunning, 3 clockShown, 4 preServiceRunning
        QTest::newRow("nothing active") << QString() << -1 << QStringLiteral("music");
        QTest::newRow("status alert") << QString() << 0 << QStringLiteral("music,status");
        QTest::newRow("notice up") << QString() << 1 << QStringLiteral("music,message");
        QTest::newRow("captions running") << QString() << 2 << QStringLiteral("music,captions");
        QTest::newRow("clock shown") << QString() << 3 << QStringLiteral("music,clock");
        QTest::newRow("pre-service loop") << QString() << 4 << QStringLiteral("music,clock");
        // The pinned text names message first, yet status is shown first: the order comes from
        // allCases(), and the pinned text only decides which cards are in.
        QTest::newRow("pinned while idle")
            << QStringLiteral("message,status") << -1 << QStringLiteral("music,status,message");
        QTest::newRow("unknown pinned id") << QStringLiteral("foo") << -1 << QStringLiteral("music");
    }
    void visibility()
    {
        QFETCH(QString, pinned);
        QFETCH(int, activeFlag);
        QFETCH(QString, visible);
        PanelActivity activity;
        // The positions must match the activeFlag numbers in the data rows; reordering this array
        // would switch on a different flag without a compile error.
        bool* flags[] = {&activity.statusAlert, &activity.messageShown, &activity.captionsRunning, &activity.clockShown,
                         &activity.preServiceRunning};
        // Rows with -1 leave the activity as constructed; used as an index, -1 would point before
        // the first element.
        if (activeFlag >= 0)
            *flags[activeFlag] = true;
        QList<PanelCard> shown;
        for (PanelCard card : PanelCards::allCases())
            if (PanelCards::isVisible(card, PanelCards::pinnedSet(pinned), activity))
                shown.append(card);
        QCOMPARE(joined(shown), visible);
    }

    // The stored text is rewritten as a sorted set: empty pieces and repeats drop out, while ids
    // that belong to no card survive. "zeta,,alpha" plus message becomes "alpha,message,zeta".
    void pinnedText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pin into empty") << QString() << "status" << true << QStringLiteral("status");
        QTest::newRow("sorted") << QStringLiteral("status") << "clock" << true << QStringLiteral("clock,status");
        QTest::newRow("pin twice") << QStringLiteral("clock") << "clock" << true << QStringLiteral("clock");
        QTest::newRow("unpin") << QStringLiteral("clock,status") << "clock" << false << QStringLiteral("status");
        QTest::newRow("unknown kept") << QStringLiteral("zeta,,alpha") << "message" << true
                                      << QStringLiteral("alpha,message,zeta");
        QTest::newRow("unpin last") << QStringLiteral("captions") << "captions" << false << QString();
    }
    void pinnedText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, card);
        QFETCH(bool, on);
        QFETCH(QString, expected);
        // The result of fromId() is dereferenced, so the card column may hold known ids only;
        // unknown ids belong in the stored column.
        QCOMPARE(PanelCards::pinnedText(stored, *PanelCards::fromId(card), on), expected);
    }

    // The grade follows fps divided by nominal: below 0.7 is trouble, from 0.7 watch, from 0.9
    // fine. 20 / 30 is about 0.67 and 25 / 30 about 0.83.
    void framesLevel_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<int>("level");
        QTest::newRow("20 of 30") << 20.0 << 30.0 << int(OutputHealth::trouble);
        // Both limits belong to the better grade. 21 / 30 and 27 / 30 round to the same doubles as
        // the literals 0.7 and 0.9, so these rows sit exactly on the limits.
        QTest::newRow("21 of 30 is 0.7") << 21.0 << 30.0 << int(OutputHealth::watch);
        QTest::newRow("25 of 30") << 25.0 << 30.0 << int(OutputHealth::watch);
        QTest::newRow("27 of 30 is 0.9") << 27.0 << 30.0 << int(OutputHealth::fine);
        QTest::newRow("29 of 30") << 29.0 << 30.0 << int(OutputHealth::fine);
        // Zero frames count as a pause; the plain ratio of 0 would grade as trouble.
        QTest::newRow("no frames: paused") << 0.0 << 30.0 << int(OutputHealth::fine);
        QTest::newRow("no declared rate") << 5.0 << 1.0 << int(OutputHealth::fine);
    }
    void framesLevel()
    {
        QFETCH(double, fps);
        QFETCH(double, nominal);
        QFETCH(int, level);
        QCOMPARE(int(StatusFigures::framesLevel(reading(fps, nominal))), level);
        // Independent of the row: with no reading there is nothing to grade, and the answer is
        // fine.
        QCOMPARE(StatusFigures::framesLevel(std::nullopt), OutputHealth::fine);
    }

    void figures()
    {
        QCOMPARE(StatusFigures::framesText(std::nullopt), QStringLiteral("—"));
        // Rounded to the nearest whole number; cutting the fraction off would show 29.
        QCOMPARE(StatusFigures::framesText(reading(29.6, 30)), QStringLiteral("30"));
        QCOMPARE(StatusFigures::cpuText(0.69), QStringLiteral("69"));
        // Load grades run the other way from the frame rate: higher is worse, with 0.7 already
        // watch and 0.9 already trouble.
        QCOMPARE(OutputHealths::cpu(0.69), OutputHealth::fine);
        QCOMPARE(OutputHealths::cpu(0.7), OutputHealth::watch);
        QCOMPARE(OutputHealths::cpu(0.9), OutputHealth::trouble);
        // 1.5 × 2^30 is 1610612736 bytes, so a "GB" here is 2^30 bytes; counted in units of 10^9
        // the text would be 1.6.
        QCOMPARE(StatusFigures::memoryText(std::uint64_t(1.5 * double(1ull << 30))), QStringLiteral("1.5 GB"));
    }

    // A usable rate gives the rates whether live or not. Without a reading, the hint to start the
    // output appears only while not live; the remaining rows expect no note.
    void frameRateNote_data()
    {
        QTest::addColumn<bool>("hasReading");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("note");
        QTest::newRow("rates") << true << 29.97 << true << QStringLiteral("원본 30 · 화면 60Hz");
        QTest::newRow("rates while not live") << true << 29.97 << false << QStringLiteral("원본 30 · 화면 60Hz");
        QTest::newRow("no reading, no output")
            << false << 0.0 << false << QStringLiteral("송출을 시작하면 프레임을 잽니다");
        QTest::newRow("no usable rate, live") << true << 1.0 << true << QString();
        QTest::newRow("no reading, live") << false << 0.0 << true << QString();
    }
    void frameRateNote()
    {
        QFETCH(bool, hasReading);
        QFETCH(double, nominal);
        QFETCH(bool, live);
        QFETCH(QString, note);
        const std::optional<QString> shown =
            StatusFigures::frameRateNote(hasReading ? reading(20, nominal) : std::nullopt, live);
        QCOMPARE(shown.value_or(QString()), note);
        // value_or() above makes a missing note and an empty one look alike. This check tells them
        // apart: an empty note column stands for no value at all.
        QCOMPARE(shown.has_value(), !note.isEmpty());
    }

    // The width is memory / physical × 200, held between 5 and 200. Half gives 100, while 300 of
    // 100 would give 600 and is cut to 200. With no physical memory there is no ratio, so the
    // minimum is used.
    void memoryBar_data()
    {
        QTest::addColumn<double>("memory");
        QTest::addColumn<double>("physical");
        QTest::addColumn<double>("width");
        QTest::newRow("nothing used keeps 5") << 0.0 << 100.0 << 5.0;
        QTest::newRow("no physical memory") << 10.0 << 0.0 << 5.0;
        QTest::newRow("half") << 50.0 << 100.0 << 100.0;
        QTest::newRow("above physical fills") << 300.0 << 100.0 << 200.0;
    }
    void memoryBar()
    {
        QFETCH(double, memory);
        QFETCH(double, physical);
        QFETCH(double, width);
        SystemLoad load;
        load.memoryBytes = std::uint64_t(memory);
        load.physicalBytes = std::uint64_t(physical);
        QCOMPARE(StatusFigures::memoryBarWidth(load, 200), width);
    }

    void musicLabels_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.8") << 0.8 << QStringLiteral("80%");
        // 55.5 is cut down to 55, so the allowance that rescues 0.29 must stay far below half a
        // percent.
        QTest::newRow("0.555 rounds down") << 0.555 << QStringLiteral("55%");
        // 0.29 × 100 is 28.999…: without the allowance it showed 28 %.
        QTest::newRow("0.29") << 0.29 << QStringLiteral("29%");
        QTest::newRow("0.57") << 0.57 << QStringLiteral("57%");
        QTest::newRow("1") << 1.0 << QStringLiteral("100%");
        QTest::newRow("0") << 0.0 << QStringLiteral("0%");
    }
    void musicLabels()
    {
        QFETCH(double, volume);
        QFETCH(QString, text);
        QCOMPARE(MusicLabels::volumeText(volume), text);
    }

    void fadeAndQueueLabels()
    {
        // A fade of zero is shown as a word of its own instead of "0.0초"; other lengths get one
        // decimal and the unit.
        QCOMPARE(MusicLabels::fadeText(0), QStringLiteral("컷"));
        QCOMPARE(MusicLabels::fadeText(8), QStringLiteral("8.0초"));
        QCOMPARE(MusicLabels::fadeText(2), QStringLiteral("2.0초"));
        QCOMPARE(MusicLabels::queueTitle(3), QStringLiteral("대기열 3곡"));
    }
};

// The tests handle only values and text, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_CardRules)
#include "tst_CardRules.moc"
