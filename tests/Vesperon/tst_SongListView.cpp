// The song list over a real library: the open mark, the row tags, the footer
// while loading and after, the row menu for zero, one and two playlists,
// trashing a song and the drop outline.

#include "../Support/SongFixtures.h"

#include <Platform/Storage/FileIO.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <Vesperon/Library/SongListModel.h>
#include <Vesperon/Library/SongListView.h>
#include <Vesperon/Library/SongRowDelegate.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// Writes a song of one group and one slide to `path`, whose folder must exist already. The title
// is the file name without its last suffix, so "나의 등대.vesperon" becomes "나의 등대". Empty lyrics
// leave out the text box altogether, which is how a song with pictures alone is made.
void writeSong(const QString& path, const QString& lyrics, const QStringList& pictures = {},
               std::optional<QString> category = std::nullopt)
{
    QList<SlideElement> elements;
    if (!lyrics.isEmpty())
        elements.append(textBox({StyledRun{lyrics, textStyle(QStringLiteral("Noto Sans CJK KR"))}}));
    // A picture's name is P and the last five characters of its path: "있는.png" gives "P는.png".
    // "없는.png" gives the same name, so names do not tell pictures apart.
    for (const QString& picture : pictures)
        elements.append(std::make_shared<Picture>(QStringLiteral("P") + picture.right(5), RVRect3D{},
                                                  QUrl::fromLocalFile(picture), MediaCue::Fit::fill, 1.0));
    SongPtr song = songWith({groupWith({slideWith(elements)})}, QSizeF(1920, 1080), QFileInfo(path).completeBaseName(),
                            QUrl::fromLocalFile(path));
    // The category has to be set before write, or the file would not carry it.
    song->category = std::move(category);
    song->write(QUrl::fromLocalFile(path));
}

// Builds the playlist file's text, "[]" for no names. Ids are derived from the index, so they
// differ within a list and stay the same from run to run. Names go in unescaped and must hold no
// quote or backslash.
QString playlistsJson(const QStringList& names)
{
    QStringList objects;
    for (int i = 0; i < names.size(); ++i)
        objects << QStringLiteral(R"({"id":"%1","name":"%2","items":[]})")
                       .arg(QUuid::createUuidV5(QUuid(), QString::number(i)).toString(QUuid::WithoutBraces),
                            names.at(i));
    return u'[' + objects.join(u',') + u']';
}

// A song list over three songs and a playlist file in a temporary folder, with actions that only
// record their calls. Members are destroyed in reverse order, so the view goes before the stores
// it was given, and the folder goes last. The actions capture `this`, so a Rig must stay where it
// was built.
struct Rig {
    QTemporaryDir dir;
    QString songs = dir.filePath(QStringLiteral("곡"));
    std::unique_ptr<LibraryStore> library;
    std::unique_ptr<PlaylistStore> playlists;
    std::unique_ptr<SongListView> view;
    QList<QString> deleted;
    bool deleteSucceeds = true;
    int selectionClears = 0;
    QList<QPair<QString, QUuid>> added;

