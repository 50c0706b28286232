// The media bin's lists per tab and source, the commit of a reorder, what a
// click does per tab and output mode, the menus, and the texts it writes.
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/MediaBin/MediaBinState.h>
#include <ServiceKit/MediaBin/MediaBinKeys.h>
#include <ServiceKit/MediaBin/MediaBinTexts.h>
#include <ServiceKit/MediaBin/MediaItemMenu.h>
#include <Platform/Settings/Settings.h>
#include <Platform/Storage/StoreHealth.h>
#include <Support/FileSizeLimit.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using Mode = LiveController::OutputMode;

// Qt Test's addColumn takes only types known to the meta-object system, so both enums are declared
// here before tabFilter_data and activation_data use them as columns.
Q_DECLARE_METATYPE(MediaBinTab)
Q_DECLARE_METATYPE(LiveController::OutputMode)

namespace {

// Makes the parent folders first, because opening a file for writing does not create them. A
// QVERIFY that fails here returns from this helper only; the test is marked failed, but the caller
// goes on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Joins the names in list order, so one string comparison checks both which items are shown and
// their sequence. An empty list gives an empty string, which the tests use to say that nothing is
// shown.
QString names(const QList<MediaItem>& items)
{
    QStringList out;
    for (const MediaItem& item : items)
        out.append(item.name);
    return out.join(u' ');
}

// A library of a few files on the shelves and in one linked folder, the bin's
// state over it and a live controller over recording outputs.
struct BinRig {
    BinRig()
    {
        // The store folder and the settings outlive a single rig, unlike the two temporary
        // folders. Both are cleared here so that a sort choice or a file left by one test cannot
        // change the lists or the item count of the next.
        test::clearSettings();
        const QString store = MediaLibrary::storeFolder().toLocalFile();
        QDir(store).removeRecursively();
        MediaLibrary::ensureStoreExists();
        const QString bg = MediaLibrary::storeSubfolder(MediaShelf::background).toLocalFile();
        const QString video = MediaLibrary::storeSubfolder(MediaShelf::video).toLocalFile();
        const QString image = MediaLibrary::storeSubfolder(MediaShelf::image).toLocalFile();
        const QString audio = MediaLibrary::storeSubfolder(MediaShelf::audio).toLocalFile();
        // Five files go on the shelves and three in the linked folder, which makes the eight
        // awaited below. Every base name is different, because item() looks them up by name alone.
        // b2 is written before b1, so a list reading "b1 b2" does not merely repeat the order of
        // creation.
        for (const QString& file :
             {bg + "/b2.mp4", bg + "/b1.png", video + "/v1.mp4", image + "/i1.jpg", audio + "/a1.mp3",
              folder.filePath("f-clip.mp4"), folder.filePath("f-pic.png"), folder.filePath("f-song.mp3")})
            touch(file);
        library.linkFolder(QUrl::fromLocalFile(folder.path()));
        QSignalSpy scanned(&library, &MediaLibrary::rescanFinished);
        library.rescan();
        // Waits for the full count and for the scan to end, so no test starts on a half-filled
        // library. After ten seconds it only logs the count and carries on with whatever was
        // found. A file added above must raise the 8 as well.
        if (!QTest::qWaitFor([this] { return library.items().size() == 8 && !library.isScanning(); }, 10000))
            qWarning() << "library holds" << library.items().size() << "items";
        MediaBinState::Parts parts;
        // The order file lies in this rig's own temporary folder and does not exist yet, so its
        // presence later shows that a reorder was written.
        parts.order = std::make_unique<MediaOrderStore>(QUrl::fromLocalFile(dir.filePath("media-order.json")));
        state = std::make_unique<MediaBinState>(library, *live.live, playlists, std::move(parts));
        // Replaces the warm-up with a recorder: each call adds one list of URLs and gets back an
        // empty future, so no media is opened. It is set after the state is built, so only calls
        // from here on are counted.
        state->prewarm = [this](const QList<QUrl>& urls) {
            prewarms.append(urls);
            return QFuture<void>();
        };
    }

