/*
 * Checks deck importing end to end on real files in a temporary folder: which names are accepted,
 * how pages become slides and numbered images, and what text each failure carries. Most tests
 * write a small deck, call DeckImporter::importDeck with a target image folder and a width of
 * 1920, then inspect the returned song and the files on disk. LibreOffice itself is not run; the
 * DeckConverter is given either a path where nothing exists or a shell script that plays its part.
 * The last tests use such scripts to see what limits the child process gets and that it ends on
 * timeout or cancellation. Data-driven tests pair a _data function, which lists the rows, with the
 * function of the same name that runs once per row.
 */
#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>

#include <Platform/Core/Error.h>

#include "../Support/DeckFixtures.h"
#include "../Support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace vesperon;
using namespace std::chrono_literals;

class TestDeckImporter : public QObject {
    Q_OBJECT

private:
    // Resolves inside the current temporary folder, so it works only once init() has made one.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // The description of what importing `deck` throws; empty when it succeeds.
    static QString failureOf(const QUrl& deck, const QString& imageFolder, const DeckConverter& converter)
    {
        // Only Error becomes text here; an exception of another type passes through to the calling
        // test. The result of a successful import is dropped, so callers judge success by the
        // empty string and by the files written.
        try {
            DeckImporter::importDeck(deck, imageFolder, 1920, converter);
        } catch (const Error& error) {
            return error.description();
        }
        return {};
    }

    static long peakResidentKilobytes()
    {
        // On Linux ru_maxrss is a high-water mark in kilobytes and never falls. A difference
        // between two readings therefore shows only growth past the earlier peak, not the memory
        // in use now.
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // Whether this system lets a process take a network of its own, the way
    // the converter tries (directly, else inside a user namespace).
    static bool systemGivesOwnNetworks()
    {
        // The attempt is made in a throwaway child, because unshare changes the process that calls
        // it and the test itself must keep its network.
        QProcess probe;
        probe.setProgram(QStringLiteral("/bin/true"));
        // The modifier runs in the child between fork and exec. It leaves with _exit rather than
        // exit so that the exit handlers copied from the test process do not run there.
        probe.setChildProcessModifier([] {
            // A network namespace alone needs privileges. Asking for a user namespace in the same
            // call lets an ordinary user have one, where the system permits it.
            if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
                ::_exit(1);
        });
        probe.start();
        // A probe that cannot start, takes over ten seconds, crashes or exits with 1 from the
        // modifier counts as no.
        return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // Owns the folder that path() and url() point into; replacing or destroying it deletes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // Qt Test calls this before each test function and again before each data row, so files from
    // one row are never seen by the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void canImport_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("canImport");
        QTest::addColumn<bool>("isImageFolder");

        QTest::newRow("Keynote, upper case") << QStringList{"Sermon.KEY"} << "Sermon.KEY" << true << false;
        QTest::newRow("PowerPoint") << QStringList{"a.pptx"} << "a.pptx" << true << false;
        QTest::newRow("old PowerPoint") << QStringList{"a.ppt"} << "a.ppt" << true << false;
        QTest::newRow("PDF, mixed case") << QStringList{"report.Pdf"} << "report.Pdf" << true << false;
        QTest::newRow("Word") << QStringList{"song.docx"} << "song.docx" << false << false;
        QTest::newRow("no extension") << QStringList{"deck"} << "deck" << false << false;
        QTest::newRow("image folder") << QStringList{"f/1.png", "f/2.jpeg"} << "f" << true << true;
        QTest::newRow("TIFF folder") << QStringList{"f/scan.TIFF"} << "f" << true << true;
        // A hidden image is enough for the answer here, yet the import leaves hidden files out of
        // the pages: see .0.png in imageFolderPagesInNumericOrder().
        QTest::newRow("hidden image counts") << QStringList{"f/.1.png"} << "f" << true << true;
        QTest::newRow("notes only") << QStringList{"f/notes.txt"} << "f" << false << false;
        QTest::newRow("images one level down") << QStringList{"f/g/1.png"} << "f" << false << false;
        // The .pdf ending would be accepted on a file; for a folder the contents decide, and this
        // one holds no image.
        QTest::newRow("folder named like a deck") << QStringList{"d.pdf/notes.txt"} << "d.pdf" << false << false;
    }

    void canImport()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        // No bytes are passed for any row, so the rows differ in names and nesting alone.
        for (const QString& file : std::as_const(files))
            QVERIFY(test::writeFile(path(file)));
        QDir().mkpath(path("empty"));
        QTEST(DeckImporter::canImport(url(name)), "canImport");
        QTEST(DeckImporter::isSlideImageFolder(url(name)), "isImageFolder");
        QVERIFY(!DeckImporter::canImport(url("empty")));
    }