    // The three songs cover three cases: lyrics with a category, a picture whose file exists, and
    // a picture whose file is missing. The library is left unloaded, so a test can watch the
    // loading itself or call load().
    Rig(const QStringList& playlistNames = {})
    {
        QDir().mkpath(songs);
        const QString picture = dir.filePath(QStringLiteral("있는.png"));
        // These three bytes are no real image; the tests need only a file at this path.
        FileIO::writeAtomically(picture, "png");
        writeSong(QDir(songs).filePath(QStringLiteral("나의 등대.vesperon")), QStringLiteral("주는 나의 등대"), {},
                  QStringLiteral("찬양"));
        writeSong(QDir(songs).filePath(QStringLiteral("슬라이드.vesperon")), QString(), {picture});
        writeSong(QDir(songs).filePath(QStringLiteral("빈 문서.vesperon")), QString(),
                  {dir.filePath(QStringLiteral("없는.png"))});
        const QString playlistFile = dir.filePath(QStringLiteral("service-playlists.json"));
        FileIO::writeAtomically(playlistFile, playlistsJson(playlistNames).toUtf8());
        playlists = std::make_unique<PlaylistStore>(QUrl::fromLocalFile(playlistFile), QUrl::fromLocalFile(songs));
        playlists->load();
        library = std::make_unique<LibraryStore>(QUrl::fromLocalFile(songs), nullptr,
                                                 dir.filePath(QStringLiteral("index.json")));
        view = std::make_unique<SongListView>(*library, playlists.get(), nullptr);
        SongListView::Actions actions;
        // Stands in for the deletion: it notes the title and answers with `deleteSucceeds`, but
        // leaves the song's file on disk.
        actions.deleteSong = [this](const LibraryItemPtr& item) {
            deleted << item->info.title;
            return deleteSucceeds;
        };
        actions.clearSlideSelection = [this] { ++selectionClears; };
        actions.addToPlaylist = [this](const LibraryItemPtr& item, const QUuid& id) {
            added.append({item->info.title, id});
        };
        view->setActions(std::move(actions));
        view->resize(300, 600);
    }

    // Reloads and returns false if nothing is published within five seconds. The wait counts only
    // signals that arrive after it begins, so it relies on `published` coming from the event loop,
    // not from inside reload().
    bool load()
    {
        QSignalSpy published(library.get(), &LibraryStore::published);
        library->reload();
        return published.wait(5000);
    }

    // Looks the label up by object name; a name that is not in the view would be a null
    // dereference, not a failed check.
    QString label(const char* name) const { return view->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // isVisibleTo asks whether the widget would be visible if the view were, so this also works in
    // tests that never show the view.
    bool shows(const char* name) const
    {
        return view->findChild<QWidget*>(QString::fromLatin1(name))->isVisibleTo(view.get());
    }
    QStringList rows() const
    {
        QStringList titles;
        for (int row = 0; row < view->model().rowCount(); ++row)
            titles << view->model().item(row)->info.title;
        return titles;
    }
    // Returns null when no title matches. Callers use the result directly, so the title must be
    // one the constructor wrote.
    LibraryItemPtr itemTitled(const QString& title) const
    {
        for (const LibraryItemPtr& item : library->items())
            if (item->info.title == title)
                return item;
        return nullptr;
    }
};

// Flattens a menu into one string per entry so a whole menu can be compared at once. A separator
// becomes a dash, a submenu lists its entries after ▸ with bars between them, and a disabled plain
// entry gets "(꺼짐)". Disabled entries inside a submenu are not marked.
QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("—");
        else if (action->menu())
            texts << action->text() + QStringLiteral(" ▸ ") + [&] {
                QStringList inner;
                for (QAction* sub : action->menu()->actions())
                    inner << sub->text();
                return inner.join(u'|');
            }();
        else
            texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (꺼짐)"));
    }
    return texts;
}

} // namespace

// Each test builds its own Rig, so files, counters and recorded calls start afresh and the tests
// can run in any order.
class tst_SongListView : public QObject {
    Q_OBJECT

private slots:
    void footerWhileLoadingAndAfter()
    {
        Rig rig;
        rig.view->show();
        rig.library->reload();
        // No event loop has run since reload(), so the view is still caught in its loading state;
        // the QTRY below lets the load finish.
        QVERIFY(rig.shows("libraryLoading"));
        QVERIFY(!rig.shows("libraryTotal"));
        QVERIFY(!rig.shows("libraryEmptyCount"));
        QTRY_VERIFY(!rig.library->isLoading());
        QVERIFY(!rig.shows("libraryLoading"));
        QCOMPARE(rig.label("libraryTotal"), QStringLiteral("전체 3곡"));
        QVERIFY(rig.shows("libraryEmptyCount"));
        // The one song without content is "빈 문서", whose only picture has no file behind it.
        QCOMPARE(rig.label("libraryEmptyCount"), QStringLiteral("· 내용 없음 1개"));
        QCOMPARE(rig.label("libraryCount"), QStringLiteral("3곡"));

        // A category narrows the count beside the menu; the footer keeps the library's total.
        auto* picker = rig.view->findChild<QComboBox*>(QStringLiteral("categoryPicker"));
        QCOMPARE(picker->itemText(0), QStringLiteral("전체 분류"));
        QCOMPARE(picker->itemText(1), QStringLiteral("찬양"));
        rig.library->setSelectedCategory(QStringLiteral("찬양"));
        // Filtering ends later than the call that starts it, so the rows are read only once it is
        // over.
        QTRY_VERIFY(!rig.library->isFiltering());
        QCOMPARE(rig.rows(), QStringList{QStringLiteral("나의 등대")});
        QCOMPARE(rig.label("libraryCount"), QStringLiteral("1곡"));
        QCOMPARE(rig.label("libraryTotal"), QStringLiteral("전체 3곡"));
    }