    // Returns a default item when the name is unknown, without failing the test. A misspelt name
    // therefore shows up only later, as an odd id or an empty result in the caller's checks.
    MediaItem item(const QString& name) const
    {
        for (const MediaItem& item : library.items())
            if (item.name == name)
                return item;
        return {};
    }

    // The order of these members matters. dir must come before playlists, whose initializer takes
    // a path from it, and state must come after library, playlists and live, which it is built on,
    // so that it is destroyed before them.
    QTemporaryDir dir;
    QTemporaryDir folder;
    MediaLibrary library;
    MediaPlaylists playlists{QUrl::fromLocalFile(dir.filePath("media-playlists.json"))};
    test::LiveRig live{-1};
    std::unique_ptr<MediaBinState> state;
    QList<QList<QUrl>> prewarms;
};

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. Tests that need a bin build their own BinRig, so no list, selection or
// output state passes from one to the next.
class tst_MediaBinState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the first test. A QSettings made without arguments finds its storage by these
    // two names, so they must be set before any rig clears or reads settings; they also keep the
    // tests apart from the settings of a real installation.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("MediaBinState"));
    }

    void tabFilter_data()
    {
        QTest::addColumn<bool>("linkedFolder");
        QTest::addColumn<MediaBinTab>("tab");
        QTest::addColumn<QString>("expected");
        QTest::newRow("store background shelf") << false << MediaBinTab::background << "b1 b2";
        // b2.mp4 is a video too but lies on the background shelf, so it must not appear here: in
        // the store the shelf decides the tab, not the kind of file.
        QTest::newRow("store video shelf only") << false << MediaBinTab::video << "v1";
        QTest::newRow("store music") << false << MediaBinTab::audio << "a1";
        // A linked folder has no shelves, so the kind of file decides. f-clip therefore appears
        // both here and under the video tab, and f-pic both here and under the image tab.
        QTest::newRow("folder: videos and pictures behind the lyrics")
            << true << MediaBinTab::background << "f-clip f-pic";
        QTest::newRow("folder: videos") << true << MediaBinTab::video << "f-clip";
        QTest::newRow("folder: pictures") << true << MediaBinTab::image << "f-pic";
        QTest::newRow("folder: music") << true << MediaBinTab::audio << "f-song";
    }

    void tabFilter()
    {
        QFETCH(bool, linkedFolder);
        QFETCH(MediaBinTab, tab);
        QFETCH(QString, expected);
        BinRig rig;
        // Without a source set, the state shows the store, which the rows with linkedFolder false
        // rely on.
        if (linkedFolder)
            rig.state->setSource(QUrl::fromLocalFile(rig.folder.path()));
        rig.state->setTab(tab);
        QCOMPARE(names(rig.state->shownItems()), expected);
    }

    void searchAndCustomOrder()
    {
        BinRig rig;
        rig.state->setSource(QUrl::fromLocalFile(rig.folder.path()));
        // Only f-pic is given a place; f-clip, missing from the stored order, follows it. No sort
        // has been chosen, so this also shows that a custom order applies by default.
        rig.state->mediaOrder().setOrder({rig.item("f-pic").id}, rig.state->orderKey());
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("f-pic f-clip"));
        // Upper case on purpose: the search must find f-clip whatever the case. The status count
        // follows the filtered list, one item here, not the two in the folder.
        rig.library.setSearchQuery(QStringLiteral("CLIP"));
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("f-clip"));
        QCOMPARE(rig.state->statusCount(), QStringLiteral("1개"));
        rig.library.setSearchQuery(QStringLiteral("nothing"));
        QCOMPARE(rig.state->mainArea(), MediaBinState::MainArea::empty);
        QCOMPARE(rig.state->emptyText(), QStringLiteral("표시할 미디어가 없습니다"));
    }

    // The search filters a list kept between keystrokes; every other change
    // makes that list again, even one of the same length.
    void aSearchFollowsEveryChangeOfTheList()
    {
        BinRig rig;
        rig.state->setSource(QUrl::fromLocalFile(rig.folder.path()));
        rig.library.setSearchQuery(QStringLiteral("clip"));
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("f-clip"));
        // The query "clip" stays in force when the source changes back to the store, where neither
        // b1 nor b2 matches, so the list must be empty rather than still hold f-clip.
        rig.state->setSource(std::nullopt);
        QCOMPARE(names(rig.state->shownItems()), QString());
        rig.library.setSearchQuery(QStringLiteral("b"));
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b1 b2"));
        // The list holds two items before and after this change, so a kept list checked by length
        // alone would still read "b1 b2".
        rig.state->mediaOrder().setOrder({rig.item("b2").id}, rig.state->orderKey());
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b2 b1"));
        rig.state->setSortRaw(QStringLiteral("name"));
        rig.state->setSortDescending(true);
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b2 b1"));
        // The query is still "b", which v1 does not match. Clearing it below must bring up the
        // video tab's list, not the background list searched before.
        rig.state->setTab(MediaBinTab::video);
        QCOMPARE(names(rig.state->shownItems()), QString());
        rig.library.setSearchQuery(QString());
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("v1"));
    }

    void aReorderKeepsHiddenItemsInPlaceAndMakesTheSortCustom()
    {
        BinRig rig;
        rig.state->setSource(QUrl::fromLocalFile(rig.folder.path()));
        rig.state->setSortRaw(QStringLiteral("name"));
        // Starts from descending names, the reverse of the order committed below, so the commit
        // really moves something and the change of sort to custom can be seen.
        rig.state->setSortDescending(true);
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("f-pic f-clip"));
        QVERIFY(rig.state->commitOrder({rig.item("f-clip").id, rig.item("f-pic").id}));
        QCOMPARE(rig.state->sortRaw(), QStringLiteral("custom"));
        QCOMPARE(rig.state->mediaOrder().orders().value(rig.state->orderKey()),
                 QStringList({rig.item("f-clip").id, rig.item("f-pic").id}));
        // Checked with no wait in between: the order is already on disk when commitOrder returns,
        // unlike a sort choice, which needs a flush.
        QVERIFY(QFile::exists(rig.dir.filePath("media-order.json")));
    }

    // A sort choice is shown at once and stored off the GUI thread; one the
    // disk refuses is taken back, and the list sorted as the next start will.
    void aSortChoiceTheDiskRefusesIsTakenBack()
    {
        BinRig rig;
        rig.state->setTab(MediaBinTab::background);
        rig.state->setSortRaw(QStringLiteral("name"));
        // Puts name, ascending on disk before writing is blocked. That stored pair is what the
        // refused choice must fall back to.
        Settings::flush();
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b1 b2"));
        // The record of failed saves is shared by the whole process, so it is emptied before the
        // check, and again after it so that this provoked failure does not reach other tests.
        StoreHealth::shared().reset();
        QSignalSpy itemsChanged(rig.state.get(), &MediaBinState::itemsChanged);
        {
            // With a file size limit of zero the settings cannot be written. The limit holds only
            // inside this block, and the check that it is active keeps the test from passing on a
            // write that was never blocked.
            test::FileSizeLimit noRoom(0);
            QVERIFY(noRoom.isActive());
            rig.state->setSortDescending(true);
            QVERIFY(rig.state->sortDescending());
            QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b2 b1"));
            // The flush must happen inside the block, so that the pending write meets the limit.
            // Once it returns the refusal has been handled, and the checks below need no waiting.
            Settings::flush();
        }

        QVERIFY(!rig.state->sortDescending());
        QCOMPARE(rig.state->sortRaw(), QStringLiteral("name"));
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b1 b2"));
        // One signal for showing the new choice and one for taking it back. The spy was made after
        // the setup, so the earlier tab and sort changes are not counted.
        QCOMPARE(itemsChanged.size(), 2);
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{QStringLiteral("설정")});
        StoreHealth::shared().reset();
        // A later choice with room is kept, by the next bin too.
        rig.state->setSortDescending(true);
        Settings::flush();
        // Reads the stored value through a fresh QSettings instead of asking the state, which
        // would report the choice even if it had not been saved.
        QCOMPARE(QSettings().value(MediaBinKeys::sortDescending.name()).toBool(), true);
    }

    void aReorderThatCannotBePlacedStoresNothing()
    {
        BinRig rig;
        rig.state->setSortRaw(QStringLiteral("size"));
        rig.state->setTab(MediaBinTab::background);
        // An id that is not shown cannot take a place among the items.
        const QStringList ids{rig.item("b1").id, rig.item("b1").id};
        // The list has the right length, two ids for two shown items, but names b1 twice and
        // leaves out b2. Comparing counts alone would accept it. The refusal must come before any
        // change, so the sort, the orders and the file are all checked below.
        QVERIFY(!rig.state->commitOrder(ids));
        QCOMPARE(rig.state->sortRaw(), QStringLiteral("size"));
        QVERIFY(rig.state->mediaOrder().orders().isEmpty());
        QVERIFY(!QFile::exists(rig.dir.filePath("media-order.json")));
    }

    void aReorderOfAPlaylistRewritesItsOwnOrder()
    {
        BinRig rig;
        const MediaPlaylists::Playlist list = rig.playlists.create(QStringLiteral("예배"));
        // One item for each of three tabs, so that any tab shows at most one of them and the
        // playlist always holds entries hidden from view.
        for (const char* name : {"a1", "v1", "b1"})
            rig.playlists.add(rig.item(QString::fromUtf8(name)), list.id);
        rig.state->togglePlaylist(list.id);
        rig.state->setTab(MediaBinTab::background);
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("b1"));
        rig.state->setTab(MediaBinTab::video);
        QCOMPARE(names(rig.state->shownItems()), QStringLiteral("v1"));
        rig.state->setSource(QUrl::fromLocalFile(rig.folder.path()));
        QVERIFY(!rig.playlists.selectedID()); // a source ends the playlist selection
        // A source and a playlist exclude each other. The source set above ended the selection, so
        // this toggle selects the list again and in turn clears the source.
        rig.state->togglePlaylist(list.id);
        QVERIFY(!rig.state->source());
        rig.state->setTab(MediaBinTab::background);
        // Only b1 is shown and committed, yet the playlist must keep its three paths: a1 and v1
        // are hidden by the tab, not removed. The order goes into the playlist, so the media order
        // store stays empty.
        QVERIFY(rig.state->commitOrder({rig.item("b1").id}));
        QCOMPARE(rig.playlists.selected()->paths.size(), 3);
        QVERIFY(rig.state->mediaOrder().orders().isEmpty());
    }

    void activation_data()
    {
        // An empty string in one of the four cue columns means that this slot must hold nothing.
        // Each row thus also checks that a click leaves the other slots alone.
        QTest::addColumn<MediaBinTab>("tab");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("stagedBackground");
        QTest::addColumn<QString>("stagedMedia");
        QTest::addColumn<QString>("help");
        QTest::newRow("background, direct") << MediaBinTab::background << Mode::direct << "b2" << false << "b2"
                                            << ""
                                            << ""
                                            << ""
                                            << "클릭하면 가사 뒤 배경으로 깔립니다 (음소거·반복)";
        QTest::newRow("background, preview") << MediaBinTab::background << Mode::previewProgram << "b2" << false << ""
                                             << ""
                                             << "b2"
                                             << ""
                                             << "클릭하면 프리뷰에 대기합니다 · TAKE로 배경 교체";
        QTest::newRow("video, direct") << MediaBinTab::video << Mode::direct << "v1" << false << ""
                                       << "v1"
                                       << ""
                                       << ""
                                       << "클릭하면 소리와 함께 단독 송출됩니다 (자막 대체)";
        QTest::newRow("image, preview") << MediaBinTab::image << Mode::previewProgram << "i1" << false << ""
                                        << ""
                                        << ""
                                        << "i1"
                                        << "클릭하면 프리뷰에 대기합니다 · TAKE로 자막을 대체하고 송출";
        // The lock stops the click from reaching any output, so all four slots stay empty, while
        // the help text is the same as in the unlocked row: it depends on tab and mode only.
        QTest::newRow("background, direct, locked") << MediaBinTab::background << Mode::direct << "b2" << true << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "클릭하면 가사 뒤 배경으로 깔립니다 (음소거·반복)";
    }

    void activation()
    {
        QFETCH(MediaBinTab, tab);
        QFETCH(Mode, mode);
        QFETCH(QString, item);
        QFETCH(bool, locked);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QString, stagedBackground);
        QFETCH(QString, stagedMedia);
        QFETCH(QString, help);
        BinRig rig;
        LiveController& live = *rig.live.live;
        live.setOutputMode(mode);
        if (locked)
            live.toggleOutputLock();
        rig.state->setTab(tab);
        rig.state->activate(rig.item(item));
        // Reduces a cue to the base name of its file, and an absent cue to an empty string, so
        // that slots compare directly with the columns.
        const auto name = [](const std::optional<MediaCue>& cue) {
            return cue ? QFileInfo(cue->url.toLocalFile()).completeBaseName() : QString();
        };
        QCOMPARE(name(live.backgroundMedia()), background);
        QCOMPARE(name(live.foregroundMedia()), foreground);
        QCOMPARE(name(live.stagedBackground()), stagedBackground);
        QCOMPARE(name(live.stagedMedia()), stagedMedia);
        // Only cues that take the place of the lyrics are checked for their ending. At most one of
        // the two columns is filled in a row: for "video, direct" foreground is "v1", so the live
        // cue is taken; for "image, preview" it is empty, so the staged one is.
        if (!foreground.isEmpty() || !stagedMedia.isEmpty()) {
            const auto& cue = foreground.isEmpty() ? live.stagedMedia() : live.foregroundMedia();
            QCOMPARE(cue->endBehavior, MediaCue::EndBehavior::holdLastFrame);
        }
        QCOMPARE(rig.state->selection(), std::optional(rig.item(item))); // selected even when refused
        QCOMPARE(rig.state->clickHelp(), help);
    }

    void menus_data()
    {
        // In an outline "---" stands for a separator, brackets hold a submenu's entries, and a
        // minus marks an entry that cannot be chosen. For b2 that is the background shelf, where
        // it already lies; for f-pic both targets are barred.
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("withPlaylist");
        QTest::addColumn<QStringList>("outline");
        const QString tail = QStringLiteral("파일 관리자에서 보기");
        QTest::newRow("video on the background shelf")
            << "b2" << false
            << QStringList{"배경으로 지정", "옮기기[-배경,영상]", "---", "#단독 송출", "끝나면 마지막 프레임 유지",
                           "끝나면 블랙",   "반복 재생",          "---", tail};
        QTest::newRow("picture in a linked folder cannot move") << "f-pic" << false
                                                                << QStringList{"배경으로 지정",
                                                                               "옮기기[-배경,-이미지]",
                                                                               "---",
                                                                               "#단독 송출",
                                                                               "끝나면 마지막 프레임 유지",
                                                                               "끝나면 블랙",
                                                                               "반복 재생",
                                                                               "---",
                                                                               tail};
        // The entry for removing from this list depends on a playlist being selected: menus()
        // selects one but never adds a1 to it.
        QTest::newRow("music with a playlist selected")
            << "a1" << true
            << QStringList{"지금 재생", "대기열에 추가", "재생목록에 추가[예배]", "이 목록에서 제거", "---", tail};
    }

    void menus()
    {
        QFETCH(QString, item);
        QFETCH(bool, withPlaylist);
        QFETCH(QStringList, outline);
        BinRig rig;
        if (withPlaylist)
            rig.state->togglePlaylist(rig.playlists.create(QStringLiteral("예배")).id);
        QCOMPARE(MediaItemMenu::outline(rig.state->menu(rig.item(item))), outline);
    }

    void summaries_data()
    {
        QTest::addColumn<int>("copied");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << 0 << QStringList{} << "가져올 파일이 없습니다";
        QTest::newRow("copied and one skipped")
            << 2 << QStringList{"a.txt"} << "2개 복사됨 · a.txt: 지원하지 않는 형식";
        // At most three skipped files are named and the rest are counted: five skipped gives three
        // names and "외 2개", two more.
        QTest::newRow("five skipped")
            << 0 << QStringList{"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}
            << "1.txt: 지원하지 않는 형식 · 2.txt: 지원하지 않는 형식 · 3.txt: 지원하지 않는 형식 · 외 2개 건너뜀";
    }

    void summaries()
    {
        QFETCH(int, copied);
        QFETCH(QStringList, skipped);
        QFETCH(QString, expected);
        // These paths need not exist, since the summary is made from the two lists alone: the
        // copies give a number, the skips a file name and a reason each.
        QList<QUrl> copies;
        for (int i = 0; i < copied; ++i)
            copies.append(QUrl::fromLocalFile(QStringLiteral("/m/c%1.mp4").arg(i)));
        QList<MediaLibrary::Skip> skips;
        for (const QString& name : skipped)
            skips.append({QUrl::fromLocalFile("/in/" + name), QStringLiteral("지원하지 않는 형식")});
        QCOMPARE(MediaBinTexts::importSummary(copies, skips), expected);
    }

    void droppedFoldersAreLinkedAndCountedOnlyWhenNew()
    {
        BinRig rig;
        QTemporaryDir second;
        // One folder is new and the other was already linked by the rig. So the library ends with
        // two links, the summary counts one and names the other as already linked, and the source
        // moves to the new one.
        rig.state->importDropped({QUrl::fromLocalFile(second.path()), QUrl::fromLocalFile(rig.folder.path())});
        QCOMPARE(rig.state->source(), std::optional(QUrl::fromLocalFile(second.path())));
        QCOMPARE(rig.library.linkedFolders().size(), 2);
        QCOMPARE(*rig.state->importSummary(), QStringLiteral("1개 폴더를 연결했습니다. 파일은 복사하지 않습니다. · ") +
                                                  QFileInfo(rig.folder.path()).fileName() +
                                                  QStringLiteral(": 이미 연결된 폴더"));
    }

    void anImportSwitchesToTheTabOfItsFirstCopy()
    {
        BinRig rig;
        rig.state->setTab(MediaBinTab::image);
        const QUrl landed = QUrl::fromLocalFile(MediaLibrary::storeSubfolder(MediaShelf::background).toLocalFile() +
                                                QStringLiteral("/new.mp4"));
        // The result is handed over directly and new.mp4 is never written, so the tab can only
        // come from the URL. Its folder decides: an mp4 on the background shelf opens the
        // background tab, not the video tab.
        rig.state->finishImport({{landed}, {}});
        QCOMPARE(rig.state->tab(), MediaBinTab::background);
        QCOMPARE(*rig.state->importSummary(), QStringLiteral("1개 복사됨"));
    }

    // The summary names three files left out; the state keeps them all, in
    // order, until another summary (a folder link) or none replaces it.
    void everySkippedFileIsKeptWithTheSummary()
    {
        BinRig rig;
        QList<MediaLibrary::Skip> skipped;
        for (int i = 1; i <= 5; ++i)
            skipped.append(
                {QUrl::fromLocalFile(QStringLiteral("/in/문서%1.txt").arg(i)), QStringLiteral("지원하지 않는 형식")});
        rig.state->finishImport({{}, skipped});
        QCOMPARE(*rig.state->importSummary(),
                 QStringLiteral("문서1.txt: 지원하지 않는 형식 · 문서2.txt: 지원하지 않는 형식 · "
                                "문서3.txt: 지원하지 않는 형식 · 외 2개 건너뜀"));
        // The summary stops after three names, but the kept list must still reach the fifth file,
        // which the next check reads from its end.
        QCOMPARE(rig.state->importSkipped(), skipped);
        QCOMPARE(MediaBinTexts::skippedLines(rig.state->importSkipped()).last(),
                 QStringLiteral("문서5.txt: 지원하지 않는 형식"));

        QTemporaryDir folder;
        rig.state->importDropped({QUrl::fromLocalFile(folder.path())});
        QVERIFY(rig.state->importSummary()->endsWith(QStringLiteral("파일은 복사하지 않습니다.")));
        QVERIFY(rig.state->importSkipped().isEmpty());

        // Fills the skipped list again, because the folder link has just emptied it. Removing the
        // summary must then clear the list even though skipped files are passed along with it.
        rig.state->finishImport({{}, skipped});
        rig.state->setImportSummary(std::nullopt, skipped);
        QVERIFY(rig.state->importSkipped().isEmpty());
    }

    void aNewPlaylistIsNamedAndSelected()
    {
        BinRig rig;
        // Starts from a linked folder so that the last check can show the new playlist replacing
        // the source.
        rig.state->setSource(QUrl::fromLocalFile(rig.folder.path()));
        // A name of spaces only is refused: no id is returned and no playlist is left behind.
        QVERIFY(!rig.state->createPlaylist(QStringLiteral("  ")));
        QVERIFY(rig.playlists.playlists().isEmpty());
        const std::optional<QUuid> made = rig.state->createPlaylist(QStringLiteral("성탄"));
        QVERIFY(made);
        QCOMPARE(rig.playlists.selectedID(), made);
        QCOMPARE(rig.playlists.selected()->name, QStringLiteral("성탄"));
        QVERIFY(!rig.state->source());
    }

    void theWarmUpFollowsTheSetOfVideosNotTheirNumber()
    {
        BinRig rig;
        rig.state->appear();
        QCOMPARE(rig.prewarms.size(), 1);
        // The three videos of the whole library, b2, v1 and f-clip, whatever tab or source is
        // shown. Pictures and music are not warmed.
        QCOMPARE(rig.prewarms.first().size(), 3);
        // One video replaced by another: the count stays, the set does not.
        QFile::remove(rig.folder.filePath("f-clip.mp4"));
        touch(rig.folder.filePath("f-other.mp4"));
        // The spy is made before the rescan starts so that its signal cannot be missed. The
        // warm-up may come after that signal, hence the retrying comparison below.
        QSignalSpy scanned(&rig.library, &MediaLibrary::rescanFinished);
        rig.library.rescan();
        QVERIFY(scanned.wait(10000));
        QTRY_COMPARE(rig.prewarms.size(), 2);
        QVERIFY(rig.prewarms.last().contains(QUrl::fromLocalFile(rig.folder.filePath("f-other.mp4"))));
        // A rescan that changes nothing warms nothing.
        rig.library.rescan();
        QVERIFY(scanned.wait(10000));
        QCOMPARE(rig.prewarms.size(), 2);
    }

    void theStorageFolderWithItsDiskMissing()
    {
        BinRig rig;
        QTemporaryDir elsewhere;
        // A path inside a temporary folder that is never created, so it looks like a media disk
        // that is not attached.
        const QString gone = elsewhere.filePath("unplugged");
        QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(gone)));
        int opened = 0;
        // Counts its calls and always reports success, so the missing disk outcome cannot come
        // from a failed opening.
        const auto open = [&opened](const QUrl&) { return ++opened > 0; };
        QCOMPARE(rig.state->openStorageFolder(open), MediaBinState::StorageFolderOutcome::mediaDiskMissing);
        QCOMPARE(opened, 0);
        // The missing folder must not be created: that would make an empty store appear where the
        // disk belongs.
        QVERIFY(!QFileInfo::exists(gone));
        QCOMPARE(rig.state->mainArea(), MediaBinState::MainArea::missingDisk);
        // The sharing page takes precedence over the notice of the missing disk, which still
        // applies at this point.
        rig.state->setShowsSharing(true);
        QCOMPARE(rig.state->mainArea(), MediaBinState::MainArea::sharing);
    }
};

// Supplies the main function that creates the application object and runs the slots. The moc file
// has to be included after it because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_MAIN(tst_MediaBinState)
#include "tst_MediaBinState.moc"
