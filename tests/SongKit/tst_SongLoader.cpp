// Opening any song file by its extension, and where a song is saved.
#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro7Importer.h>

#include <Platform/Core/Error.h>

#include <Support/Pro6Xml.h>
#include <Support/TestSupport.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

// Shows by the type of the exception which reader a file was given to: the loader's own error for
// an unknown extension, the file system's or the importer's for .pro, and the codec's for the
// native format. An exception of another type is not caught by the test. The later tests follow a
// song from the file it was read from to the file it is saved in.
class tst_SongLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isSongFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        // Case plays no part in the match, but the whole extension does: "prop" begins with "pro"
        // and is still refused.
        QTest::newRow("upper pro6") << "a.PRO6" << true;
        QTest::newRow("mixed pro") << "b.Pro" << true;
        QTest::newRow("upper native") << "c.VESPERON" << true;
        QTest::newRow("pro5") << "d.pro5" << false;
        QTest::newRow("prop") << "e.prop" << false;
        QTest::newRow("no extension") << "f" << false;
        // Only a dot in the last part of the path starts an extension, so the one in the folder
        // name does not count.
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
            // Nothing exists at this path. The error is still about the format, so the extension
            // must be checked before the file is touched.
            SongLoader::load(QUrl::fromLocalFile(QStringLiteral("/nowhere/hymn.txt")));
            // Reached only when load returns without throwing, which would otherwise let the test
            // pass without a check.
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
        // Opened and closed without a write, the file exists with zero bytes. That takes it past
        // the missing-file error and into the importer, which reports it as empty.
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
        // A song read from a foreign format is saved beside its source with the native extension,
        // so the source file is not overwritten.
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
            // A missing native file is reported by the codec as unreadable, with the URL, while a
            // missing .pro file surfaces as a FileSystemError.
            QCOMPARE(e.errorCase(), SongCodec::Error::Case::unreadable);
            QCOMPARE(e.url(), std::optional<QUrl>(url));
            // Only the beginning is compared; the reason behind the dash is left open.
            QVERIFY(e.description().startsWith(QStringLiteral("x.vesperon: 읽을 수 없습니다 — ")));
        }
    }

    void nativeFileLoadsWithItsURL()
    {
        QTemporaryDir dir;
        // Joins two cases in one name: characters beyond ASCII, and an upper-case extension that
        // must still choose the native reader.
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("주님의 은혜.VESPERON")));
        Song song(QStringLiteral("ID"), QStringLiteral("주님의 은혜"), QStringLiteral("찬양"), std::nullopt,
                  QSizeF(1920, 1080), CCLIInfo{}, {}, {}, std::nullopt);
        // The song in memory has no file URL, so the one checked after loading can only come from
        // the load itself.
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
        // A file already in the native format is saved in place. Rewriting the extension to lower
        // case would name a second file where case counts.
        QTest::newRow("native keeps its case") << "/Songs/Hymn.Vesperon"
                                               << "/Songs/Hymn.Vesperon";
        // Only the last extension is replaced: "a.b.pro" becomes "a.b.vesperon", not "a.vesperon".
        QTest::newRow("several dots") << "/Songs/a.b.pro"
                                      << "/Songs/a.b.vesperon";
        QTest::newRow("no extension") << "/Songs/Hymn"
                                      << "/Songs/Hymn.vesperon";
    }
    void saveURL()
    {
        QFETCH(QString, read);
        QFETCH(QString, expected);
        // The title is empty and the path is not created, so the expected URL can come only from
        // the song's file URL.
        Song song(QStringLiteral("ID"), QString(), std::nullopt, std::nullopt, QSizeF(), CCLIInfo{}, {}, {},
                  QUrl::fromLocalFile(read));
        QCOMPARE(SongLoader::saveURL(song), std::optional<QUrl>(QUrl::fromLocalFile(expected)));
    }

    // White space in the root's start tag and after the root is layout, not
    // content: the document and the song made of it are written as from the
    // plain file, and a second round trip gives the bytes of the first.
    void rootTagWhiteSpaceRoundTrips_data()
    {
        // The three columns are the places where white space may stand: between the root's name
        // and its first attribute, before the closing bracket, and after the end tag. The first is
        // not empty in any row, as the name would then run into "height".
        QTest::addColumn<QByteArray>("afterName");
        QTest::addColumn<QByteArray>("beforeClose");
        QTest::addColumn<QByteArray>("afterRoot");
        const QByteArray none;
        QTest::newRow("one space") << QByteArray(" ") << none << none;
        QTest::newRow("two spaces") << QByteArray("  ") << none << none;
        QTest::newRow("tab") << QByteArray("\t") << none << none;
        QTest::newRow("line feed") << QByteArray("\n") << none << none;
        QTest::newRow("carriage return and line feed") << QByteArray("\r\n  ") << none << none;
        QTest::newRow("carriage return") << QByteArray("\r") << none << none;
        QTest::newRow("mixed") << QByteArray(" \t\r\n ") << none << none;
        QTest::newRow("before the close") << QByteArray(" ") << QByteArray("  ") << none;
        QTest::newRow("on both sides") << QByteArray("\n\t") << QByteArray("\n") << none;
        QTest::newRow("a line feed after the root") << QByteArray(" ") << none << QByteArray("\n");
        QTest::newRow("two line feeds after the root") << QByteArray(" ") << none << QByteArray("\n\n");
        QTest::newRow("two spaces, Windows line ends after") << QByteArray("  ") << none << QByteArray("\r\n\r\n");
        QTest::newRow("tab, spaces after") << QByteArray("\t") << none << QByteArray("   ");
    }
    void rootTagWhiteSpaceRoundTrips()
    {
        QFETCH(QByteArray, afterName);
        QFETCH(QByteArray, beforeClose);
        QFETCH(QByteArray, afterRoot);
        namespace pro6 = vesperon::test::pro6;
        const QByteArray body = pro6::groups(
            pro6::group("name=\"1절\" uuid=\"G1\"",
                        pro6::slide("UUID=\"S1\"", pro6::displayElements(pro6::textBox("주 은혜", "UUID=\"T1\"")))));
        // Builds the same document each time but for the three gaps, so a difference in the output
        // can come only from them.
        const auto document = [&](const QByteArray& gap, const QByteArray& close, const QByteArray& after) {
            return pro6::withDeclaration("<RVPresentationDocument" + gap +
                                         "height=\"768\" width=\"1024\" uuid=\"0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9\" "
                                         "CCLISongTitle=\"Amazing Grace\" category=\"Hymn\"" +
                                         close + ">" + body + "</RVPresentationDocument>" + after);
        };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
        const auto bytes = [](const QString& file) {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        };
        const auto write = [](const QString& file, const QByteArray& data) {
            QFile out(file);
            // A short write counts as a failure too, so a cut-off input file stops the test at
            // once.
            return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
        };
        QVERIFY(write(path("plain.pro6"), document(" ", {}, {})));
        QVERIFY(write(path("spaced.pro6"), document(afterName, beforeClose, afterRoot)));

        // The document itself: load, save, load, save.
        Pro6Document(QUrl::fromLocalFile(path("plain.pro6"))).write(QUrl::fromLocalFile(path("plain-1.pro6")));
        Pro6Document(QUrl::fromLocalFile(path("spaced.pro6"))).write(QUrl::fromLocalFile(path("spaced-1.pro6")));
        Pro6Document(QUrl::fromLocalFile(path("spaced-1.pro6"))).write(QUrl::fromLocalFile(path("spaced-2.pro6")));
        // Saving must settle after one round: loading the saved file and saving it again may not
        // change a byte.
        QCOMPARE(bytes(path("spaced-2.pro6")), bytes(path("spaced-1.pro6")));
        // The odd spacing must not survive the first save either: the result equals that of the
        // plain file, which has one space and nothing at the other two places.
        QCOMPARE(bytes(path("spaced-1.pro6")), bytes(path("plain-1.pro6")));

        // The song of it: the first save writes the native file beside it, the
        // next load and save rewrite that file with the same bytes.
        const SongPtr plain = SongLoader::load(QUrl::fromLocalFile(path("plain.pro6")));
        const SongPtr spaced = SongLoader::load(QUrl::fromLocalFile(path("spaced.pro6")));
        spaced->write();
        // Read only after the write, which moves the song's file URL from the .pro6 file to the
        // native one.
        const QString native = spaced->fileURL->toLocalFile();
        QCOMPARE(native, path("spaced.vesperon"));
        const QByteArray first = bytes(native);
        // The plain song is encoded in memory and compared with the file of the spaced one. This
        // holds only if reading the same content twice gives the same identifiers.
        QCOMPARE(first, plain->encoded());
        SongLoader::load(QUrl::fromLocalFile(native))->write();
        QCOMPARE(bytes(native), first);
        // The source document must still have its original bytes, spacing included, after both
        // saves of the song.
        QCOMPARE(bytes(path("spaced.pro6")), document(afterName, beforeClose, afterRoot));
    }

    void saveURLWithoutFileIsNone()
    {
        Song song(QStringLiteral("ID"), QString(), std::nullopt, std::nullopt, QSizeF(), CCLIInfo{}, {}, {},
                  std::nullopt);
        // Without a file URL there is no folder or name to derive a target from, so the result is
        // empty and not a made-up path.
        QVERIFY(!SongLoader::saveURL(song));
    }
};

QTEST_GUILESS_MAIN(tst_SongLoader)
#include "tst_SongLoader.moc"
