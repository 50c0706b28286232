// The media bin as the operator meets it, offscreen: what it lists per tab,
// the on-air and selection borders, the audio list's columns and notes,
// drops of folders and files, a large import through the dialog with the
// files it left out, and a reorder made with the mouse that ends in
// "media-order.json".
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/Thumbnails/ThumbnailCache.h>
#include <ServiceKit/MediaBin/MediaBinState.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/MediaBin/MediaBinItemModel.h>
#include <Vesperon/MediaBin/MediaBinView.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <Platform/Settings/Settings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

using namespace vesperon;

namespace {

// The suffix of the path decides the image format. A failed QVERIFY ends only this helper: the
// case is marked as failed but its next lines still run.
void writePicture(const QString& path, const QColor& color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path));
}

// Three bytes are enough for the file to be listed on the audio shelf. No case plays it, and the
// rig's title reader never opens it.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID3");
}

// Counts pixels near `color` on the rectangle's one-pixel outline ring.
int ringPixels(const QImage& image, const QRect& rect, const QColor& color)
{
    // Samples the upper edge only, one pixel below the top, and leaves out eight pixels at each
    // end so that corners do not count. For a rectangle with left 0 and width 100, right is 99 and
    // x runs from 8 to 90, which is 83 pixels. Rectangle and image share coordinates only at a
    // device pixel ratio of 1.
    int count = 0;
    const auto near = [&color](QRgb pixel) {
        // Each channel may be off by up to 39, which allows for blending at the edge: for a red
        // value of 52, everything from 13 to 91 passes.
        return qAbs(qRed(pixel) - color.red()) < 40 && qAbs(qGreen(pixel) - color.green()) < 40 &&
               qAbs(qBlue(pixel) - color.blue()) < 40;
    };
    for (int x = rect.left() + 8; x < rect.right() - 8; ++x)
        count += near(image.pixel(x, rect.top() + 1)) ? 1 : 0;
    return count;
}

// The view takes references to the members declared above it. It is therefore created in the
// constructor's body, once they all exist and the library has finished scanning, and as the last
// member it is destroyed first.
struct ViewRig {
    ViewRig()
    {
        // The sort an earlier case chose is written off the GUI thread: let it
        // land before the clearing, or it would come back afterwards.
        vesperon::test::SettingsSandbox::reset();
        // The store folder is not part of the temporary folder below and outlives the rig, so
        // files imported by an earlier case have to be removed by hand.
        QDir(MediaLibrary::storeFolder().toLocalFile()).removeRecursively();
        MediaLibrary::ensureStoreExists();
        const QString bg = MediaLibrary::storeSubfolder(MediaShelf::background).toLocalFile();
        // The names sort in the order a, b, c, so rows 0, 1 and 2 of the grid are red, blue and
        // white. Later cases rely on this.
        writePicture(bg + "/a-red.png", Qt::red);
        writePicture(bg + "/b-blue.png", Qt::blue);
        writePicture(bg + "/c-white.png", Qt::white);
        writeFile(MediaLibrary::storeSubfolder(MediaShelf::audio).toLocalFile() + "/hymn.mp3");
        library.loadFolders();
        // Three pictures and one piece of music make four items. The end of the scan is awaited as
        // well, so that no late result reorders the grid in the middle of a case.
        QVERIFY(QTest::qWaitFor([this] { return library.items().size() == 4 && !library.isScanning(); }, 10000));
        view = std::make_unique<MediaBinView>(library, *live.live, thumbnails, details, playlists);
        // A fixed size and an exposed window give the cells a real layout; the mouse positions and
        // the grabbed pixels of the cases are worked out from it.
        view->resize(900, 320);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // The cast is unchecked, so the view's grid() has to remain a QListView.
    QListView* grid() const { return static_cast<QListView*>(view->grid()); }
    QStringList gridNames() const
    {
        QStringList names;
        // Reads the names from the model and not from the library, so a preview order during a
        // drag shows up here as well.
        auto* model = static_cast<MediaBinItemModel*>(grid()->model());
        for (const MediaItem& item : model->items())
            names.append(item.name);
        return names;
    }
    // In viewport coordinates, which is why the mouse events and the grabbed image of the cases
    // use the grid's viewport and not the grid.
    QRect cellRect(int row) const { return grid()->visualRect(grid()->model()->index(row, 0)); }

    QTemporaryDir dir;
    MediaLibrary library;
    test::LiveRig live{-1};
    ThumbnailCache thumbnails{50};
    // The reader given here opens no file: it hands back the fallback as the title and leaves the
    // artist empty. That empty artist is why the audio list shows "—".
    AudioDetails details{QUrl::fromLocalFile(dir.filePath("audio-details.json")),
                         [](const QUrl&, const QString& fallback) {
                             return AudioDetails::TitleAndArtist{fallback, {}};
                         }};
    MediaPlaylists playlists{QUrl::fromLocalFile(dir.filePath("media-playlists.json"))};
    std::unique_ptr<MediaBinView> view;
};

} // namespace

