// The volunteer screen drawn on Xvfb over a song with a slide on air, a slide
// marked next, the text cleared and a playlist; the picture is kept as a
// screenshot beside the test, and checked for what a volunteer would see.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <ServiceKit/Volunteer/VolunteerMode.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Volunteer/VolunteerSlideGrid.h>
#include <Vesperon/Volunteer/VolunteerView.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QQuickWindow>
#include <QTest>

using namespace vesperon;

class tst_VolunteerViewOnX11 : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        // The screen's monitors are Qt Quick windows: drawn as the program draws
        // them without a GPU, not through the X server's software OpenGL, whose
        // driver is unloaded at exit with allocations the leak checker cannot name.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    void init() { m_settings.reset(); }

    void screenshot()
    {
        test::LiveRig rig(8);
        rig.live->jumpToSlide(2);
        rig.live->clearText();
        PlaylistStore playlists(std::nullopt, QUrl::fromLocalFile(QStringLiteral("/songs")));
        const PlaylistStore::Playlist playlist = playlists.create(QStringLiteral("주일 2부"));
        playlists.append({QUuid::createUuid(),
                          PlaylistStore::Item::Kind::song,
                          rig.live->openItem()->info.url.toLocalFile(),
                          QStringLiteral("곡"),
                          {}},
                         playlist.id);
        playlists.setSelectedID(playlist.id);
        VolunteerMode volunteer;
        volunteer.setOn(true);

        VolunteerView view({&volunteer, rig.live.get(), &playlists, nullptr, nullptr, nullptr});
        view.resize(1280, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shot = view.grab().toImage();
        QVERIFY(shot.save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("volunteer-view.png"))));

        // The screen is dark, the live card red-tinted, the next card green-bordered.
        const QColor corner = shot.pixelColor(shot.width() - 3, 70);
        QVERIFY(corner.lightness() < 40);
        const VolunteerSlideGrid& grid = view.slideGrid();
        const QPoint offset = grid.mapTo(&view, QPoint(0, 0));
        const QColor liveFill = shot.pixelColor(offset + grid.cardRect(2).center() + QPoint(0, 50));
        QVERIFY2(liveFill.red() > liveFill.green() + 20, qPrintable(liveFill.name()));
        const QColor nextBorder =
            shot.pixelColor(offset + QPoint(grid.cardRect(3).left() + 1, grid.cardRect(3).center().y()));
        QVERIFY2(nextBorder.green() > nextBorder.red() + 40, qPrintable(nextBorder.name()));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("volunteerBadge"))->text(), QStringLiteral("자막 내림"));
    }
};

QTEST_MAIN(tst_VolunteerViewOnX11)
#include "tst_VolunteerViewOnX11.moc"
