// Opening any song file by its extension, and where a song is saved.
#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/ProPresenter/Pro7Importer.h>

#include <Platform/Error.h>

#include <Support/TestSupport.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

class tst_SongLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isSongFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("upper pro6") << "a.PRO6" << true;
        QTest::newRow("mixed pro") << "b.Pro" << true;
        QTest::newRow("upper native") << "c.VESPERON" << true;
        QTest::newRow("pro5") << "d.pro5" << false;
        QTest::newRow("prop") << "e.prop" << false;
        QTest::newRow("no extension") << "f" << false;
        QTest::newRow("dot folder, no extension") << "dir.pro/f" << false;
    }
    void isSongFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(SongLoader::isSongFile(QUrl::fromLocalFile(QStringLiteral("/songs/") + name)), expected);
    }

    void unsupportedFileIsNotRead()
    {
        try {
            SongLoader::load(QUrl::fromLocalFile(QStringLiteral("/nowhere/hymn.txt")));
            QFAIL("no error");
        } catch (const SongLoader::Error& e) {
            QCOMPARE(e.errorCase(), SongLoader::Error::Case::unsupported);
            QCOMPARE(e.description(), QStringLiteral("hymn.txt: 열 수 있는 형식이 아닙니다"));
        }
    }

    void missingProPresenter7FileFailsWithTheFileSystemsError()
    {
        QTemporaryDir dir;
        try {
            SongLoader::load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.pro"))));
            QFAIL("no error");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.kind(), FileSystemError::Kind::noSuchFile);
        }
    }

    void proPresenter7FilesGoToTheirReader()
    {
        QTemporaryDir dir;
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.PRO")));
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        try {
            SongLoader::load(url);
            QFAIL("no error");
        } catch (const Pro7Importer::Error& e) {
            QCOMPARE(e.errorCase(), Pro7Importer::Error::Case::empty);
            QCOMPARE(e.description(), QStringLiteral("x.PRO: 빈 파일입니다"));
        }
    }

    void proPresenter7CorpusSongLoads()
    {
        VESPERON_REQUIRE_CORPUS();
        // Whether the song's font is installed plays no part here; ask no real font service.
        FontAvailability::setLookup([](const QString&) { return std::optional<InstalledFont>(); });
        const QUrl url = QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro7/Doxology.pro")));
        const SongPtr song = SongLoader::load(url);
        QCOMPARE(song->title(), QStringLiteral("Doxology"));
        QCOMPARE(song->fileURL, std::optional<QUrl>(url));
        QCOMPARE(SongLoader::saveURL(*song),
                 std::optional<QUrl>(QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro7/Doxology.vesperon")))));
        FontAvailability::setLookup({});
    }

    void missingNativeFileIsUnreadable()
    {
        QTemporaryDir dir;
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.vesperon")));
        try {
            SongLoader::load(url);
            QFAIL("no error");
        } catch (const SongCodec::Error& e) {
            QCOMPARE(e.errorCase(), SongCodec::Error::Case::unreadable);
            QCOMPARE(e.url(), std::optional<QUrl>(url));
            QVERIFY(e.description().startsWith(QStringLiteral("x.vesperon: 읽을 수 없습니다 — ")));
        }
    }

    void nativeFileLoadsWithItsURL()
    {
        QTemporaryDir dir;
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("주님의 은혜.VESPERON")));
        Song song(QStringLiteral("ID"), QStringLiteral("주님의 은혜"), QStringLiteral("찬양"), std::nullopt,
                  QSizeF(1920, 1080), CCLIInfo{}, {}, {}, std::nullopt);
        SongCodec::write(song, url);
        SongPtr loaded = SongLoader::load(url);
        QCOMPARE(loaded->title(), QStringLiteral("주님의 은혜"));
        QCOMPARE(loaded->category, std::optional<QString>(QStringLiteral("찬양")));
        QCOMPARE(loaded->fileURL, std::optional<QUrl>(url));
    }

    void saveURL_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pro7 document") << "/Songs/Hymn.PRO"
                                       << "/Songs/Hymn.vesperon";
        QTest::newRow("pro6 document") << "/Songs/Amazing Grace.pro6"
                                       << "/Songs/Amazing Grace.vesperon";
        QTest::newRow("native keeps its case") << "/Songs/Hymn.Vesperon"
                                               << "/Songs/Hymn.Vesperon";
        QTest::newRow("several dots") << "/Songs/a.b.pro"
                                      << "/Songs/a.b.vesperon";
        QTest::newRow("no extension") << "/Songs/Hymn"
                                      << "/Songs/Hymn.vesperon";
    }
    void saveURL()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        Song song(QStringLiteral("ID"), QString(), std::nullopt, std::nullopt, QSizeF(), CCLIInfo{}, {}, {},
                  QUrl::fromLocalFile(read));
        QCOMPARE(SongLoader::saveURL(song), std::optional<QUrl>(QUrl::fromLocalFile(expected)));
    }

    void saveURLWithoutFileIsNone()
    {
        Song song(QStringLiteral("ID"), QString(), std::nullopt, std::nullopt, QSizeF(), CCLIInfo{}, {}, {},
                  std::nullopt);
        QVERIFY(!SongLoader::saveURL(song));
    }
};

QTEST_GUILESS_MAIN(tst_SongLoader)
#include "tst_SongLoader.moc"
