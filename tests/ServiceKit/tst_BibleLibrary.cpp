// Loading the shipped Bible text once, on a worker: one task for repeated
// calls, the missing and the damaged resource with their messages and a retry,
// and the folder of passages shown at once.
#include <ServiceKit/Bible/BibleLibrary.h>

#include <Platform/Json/JsonReader.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// One book with one chapter of two verses, each verse an array of its number and its text.
const QByteArray smallText =
    R"({"name":"개역한글","attribution":"대한성서공회","books":[{"id":"JHN","chapters":[[[1,"태초에"],[2,"그가"]]]}]})";

// Makes the parent folders too. A failing QVERIFY here returns only from this helper, and the test
// goes on, already marked as failed.
void write(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_BibleLibrary : public QObject {
    Q_OBJECT

private slots:
    void twoCallsStartOneTask()
    {
        QTemporaryDir dir;
        write(dir.filePath(u"Bible/krv.json"_s), smallText);
        BibleLibrary library(ResourceLocator({dir.path()}));
        QSignalSpy changed(&library, &BibleLibrary::changed);
        library.load();
        library.load();
        // Relies on the result being delivered through the event loop, which first runs in
        // QTRY_VERIFY below.
        QVERIFY(library.isLoading());
        QVERIFY(!library.krv());
        QTRY_VERIFY(library.krv());
        QVERIFY(!library.isLoading());
        QCOMPARE(library.loadsStarted(), 1);
        // One signal for both calls and the whole load.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(library.krv()->name(), u"개역한글"_s);
        QCOMPARE(library.loadError(), std::nullopt);

        // The address is compared, so a reload of an equal text would show as well.
        const Bible* loaded = library.krv().get();
        library.load();
        QVERIFY(!library.isLoading());
        QCOMPARE(library.loadsStarted(), 1);
        QCOMPARE(library.krv().get(), loaded);
    }

    void aMissingResourceIsReportedAtOnceAndRetried()
    {
        QTemporaryDir dir;
        BibleLibrary library(ResourceLocator({dir.path()}));
        const QString missing = u"성경 데이터가 앱에 들어 있지 않습니다"_s;
        library.load();
        // Checked without waiting: the missing file is noticed inside load(), and no task is
        // started, so the count stays at 0.
        QCOMPARE(library.loadError(), missing);
        QVERIFY(!library.isLoading());
        QCOMPARE(library.loadsStarted(), 0);
        library.load();
        QCOMPARE(library.loadError(), missing);
        QCOMPARE(library.loadsStarted(), 0);

        write(dir.filePath(u"Bible/krv.json"_s), smallText);
        library.load();
        QTRY_VERIFY(library.krv());
        QCOMPARE(library.loadsStarted(), 1);
    }

    void aDamagedResourceLeavesTheDecodersReason()
    {
        QTemporaryDir dir;
        // Valid JSON whose verse entry holds a number but no text, so it is refused for its shape,
        // not its syntax.
        const QByteArray damaged =
            R"({"name":"개역한글","attribution":"a","books":[{"id":"JHN","chapters":[[[16]]]}]})";
        write(dir.filePath(u"Bible/krv.json"_s), damaged);
        QString reason;
        // Decoding the same bytes here gives the expected reason without copying its wording into
        // the test; if nothing were thrown, the empty reason would fail below.
        try {
            Bible::decode(damaged);
        } catch (const JsonReader::Failure& failure) {
            reason = failure.description();
        }
        QVERIFY(!reason.isEmpty());

        BibleLibrary library(ResourceLocator({dir.path()}));
        library.load();
        // Waits for the end of loading rather than for the text, which does not come in this case.
        QTRY_VERIFY(!library.isLoading());
        QCOMPARE(library.loadError(), u"성경 데이터를 읽지 못했습니다: "_s + reason);
        QVERIFY(!library.krv());

        // The next call tries again.
        write(dir.filePath(u"Bible/krv.json"_s), smallText);
        library.load();
        QVERIFY(library.isLoading());
        QTRY_VERIFY(library.krv());
        QCOMPARE(library.loadsStarted(), 2);
    }

    void theGoLiveFolderIsMadeAndNamedEvenWhenItCannotBe()
    {
        const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Vesperon"_s;
        const QString expected = support + u"/성경 바로 송출"_s;
        // A folder left by an earlier run would hide whether the call creates it.
        QDir(expected).removeRecursively();
        QCOMPARE(BibleLibrary::goLiveFolder(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(BibleLibrary::goLiveFolder(), expected);

        QVERIFY(QDir(expected).removeRecursively());
        // A plain file in its place keeps the folder from being made; the path is returned all the
        // same and the file stays.
        write(expected, "not a folder");
        QCOMPARE(BibleLibrary::goLiveFolder(), expected);
        QVERIFY(QFileInfo(expected).isFile());
        // removeRecursively() at the top does not delete a plain file, so one left here would
        // break the next run.
        QVERIFY(QFile::remove(expected));
    }
};

QTEST_GUILESS_MAIN(tst_BibleLibrary)
#include "tst_BibleLibrary.moc"
