// The sermon caption panel on a real X server while listening: the red
// "듣는 중" and the green level bar are drawn in the header, and the
// transcript shows. The picture is written beside the test's output for a
// person to look at.
#include <CaptionKit/CaptionFakes.h>
#include <CaptionKit/SermonCaptionController.h>
#include <LiveKit/LiveFixtures.h>
#include <Vesperon/Captions/SermonCaptionPanelView.h>
#include <Vesperon/Widgets/StatusSymbol.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Counts the pixels whose red, green and blue each differ from the colour by less than 40, so
// slightly blended edges still count. For a channel of 200, 161 to 239 pass. QRect's bottom() and
// right() are the last row and column inside it, hence the <=. The area must lie within the image.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

class tst_SermonCaptionPanelViewOnX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void listeningHeader()
    {
        LiveRig rig(-1);
        std::shared_ptr<ManualTranscriber> transcriber = std::make_shared<ManualTranscriber>();
        // Every start would get this same transcriber, which is enough for the single start here.
        rig.live->setCaptionTranscriberFactory([transcriber] { return transcriber; });
        SermonCaptionPanelView panel(*rig.live);
        panel.inputDevices = [] { return QList<AudioDevice>{}; };
        panel.defaultInput = [] { return std::optional<AudioDevice>(); };
        panel.resize(360, 560);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        // Started on the controller instead of the panel's button, so the header has to follow a
        // change it did not make.
        rig.live->startCaptions();
        transcriber->finishStart();
        QTRY_COMPARE(panel.statusText(), QStringLiteral("듣는 중"));
        transcriber->send(CaptionEvent::level(0.8f));
        transcriber->send(CaptionEvent::text(QStringLiteral("태초에 말씀이 계시니라"), true));
        transcriber->send(CaptionEvent::text(QStringLiteral("이 말씀이 하나님과"), false));
        // The level is waited for before the picture is taken, or the bar could be drawn without
        // it.
        QTRY_COMPARE(rig.live->captionLevel(), 0.8f);
        QTest::qWait(50);

        const QImage picture = panel.grab().toImage();
        // Saved before the colour checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(picture.save(QDir::current().filePath(QStringLiteral("sermon-caption-panel-listening.png"))));
        // The top 48 rows of the picture, 0 to 47, across its full width.
        const QRect header(0, 0, picture.width(), 48);
        QVERIFY2(pixelsNear(picture, header, StatusSymbol::red()) > 10, "no red '듣는 중' in the header");
        QVERIFY2(pixelsNear(picture, header, StatusSymbol::green()) > 40, "no green level bar in the header");
        // The finished line and the unfinished one are joined by a space, and the result is
        // wrapped at a space.
        QCOMPARE(rig.live->liveCaption(), QStringLiteral("태초에 말씀이 계시니라 이 말씀이\n하나님과"));
    }
};

QTEST_MAIN(tst_SermonCaptionPanelViewOnX11)
#include "tst_SermonCaptionPanelViewOnX11.moc"
