// The media bin drawn on a real X server with media the test makes itself:
// the grid with a picture on air, a second picture and a GStreamer clip whose
// first frame and length have landed, then the audio list with two tones
// under its header. Both pictures are kept beside the test for a person to
// look at; the checks are what that person would see.
#include "../Support/InkBounds.h"
#include "../Support/TestClips.h"

#include <LiveKit/LiveFixtures.h>
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <ServiceKit/MediaBin/MediaBinState.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>
#include <Vesperon/MediaBin/MediaBinItemModel.h>
#include <Vesperon/MediaBin/MediaBinView.h>
#include <Vesperon/Widgets/WidgetDefaults.h>
#include <Platform/Settings/Settings.h>

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cmath>

using namespace vesperon;
using namespace vesperon::test;

namespace {

const QColor onAirGreen(52, 199, 89);

void writePicture(const QString& path, const QColor& color)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path));
}

// Pixels of the picture near `color`.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 40)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    return count;
}

// Pixels on the rectangle's top edge near `color`, leaving the rounded corners out.
int topEdgePixels(const QImage& image, const QRect& rect, const QColor& color)
{
    int count = 0;
    for (int x = rect.left() + 8; x < rect.right() - 8; ++x)
        count += near(image.pixelColor(x, rect.top() + 1), color, 40) ? 1 : 0;
    return count;
}

QString keptPicture(const QString& name)
{
    return QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(name);
}

} // namespace