// Each case builds its own ViewRig, whose constructor clears the settings and the store, so the
// order of the cases does not matter.
class tst_MediaBinView : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("MediaBinView"));
    }

    void listsTheTabAndSaysWhatAClickDoes()
    {
        ViewRig rig;
        // The bin opens on the background tab: the three pictures are listed and the hymn is not,
        // although the library holds all four.
        QCOMPARE(rig.gridNames(), QStringList({"a-red", "b-blue", "c-white"}));
        QCOMPARE(rig.view->findChild<QLabel*>("shownCount")->text(), QStringLiteral("3개"));
        QCOMPARE(rig.view->findChild<QLabel*>("clickHelp")->text(),
                 QStringLiteral("클릭하면 가사 뒤 배경으로 깔립니다 (음소거·반복)"));
        // Switching the tab swaps the grid for the audio list and changes the help line too, since
        // a click plays music but lays a picture behind the lyrics.
        QTest::mouseClick(rig.view->findChild<QAbstractButton*>("tab-audio"), Qt::LeftButton);
        QTreeView* audio = static_cast<QTreeView*>(rig.view->audioList());
        QVERIFY(audio->isVisible());
        QCOMPARE(audio->model()->rowCount(), 1);
        QCOMPARE(rig.view->findChild<QLabel*>("clickHelp")->text(), QStringLiteral("클릭하면 재생됩니다"));
    }

    void theNoteLiesUnderItsOwnHeader()
    {
        ViewRig rig;
        QTest::mouseClick(rig.view->findChild<QAbstractButton*>("tab-audio"), Qt::LeftButton);
        QTreeView* audio = static_cast<QTreeView*>(rig.view->audioList());
        QAbstractItemModel* model = audio->model();
        // The first column has an empty header. The position in this list is the column number, so
        // a column moved or inserted in the model shows up here.
        const QStringList headers{"", "길이", "곡", "아티스트", "메모"};
        for (int column = 0; column < headers.size(); ++column)
            QCOMPARE(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), headers.at(column));
        // The artist stays in its column; the note has a column of its own under "메모".
        QCOMPARE(model->index(0, MediaBinItemModel::artistColumn).data().toString(), QStringLiteral("—"));
        // The note can be edited and the artist cannot, so typing into a row never changes what
        // was read from the file.
        QVERIFY(model->flags(model->index(0, MediaBinItemModel::noteColumn)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(0, MediaBinItemModel::artistColumn)) & Qt::ItemIsEditable));
        // Writes as an editor in the cell would, through the model. The value has to reach
        // AudioDetails under the item's id and not just stay in the model.
        QVERIFY(model->setData(model->index(0, MediaBinItemModel::noteColumn), QStringLiteral("2절 후 페이드"),
                               Qt::EditRole));
        const MediaItem hymn = static_cast<MediaBinItemModel*>(model)->items().first();
        QCOMPARE(rig.details.entries().value(hymn.id).note, QStringLiteral("2절 후 페이드"));
        const QRect note = audio->visualRect(model->index(0, MediaBinItemModel::noteColumn));
        const QRect artist = audio->visualRect(model->index(0, MediaBinItemModel::artistColumn));
        // QRect::right() is the last pixel inside the rectangle, so a column directly beside the
        // artist starts at right() + 1 and passes.
        QVERIFY(note.left() >= artist.right());
        QCOMPARE(audio->header()->sectionPosition(MediaBinItemModel::noteColumn), note.left());
    }

    void onAirWinsOverSelection()
    {
        ViewRig rig;
        // With the output unlocked, one click both selects the picture and puts it on air as the
        // background.
        QTest::mouseClick(rig.grid()->viewport(), Qt::LeftButton, {}, rig.cellRect(0).center());
        QVERIFY(rig.live.live->backgroundMedia());
        QCOMPARE(rig.live.live->backgroundMedia()->url.fileName(), QStringLiteral("a-red.png"));
        // Locked: a click selects the second cell but the first stays on air.
        rig.live.live->toggleOutputLock();
        QTest::mouseClick(rig.grid()->viewport(), Qt::LeftButton, {}, rig.cellRect(1).center());
        QCOMPARE(rig.view->state().selection()->name, QStringLiteral("b-blue"));
        // Grabs what is really painted, so the borders are checked in the picture and not in some
        // state of the view.
        const QImage shot = rig.grid()->viewport()->grab().toImage();
        // Has to stay in step with the on-air border colour; the selection colour is taken from
        // the palette instead and follows the style.
        const QColor green(52, 199, 89);
        const QColor accent = rig.grid()->palette().highlight().color();
        // The border is drawn inside the cell, 6 pixels in from the sides and 4 from top and
        // bottom. If the cell's margins change, these numbers must change with them, or the
        // sampled line misses the border.
        const QRect first = rig.cellRect(0).adjusted(6, 4, -6, -4);
        const QRect second = rig.cellRect(1).adjusted(6, 4, -6, -4);
        const QRect third = rig.cellRect(2).adjusted(6, 4, -6, -4);
        // More than half of the width has to match, so a few stray pixels of a similar colour are
        // not enough.
        QVERIFY(ringPixels(shot, first, green) > first.width() / 2);
        QVERIFY(ringPixels(shot, second, accent) > second.width() / 2);
        // The control: a cell that is neither on air nor selected shows neither colour along the
        // same line.
        QCOMPARE(ringPixels(shot, third, green), 0);
        QCOMPARE(ringPixels(shot, third, accent), 0);
    }

    void aDropLinksTheFolderAndCopiesTheFile()
    {
        ViewRig rig;
        QTemporaryDir outside;
        writePicture(outside.filePath("folder/inside.png"), Qt::green);
        writePicture(outside.filePath("loose.png"), Qt::yellow);
        // Declared before both events, which keep only a pointer to it.
        QMimeData mime;
        mime.setUrls(
            {QUrl::fromLocalFile(outside.filePath("folder")), QUrl::fromLocalFile(outside.filePath("loose.png"))});
        QWidget* content = rig.view->findChild<QWidget*>("mediaBinContent");
        const QPoint at(content->width() / 2, 20);
        // The events are sent straight to the content widget, since no real drag takes place.
        // Entering must be accepted and bring up the overlay, and the drop must take it away again
        // at once.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(content, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(rig.view->findChild<QLabel*>("dropOverlay")->isVisible());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(content, &drop);
        QVERIFY(!rig.view->findChild<QLabel*>("dropOverlay")->isVisible());
        // The dropped folder becomes the source the bin shows. Linking and copying end later,
        // hence the retries.
        QTRY_COMPARE(rig.view->state().source(), std::optional(QUrl::fromLocalFile(outside.filePath("folder"))));
        QCOMPARE(rig.library.linkedFolders().size(), 1);
        // Only the loose file is copied. The folder is linked where it lies, so its picture does
        // not add to this number.
        QTRY_COMPARE(rig.view->state().importSummary(), std::optional(QStringLiteral("1개 복사됨")));
        QVERIFY(QFile::exists(MediaLibrary::storeSubfolder(MediaShelf::background).toLocalFile() + "/loose.png"));
        // The grid now lists the linked folder alone: neither the store's three pictures nor the
        // new copy of loose.png appears.
        QTRY_COMPARE(rig.gridNames(), QStringList({"inside"}));
    }

    // Sixty pictures chosen at once in the import dialog, numbered as a
    // newcomer's are (배경1 … 배경60, so that 배경1 is a prefix of ten others),
    // with some files that cannot be read among them: every picture lands
    // byte for byte, and every file left out is named with its reason, even
    // past the three the summary line names.
    void sixtyPicturesChosenAtOnce_data()
    {
        QTest::addColumn<int>("unreadable");
        QTest::newRow("all readable") << 0;
        QTest::newRow("one unreadable") << 1;
        QTest::newRow("five unreadable") << 5;
    }
    void sixtyPicturesChosenAtOnce()
    {
        QFETCH(int, unreadable);
        ViewRig rig;
        QTemporaryDir outside;
        QList<QUrl> chosen;
        for (int n = 1; n <= 60; ++n) {
            const QString path = outside.filePath(QStringLiteral("배경%1.jpg").arg(n));
            // The hue moves by 6 degrees per picture, so all sixty colours differ (n = 1 gives 6,
            // n = 60 wraps round to 0). If two copies were mixed up, the byte comparison would
            // notice.
            writePicture(path, QColor::fromHsv((n * 6) % 360, 200, 200));
            chosen.append(QUrl::fromLocalFile(path));
        }
        // A link whose file is gone cannot be read, even by root.
        QStringList broken;
        for (int n = 1; n <= unreadable; ++n) {
            broken.append(QStringLiteral("사라진%1.png").arg(n));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("없는 파일")), outside.filePath(broken.last())));
            // Goes in at index 7, 14, 21 and so on, at most 35, which is always inside a list of
            // sixty or more. The broken files lie among good ones, so the import has to carry on
            // after each of them.
            chosen.insert(n * 7, QUrl::fromLocalFile(outside.filePath(broken.last())));
        }
        QList<FileDialogRequest> asked;
        // Answers in place of the dialog and records what was asked for. The click has to ask at
        // once, because the interceptor is removed directly after it.
        FileDialogs::setInterceptor([&asked, chosen](const FileDialogRequest& request) {
            asked.append(request);
            return chosen;
        });
        QTest::mouseClick(rig.view->findChild<QAbstractButton*>("importButton"), Qt::LeftButton);
        // The interceptor is not tied to the rig and refers to the local `asked`, so it must not
        // outlive this function.
        FileDialogs::setInterceptor({});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().fileMode, QFileDialog::ExistingFiles);
        // No name filter is set, so the dialog hides no file and the import itself has to sort out
        // what it cannot take.
        QVERIFY(asked.first().nameFilters.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(rig.view->state().importSummary().has_value(), 60000);

        const QString shelf = MediaLibrary::storeSubfolder(MediaShelf::background).toLocalFile();
        for (int n = 1; n <= 60; ++n) {
            const QString name = QStringLiteral("배경%1.jpg").arg(n);
            QFile copy(shelf + QLatin1Char('/') + name);
            QVERIFY2(copy.open(QIODevice::ReadOnly), qPrintable(name));
            QFile original(outside.filePath(name));
            QVERIFY(original.open(QIODevice::ReadOnly));
            // Compares the bytes, so a picture that was decoded and saved again would fail even if
            // it looked the same.
            QVERIFY2(copy.readAll() == original.readAll(), qPrintable(name));
        }
        const QString summary = *rig.view->state().importSummary();
        // Only the beginning is fixed: with files left out, their names and reasons follow in the
        // same line.
        QVERIFY2(summary.startsWith(QStringLiteral("60개 복사됨")), qPrintable(summary));
        const QList<MediaLibrary::Skip>& skipped = rig.view->state().importSkipped();
        QCOMPARE(skipped.size(), unreadable);
        QStringList lines;
        for (int n = 0; n < unreadable; ++n) {
            // Skipped files are reported in the order in which they were chosen.
            QCOMPARE(skipped.at(n).url.fileName(), broken.at(n));
            QVERIFY(!skipped.at(n).reason.isEmpty());
            // A reason with Latin letters would be a raw system message; the operator is to read
            // it in Korean.
            QVERIFY2(!skipped.at(n).reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                     qPrintable(skipped.at(n).reason));
            lines.append(broken.at(n) + QStringLiteral(": ") + skipped.at(n).reason);
            // A file that failed must not leave an entry of its name on the shelf.
            QVERIFY(!QFileInfo::exists(shelf + QLatin1Char('/') + broken.at(n)));
        }
        // One broken file gives one line to look for and five give the first three, as the summary
        // names no more than that.
        for (int n = 0; n < std::min(unreadable, 3); ++n)
            QVERIFY2(summary.contains(lines.at(n)), qPrintable(summary));
        auto* label = rig.view->findChild<QLabel*>("summaryText");
        QCOMPARE(label->text(), summary);
        // The tooltip carries every skipped file, also those beyond the third, and is empty when
        // nothing was skipped.
        QCOMPARE(label->toolTip(), lines.join(QLatin1Char('\n')));

        // Past three, the line only counts them; the whole list opens from the band.
        auto* showAll = rig.view->findChild<QToolButton*>("showSkipped");
        auto* list = rig.view->findChild<QListWidget*>("skippedFiles");
        QCOMPARE(showAll->isVisible(), unreadable > 3);
        // The full list stays closed until it is asked for, even when the button for it is there.
        QVERIFY(!list->isVisible());
        if (unreadable > 3) {
            QCOMPARE(showAll->text(), QStringLiteral("가져오지 못한 %1개 모두 보기").arg(unreadable));
            QTest::mouseClick(showAll, Qt::LeftButton);
            QVERIFY(list->isVisible());
            QStringList listed;
            for (int row = 0; row < list->count(); ++row)
                listed.append(list->item(row)->text());
            QCOMPARE(listed, lines);
        }
        // The sixty new pictures join the three that the rig put on the same shelf.
        QTRY_COMPARE_WITH_TIMEOUT(rig.gridNames().size(), 63, 30000);

        // Closing the summary takes the list with it.
        QTest::mouseClick(rig.view->findChild<QToolButton*>("closeSummary"), Qt::LeftButton);
        QVERIFY(!rig.view->state().importSummary());
        QVERIFY(rig.view->state().importSkipped().isEmpty());
        QVERIFY(!rig.view->findChild<QWidget*>("summaryBand")->isVisible());
    }

    void aMouseReorderIsSavedAsTheCustomOrder()
    {
        ViewRig rig;
        QWidget* viewport = rig.grid()->viewport();
        // Both points are taken before the drag starts, because the preview moves the cells while
        // it is under way.
        const QPoint from = rig.cellRect(0).center();
        const QPoint to = rig.cellRect(2).center();
        // The press and the moves start the cell's drag. The offscreen platform
        // has no drag loop of its own, so QDrag::exec returns at once, just as a
        // real one returns at the release; the drop callbacks that follow the
        // release within the grace are sent as the platform would send them.
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // The moves reach 5, 10, 15 and 20 pixels from the press. A drag begins only after
        // QApplication::startDragDistance(), which is 10 by default, so one big jump or a shorter
        // path would be a less faithful start.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport, from + QPoint(step * 5, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(20, 0));
        MediaBinState& state = rig.view->state();
        QCOMPARE(state.mediaDrag().draggingID(), std::optional(rig.library.items().first().id));
        // The drag is still remembered after the release, together with its time. Without that the
        // enter and drop events below would find nothing being dragged.
        QVERIFY(state.mediaDrag().releasedAt());
        QMimeData mime;
        mime.setUrls({rig.library.items().first().url});
        // No button is held any more, as the release has already happened.
        QDragEnterEvent enter(to, Qt::MoveAction, &mime, Qt::NoButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(to, Qt::MoveAction, &mime, Qt::NoButton, {});
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::MoveAction);
        QCOMPARE(rig.gridNames(), QStringList({"b-blue", "c-white", "a-red"})); // the preview
        // The carried item is the one whose place the preview changes: a-red leaves [a, b, c] and
        // comes back at the third place, giving [b, c, a].
        QCOMPARE(state.mediaDrag().carriedID(), std::optional(rig.library.items().first().id));
        QDropEvent drop(to, Qt::MoveAction, &mime, Qt::NoButton, {});
        QApplication::sendEvent(viewport, &drop);
        // The drop ends the drag and switches the sort to "custom". Any other sort would put the
        // names back in their own order.
        QVERIFY(!state.mediaDrag().draggingID());
        QCOMPARE(state.sortRaw(), QStringLiteral("custom"));
        QTRY_COMPARE(rig.gridNames(), QStringList({"b-blue", "c-white", "a-red"}));
        const QString file = rig.view->state().mediaOrder().fileURL().toLocalFile();
        // The order file is written after the drop returns, so its appearance is waited for.
        QTRY_VERIFY(QFile::exists(file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The key joins the source and the shelf, so each shelf keeps an order of its own. The
        // entries are read as paths here, and the file name of the last one must be that of the
        // picture dragged to the end.
        const QStringList order =
            QJsonDocument::fromJson(saved.readAll()).object().value("store|background").toVariant().toStringList();
        QCOMPARE(order.size(), 3);
        QCOMPARE(QFileInfo(order.last()).fileName(), QStringLiteral("a-red.png"));
    }
};

// Starts a QApplication because widgets are in use. The moc file has to be included below it,
// since the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_MediaBinView)
#include "tst_MediaBinView.moc"
