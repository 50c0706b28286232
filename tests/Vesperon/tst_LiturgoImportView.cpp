// The service-order import sheet under the offscreen platform, with the
// secret store in memory and a fake Liturgo on 127.0.0.1: which pane shows
// in each state, the counts line, importing and importing again, the code
// the form stores, and loads that overlap.
#include <Vesperon/Playlists/LiturgoImportView.h>

#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/PlaylistStore.h>

#include <Platform/Settings/SecretStore.h>
#include <Platform/Settings/Settings.h>
#include <SongKit/Model/SongCodec.h>
#include <Support/FakeHttpServer.h>
#include <Support/SongFixtures.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;
using vesperon::test::FakeHttpServer;
using vesperon::test::HttpRequest;
using vesperon::test::HttpResponse;
using Pane = LiturgoImportView::Pane;

namespace {

// These two names must match the ones the view uses for the secret store: storeCode() writes under
// them and the view has to find the code there.
const QString service = QStringLiteral("app.vesperon.liturgo");
const QString account = QStringLiteral("church-token");

// Six song elements, two of which the library lacks, and a prayer.
QByteArray feedOf(const QString& church, const QByteArray& songs = R"(
    {"position":1,"kind":"song","title":"","song":{"id":"1","title":"은혜"}},
    {"position":2,"kind":"song","title":"","song":{"id":"2","title":"305장 나 같은 죄인"}},
    {"position":3,"kind":"prayer","title":"기도"},
    {"position":4,"kind":"song","title":"","note":"조용히","song":{"id":"3","title":"주 사랑"}},
    {"position":5,"kind":"song","title":"","song":{"id":"4","title":"없는 곡"}},
    {"position":6,"kind":"song","title":"","song":{"id":"5","title":"Amazing Grace!"}},
    {"position":7,"kind":"song","title":"","song":{"id":"6","title":"또 없는 곡"}})")
{
    // The name and the items are pasted in without JSON escaping, so a church name here must not
    // hold quotes or backslashes. Noon UTC is still 8 March in any zone less than twelve hours
    // ahead, which suits the "3/8" expected in the playlist's name.
    return R"({"church":{"id":"c","name":")" + church.toUtf8() +
           R"("},"services":[{"id":"s1","name":"주일 예배","startsAt":"2026-03-08T12:00:00Z","updatedAt":1,"items":[)" +
           songs + "]}]}";
}

// Later members are built from earlier ones: the folder gives the root, the root gives the song
// path, and both go into the playlist store. The view comes last and so is destroyed first. It is
// also a child of the sheet, which would otherwise delete it before the unique_ptr did.
struct Rig {
    QTemporaryDir dir;
    QString root = dir.path() + QLatin1Char('/');
    QString songs = root + QStringLiteral("songs");
    PlaylistStore playlists{QUrl::fromLocalFile(root + QStringLiteral("service-playlists.json")),
                            QUrl::fromLocalFile(songs)};
    std::unique_ptr<LibraryStore> library;
    InMemorySecretStore secrets;
    QNetworkAccessManager network;
    FakeHttpServer server;
    QDialog sheet;
    std::unique_ptr<LiturgoImportView> view;

    Rig()
    {
        QDir().mkpath(songs);
        // Each file tries one kind of match against the feed: the same title, a title behind a
        // hymn number ("305장 나 같은 죄인"), a title longer than the one asked for ("주 사랑"), and one
        // that differs by punctuation ("Amazing Grace!"). The feed's other two songs have no file.
        for (const QString& title : {QStringLiteral("은혜"), QStringLiteral("나 같은 죄인"),
                                     QStringLiteral("주 사랑하는 자"), QStringLiteral("Amazing Grace")})
            SongCodec::write(*test::songWith({test::groupWith({test::slideWith({})})}),
                             QUrl::fromLocalFile(songs + QLatin1Char('/') + title + QStringLiteral(".vesperon")));
        // Created after the files are written, and reloaded with the spy already attached, so the
        // view meets a library that has finished its scan.
        library = std::make_unique<LibraryStore>(QUrl::fromLocalFile(songs));
        QSignalSpy published(library.get(), &LibraryStore::published);
        library->reload();
        // A failing QVERIFY returns from the function it stands in. Inside a lambda it records the
        // failure and the constructor still goes on to set the address and the handler.
        [&] { QVERIFY(published.wait(5000)); }();
        [&] { QVERIFY(Settings::set(QStringLiteral("liturgoServer"), server.url().toString())); }();
        // The default answer; a case that needs another one replaces the handler before it creates
        // the view.
        server.handler = [](const HttpRequest&) { return HttpResponse::json(feedOf(QStringLiteral("새빛교회"))); };
    }
    // Settings outlive the rig, unlike its folder and its in-memory secrets, so the address is
    // taken out again for the next case.
    ~Rig() { (void)Settings::remove(QStringLiteral("liturgoServer")); }

    // Has to run before open() when the case is about a stored code, because the view looks for
    // one as it starts.
    void storeCode(const QByteArray& code) { QVERIFY(secrets.write(service, account, code).ok); }

    // Opens the sheet and waits until it has read the code (and loaded, with one).
    void open()
    {
        // The spy can only be attached once the view exists, so this relies on the view settling
        // from the event loop and not inside its constructor.
        view = std::make_unique<LiturgoImportView>(&sheet, playlists, *library, secrets, network);
        QSignalSpy settled(view.get(), &LiturgoImportView::settled);
        QVERIFY(settled.wait(10000));
    }

    // Gives null when no child has both this type and this object name. label() dereferences the
    // result without a check.
    template <typename T> T* find(const char* name) const { return view->findChild<T*>(QString::fromLatin1(name)); }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    QPushButton* importButton() const { return find<QPushButton>("importButton"); }
    void waitSettled()
    {
        // Attached after the action that started the work, so it suits only work that ends later,
        // in the event loop. A signal sent during the action itself would be missed and the wait
        // would run out.
        QSignalSpy settled(view.get(), &LiturgoImportView::settled);
        QVERIFY(settled.wait(10000));
    }
};

} // namespace