    void imageFolderPagesInNumericOrder()
    {
        // Plain text order would put 10.png before 2.png. All six files are written with the same
        // "png" argument, notes.txt and 3.JPG included, so it is the ending that keeps notes.txt
        // out and lets 3.JPG in.
        const QStringList names{"10.png", "2.png", "1.png", ".0.png", "notes.txt", "3.JPG"};
        for (const QString& name : names)
            QVERIFY(test::writeImage(path("주일 설교/" + name), test::solidImage(8, 8, Qt::red), "png"));
        const QString images = path("unused");
        // Nothing exists at the converter's path, which shows that a folder of images is imported
        // without one.
        const DeckImporter::Result result =
            DeckImporter::importDeck(url("주일 설교"), images, 1920, DeckConverter(path("no-converter")));

        QStringList pages;
        for (const SlidePtr& slide : result.song->slides())
            for (const PicturePtr& picture : slide->pictures())
                pages << picture->url.fileName();
        QCOMPARE(pages, (QStringList{"1.png", "2.png", "3.JPG", "10.png"}));
        QCOMPARE(result.pageCount, 4);
        QCOMPARE(result.song->title(), QStringLiteral("주일 설교"));
        QCOMPARE(result.song->category, std::optional<QString>(QStringLiteral("Presentation")));
        QVERIFY2(!QFileInfo::exists(images), "a folder of images is used where it lies");
    }

