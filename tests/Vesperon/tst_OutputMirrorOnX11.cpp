// The program mirror on a real X server, where its window container makes
// native windows: they come in a turn after the widgets around the mirror are
// shown, take no focus, and show the state given before they came.
#include <LiveKit/LiveFixtures.h>
#include <OutputKit/Outputs/SlideOutputView.h>
#include <Support/InkBounds.h>
#include <Vesperon/Control/OutputMirror.h>

#include <QApplication>
#include <QLineEdit>
#include <QQuickWindow>
#include <QTest>
#include <QVBoxLayout>

using namespace vesperon;
using namespace vesperon::test;

namespace {

QString slideOn(const SlideOutputView& view)
{
    return view.state().slide ? view.state().slide->uuid : QString();
}

} // namespace

class tst_OutputMirrorOnX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        // Drawn as the program draws without a GPU, not through the X server's
        // software OpenGL, whose driver keeps allocations past the test's end.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // The mirror's window container makes native windows, a wait of its own:
    // it comes a turn after the widgets around it are shown, and then shows
    // the state given before it came.
    void theMirrorsWindowComesInALaterTurnAndShowsTheState()
    {
        QWidget frame;
        frame.resize(480, 320);
        auto* layout = new QVBoxLayout(&frame);
        auto* field = new QLineEdit(&frame);
        layout->addWidget(field);
        auto* mirror = new OutputMirror(&frame);
        layout->addWidget(mirror, 1);
        OutputState state;
        state.slide = songOfSlides(1)->slides().constFirst();
        mirror->apply(state, false);

        frame.show();
        QApplication::setActiveWindow(&frame);
        field->setFocus();
        QVERIFY(!mirror->isEmbedded());
        QVERIFY(!frame.findChild<QWidget*>(QStringLiteral("outputMirrorContainer")));
        QTRY_VERIFY_WITH_TIMEOUT(mirror->isEmbedded(), 5000);
        auto* container = frame.findChild<QWidget*>(QStringLiteral("outputMirrorContainer"));
        QVERIFY(container);
        QCOMPARE(container->parentWidget(), mirror);
        QVERIFY(container->isVisible());
        QCOMPARE(slideOn(mirror->view()), QStringLiteral("s0"));
        // A field in use keeps its keys.
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), field);
        // The slide's light text on black, drawn by the window now embedded.
        QQuickWindow* quick = mirror->quickWindow();
        QTRY_VERIFY_WITH_TIMEOUT(
            !test::pixelBounds(quick->grabWindow(), [](QRgb pixel) { return qGray(pixel) > 160; }).isEmpty(), 10000);
        // A mirror hidden and shown again keeps its one container.
        frame.hide();
        frame.show();
        QTest::qWait(50);
        QCOMPARE(frame.findChildren<QWidget*>(QStringLiteral("outputMirrorContainer")).size(), 1);
    }
};

QTEST_MAIN(tst_OutputMirrorOnX11)
#include "tst_OutputMirrorOnX11.moc"
