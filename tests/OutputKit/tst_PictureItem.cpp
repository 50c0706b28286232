/*
 * Checks how PictureItem places a picture within its bounds and what it then paints. The placement
 * cases call the static place() with plain numbers and compare rectangles, so they need no window.
 * The other tests put real items in an exposed QQuickWindow, change their properties, and read
 * single pixels back from grabWindow(), with a tolerance for each colour.
 */
#include "OutputViewFixtures.h"

#include <OutputKit/Outputs/PictureItem.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

class TestPictureItem : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void hiddenPictureStaysHidden_data();
    void hiddenPictureStaysHidden();
    void fillCoversAroundFittedPicture();
};

void TestPictureItem::placement_data()
{
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<double>("scale");
    QTest::addColumn<MediaCue::Fit>("fit");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("source");

    const QSizeF wide(400, 100);
    QTest::newRow("stretch fills the bounds")
        << wide << 1.0 << MediaCue::Fit::stretch << QRectF(0, 0, 200, 200) << QRectF(0, 0, 400, 100);
    QTest::newRow("fit letterboxes") << wide << 1.0 << MediaCue::Fit::fit << QRectF(0, 75, 200, 50)
                                     << QRectF(0, 0, 400, 100);
    // Filling 200x200 from 400x100 takes a scale of 2, so only 200 / 2 = 100 source pixels fit
    // across, starting at (400 - 100) / 2 = 150.
    QTest::newRow("fill cuts the sides") << wide << 1.0 << MediaCue::Fit::fill << QRectF(0, 0, 200, 200)
                                         << QRectF(150, 0, 100, 100);
    QTest::newRow("actual size, smaller, centred")
        << QSizeF(100, 50) << 1.0 << MediaCue::Fit::actualSize << QRectF(50, 75, 100, 50) << QRectF(0, 0, 100, 50);
    // The target is in item units, the source in picture pixels: 200x100 at scale 2 covers 100x50,
    // centred at (50, 75).
    QTest::newRow("actual size at twice the pixels")
        << QSizeF(200, 100) << 2.0 << MediaCue::Fit::actualSize << QRectF(50, 75, 100, 50) << QRectF(0, 0, 200, 100);
    QTest::newRow("actual size, larger, cut to the bounds")
        << wide << 1.0 << MediaCue::Fit::actualSize << QRectF(0, 50, 200, 100) << QRectF(100, 0, 200, 100);
}

void TestPictureItem::placement()
{
    QFETCH(QSizeF, picture);
    QFETCH(double, scale);
    QFETCH(MediaCue::Fit, fit);
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    const PictureItem::Placement placed = PictureItem::place(picture, scale, QSizeF(200, 200), fit);
    QCOMPARE(placed.target, target);
    QCOMPARE(placed.source, source);
}

void TestPictureItem::hiddenPictureStaysHidden_data()
{
    QTest::addColumn<bool>("drawnBefore");
    QTest::newRow("items new in the frame") << false;
    // The case that went wrong: the items were drawn empty once, then get a
    // picture and an opacity of 0 in the same frame.
    QTest::newRow("items drawn empty before") << true;
}

void TestPictureItem::hiddenPictureStaysHidden()
{
    QFETCH(bool, drawnBefore);
    QQuickWindow window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QImage red(200, 100, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    QImage green(200, 100, QImage::Format_ARGB32_Premultiplied);
    green.fill(Qt::green);

    auto* below = new PictureItem(window.contentItem());
    // Siblings with equal z paint in creation order, so this one covers the first.
    auto* above = new PictureItem(window.contentItem());
    below->setSize(QSizeF(200, 100));
    above->setSize(QSizeF(200, 100));
    // The grab renders a frame while both items still have no picture; the changes below then
    // reach items that have already been drawn once.
    if (drawnBefore)
        window.grabWindow();
    above->setImage(red);
    above->setOpacity(0);
    below->setImage(green);
    QVERIFY(isNear(window.grabWindow().pixelColor(100, 50), Qt::green, 8));

    above->setOpacity(0.5);
    const QColor mixed = window.grabWindow().pixelColor(100, 50);
    // Half red over full green gives about 255 * 0.5 = 128 in each channel, which also shows that
    // the hidden picture comes back once its opacity rises.
    QVERIFY(isNear(mixed, QColor(128, 128, 0), 12));
}

void TestPictureItem::fillCoversAroundFittedPicture()
{
    QQuickWindow window;
    window.resize(200, 100);
    window.setColor(Qt::white);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* item = new PictureItem(window.contentItem());
    item->setSize(QSizeF(200, 100));
    window.grabWindow();
    QImage square(50, 50, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::red);
    item->setImage(square);
    item->setFit(MediaCue::Fit::fit);
    item->setFillColor(Qt::black);
    const QImage grab = window.grabWindow();
    // The square scales by 2 to 100x100 and spans x 50 to 150, so x = 100 hits the picture and x =
    // 10 the bar beside it.
    QVERIFY(isNear(grab.pixelColor(100, 50), Qt::red, 8));
    QVERIFY(isNear(grab.pixelColor(10, 50), Qt::black, 8));

    // With a transparent fill, the white window colour must show through the bar.
    item->setFillColor(Qt::transparent);
    QVERIFY(isNear(window.grabWindow().pixelColor(10, 50), Qt::white, 8));
}

int main(int argc, char** argv)
{
    // Runs ahead of QGuiApplication, so its setup is in place before any window exists.
    prepareSoftwareScene();
    QGuiApplication app(argc, argv);
    TestPictureItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PictureItem.moc"