    void rowTagsAndOpenMark()
    {
        Rig rig;
        QVERIFY(rig.load());
        using Kind = SongRowDelegate::Tag::Kind;
        const auto kinds = [&rig](const QString& title) {
            QList<Kind> result;
            for (const SongRowDelegate::Tag& tag : SongRowDelegate::detailTags(rig.itemTitled(title)->info))
                result << tag.kind;
            return result;
        };
        QCOMPARE(kinds(QStringLiteral("나의 등대")), (QList<Kind>{Kind::category, Kind::slides}));
        QCOMPARE(kinds(QStringLiteral("슬라이드")), (QList<Kind>{Kind::slides, Kind::images}));
        // A missing picture still counts as an image; the noContent tag is added beside it.
        QCOMPARE(kinds(QStringLiteral("빈 문서")), (QList<Kind>{Kind::slides, Kind::images, Kind::noContent}));
        QCOMPARE(SongRowDelegate::detailTags(rig.itemTitled(QStringLiteral("슬라이드"))->info).at(0).text,
                 QStringLiteral("1장"));

        SongListModel& model = rig.view->model();
        const auto openRows = [&model] {
            QList<int> rows;
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.data(model.index(row), SongListModel::isOpenRole).toBool())
                    rows << row;
            return rows;
        };
        QVERIFY(openRows().isEmpty());
        rig.view->setOpenID(rig.itemTitled(QStringLiteral("슬라이드"))->info.id);
        // indexOf returns a wider type than int, and the braces refuse a narrowing conversion,
        // hence the cast.
        QCOMPARE(openRows(), QList<int>{int(rig.rows().indexOf(QStringLiteral("슬라이드")))});
        // The spy starts after the first setOpenID, so it counts only the move from one open row
        // to another.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        rig.view->setOpenID(rig.itemTitled(QStringLiteral("나의 등대"))->info.id);
        QCOMPARE(openRows(), QList<int>{int(rig.rows().indexOf(QStringLiteral("나의 등대")))});
        QCOMPARE(changed.size(), 2); // the old row and the new one, no reset

        // Dragging a row carries its file.
        std::unique_ptr<QMimeData> drag(model.mimeData({model.index(0)}));
        QCOMPARE(drag->urls(), QList<QUrl>{model.item(0)->info.url});