    void pdfPagesAt1920Wide()
    {
        QVERIFY(test::writePDF(path("report.Pdf"), 3));
        const QString images = path("images/report");
        const DeckImporter::Result result =
            DeckImporter::importDeck(url("report.Pdf"), images, 1920, DeckConverter(path("no-converter")));

        QCOMPARE(result.pageCount, 3);
        QCOMPARE(result.song->slides().size(), 3);
        QCOMPARE(result.song->title(), QStringLiteral("report"));
        // The authored size stays 1920 × 1080 although the pages themselves are portrait and much
        // taller.
        QCOMPARE(result.song->authoredSize, QSizeF(1920, 1080));
        // The number is padded to three digits, so sorting by name gives page order. Comparing the
        // whole list also shows that no other file is left in the folder.
        QCOMPARE(QDir(images).entryList(QDir::Files), (QStringList{"page-001.png", "page-002.png", "page-003.png"}));
        QColor previous;
        for (int page = 1; page <= 3; ++page) {
            const QImage image(images + QString::asprintf("/page-%03d.png", page));
            // The width is fixed and the height follows the page's shape: 792 × 1920 / 612 is
            // about 2484.7, so each image is 2485 pixels high.
            QCOMPARE(image.size(), QSize(1920, qRound(792 * 1920.0 / 612)));
            // Each page's own colour, in page order.
            const QColor centre = image.pixelColor(image.rect().center());
            // The expected hues for pages 1, 2 and 3 are 0, 97 and 194, far enough apart that
            // swapped pages would miss the tolerance of 12.
            QVERIFY(test::near(centre, QColor::fromHsv(((page - 1) * 97) % 360, 200, 220), 12));
            // On the first page previous is still an invalid colour, which differs from any real
            // one.
            QVERIFY(centre != previous);
            previous = centre;
            QCOMPARE(result.song->slides()[page - 1]->pictures().value(0)->url,
                     QUrl::fromLocalFile(images + QString::asprintf("/page-%03d.png", page)));
        }
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("description");

        QTest::newRow("unsupported") << "archive.zip" << QByteArray("PK") << "지원하지 않는 형식입니다: .zip";
        // With no ending there is nothing to put after the dot, so the message stops at the dot. A
        // folder without images gets the same text.
        QTest::newRow("no extension") << "deck" << QByteArray("x") << "지원하지 않는 형식입니다: .";
        QTest::newRow("folder without images")
            << "folder/notes.txt" << QByteArray("x") << "지원하지 않는 형식입니다: .";
        // The ending passes the type check, so the failure comes from reading the contents and
        // uses the conversion message instead.
        QTest::newRow("not a PDF") << "fake.pdf" << QByteArray("hello")
                                   << "변환에 실패했습니다: PDF 파일이 손상되었거나 PDF가 아닙니다";
        QTest::newRow("missing LibreOffice")
            << "a.pptx" << QByteArray("PK")
            << "LibreOffice이(가) 설치되어 있지 않습니다.\n덱은 LibreOffice에게 그리게 해서 가져오므로 "
               "LibreOffice 없이는 변환할 수 없습니다.\n패키지 관리자에서 LibreOffice을(를) 설치하거나, 원본에서 "
               "PDF로 내보낸 뒤 그 PDF를 가져오세요.";
    }

    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(test::writeFile(path(name), bytes));
        // The first path segment is the deck: "folder/notes.txt" imports "folder", while "a.pptx"
        // has no slash and stays whole.
        const QString deck = name.section('/', 0, 0);
        QTEST(failureOf(url(deck), path("images"), DeckConverter(path("no-converter"))), "description");
    }

    void truncatedPdfNamesTheDamage()
    {
        QVERIFY(test::writePDF(path("whole.pdf"), 3));
        const QByteArray whole = test::readFile(path("whole.pdf"));
        // The first third keeps the header of the PDF but loses its end, where the cross-reference
        // table and trailer normally stand.
        QVERIFY(test::writeFile(path("cut.pdf"), whole.left(whole.size() / 3)));
        const QString failure = failureOf(url("cut.pdf"), path("images"), DeckConverter(path("no-converter")));
        // Only the prefix is compared; the reason that follows it is printed if the check fails.
        QVERIFY2(failure.startsWith(QStringLiteral("변환에 실패했습니다: ")), qPrintable(failure));
    }

    // Page sizes and counts are measured before anything is drawn: a refused
    // deck writes no page and never holds a page's picture in memory.
    void pdfLimits_data()
    {
        QTest::addColumn<QList<QSizeF>>("pages");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("written");

        const QSizeF letter(612, 792);
        // The scale is 1920 / 10 = 192, so 2000 points become 384000 pixels in height.
        QTest::newRow("10 × 2000 pt page") << QList<QSizeF>{{10, 2000}}
                                           << "변환에 실패했습니다: 1쪽이 너무 큽니다: 1920 × 384000 화소 (한 쪽은 "
                                              "1600만 화소까지 그릴 수 있습니다)"
                                           << 0;
        // At a scale of 19.2 the third page would be 19200 pixels high. Zero files written shows
        // that the two acceptable pages before it were not drawn either.
        QTest::newRow("tall third page, none drawn")
            << QList<QSizeF>{letter, letter, {100, 1000}}
            << "변환에 실패했습니다: 3쪽이 너무 큽니다: 1920 × 19200 화소 (한 쪽은 1600만 화소까지 그릴 수 있습니다)"
            << 0;
        // The width is 1/128 point, so the scale is 245760 and the height 3538944000, above the
        // 2147483647 a 32-bit int can hold. The message must still show the true height.
        QTest::newRow("a sliver whose height overflows an int")
            << QList<QSizeF>{{0.0078125, 14400}}
            << "변환에 실패했습니다: 1쪽이 너무 큽니다: 1920 × 3538944000 화소 (한 쪽은 1600만 화소까지 그릴 수 "
               "있습니다)"
            << 0;
        // The scale is 10, giving 1920 × 8333 = 15999360 pixels, just under 16 million; one more
        // row would pass the limit. The empty description means that the import must succeed.
        QTest::newRow("just within the area") << QList<QSizeF>{{192, 833.3}} << QString() << 1;
        QTest::newRow("501 pages") << QList<QSizeF>(501, QSizeF(72, 72))
                                   << "변환에 실패했습니다: 페이지가 너무 많습니다: 501쪽 (덱 하나는 500쪽까지 가져올 "
                                      "수 있습니다)"
                                   << 0;
    }

    void pdfLimits()
    {
        QFETCH(QList<QSizeF>, pages);
        QFETCH(int, written);
        QVERIFY(test::writeBarePDF(path("deck.pdf"), pages));
        // Must be read before the import, since the check below measures growth from here.
        const long peakBefore = peakResidentKilobytes();
        QTEST(failureOf(url("deck.pdf"), path("images"), DeckConverter(path("no-converter"))), "description");
        // A folder that was never created lists as empty, so zero holds whether or not the
        // importer made it.
        QCOMPARE(QDir(path("images")).entryList(QDir::Files).size(), written);
        // The 10 × 2000 pt page alone would take 2.9 GB drawn.
        QVERIFY2(peakResidentKilobytes() - peakBefore < 400 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 MB").arg((peakResidentKilobytes() - peakBefore) / 1024)));
    }

    void failureTexts_data()
    {
        using Case = DeckImporter::Failure::Case;
        // The case travels through the table as an int and is cast back in failureTexts().
        QTest::addColumn<int>("failureCase");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("description");
        QTest::newRow("unsupported") << int(Case::unsupportedType) << "zip"
                                     << "지원하지 않는 형식입니다: .zip";
        QTest::newRow("conversion") << int(Case::conversionFailed) << "LibreOffice가 문서를 열지 못했습니다"
                                    << "변환에 실패했습니다: LibreOffice가 문서를 열지 못했습니다";
        // This case has no detail to show, so the payload is empty and the text stands alone.
        QTest::newRow("no pages") << int(Case::noPages) << QString() << "가져올 페이지가 없습니다";
    }

    void failureTexts()
    {
        QFETCH(int, failureCase);
        QFETCH(QString, payload);
        QTEST(DeckImporter::Failure(DeckImporter::Failure::Case(failureCase), payload).description(), "description");
    }

    void convertedDeckGoesThroughThePdf()
    {
        QVERIFY(test::writePDF(path("made.pdf"), 2, 960, 540));
        QVERIFY(test::writeCopyingConverter(path("soffice"), path("made.pdf")));
        // These two bytes are no presentation, so the two pages found below can come only from
        // made.pdf. The title still has to come from the deck's own name.
        QVERIFY(test::writeFile(path("찬양 모음.pptx"), "PK"));
        const DeckImporter::Result result =
            DeckImporter::importDeck(url("찬양 모음.pptx"), path("images"), 1920, DeckConverter(path("soffice")));
        QCOMPARE(result.pageCount, 2);
        QCOMPARE(result.song->title(), QStringLiteral("찬양 모음"));
        // The 960 × 540 page is scaled by 2 to fill the width.
        QCOMPARE(QImage(path("images/page-002.png")).size(), QSize(1920, 1080));
        QCOMPARE(QDir(path("images")).entryList(QDir::Files), (QStringList{"page-001.png", "page-002.png"}));
    }

    void converterFailures_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("description");
        // Exit code 0 does not count as success when no PDF was made. The javaldx warning is
        // passed over and the line with the real error is reported.
        QTest::newRow("error output")
            << QByteArray("echo 'Warning: failed to launch javaldx - java may not function correctly' >&2\n"
                          "echo 'Error: source file could not be loaded' >&2\nexit 0\n")
            << "변환에 실패했습니다: Error: source file could not be loaded";
        QTest::newRow("silent") << QByteArray("exit 0\n")
                                << "변환에 실패했습니다: LibreOffice가 이미지를 만들지 못했습니다";
        // Three million characters without a line break are far more than a pipe holds, so a
        // converter whose piped output went unread would block. The flood must not reach the
        // message either.
        QTest::newRow("floods its output") << QByteArray("head -c 3000000 /dev/zero | tr '\\0' x\nexit 0\n")
                                           << "변환에 실패했습니다: LibreOffice가 이미지를 만들지 못했습니다";
        // Shared by the two rows below: death by a signal and an exit code that reports one must
        // read the same to the user.
        const QString crashed = "변환에 실패했습니다: LibreOffice가 문서를 변환하다 멈췄습니다. 덱이 변환에 쓸 수 "
                                "있는 메모리 2GB를 넘었을 수 있습니다";
        // $$ is the script's own process id, so the converter process itself dies from the signal.
        // The backtrace line it printed first must not be shown.
        QTest::newRow("killed by a signal")
            << QByteArray("echo '/usr/lib/libreoffice/program/soffice.bin(+0x107b)[0x55a541fad07b]' >&2\n"
                          "kill -ABRT $$\n")
            << crashed;
        // Shells report a child killed by signal n as 128 + n; SIGABRT is 6, hence 134. The
        // process itself ends normally here, so only the code reveals the abort.
        QTest::newRow("launcher passes on an abort") << QByteArray("echo 'std::bad_alloc' >&2\nexit 134\n") << crashed;
    }

    void converterFailures()
    {
        QFETCH(QByteArray, script);
        QVERIFY(test::writeScript(path("soffice"), script));
        QVERIFY(test::writeFile(path("a.key"), "x"));
        QTEST(failureOf(url("a.key"), path("images"), DeckConverter(path("soffice"))), "description");
    }

    // The child runs with the address-space limit, without a network where
    // the system gives it one of its own, and with the locked-down profile;
    // a stand-in reports what it got and still converts, so the deck's files
    // stay readable to it.
    void converterChildIsConfined_data()
    {
        QTest::addColumn<qint64>("addressSpaceBytes");
        QTest::addColumn<QByteArray>("ulimit");
        // The shell's ulimit -v counts in units of 1024 bytes: 2 GiB / 1024 = 2097152. This row
        // takes the converter's own default, so changing that default means changing the number
        // here.
        QTest::newRow("default") << DeckConverter::Limits().addressSpaceBytes << QByteArray("2097152");
        QTest::newRow("one gigabyte") << (qint64(1) << 30) << QByteArray("1048576");
    }

    void converterChildIsConfined()
    {
        QFETCH(qint64, addressSpaceBytes);
        QVERIFY(test::writePDF(path("made.pdf"), 1, 960, 540));
        // The loop keeps the last argument as the deck, so the deck has to come last on the
        // command line. After the cd, reports land in the test's folder, which requires the output
        // and profile paths to be absolute. tail skips the two heading lines of /proc/net/dev,
        // leaving interface names. The PDF takes the deck's base name: 주보.pptx becomes 주보.pdf in
        // the output folder.
        QVERIFY(test::writeScript(path("soffice"),
                                  "profile=\nout=\nwhile [ $# -gt 0 ]; do\n"
                                  "  case \"$1\" in\n"
                                  "    --outdir) out=$2; shift ;;\n"
                                  "    -env:UserInstallation=file://*) profile=${1#-env:UserInstallation=file://} ;;\n"
                                  "  esac\n  deck=$1; shift\ndone\n"
                                  "cd '" +
                                      m_dir->path().toUtf8() +
                                      "'\nulimit -v > ulimit.txt\n"
                                      "tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' ' > interfaces.txt\n"
                                      "cp \"$profile/user/registrymodifications.xcu\" settings.xcu\n"
                                      "base=$(basename \"$deck\")\ncp made.pdf \"$out/${base%.*}.pdf\"\n"));
        QVERIFY(test::writeFile(path("주보.pptx"), "PK"));
        DeckConverter::Limits limits;
        limits.addressSpaceBytes = addressSpaceBytes;
        const DeckImporter::Result result =
            DeckImporter::importDeck(url("주보.pptx"), path("images"), 1920, DeckConverter(path("soffice"), limits));
        QCOMPARE(result.pageCount, 1);
        QTEST(test::readFile(path("ulimit.txt")).trimmed(), "ulimit");
        QCOMPARE(test::readFile(path("settings.xcu")), DeckConverter::lockedDownSettings());
        // Where a separate network can be had, loopback must be the only interface the child saw.
        // Elsewhere the test warns instead of failing, because the result depends on the machine.
        if (systemGivesOwnNetworks())
            QCOMPARE(test::readFile(path("interfaces.txt")).trimmed(), QByteArray("lo"));
        else
            qWarning("network namespaces are not allowed here: the converter runs with the network");
    }

    // A converter that ignores the polite request is killed, and so is what
    // it started; nothing outlives the import.
    void timeLimitEndsEveryProcess()
    {
        // An ignored signal stays ignored in programs the shell starts, so sleep withstands
        // SIGTERM as well and both processes have to be killed outright. The two id files let the
        // test look for them afterwards.
        QVERIFY(test::writeScript(path("soffice"), "trap '' TERM\necho $$ > '" + path("launcher.pid").toUtf8() +
                                                       "'\nsleep 1000 &\necho $! > '" + path("child.pid").toUtf8() +
                                                       "'\nwait\n"));
        QVERIFY(test::writeFile(path("a.pptx"), "PK"));
        DeckConverter::Limits limits;
        // Short limits bring the timeout on in a fraction of a second, while the script would
        // otherwise wait 1000 seconds.
        limits.open = 400ms;
        limits.exportTime = 0ms;
        limits.quit = 200ms;
        QCOMPARE(failureOf(url("a.pptx"), path("images"), DeckConverter(path("soffice"), limits)),
                 QStringLiteral("변환에 실패했습니다: LibreOffice가 문서를 열지 못했습니다"));
        const qint64 launcher = test::pidFrom(path("launcher.pid"));
        const qint64 child = test::pidFrom(path("child.pid"));
        // Without real process ids the checks below would prove nothing; this also confirms that
        // the script got far enough to start its child.
        QVERIFY(launcher > 0 && child > 0);
        QVERIFY(test::processGone(launcher));
        QVERIFY(test::processGone(child));
    }

    void cancellationEndsTheConversion()
    {
        QVERIFY(
            test::writeScript(path("soffice"), "sleep 1000 &\necho $! > '" + path("child.pid").toUtf8() + "'\nwait\n"));
        QVERIFY(test::writeFile(path("a.ppt"), "x"));
        std::stop_source stop;
        // Waiting for the file makes the stop arrive while the conversion is running, not before
        // it starts. The thread is declared after the stop source it refers to, so it is joined
        // before that source is destroyed.
        std::jthread canceller([&stop, this] {
            while (!QFileInfo::exists(path("child.pid")))
                std::this_thread::sleep_for(10ms);
            stop.request_stop();
        });
        bool cancelled = false;
        try {
            DeckImporter::importDeck(url("a.ppt"), path("images"), 1920, DeckConverter(path("soffice")),
                                     stop.get_token());
        } catch (const DeckImporter::Cancelled&) {
            // Set only for Cancelled, so an import that returns normally fails the check below.
            cancelled = true;
        }
        QVERIFY(cancelled);
        // The sleep is a child of the converter script, so ending the script alone would not be
        // enough.
        QVERIFY(test::processGone(test::pidFrom(path("child.pid"))));
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDeckImporter)
#include "tst_DeckImporter.moc"
