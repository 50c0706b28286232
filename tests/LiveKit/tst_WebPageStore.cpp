// The saved web pages: the address rule, what is written when, the one-time
// move of the old single address, a stored list that cannot be read left as
// it is, and the live controller's use of the store (sending out, marks,
// deleting the current page, the address the outputs start with).
#include <LiveKit/Capture/CaptureAndPage.h>
#include <LiveKit/LiveFixtures.h>
#include <LiveKit/WebPages/WebPageKeys.h>
#include <LiveKit/WebPages/WebPageStore.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

// std::get throws if the result holds a problem, so an address wrongly refused fails the test at
// this point.
QUrl urlOf(const std::variant<QUrl, WebPageStore::AddressProblem>& result)
{
    return std::get<QUrl>(result);
}

// Adds a page that must be accepted and returns it, mostly for its id; a refusal throws here as
// well.
WebPageStore::Page added(WebPageStore& store, const QString& address, const QString& name = QString())
{
    return std::get<WebPageStore::Page>(store.add(address, name));
}

} // namespace

class tst_WebPageStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Settings in a file of the test's own, handed to the stores under test. Tests that go through
    // the live controller use the default settings instead, which clearSettings empties.
    std::unique_ptr<QSettings> m_settings;

    QSettings& settings() { return *m_settings; }
    // Returns the raw bytes as stored, so that a rewrite with the same meaning but other bytes can
    // be noticed.
    QByteArray storedPages() { return settings().value(WebPageKeys::pages.name()).toByteArray(); }

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init()
    {
        clearSettings();
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        // The temporary folder lasts for the whole run, so the file still holds what the previous
        // test wrote until it is cleared.
        m_settings->clear();
    }

    void addressRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("problem");
        // Marks a row whose address is accepted; the checks tell it from the real problems by its
        // sign.
        const int none = -1;
        const int empty = int(WebPageStore::AddressProblem::empty);
        const int notWeb = int(WebPageStore::AddressProblem::notWeb);
        QTest::newRow("spaces only") << QStringLiteral("  \t\n ") << QString() << empty;
        QTest::newRow("nothing") << QString() << QString() << empty;
        QTest::newRow("ftp") << QStringLiteral("ftp://example.org/file") << QString() << notWeb;
        QTest::newRow("no host") << QStringLiteral("http://") << QString() << notWeb;
        QTest::newRow("no scheme gets https") << QStringLiteral("  docs.example.org/pub?x=1 ")
                                              << QStringLiteral("https://docs.example.org/pub?x=1") << none;
        // Scheme and host come out in lower case, as QUrl normalizes them.
        QTest::newRow("scheme in capitals")
            << QStringLiteral("HTTP://Example.org/a") << QStringLiteral("http://example.org/a") << none;
        // The text contains "://", so it counts as having a scheme and gets no prefix; read as it
        // stands, it is no web address.
        QTest::newRow(":// only in the query gets no prefix")
            << QStringLiteral("example.org/?next=https://x.org") << QString() << notWeb;
        // An explicit http is not raised to https, and the port stays.
        QTest::newRow("http kept") << QStringLiteral("http://192.168.0.5:8080/show")
                                   << QStringLiteral("http://192.168.0.5:8080/show") << none;
        QTest::newRow("space inside does not parse") << QStringLiteral("exa mple.org") << QString() << notWeb;
    }
    void addressRule()
    {
        QFETCH(QString, address);
        QFETCH(QString, stored);
        QFETCH(int, problem);
        // Needs no store: the rule is checked by itself first, then again through add below.
        const auto result = WebPageStore::validate(address);
        if (problem >= 0) {
            QVERIFY(std::holds_alternative<WebPageStore::AddressProblem>(result));
            QCOMPARE(int(std::get<WebPageStore::AddressProblem>(result)), problem);
        } else {
            QCOMPARE(urlOf(result).toString(QUrl::FullyEncoded), stored);
        }
        // A failed add changes nothing and writes nothing.
        WebPageStore store(m_settings.get());
        const auto addition = store.add(address, QStringLiteral(" 이름 "));
        QCOMPARE(std::holds_alternative<WebPageStore::Page>(addition), problem < 0);
        // init emptied the settings, so the key exists exactly when add wrote the list.
        QCOMPARE(settings().contains(WebPageKeys::pages.name()), problem < 0);
        if (problem < 0) {
            // A new page goes to the end of the list, with its address in the corrected form and
            // its name trimmed.
            QCOMPARE(store.pages().constLast().address, stored);
            QCOMPARE(store.pages().constLast().name, QStringLiteral("이름"));
        }
    }

    void problemTexts()
    {
        QCOMPARE(WebPageStore::problemText(WebPageStore::AddressProblem::empty), QStringLiteral("주소를 입력하세요"));
        QCOMPARE(WebPageStore::problemText(WebPageStore::AddressProblem::notWeb),
                 QStringLiteral("http 또는 https 주소만 됩니다"));
    }

    void pagesSurviveARestartInTheirOrder()
    {
        // Declared outside the block, because the first store is destroyed at its end and the id
        // is then looked for in what it left behind.
        QUuid firstID;
        {
            WebPageStore store(m_settings.get());
            firstID = added(store, QStringLiteral("a.example.org"), QStringLiteral("첫째")).id;
            added(store, QStringLiteral("b.example.org"));
            // Adding an address a second time makes a second page with an id of its own; pages are
            // told apart by id, not by address.
            const QUuid third = added(store, QStringLiteral("a.example.org")).id;
            QVERIFY(third != firstID);
            // Brings the third page to the top, so the saved order is third, first, then b.
            store.move({2}, 0);
            store.select(third);
        }
        const QString text = QString::fromUtf8(storedPages());
        QVERIFY2(text.contains(WebPageStore::idText(firstID)), qPrintable(text));
        // QUuid prints lower case by itself, while the stored form is upper case.
        QVERIFY(WebPageStore::idText(firstID) == WebPageStore::idText(firstID).toUpper());
        WebPageStore again(m_settings.get());
        QCOMPARE(again.pages().size(), 3);
        QCOMPARE(again.pages().at(0).address, QStringLiteral("https://a.example.org"));
        QCOMPARE(again.pages().at(1).id, firstID);
        QCOMPARE(again.pages().at(1).name, QStringLiteral("첫째"));
        // This page was added without a name, so the host is shown in its place.
        QCOMPARE(again.pages().at(2).displayName(), QStringLiteral("b.example.org"));
        QCOMPARE(again.current()->id, again.pages().at(0).id);
    }

    void move_data()
    {
        QTest::addColumn<QList<int>>("sources");
        // Counted as a gap in the list before the move: 0 is the top and 4 the end of four pages.
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("order");
        QTest::newRow("last to top") << QList<int>{3} << 0 << QStringLiteral("dabc");
        QTest::newRow("first to end") << QList<int>{0} << 4 << QStringLiteral("bcda");
        // Gap 2 lies between b and c, so a lands there and the order becomes b a c d, although a
        // then has index 1.
        QTest::newRow("first before third") << QList<int>{0} << 2 << QStringLiteral("bacd");
        QTest::newRow("onto itself") << QList<int>{1} << 1 << QStringLiteral("abcd");
        // Pages a and c are taken out, leaving b d, and are put behind them in their old order.
        QTest::newRow("two keep their order") << QList<int>{0, 2} << 4 << QStringLiteral("bdac");
    }
    void move()
    {
        QFETCH(QList<int>, sources);
        QFETCH(int, destination);
        QFETCH(QString, order);
        WebPageStore store(m_settings.get());
        // All four share one address; their one-letter names spell out the order.
        for (QChar name : QStringLiteral("abcd"))
            added(store, QStringLiteral("example.org"), QString(name));
        // A QSet has no order, so the moved pages must be sorted by their place in the list.
        store.move(QSet<int>(sources.begin(), sources.end()), destination);
        QString shown;
        // Read by a second store, so this also shows that the move was saved.
        const WebPageStore reread(m_settings.get());
        for (const WebPageStore::Page& page : reread.pages())
            shown += page.name;
        QCOMPARE(shown, order);
    }

    void selectAndRemoveWriteOnlyOnChange()
    {
        WebPageStore store(m_settings.get());
        const QUuid id = added(store, QStringLiteral("example.org")).id;
        // Attached before the first selection, so that it counts that one and would catch a
        // repeat.
        QSignalSpy current(&store, &WebPageStore::currentIDChanged);
        store.select(id);
        QCOMPARE(settings().value(WebPageKeys::currentID.name()).toString(), WebPageStore::idText(id));
        // The same id again writes nothing: a value planted meanwhile stays.
        settings().setValue(WebPageKeys::currentID.name(), QStringLiteral("planted"));
        store.select(id);
        QCOMPARE(settings().value(WebPageKeys::currentID.name()).toString(), QStringLiteral("planted"));
        QCOMPARE(current.size(), 1);

        // An id naming no page is stored, but is no current page, not after a restart either.
        const QUuid stranger = QUuid::createUuid();
        store.select(stranger);
        QVERIFY(!store.current());
        // A fresh store stands in for a restart: it finds the stored id, sees no page with it and
        // starts without a current page.
        QCOMPARE(WebPageStore(m_settings.get()).currentID(), std::nullopt);

        store.select(id);
        // Removing the current page also drops the selection and its key, while the list stays
        // stored as an empty array.
        store.remove(id);
        QVERIFY(!store.currentID());
        QVERIFY(!settings().contains(WebPageKeys::currentID.name()));
        QCOMPARE(storedPages(), QByteArray("[]"));

        // Renaming an unknown page writes nothing; removing one rewrites the same list.
        settings().setValue(WebPageKeys::pages.name(), QByteArray("[ ]"));
        store.rename(QUuid::createUuid(), QStringLiteral("x"));
        QCOMPARE(storedPages(), QByteArray("[ ]"));
        store.remove(QUuid::createUuid());
        QCOMPARE(storedPages(), QByteArray("[]"));
    }

    void renameToSpacesFallsBackToTheHost()
    {
        WebPageStore store(m_settings.get());
        const QUuid id = added(store, QStringLiteral("https://slides.example.org/p/1"), QStringLiteral("예배")).id;
        // The name is trimmed to nothing and kept empty, and displayName then takes the host from
        // the address.
        store.rename(id, QStringLiteral("   "));
        QCOMPARE(store.page(id)->name, QString());
        QCOMPARE(store.page(id)->displayName(), QStringLiteral("slides.example.org"));
    }

    void legacyAddressMovesOnce()
    {
        // Must be there before the store is made, since the move happens in the constructor.
        settings().setValue(WebPageKeys::legacyURL.name(), QStringLiteral("old.example.org/show"));
        QUuid id;
        {
            WebPageStore store(m_settings.get());
            QCOMPARE(store.pages().size(), 1);
            QCOMPARE(store.pages().first().address, QStringLiteral("https://old.example.org/show"));
            QCOMPARE(store.pages().first().name, QString());
            // The moved page becomes the current one without a call to select.
            QCOMPARE(store.currentID(), store.pages().first().id);
            id = store.pages().first().id;
        }
        QVERIFY(settings().contains(WebPageKeys::currentID.name()));
        // The old key is left in place, so it is the existing list that keeps a later start from
        // moving it again.
        QVERIFY(settings().contains(WebPageKeys::legacyURL.name()));
        // The second start reads the list, not the old key.
        settings().setValue(WebPageKeys::legacyURL.name(), QStringLiteral("other.example.org"));
        WebPageStore again(m_settings.get());
        QCOMPARE(again.pages().size(), 1);
        // The same id shows that the page was read back, not made anew.
        QCOMPARE(again.pages().first().id, id);
    }

    void invalidLegacyAddressIsTriedAgain()
    {
        settings().setValue(WebPageKeys::legacyURL.name(), QStringLiteral("ftp://old"));
        WebPageStore store(m_settings.get());
        QVERIFY(store.pages().isEmpty());
        // Nothing is written for an address that is refused, so the list key stays absent and the
        // next start meets the same situation again.
        QVERIFY(!settings().contains(WebPageKeys::pages.name()));
    }

    void unreadableListIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("damaged JSON") << QByteArray("[{\"id\":");
        QTest::newRow("not an array") << QByteArray("{}");
        // The address is missing. One bad entry makes the whole list unreadable; it is not
        // skipped.
        QTest::newRow("missing key") << QByteArray(
            "[{\"id\":\"8E0C5B9A-1E2B-4C55-9E6A-3B7C2D1F0A11\",\"name\":\"a\"}]");
        QTest::newRow("id not a UUID") << QByteArray(
            "[{\"id\":\"nope\",\"name\":\"a\",\"address\":\"https://a.org\"}]");
        QTest::newRow("name not text") << QByteArray(
            "[{\"id\":\"8E0C5B9A-1E2B-4C55-9E6A-3B7C2D1F0A11\",\"name\":1,\"address\":\"https://a.org\"}]");
    }
    void unreadableListIsNeverOverwritten()
    {
        QFETCH(QByteArray, stored);
        settings().setValue(WebPageKeys::pages.name(), stored);
        // An old address is planted too: an unreadable list must not be taken for a missing one
        // and set off the move, so the pages stay empty below.
        settings().setValue(WebPageKeys::legacyURL.name(), QStringLiteral("old.example.org"));
        // Said once in the log, so that a list that seems to vanish can be traced.
        QTest::ignoreMessage(QtInfoMsg,
                             "Vesperon: the saved web pages cannot be read; changes to them are not kept in this run");
        {
            // Made after the expected message is registered, because the constructor is what logs
            // it; QTest fails the test if the message never comes.
            WebPageStore store(m_settings.get());
            QVERIFY(store.isUnreadable());
            QVERIFY(store.pages().isEmpty());
            // Adding, selecting and renaming still work in memory for this run, though none of it
            // may reach the settings.
            const QUuid id = added(store, QStringLiteral("new.example.org")).id;
            store.select(id);
            store.rename(id, QStringLiteral("새 이름"));
            QCOMPARE(store.pages().size(), 1);
        }
        // Byte for byte what was planted, so the damaged list is still there to be recovered.
        QCOMPARE(storedPages(), stored);
        QVERIFY(!settings().contains(WebPageKeys::currentID.name()));
    }

    void decodeKeepsWhatIsStored()
    {
        // The two entries differ in key order, in the case of the id and in escaped slashes, and
        // the second has an extra key; none of this may make the list unreadable.
        const QByteArray stored =
            "[{\"address\":\"https://a.org\",\"id\":\"8e0c5b9a-1e2b-4c55-9e6a-3b7c2d1f0a11\",\"name\":\"A\"},"
            "{\"name\":\"B\",\"address\":\"https:\\/\\/"
            "a.org\",\"id\":\"8E0C5B9A-1E2B-4C55-9E6A-3B7C2D1F0A11\",\"x\":1}]";
        const std::optional<QList<WebPageStore::Page>> pages = WebPageStore::decode(stored);
        QVERIFY(pages);
        QCOMPARE(pages->size(), 2);
        // Repeated ids are kept as stored.
        QCOMPARE(pages->at(0).id, pages->at(1).id);
        // In JSON "\/" is just another way to write "/".
        QCOMPARE(pages->at(1).address, QStringLiteral("https://a.org"));
        // Compares the pages after a round trip, not the bytes, which may differ from those
        // stored.
        QCOMPARE(WebPageStore::decode(WebPageStore::encode(*pages)), pages);
    }

    void currentIDNamingNoPageIsDroppedAtTheNextSave()
    {
        {
            WebPageStore store(m_settings.get());
            added(store, QStringLiteral("a.org"));
        }
        // Planted directly, as if the page it names had vanished since the last run.
        settings().setValue(WebPageKeys::currentID.name(), WebPageStore::idText(QUuid::createUuid()));
        WebPageStore store(m_settings.get());
        // Loading ignores the id, and the key itself goes with the save that add causes below.
        QVERIFY(!store.currentID());
        added(store, QStringLiteral("b.org"));
        QVERIFY(!settings().contains(WebPageKeys::currentID.name()));
    }

    // MARK: through the live controller

    void startUpHandsTheCurrentAddressToTheOutputs()
    {
        QUuid id;
        {
            // Uses the default settings, the same ones the rig's controller reads, so the page has
            // to be saved before the rig is made.
            WebPageStore store;
            id = added(store, QStringLiteral("start.example.org")).id;
            store.select(id);
        }
        LiveRig rig(3);
        QCOMPARE(rig.live->currentWebPageID(), id);
        QCOMPARE(rig.live->webPageURL(), QUrl(QStringLiteral("https://start.example.org")));
        // The address is ready for the outputs, but starting up must not put the page on air.
        QVERIFY(!rig.live->webPageLive());
    }

    void marksFollowTheControllerInBothModes_data()
    {
        // The mode travels as an int, so its enum needs no metatype declaration here.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("marks");
        // marks: for pages A and B, o on air, s staged, - none.
        const int direct = int(LiveController::OutputMode::direct);
        const int preview = int(LiveController::OutputMode::previewProgram);
        QTest::newRow("direct: A on air") << direct << "A"
                                          << "o-";
        QTest::newRow("direct: A then B") << direct << "A B"
                                          << "-o";
        // The page was sent out before the black, but a mark must tell what can be seen now.
        QTest::newRow("direct: black hides the mark") << direct << "A black"
                                                      << "--";
        QTest::newRow("direct: cleared hides the mark") << direct << "A clear"
                                                        << "--";
        // The lock refuses the page in direct mode; in preview mode, further down, it can still be
        // staged because staging does not touch the outputs.
        QTest::newRow("direct: locked, nothing on air") << direct << "lock A"
                                                        << "--";
        QTest::newRow("preview: A staged") << preview << "A"
                                           << "s-";
        QTest::newRow("preview: A staged then taken") << preview << "A take"
                                                      << "o-";
        QTest::newRow("preview: locked still stages") << preview << "lock A"
                                                      << "s-";
        // With a page already on air, showing another replaces it there at once; B is not staged
        // and needs no take.
        QTest::newRow("preview: B while A on air") << preview << "A take B"
                                                   << "-o";
    }
    void marksFollowTheControllerInBothModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, script);
        QFETCH(QString, marks);
        LiveRig rig(3, LiveController::OutputMode(mode));
        LiveController& live = *rig.live;
        // The pages are added to the controller's own store, since showWebPageByID looks for the
        // id there.
        const QUuid a = added(LiveParts(live).captureAndPage().webPages(), QStringLiteral("a.example.org")).id;
        const QUuid b = added(LiveParts(live).captureAndPage().webPages(), QStringLiteral("b.example.org")).id;
        // A and B stand for the two pages and are handled here; any other word is a step for
        // runScript, and one it rejects fails the test by name.
        for (const QString& word : script.split(u' ')) {
            if (word == u"A")
                live.showWebPageByID(a);
            else if (word == u"B")
                live.showWebPageByID(b);
            else
                QVERIFY2(runScript(rig, word), qPrintable(word));
        }
        QString shown;
        // On air is asked first, so a page that is both on air and staged would show "o".
        for (const QUuid& id : {a, b})
            shown += live.isWebPageOnAir(id) ? u'o' : live.isWebPageStaged(id) ? u's' : u'-';
        QCOMPARE(shown, marks);
    }

    void sendingOutAnUnknownPageChangesNothing()
    {
        LiveRig rig(3);
        rig.live->showWebPageByID(QUuid::createUuid());
        QVERIFY(!rig.live->currentWebPageID());
        QVERIFY(!rig.live->webPageURL());
        // The id is looked up before anything is sent, so the outputs are not written to.
        QCOMPARE(rig.pushes(), 0);
    }

    void removingTheCurrentPageTakesItOffAir()
    {
        LiveRig rig(3);
        LiveController& live = *rig.live;
        const QUuid a = added(LiveParts(live).captureAndPage().webPages(), QStringLiteral("a.example.org")).id;
        const QUuid b = added(LiveParts(live).captureAndPage().webPages(), QStringLiteral("b.example.org")).id;
        live.showWebPageByID(a);
        QVERIFY(live.webPageLive());
        // Page b is not the current one, so removing it must leave a on air with its address.
        live.removeWebPage(b);
        QVERIFY(live.webPageLive());
        QVERIFY(live.webPageURL());
        // Removing the page that is on air takes it off and also clears the address and the
        // selection.
        live.removeWebPage(a);
        QVERIFY(!live.webPageLive());
        QVERIFY(!live.webPageURL());
        QVERIFY(!live.currentWebPageID());
    }
};

// No clipboard or window is used, so a QCoreApplication is enough and the tests can run without a
// display.
QTEST_GUILESS_MAIN(tst_WebPageStore)
#include "tst_WebPageStore.moc"