// Every case builds its own Rig with a separate folder, secret store and server, so requests and
// playlists start empty each time.
class TestLiturgoImportView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("LiturgoImport"));
    }

    void firstUseShowsTheForm()
    {
        Rig rig;
        rig.open();
        QCOMPARE(rig.view->pane(), Pane::connectionForm);
        // Without a code there is nothing to ask the server with, so opening the sheet must not
        // send a request.
        QVERIFY(rig.server.requests.isEmpty());
        QCOMPARE(rig.find<QLineEdit>("serverField")->text(), rig.server.url().toString());
        // The address is already filled in from the settings; the missing code alone keeps the
        // button off.
        QVERIFY(!rig.find<QPushButton>("connectButton")->isEnabled());
        QCOMPARE(rig.sheet.size(), QSize(520, 460));
    }

    // "연결" stores the trimmed code and loads; blanks and line breaks alone never enable it.
    void connectStoresTheTrimmedCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("spaces around") << " \tltg_abc \n" << true;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("line breaks") << "\n\r\n " << false;
    }
    void connectStoresTheTrimmedCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        Rig rig;
        // An old code is stored first, so one row can show it being replaced and the others that
        // it is left untouched.
        rig.storeCode("ltg_old");
        rig.open();
        // With a stored code the view opens on the list, so the form has to be called up before
        // its fields are used.
        rig.view->editConnection();
        rig.find<QLineEdit>("tokenField")->setText(typed);
        QCOMPARE(rig.find<QPushButton>("connectButton")->isEnabled(), enabled);
        if (!enabled) {
            // Calls the method directly, past the disabled button, to show that connectAccount()
            // refuses blank input by itself. The short wait gives a wrongly started write or load
            // time to show.
            rig.view->connectAccount();
            QTest::qWait(50);
            QCOMPARE(rig.secrets.read(service, account).bytes, QByteArray("ltg_old"));
            QCOMPARE(rig.view->pane(), Pane::connectionForm);
            return;
        }
        // Opening already loaded once with the old code. Clearing that request lets the size of 1
        // below mean exactly one load after the click, and the header prove that it carried the
        // new code.
        rig.server.requests.clear();
        rig.find<QPushButton>("connectButton")->click();
        rig.waitSettled();
        QCOMPARE(rig.secrets.read(service, account).bytes, QByteArray("ltg_abc"));
        QCOMPARE(rig.view->pane(), Pane::serviceList);
        QCOMPARE(rig.server.requests.size(), 1);
        QCOMPARE(rig.server.requests[0].headers.value("authorization"), QByteArray("Bearer ltg_abc"));
    }

    void refusedCodeKeepsTheForm()
    {
        Rig rig;
        rig.open();
        // Makes the following writes fail with this text, which must then appear in the form
        // behind the view's own introduction.
        rig.secrets.failWrites(QStringLiteral("키링이 잠겨 있습니다"));
        rig.find<QLineEdit>("tokenField")->setText(QStringLiteral("ltg_new"));
        rig.view->connectAccount();
        rig.waitSettled();
        QCOMPARE(rig.view->pane(), Pane::connectionForm);
        QCOMPARE(rig.label("formProblem"), QStringLiteral("연결 코드를 저장하지 못했습니다: 키링이 잠겨 있습니다"));
        // A code that could not be stored must not be used either: no load follows the failed
        // write.
        QVERIFY(rig.server.requests.isEmpty());
    }

    void emptiedAddressRemovesTheKey()
    {
        Rig rig;
        // The default address is reached through the fake as a proxy: nothing leaves the machine.
        rig.network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), rig.server.port()));
        rig.open();
        // Only the address that was asked matters here, not the answer. The short limit lets the
        // load settle well within the ten seconds of waitSettled().
        rig.view->setRequestTimeoutMs(1000);
        // Two spaces count as an empty address, so the key is removed instead of a blank being
        // stored.
        rig.find<QLineEdit>("serverField")->setText(QStringLiteral("  "));
        rig.find<QLineEdit>("tokenField")->setText(QStringLiteral("ltg_abc"));
        rig.view->connectAccount();
        rig.waitSettled();
        QVERIFY(!Settings::contains(QStringLiteral("liturgoServer")));
        // The default address, not the empty one that could never work.
        QCOMPARE(rig.server.requests.size(), 1);
        // A request sent through a proxy names the real host in its target, which is how the fake
        // can tell where it was meant to go.
        QVERIFY(
            rig.server.requests[0].target.contains(QUrl(QString::fromUtf16(Liturgo::defaultAddress)).host().toUtf8()));
    }

    void storedCodeLoadsAtOnce()
    {
        Rig rig;
        rig.storeCode("ltg_abc");
        // Empty until the server is asked, so the comparison below can tell "never asked" from
        // "asked while not loading".
        std::optional<bool> loadingWhileAsked;
        rig.server.handler = [&](const HttpRequest&) {
            // Samples the view while its request is still unanswered. It reads rig.view, so the
            // request must not be served before the assignment below has finished. isVisibleTo()
            // is used because the sheet is never shown here, and isVisible() would be false for
            // everything in it.
            loadingWhileAsked = rig.view->isLoading() && !rig.find<QToolButton>("reloadButton")->isEnabled() &&
                                rig.find<QWidget>("loadingIndicator")->isVisibleTo(rig.view.get());
            return HttpResponse::json(feedOf(QStringLiteral("새빛교회")));
        };
        // Built by hand instead of with open(), because the checks that follow look at the state
        // between creation and settling.
        rig.view =
            std::make_unique<LiturgoImportView>(&rig.sheet, rig.playlists, *rig.library, rig.secrets, rig.network);
        QSignalSpy settled(rig.view.get(), &LiturgoImportView::settled);
        QCOMPARE(rig.view->pane(), Pane::serviceList);
        QVERIFY(!rig.find<QToolButton>("reloadButton")->isEnabled());
        QVERIFY(settled.wait(10000));
        QCOMPARE(loadingWhileAsked, std::optional<bool>(true));
        QVERIFY(!rig.view->isLoading());
        QVERIFY(rig.find<QToolButton>("reloadButton")->isEnabled());
        QCOMPARE(rig.label("listTitle"), QStringLiteral("새빛교회 · 다가오는 예배"));
        // Six song elements are counted and the prayer is not; "없는 곡" and "또 없는 곡" are the two
        // without a file.
        QCOMPARE(rig.label("countsLine"), QStringLiteral("곡 6개 · 파일 없음 2"));
        QCOMPARE(rig.importButton()->text(), QStringLiteral("가져오기"));
    }

    void importThenRefresh()
    {
        Rig rig;
        rig.storeCode("ltg_abc");
        rig.open();
        // Taken before the import, so the comparison further down shows that changing the
        // playlists did not match the songs against the library again.
        const int computed = rig.view->resultComputations();
        rig.importButton()->click();
        QCOMPARE(rig.view->pane(), Pane::importReport);
        QCOMPARE(rig.label("reportTitle"), QStringLiteral("\"주일 예배 3/8\" 플레이리스트를 만들었습니다"));
        QCOMPARE(rig.label("reportBody"),
                 QStringLiteral(
                     "라이브러리에 없는 곡 — 같은 이름으로 곡을 만들면 자동으로 연결됩니다:\n· 없는 곡\n· 또 없는 곡"));
        QCOMPARE(rig.playlists.playlists().size(), 1);
        // A copy, not a reference, so it still holds the first import after the second one has
        // changed the store.
        const PlaylistStore::Playlist first = rig.playlists.playlists().first();
        QCOMPARE(rig.playlists.selectedID(), std::optional<QUuid>(first.id));
        // Songs without a file are kept as items and the prayer is dropped. Position 2 therefore
        // lands at index 1, under the library's title and without its hymn number, and position 4
        // with its note at index 2.
        QCOMPARE(first.items.size(), 6);
        QCOMPARE(first.items[1].title, QStringLiteral("나 같은 죄인"));
        QCOMPARE(first.items[2].note, QStringLiteral("조용히"));

        // The playlists changed: the rows follow, without matching again.
        QCOMPARE(rig.view->resultComputations(), computed);
        rig.find<QPushButton>("otherServicesButton")->click();
        QCOMPARE(rig.view->pane(), Pane::serviceList);
        // Going back to the list shows the answer already in hand; no second request is sent.
        QCOMPARE(rig.server.requests.size(), 1);
        QCOMPARE(rig.importButton()->text(), QStringLiteral("새로 받기"));

        // The second import has to find the playlist of the first. It updates that one in place
        // and keeps the identity of the playlist and of every item, so nothing is added beside it.
        rig.importButton()->click();
        QCOMPARE(rig.playlists.playlists().size(), 1);
        const PlaylistStore::Playlist again = rig.playlists.playlists().first();
        QCOMPARE(again.id, first.id);
        for (int i = 0; i < again.items.size(); ++i)
            QCOMPARE(again.items[i].id, first.items[i].id);
    }

    void noServices()
    {
        Rig rig;
        rig.server.handler = [](const HttpRequest&) {
            return HttpResponse::json(R"({"church":{"id":"c","name":"새빛교회"},"services":[]})");
        };
        rig.storeCode("ltg_abc");
        rig.open();
        // An empty list is still a good answer: the church is named in the title, which after a
        // failure it is not.
        QCOMPARE(rig.label("listTitle"), QStringLiteral("새빛교회 · 다가오는 예배"));
        QCOMPARE(rig.label("noServices"), QStringLiteral("다가오는 예배가 없습니다"));
    }

    void failureShowsInBothPanes()
    {
        Rig rig;
        rig.server.handler = [](const HttpRequest&) {
            // The server's own wording from the error body is what both panes show. No church is
            // known at this point, so the title stands without a name.
            return HttpResponse::json(R"({"error":"코드가 틀렸습니다"})", 401);
        };
        rig.storeCode("ltg_abc");
        rig.open();
        QCOMPARE(rig.label("listTitle"), QStringLiteral("다가오는 예배"));
        QCOMPARE(rig.label("listProblem"), QStringLiteral("코드가 틀렸습니다"));
        QCOMPARE(rig.find<QLabel>("listProblem")->textFormat(), Qt::PlainText);
        rig.find<QPushButton>("connectionSettingsButton")->click();
        QCOMPARE(rig.view->pane(), Pane::connectionForm);
        QCOMPARE(rig.label("formProblem"), QStringLiteral("코드가 틀렸습니다"));
    }

    // An older load that answers last never overwrites the newer answer.
    void overlappingLoads()
    {
        Rig rig;
        int served = 0;
        rig.server.handler = [&](const HttpRequest&) {
            // The first request hangs until the time limit; the second answers at once.
            return ++served == 1 ? HttpResponse::never() : HttpResponse::json(feedOf(QStringLiteral("둘째")));
        };
        rig.storeCode("ltg_abc");
        rig.view =
            std::make_unique<LiturgoImportView>(&rig.sheet, rig.playlists, *rig.library, rig.secrets, rig.network);
        // Short enough for the hanging request to give up within this case, and set before the
        // event loop first runs.
        rig.view->setRequestTimeoutMs(1500);
        // Waits until the first request has reached the server. Otherwise the second load might be
        // counted as the first and be the one left hanging.
        QTRY_COMPARE(served, 1);
        rig.view->load();
        QTRY_COMPARE(rig.label("listTitle"), QStringLiteral("둘째 · 다가오는 예배"));
        QVERIFY(!rig.view->isLoading());
        // The first load times out now; its failure must not replace the list.
        QTest::qWait(2500);
        QVERIFY(!rig.view->problem());
        QCOMPARE(rig.label("listTitle"), QStringLiteral("둘째 · 다가오는 예배"));
    }

    void serverTextIsPlain()
    {
        Rig rig;
        rig.server.handler = [](const HttpRequest&) {
            return HttpResponse::json(feedOf(QStringLiteral("<b>교회</b>")));
        };
        rig.storeCode("ltg_abc");
        rig.open();
        // The tags must show up as typed. With automatic text detection a label would take them
        // for markup and print the name in bold.
        QCOMPARE(rig.label("listTitle"), QStringLiteral("<b>교회</b> · 다가오는 예배"));
        QCOMPARE(rig.find<QLabel>("listTitle")->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestLiturgoImportView)
#include "tst_LiturgoImportView.moc"
