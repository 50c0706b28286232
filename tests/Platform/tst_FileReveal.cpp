/*
 * Checks how FileReveal::show presents a file or folder: first through the desktop's file manager
 * over D-Bus, and otherwise by opening the parent folder. A fake file manager on the session bus
 * records or refuses the request, while the Reveal helper stands at the other end, noting the
 * outcome and the folders handed to its opener. The outcome comes through a callback, so the tests
 * run the event loop until it is set before looking at anything else.
 */
#include <Platform/Storage/FileReveal.h>
#include <Support/PrivateSessionBus.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vesperon;

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// The desktop's file manager as the reveal talks to it: records each ShowItems
// call, and answers with an error when told to.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    bool refuses = false;

public slots:
    // The slot has to keep the interface's two parameters, a list of URIs and a startup id, for
    // the call to be matched to it. The call is recorded before any refusal, so a refused request
    // is still seen.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
        if (refuses)
            sendErrorReply(QDBusError::Failed, QStringLiteral("no window"));
    }
};

// Collects the results of one show() call. Both callbacks capture this object, so it has to live
// until the outcome has arrived.
struct Reveal {
    // Empty until the callback has run, which is what the tests wait for.
    std::optional<FileReveal::Outcome> outcome;
    QList<QUrl> opened;
    // What the opener answers; false plays a desktop that cannot open the folder.
    bool openerWorks = true;

    void show(const QString& path)
    {
        FileReveal::show(
            path, [this](FileReveal::Outcome o) { outcome = o; },
            [this](const QUrl& folder) {
                opened.append(folder);
                return openerWorks;
            });
    }
};

} // namespace

class tst_FileReveal : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The folder belongs to the test object and is shared by all tests, so files of earlier
        // rows are still there. Only the fake file manager is new each time.
        QVERIFY(m_dir.isValid());
        m_manager = std::make_unique<FakeFileManager>();
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(kPath, m_manager.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
    }

    void cleanup()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Harmless where a test has already released the name, since the result is not looked at.
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
        m_manager.reset();
    }

    // The item goes to the file manager as one encoded file URI; nothing is opened.
    void fileManagerShowsTheItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uriTail");
        // Each Korean syllable becomes three escaped UTF-8 bytes, as "주" gives %EC%A3%BC. The "#"
        // must become %23, or the rest of the name would be read as the URI's fragment.
        QTest::newRow("Korean name with spaces")
            << QStringLiteral("주일 예배 #1.pro")
            << QStringLiteral("/%EC%A3%BC%EC%9D%BC%20%EC%98%88%EB%B0%B0%20%231.pro");
        QTest::newRow("folder") << QStringLiteral("Media") << QStringLiteral("/Media");
    }

    void fileManagerShowsTheItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, uriTail);
        const QString path = m_dir.filePath(name);
        // A dot in the name makes the item a file, no dot a folder. The temporary QFile closes at
        // the end of its statement and leaves an empty file behind.
        if (name.contains(QLatin1Char('.')))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        else
            QVERIFY(QDir(m_dir.path()).mkdir(name));
        Reveal reveal;
        reveal.show(path);
        QTRY_VERIFY(reveal.outcome);
        QCOMPARE(*reveal.outcome, FileReveal::Outcome::shownByFileManager);
        // One call with a one-element list: the item itself is named, not its folder.
        QCOMPARE(m_manager->shown.size(), 1);
        QCOMPARE(m_manager->shown[0],
                 QStringList{QStringLiteral("file://") + QDir(m_dir.path()).absolutePath() + uriTail});
        QVERIFY(reveal.opened.isEmpty());
    }

    // Without a file manager that answers, the parent folder opens, never the item.
    void otherwiseTheParentFolderOpens_data()
    {
        QTest::addColumn<bool>("serviceThere");
        QTest::addColumn<bool>("openerWorks");
        // Carried as int, so the enum needs no metatype of its own.
        QTest::addColumn<int>("outcome");
        QTest::newRow("no service") << false << true << int(FileReveal::Outcome::folderOpened);
        QTest::newRow("service answers with an error") << true << true << int(FileReveal::Outcome::folderOpened);
        // Both ways fail here: no service takes the call and the opener answers false.
        QTest::newRow("nothing opens the folder") << false << false << int(FileReveal::Outcome::failed);
    }

    void otherwiseTheParentFolderOpens()
    {
        QFETCH(bool, serviceThere);
        QFETCH(bool, openerWorks);
        QFETCH(int, outcome);
        if (!serviceThere)
            QDBusConnection::sessionBus().unregisterService(kService);
        // Set in every row, but it matters only where the service is still registered; otherwise
        // no call reaches the fake.
        m_manager->refuses = true;
        const QString path = m_dir.filePath(QStringLiteral("song.vesperon"));
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        Reveal reveal;
        reveal.openerWorks = openerWorks;
        reveal.show(path);
        QTRY_VERIFY(reveal.outcome);
        QCOMPARE(int(*reveal.outcome), outcome);
        // The opener is asked exactly once, with the parent's absolute path, and is not asked
        // again when it answers false.
        QCOMPARE(reveal.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(m_dir.path()).absolutePath())});
    }

    void anItemWithoutAFolderOpensNothing()
    {
        QDBusConnection::sessionBus().unregisterService(kService);
        Reveal reveal;
        // The folder "gone" was never made. The opener would answer true, so the failure has to
        // come from finding no parent folder before the opener is asked.
        reveal.show(m_dir.filePath(QStringLiteral("gone/song.vesperon")));
        QTRY_VERIFY(reveal.outcome);
        QCOMPARE(*reveal.outcome, FileReveal::Outcome::failed);
        QVERIFY(reveal.opened.isEmpty());
    }

    // The default opener takes folders only: a file given to it is refused unopened.
    void theDefaultOpenerRefusesFiles()
    {
        // The file really exists, so it is refused for being a file and not for being absent.
        const QString path = m_dir.filePath(QStringLiteral("run.sh"));
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        QVERIFY(!FileReveal::openFolder(QUrl::fromLocalFile(path)));
        // A web address names no local folder and is refused as well.
        QVERIFY(!FileReveal::openFolder(QUrl(QStringLiteral("https://example.org/"))));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeFileManager> m_manager;
};

VESPERON_TEST_WITH_PRIVATE_BUS(tst_FileReveal)

#include "tst_FileReveal.moc"
