// The pace of the pictures the output host sends the control window's cards:
// the first at once, later ones no sooner than the interval, the latest of a
// burst last and the ones it replaced never, and a picture the peer could not
// take tried again rather than lost.
#include <OutputHost/PreviewPacer.h>

#include <QColor>
#include <QTest>

#include <chrono>

using namespace vesperon;
using namespace std::chrono_literals;

namespace {

QImage filled(const QColor& colour)
{
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

QString nameOf(const QImage& picture)
{
    return picture.isNull() ? QStringLiteral("none") : picture.pixelColor(0, 0).name();
}

// The pacer's clock, moved only by the test: how long the machine takes
// between two calls never decides whether a picture counts as sooner.
struct SteppedClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};

    PreviewPacer::Clock reader()
    {
        return [this] { return now; };
    }
    void step(std::chrono::milliseconds by) { now += by; }
};

} // namespace

class tst_PreviewPacer : public QObject {
    Q_OBJECT

private slots:
    void aBurstSendsItsFirstAtOnceAndItsLastAfterTheInterval()
    {
        QStringList sent;
        SteppedClock clock;
        PreviewPacer pacer(
            2s,
            [&sent](const QImage& picture) {
                sent.append(nameOf(picture));
                return true;
            },
            clock.reader());
        pacer.offer(filled(Qt::red));
        QCOMPARE(sent, QStringList{QStringLiteral("#ff0000")});
        pacer.offer(filled(Qt::green));
        pacer.offer(QImage());
        pacer.offer(filled(Qt::blue));
        QVERIFY(pacer.isWaiting());
        QCOMPARE(sent.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 2, 20000);
        QCOMPARE(sent.last(), QStringLiteral("#0000ff"));
        QVERIFY(!pacer.isWaiting());
        // Nothing more was waiting.
        QTest::qWait(100);
        QCOMPARE(sent.size(), 2);
    }

    // "None" is a picture too: the card must learn that the page went.
    void noPictureIsSentLikeAnyOther()
    {
        QStringList sent;
        PreviewPacer pacer(2s, [&sent](const QImage& picture) {
            sent.append(nameOf(picture));
            return true;
        });
        pacer.offer(QImage());
        QCOMPARE(sent, QStringList{QStringLiteral("none")});
    }

    void aPictureThePeerCannotTakeIsTriedAgain()
    {
        QStringList sent;
        int refusals = 2;
        PreviewPacer pacer(20ms, [&](const QImage& picture) {
            if (refusals > 0) {
                --refusals;
                return false;
            }
            sent.append(nameOf(picture));
            return true;
        });
        pacer.offer(filled(Qt::red));
        QVERIFY(sent.isEmpty());
        QVERIFY(pacer.isWaiting());
        // While it waits, a newer picture takes its place.
        pacer.offer(filled(Qt::green));
        QTRY_COMPARE_WITH_TIMEOUT(sent, QStringList{QStringLiteral("#00ff00")}, 20000);
        QCOMPARE(refusals, 0);
        QVERIFY(!pacer.isWaiting());
    }

    void aDroppedPictureIsNeverSent()
    {
        QStringList sent;
        SteppedClock clock;
        PreviewPacer pacer(
            50ms,
            [&sent](const QImage& picture) {
                sent.append(nameOf(picture));
                return true;
            },
            clock.reader());
        pacer.offer(filled(Qt::red));
        clock.step(49ms);
        pacer.offer(filled(Qt::green));
        QVERIFY(pacer.isWaiting());
        pacer.drop();
        QVERIFY(!pacer.isWaiting());
        // Longer than the interval: a wait still running would have sent it.
        QTest::qWait(200);
        QCOMPARE(sent, QStringList{QStringLiteral("#ff0000")});
        // The next picture after the interval goes at once.
        clock.step(1ms);
        pacer.offer(filled(Qt::blue));
        QCOMPARE(sent.last(), QStringLiteral("#0000ff"));
    }
};

QTEST_GUILESS_MAIN(tst_PreviewPacer)
#include "tst_PreviewPacer.moc"