class tst_MediaBinViewOnX11 : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("MediaBinViewOnX11"));
    }

    void theGridAndTheAudioList()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (!clipMakerAvailable()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("gst-launch-1.0 is needed to make the test's clip and tones");
            QSKIP("gst-launch-1.0 is not installed; it makes the test's clip and tones");
        }
        // The sort an earlier case chose is written off the GUI thread: let it
        // land before the clearing, or it would come back afterwards.
        m_settings.reset();
        WidgetDefaults::applyTheme(SettingsStore::Theme::dark);
        QDir(MediaLibrary::storeFolder().toLocalFile()).removeRecursively();
        QVERIFY(MediaLibrary::ensureStoreExists());
        const QString backgrounds = MediaLibrary::storeSubfolder(MediaShelf::background).toLocalFile();
        const QString music = MediaLibrary::storeSubfolder(MediaShelf::audio).toLocalFile();
        writePicture(backgrounds + QStringLiteral("/1 붉은 배경.png"), QColor(200, 30, 30));
        writePicture(backgrounds + QStringLiteral("/2 푸른 배경.png"), QColor(30, 60, 200));
        // 60 frames at 30 per second: two seconds of colour bars.
        QVERIFY(makeVideoClip(backgrounds + QStringLiteral("/3 색 막대.webm"), 60));
        QVERIFY(makeToneFile(music + QStringLiteral("/전주.wav"), 2));
        QVERIFY(makeToneFile(music + QStringLiteral("/후주.wav"), 1));

        QTemporaryDir dir;
        MediaLibrary library;
        library.loadFolders();
        QVERIFY(QTest::qWaitFor([&library] { return library.items().size() == 5 && !library.isScanning(); }, 20000));
        LiveRig live(-1);
        ThumbnailCache thumbnails(50);
        AudioDetails details(QUrl::fromLocalFile(dir.filePath(QStringLiteral("audio-details.json"))),
                             [](const QUrl&, const QString& fallback) {
                                 return AudioDetails::TitleAndArtist{fallback, QStringLiteral("찬양팀")};
                             });
        MediaPlaylists playlists(QUrl::fromLocalFile(dir.filePath(QStringLiteral("media-playlists.json"))));
        MediaBinView view(library, *live.live, thumbnails, details, playlists);
        view.resize(820, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The grid: a click puts the first picture on air behind the lyrics.
        auto* grid = static_cast<QListView*>(view.grid());
        auto* model = static_cast<MediaBinItemModel*>(grid->model());
        QCOMPARE(model->rowCount(), 3);
        const auto cell = [grid](int row) {
            return grid->visualRect(grid->model()->index(row, 0)).adjusted(6, 4, -6, -4);
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(0).center());
        QVERIFY(live.live->backgroundMedia());
        const MediaItem clip = model->items().at(2);
        QCOMPARE(clip.kind, MediaCue::Kind::video);
        QTRY_VERIFY_WITH_TIMEOUT(!thumbnails.thumbnail(clip).isNull(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view.state().durations().knownDuration(clip).has_value(), 20000);
        QCOMPARE(std::lround(*view.state().durations().knownDuration(clip)), 2L);
        QTest::qWait(100);
        const QImage gridShot = grid->viewport()->grab().toImage();
        QVERIFY(gridShot.save(keptPicture(QStringLiteral("media-bin-grid.png"))));

        const auto pictureOf = [&cell](int row) {
            const QRect whole = cell(row);
            return QRect(whole.left(), whole.top(), whole.width(), 88);
        };
        const auto inner = [](const QRect& picture) { return picture.adjusted(8, 8, -8, -8); };
        // Each picture where its cell is, with the colour of its file.
        const int area = inner(pictureOf(0)).width() * inner(pictureOf(0)).height();
        QVERIFY(pixelsNear(gridShot, inner(pictureOf(0)), QColor(200, 30, 30)) > area / 2);
        QVERIFY(pixelsNear(gridShot, inner(pictureOf(1)), QColor(30, 60, 200)) > area / 2);
        // The clip's first frame: the bars' colours side by side.
        int barColours = 0;
        for (const QColor& bar : {QColor(255, 255, 0), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 0, 255),
                                  QColor(255, 0, 0), QColor(0, 0, 255)})
            barColours += pixelsNear(gridShot, inner(pictureOf(2)), bar, 50) > area / 40 ? 1 : 0;
        QVERIFY2(barColours >= 5, qPrintable(QString::number(barColours)));
        // Only the picture on air carries the green border.
        QVERIFY(topEdgePixels(gridShot, pictureOf(0), onAirGreen) > pictureOf(0).width() / 2);
        // (The bars' own green may tint a pixel or two of the clip's edge.)
        QVERIFY(topEdgePixels(gridShot, pictureOf(1), onAirGreen) < pictureOf(1).width() / 10);
        QVERIFY(topEdgePixels(gridShot, pictureOf(2), onAirGreen) < pictureOf(2).width() / 10);
        // The clip's play mark and length are white text in its bottom corners.
        const QRect picture = pictureOf(2);
        const QRect lengthCorner(picture.right() - 40, picture.bottom() - 20, 36, 16);
        QVERIFY(!pixelBounds(gridShot.copy(lengthCorner), [](QRgb pixel) {
                     return qRed(pixel) > 220 && qGreen(pixel) > 220 && qBlue(pixel) > 220;
                 }).isEmpty());
        // Every name whole below its picture: as tall as the same name drawn
        // where nothing cuts it (a cell too short cut the glyphs at their feet).
        QFont nameFont = grid->font();
        nameFont.setPixelSize(11);
        for (int row = 0; row < 3; ++row) {
            const QString name = model->items().at(row).name;
            QImage free(200, 40, QImage::Format_RGB32);
            free.fill(Qt::black);
            {
                QPainter painter(&free);
                painter.setFont(nameFont);
                painter.setPen(Qt::white);
                painter.drawText(QRect(4, 4, 190, 32), Qt::AlignLeft | Qt::AlignTop, name);
            }
            const int wholeHeight = inkBounds(free, Qt::black, 60).height();
            const QRect nameBox(cell(row).left(), pictureOf(row).bottom() + 3, cell(row).width(),
                                cell(row).bottom() - pictureOf(row).bottom() + 6);
            const QRect ink = inkBounds(gridShot.copy(nameBox), gridShot.pixelColor(nameBox.topLeft()), 60);
            QVERIFY2(ink.height() >= wholeHeight - 1,
                     qPrintable(QStringLiteral("%1: %2 of %3 px").arg(name).arg(ink.height()).arg(wholeHeight)));
        }

        // The audio list: both tones under the header, their lengths read.
        QTest::mouseClick(view.findChild<QAbstractButton*>(QStringLiteral("tab-audio")), Qt::LeftButton);
        auto* audio = static_cast<QTreeView*>(view.audioList());
        QVERIFY(audio->isVisible());
        QAbstractItemModel* rows = audio->model();
        QCOMPARE(rows->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            QTRY_VERIFY_WITH_TIMEOUT(!rows->index(row, MediaBinItemModel::durationColumn).data().toString().isEmpty(),
                                     20000);
        QStringList lengths;
        for (int row = 0; row < 2; ++row)
            lengths.append(rows->index(row, MediaBinItemModel::durationColumn).data().toString());
        QCOMPARE(lengths.join(u' '), QStringLiteral("0:02 0:01"));
        QTest::qWait(100);
        const QImage audioShot = audio->grab().toImage();
        QVERIFY(audioShot.save(keptPicture(QStringLiteral("media-bin-audio.png"))));

        // Header words and each row's cells have ink, in the columns the header names.
        QHeaderView* header = audio->header();
        const QColor rowBackground = audioShot.pixelColor(2, header->height() + 2);
        for (int column : {int(MediaBinItemModel::durationColumn), int(MediaBinItemModel::titleColumn),
                           int(MediaBinItemModel::artistColumn), int(MediaBinItemModel::noteColumn)}) {
            const QRect headerCell(header->sectionViewportPosition(column) + 2, 1, header->sectionSize(column) - 4,
                                   header->height() - 2);
            const QRect headerInAudio = headerCell.translated(audio->viewport()->mapTo(audio, QPoint(0, 0)).x(), 0);
            QVERIFY2(!inkBounds(audioShot.copy(headerInAudio), audioShot.pixelColor(headerInAudio.topLeft()), 60)
                             .isEmpty() ||
                         column == MediaBinItemModel::noteColumn,
                     qPrintable(QStringLiteral("header %1").arg(column)));
            for (int row = 0; row < 2; ++row) {
                if (column == MediaBinItemModel::noteColumn)
                    continue;
                const QRect at = audio->visualRect(rows->index(row, column))
                                     .translated(audio->viewport()->mapTo(audio, QPoint(0, 0)));
                QVERIFY2(!inkBounds(audioShot.copy(at), rowBackground, 60).isEmpty(),
                         qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
            }
        }
    }
};

QTEST_MAIN(tst_MediaBinViewOnX11)
#include "tst_MediaBinViewOnX11.moc"