        // The model resets only when the filtered list changes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The query is empty already, so setting it again must not reset the model.
        rig.library->setSearchQuery(QString());
        QCOMPARE(resets.size(), 0);
        // These are the initial consonants of 나의 등대: ㄴ, ㅇ, ㄷ, ㄷ, with the space left out. No other
        // title matches, so three rows become one in a single reset.
        rig.library->setSearchQuery(QStringLiteral("ㄴㅇㄷㄷ"));
        QTRY_VERIFY(!rig.library->isFiltering());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(rig.rows(), QStringList{QStringLiteral("나의 등대")});
    }

    // Qt Test calls this first and then runs rowMenuForPlaylists once per row. The column names
    // must match the QFETCH names there.
    void rowMenuForPlaylists_data()
    {
        QTest::addColumn<QStringList>("playlists");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("none") << QStringList{}
                              << QStringList{QStringLiteral("플레이리스트를 먼저 만드세요 (꺼짐)"), QStringLiteral("—"),
                                             QStringLiteral("삭제")};
        QTest::newRow("one") << QStringList{QStringLiteral("주일 1부")}
                             << QStringList{QStringLiteral("'주일 1부'에 추가"), QStringLiteral("—"),
                                            QStringLiteral("삭제")};
        QTest::newRow("two") << QStringList{QStringLiteral("주일 1부"), QStringLiteral("수요 예배")}
                             << QStringList{QStringLiteral("플레이리스트에 추가 ▸ 주일 1부|수요 예배"),
                                            QStringLiteral("—"), QStringLiteral("삭제")};
    }

    void rowMenuForPlaylists()
    {
        QFETCH(QStringList, playlists);
        QFETCH(QStringList, menu);
        Rig rig(playlists);
        QVERIFY(rig.load());
        const LibraryItemPtr item = rig.itemTitled(QStringLiteral("나의 등대"));
        // The menu is built without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QMenu> built(rig.view->rowMenu(item, nullptr));
        QCOMPARE(menuTexts(*built), menu);
        if (playlists.size() == 2) {
            // Picks the second playlist, not the first, so an action that always passed the first
            // id would fail the check below.
            built->actions().first()->menu()->actions().at(1)->trigger();
            QCOMPARE(rig.added.size(), 1);
            QCOMPARE(rig.added.first().first, QStringLiteral("나의 등대"));
            QCOMPARE(rig.added.first().second, rig.playlists->playlists().at(1).id);
        }
    }

    // Triggers the same delete entry twice, first with the deletion refused and then with it
    // granted. A refusal must leave both the rows and the slide selection alone.
    void trashRemovesTheRowAndClearsTheSelection()
    {
        Rig rig;
        QVERIFY(rig.load());
        const LibraryItemPtr item = rig.itemTitled(QStringLiteral("빈 문서"));
        rig.deleteSucceeds = false;
        std::unique_ptr<QMenu> menu(rig.view->rowMenu(item, nullptr));
        menu->actions().last()->trigger();
        QCOMPARE(rig.deleted, QStringList{QStringLiteral("빈 문서")});
        QCOMPARE(rig.rows().size(), 3);
        QCOMPARE(rig.selectionClears, 0);

        rig.deleteSucceeds = true;
        menu->actions().last()->trigger();
        // Nothing is reloaded here: the row goes within the trigger itself, since the recorded
        // action removes no file.
        QVERIFY(!rig.rows().contains(QStringLiteral("빈 문서")));
        QCOMPARE(rig.library->items().size(), 2);
        QCOMPARE(rig.selectionClears, 1);
        QCOMPARE(rig.label("libraryTotal"), QStringLiteral("전체 2곡"));
        // The deleted song was the only one without content, so its count disappears from the
        // footer.
        QVERIFY(!rig.shows("libraryEmptyCount"));
    }

    void hoveringFilesOutlineTheColumn()
    {
        Rig rig;
        rig.view->show();
        // isVisible is true only when the parents are shown as well, so the window must be up
        // before the outline is checked.
        QVERIFY(QTest::qWaitForWindowExposed(rig.view.get()));
        QWidget* outline = rig.view->findChild<QWidget*>(QStringLiteral("libraryDropOutline"));
        QVERIFY(!outline->isVisible());
        // The event keeps only a pointer to this data, so the data must outlive it.
        QMimeData data;
        // No such file exists in the folder; the drag is accepted on its URL alone.
        data.setUrls({QUrl::fromLocalFile(rig.dir.filePath(QStringLiteral("a.pro6")))});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.view.get(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(rig.view->isDropTargeted());
        QVERIFY(outline->isVisible());
        // The outline covers the whole view, not just the list inside it.
        QCOMPARE(outline->geometry(), rig.view->rect());
        QDragLeaveEvent leave;
        QApplication::sendEvent(rig.view.get(), &leave);
        QVERIFY(!rig.view->isDropTargeted());
        QVERIFY(!outline->isVisible());
    }
};

QTEST_MAIN(tst_SongListView)
#include "tst_SongListView.moc"
