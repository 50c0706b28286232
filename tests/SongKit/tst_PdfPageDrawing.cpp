// PDF pages drawn by the drawing program as the import runs it: a small PDF
// built to take a quarter of an hour and hundreds of megabytes on one page is
// ended at each limit and by a cancellation, its process gone; a drawing
// program that crashes, says nonsense or names its own failure ends the import
// with a message, never with pages it did not write.

#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Authoring/PdfPages.h>

#include <Platform/Core/Error.h>
#include <Platform/Core/Sanitizers.h>
#include <Platform/Processes/ProcessUsage.h>

#include "../Support/DeckFixtures.h"
#include "../Support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesperon;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PdfPages::Report)

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// The description of what drawing `pdf` into `folder` throws; empty when it succeeds.
QString failureOf(const QString& pdf, const QString& folder, const DeckImporter::PageDrawing& drawing,
                  std::stop_token stop = {})
{
    try {
        DeckImporter::renderPDF(pdf, folder, 1920, stop, drawing);
    } catch (const Error& error) {
        return error.description();
    }
    return {};
}

DeckImporter::PageDrawing limits(std::chrono::milliseconds step, std::chrono::milliseconds deck, qint64 memoryMB)
{
    DeckImporter::PageDrawing drawing;
    drawing.stepTime = step;
    drawing.deckTime = deck;
    drawing.memoryBytes = memoryMB * kMegabyte;
    return drawing;
}

} // namespace

class TestPdfPageDrawing : public QObject {
    Q_OBJECT

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }

    QTemporaryDir m_fixtures;
    QString m_hostile;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fixtures.isValid());
        m_hostile = m_fixtures.filePath(QStringLiteral("strokes.pdf"));
        QVERIFY(test::writeStrokeFloodPDF(m_hostile));
        // What makes it hostile: a file of tens of kilobytes.
        QVERIFY2(QFileInfo(m_hostile).size() < 200 * 1024, qPrintable(QString::number(QFileInfo(m_hostile).size())));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // Whatever a test function started has ended by now.
        QCOMPARE(test::pdfDrawingChildren(), QList<qint64>());
    }

    // Each limit ends the drawing of the one slow page; the message names
    // it. The limits not under test stay far off, and the page would draw
    // for a quarter of an hour: a limit that did not hold shows as another
    // message, not as a hang.
    void hostilePageEndsAtALimit_data()
    {
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<qint64>("deckMs");
        QTest::addColumn<qint64>("memoryMB");
        QTest::addColumn<QString>("description");

        QTest::newRow("one page past its time")
            << qint64(10'000) << qint64(120'000) << qint64(1024)
            << "변환에 실패했습니다: PDF 1쪽을 그리는 데 10초를 넘겨 가져오지 않았습니다";
        QTest::newRow("the whole PDF past its time")
            << qint64(120'000) << qint64(1'000) << qint64(1024)
            << "변환에 실패했습니다: PDF를 그리는 데 1초를 넘겨 가져오지 않았습니다";
        // The page takes over 200 MB while the drawing program opens in a few
        // tens, sanitizer build included.
        QTest::newRow("one page past its memory")
            << qint64(120'000) << qint64(120'000) << qint64(160)
            << "변환에 실패했습니다: PDF 1쪽을 그리는 데 메모리 160MB를 넘겨 가져오지 않았습니다";
    }

    void hostilePageEndsAtALimit()
    {
        QFETCH(qint64, stepMs);
        QFETCH(qint64, deckMs);
        QFETCH(qint64, memoryMB);
        const QString images = path("images");
        QVERIFY(QDir().mkpath(images));
        QTEST(failureOf(m_hostile, images,
                        limits(std::chrono::milliseconds(stepMs), std::chrono::milliseconds(deckMs), memoryMB)),
              "description");
        QCOMPARE(test::pdfDrawingChildren(), QList<qint64>());
        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList());
    }

    // Cancelled in the middle of the page, well after it began: the
    // drawing program is ended then, not when the page is done.
    void cancellingEndsTheDrawingMidPage()
    {
        const QString images = path("images");
        QVERIFY(QDir().mkpath(images));
        std::stop_source stop;
        std::atomic<bool> returned = false;
        std::atomic<qint64> drawing = 0;
        std::jthread canceller([&] {
            while (!returned) {
                const QList<qint64> children = test::pdfDrawingChildren();
                const std::optional<ProcessUsage::Reading> usage =
                    children.isEmpty() ? std::nullopt
                                       : ProcessUsage::read(QStringLiteral("/proc/%1/stat").arg(children.first()),
                                                            QStringLiteral("/proc/%1/statm").arg(children.first()));
                // Opening takes a few hundredths of a second of processor
                // time; two seconds of it are spent on the page.
                if (usage && usage->cpuSeconds >= 2.0) {
                    drawing = children.first();
                    stop.request_stop();
                    return;
                }
                std::this_thread::sleep_for(20ms);
            }
        });
        bool cancelled = false;
        try {
            DeckImporter::renderPDF(m_hostile, images, 1920, stop.get_token(), limits(120s, 120s, 1024));
        } catch (const DeckImporter::Cancelled&) {
            cancelled = true;
        } catch (const Error& error) {
            qWarning("%s", error.what());
        }
        returned = true;
        canceller.join();
        QVERIFY(drawing > 0);
        QVERIFY(cancelled);
        QVERIFY(test::processGone(drawing));
        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList());
    }

    void alreadyCancelledStartsNothing()
    {
        std::stop_source stop;
        stop.request_stop();
        QVERIFY(test::writePDF(path("a.pdf"), 1));
        QVERIFY_THROWS_EXCEPTION(DeckImporter::Cancelled,
                                 DeckImporter::renderPDF(path("a.pdf"), path("images"), 1920, stop.get_token()));
        QVERIFY(!QFileInfo::exists(path("images/page-001.png")));
    }

    // Stand-ins for the drawing program, given the PDF, the image folder and
    // the width: every way it can end or answer besides drawing the pages.
    // "{folder}" in a description stands for the image folder.
    void drawingProgramEndings_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("description");

        const QString nonsense =
            QStringLiteral("변환에 실패했습니다: PDF를 그리는 프로그램이 알 수 없는 답을 했습니다");
        const auto encoded = [](const QString& text) { return text.toUtf8().toPercentEncoding(); };
        const QByteArray firstPageWritten = "echo 'pages 2'\necho 'page 1'\n: > \"$2/page-001.png\"\necho 'wrote 1'\n";

        QTest::newRow("crashes while opening")
            << QByteArray("kill -SEGV $$\n")
            << "변환에 실패했습니다: PDF를 열다 멈췄습니다. 쓸 수 있는 메모리 1024MB를 넘었을 수 있습니다";
        QTest::newRow("aborts on the second page")
            << firstPageWritten + "echo 'page 2'\nkill -ABRT $$\n"
            << "변환에 실패했습니다: PDF 2쪽을 그리다 멈췄습니다. 쓸 수 있는 메모리 1024MB를 넘었을 수 있습니다";
        QTest::newRow("exit status of an abort")
            << QByteArray("echo 'pages 1'\necho 'page 1'\nexit 134\n")
            << "변환에 실패했습니다: PDF 1쪽을 그리다 멈췄습니다. 쓸 수 있는 메모리 1024MB를 넘었을 수 있습니다";
        QTest::newRow("garbage") << QByteArray("echo '\\x89PNG'\n") << nonsense;
        QTest::newRow("one endless line")
            << QByteArray("head -c 3000000 /dev/zero | tr '\\0' x\nsleep 1000\n") << nonsense;
        QTest::newRow("silent") << QByteArray("exit 0\n") << nonsense;
        QTest::newRow("ends without done") << firstPageWritten + "exit 0\n" << nonsense;
        QTest::newRow("done with nothing written") << QByteArray("echo 'pages 1'\necho 'done'\n") << nonsense;
        QTest::newRow("claims a page it never wrote")
            << QByteArray("echo 'pages 1'\necho 'page 1'\necho 'wrote 1'\necho done\n") << nonsense;
        QTest::newRow("writes a page it is not drawing")
            << QByteArray("echo 'pages 2'\necho 'page 1'\n: > \"$2/page-002.png\"\necho 'wrote 2'\necho done\n")
            << nonsense;
        QTest::newRow("pages out of order")
            << QByteArray("echo 'pages 3'\necho 'page 2'\necho 'page 1'\nsleep 1000\n") << nonsense;
        QTest::newRow("a page beyond the count")
            << QByteArray("echo 'pages 1'\necho 'page 2'\nsleep 1000\n") << nonsense;
        QTest::newRow("counts twice") << QByteArray("echo 'pages 1'\necho 'pages 1'\nsleep 1000\n") << nonsense;
        QTest::newRow("more pages than a deck may have") << QByteArray("echo 'pages 501'\nsleep 1000\n") << nonsense;
        QTest::newRow("names its own failure")
            << "echo 'failed conversion " + encoded("암호로 잠긴 PDF입니다") + "'\nexit 1\n"
            << "변환에 실패했습니다: 암호로 잠긴 PDF입니다";
        QTest::newRow("no pages") << QByteArray("echo 'failed noPages'\nexit 1\n") << "가져올 페이지가 없습니다";
        QTest::newRow("a page it cannot write")
            << firstPageWritten + "echo 'page 2'\necho 'failed write " + encoded("장치에 남은 공간이 없음") +
                   "'\nexit 1\n"
            << "파일을 저장하지 못했습니다 ({folder}/page-002.png): 장치에 남은 공간이 없음";
        // The reports may arrive in any pieces; only whole lines count.
        QTest::newRow("reports in pieces")
            << QByteArray(firstPageWritten)
                       .replace("echo 'wrote 1'\n", "printf 'wro'\nsleep 0.2\nprintf 'te 1\\npa'\n") +
                   "printf 'ge 2\\n'\necho done\nsleep 1000\n"
            << QString();
    }

    void drawingProgramEndings()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, description);
        const QString images = path("images");
        QVERIFY(QDir().mkpath(images));
        QVERIFY(test::writePDF(path("a.pdf"), 2));
        QVERIFY(test::writeScript(path("pdf-pages"), script));
        DeckImporter::PageDrawing drawing;
        drawing.program = path("pdf-pages");
        QCOMPARE(failureOf(path("a.pdf"), images, drawing), description.replace("{folder}", images));
    }

    // However the drawing ends short of done, the pages it wrote leave the
    // folder with it, the one written but not yet reported and an unfinished
    // write included; what lay in the folder before stays. A deck that
    // passes a limit on page 54 leaves no 53 pages behind.
    void aFailedDrawingLeavesNoPages_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<qint64>("deckMs");
        QTest::addColumn<bool>("cancel");

        const QByteArray twoPagesWritten = "echo 'pages 3'\n"
                                           "echo 'page 1'\n: > \"$2/page-001.png\"\necho 'wrote 1'\n"
                                           "echo 'page 2'\n: > \"$2/page-002.png\"\necho 'wrote 2'\n";
        QTest::newRow("a page past its time") << twoPagesWritten + "echo 'page 3'\nsleep 1000\n"
                                              << qint64(3'000) << qint64(600'000) << false;
        QTest::newRow("the whole PDF past its time") << twoPagesWritten + "echo 'page 3'\nsleep 1000\n"
                                                     << qint64(600'000) << qint64(3'000) << false;
        QTest::newRow("a page written, not yet reported")
            << twoPagesWritten + "echo 'page 3'\n: > \"$2/page-003.png\"\nsleep 1000\n"
            << qint64(3'000) << qint64(600'000) << false;
        QTest::newRow("a write broken off")
            << twoPagesWritten + "echo 'page 3'\n: > \"$2/.vesperon-3k9x.tmp\"\nsleep 1000\n"
            << qint64(3'000) << qint64(600'000) << false;
        QTest::newRow("cancelled") << twoPagesWritten + "echo 'page 3'\nsleep 1000\n"
                                   << qint64(600'000) << qint64(600'000) << true;
        QTest::newRow("crashed") << twoPagesWritten + "echo 'page 3'\nkill -SEGV $$\n"
                                 << qint64(600'000) << qint64(600'000) << false;
        QTest::newRow("names its own failure")
            << twoPagesWritten + "echo 'page 3'\necho 'failed conversion x'\nexit 1\n"
            << qint64(600'000) << qint64(600'000) << false;
        QTest::newRow("cannot write a page") << twoPagesWritten + "echo 'page 3'\necho 'failed write x'\nexit 1\n"
                                             << qint64(600'000) << qint64(600'000) << false;
        QTest::newRow("says nonsense, still running") << twoPagesWritten + "echo 'page 1'\nsleep 1000\n"
                                                      << qint64(600'000) << qint64(600'000) << false;
    }

    void aFailedDrawingLeavesNoPages()
    {
        QFETCH(QByteArray, script);
        QFETCH(qint64, stepMs);
        QFETCH(qint64, deckMs);
        QFETCH(bool, cancel);
        const QString images = path("images");
        QVERIFY(QDir().mkpath(images));
        // Files of the folder the drawing never wrote: a page of an earlier
        // deck, a note, an old unfinished write of someone else's.
        const QStringList earlier{QStringLiteral(".vesperon-old.tmp"), QStringLiteral("notes.txt"),
                                  QStringLiteral("page-009.png")};
        for (const QString& name : earlier)
            QVERIFY(test::writeFile(QDir(images).filePath(name), "earlier"));
        QVERIFY(test::writePDF(path("a.pdf"), 3));
        QVERIFY(test::writeScript(path("pdf-pages"), script));
        DeckImporter::PageDrawing drawing =
            limits(std::chrono::milliseconds(stepMs), std::chrono::milliseconds(deckMs), 1024);
        drawing.program = path("pdf-pages");

        std::stop_source stop;
        std::atomic<bool> returned = false;
        std::atomic<bool> sawPages = false;
        std::jthread canceller([&] {
            while (cancel && !returned) {
                // Cancelled once the second page is in the folder.
                if (QFileInfo::exists(QDir(images).filePath(QStringLiteral("page-002.png")))) {
                    sawPages = true;
                    stop.request_stop();
                    return;
                }
                std::this_thread::sleep_for(10ms);
            }
        });
        const QString failure = failureOf(path("a.pdf"), images, drawing, stop.get_token());
        returned = true;
        canceller.join();
        QVERIFY(!failure.isEmpty());
        QCOMPARE(sawPages.load(), cancel);
        QCOMPARE(QDir(images).entryList(QDir::Files | QDir::Hidden, QDir::Name), earlier);
        for (const QString& name : earlier)
            QCOMPARE(test::readFile(QDir(images).filePath(name)), QByteArray("earlier"));
    }

    void pagesDrawnBeforeTheEnd()
    {
        QVERIFY(test::writePDF(path("a.pdf"), 3));
        QVERIFY(QDir().mkpath(path("images")));
        QVERIFY(test::writeScript(path("pdf-pages"), "echo 'pages 3'\necho 'page 1'\n: > \"$2/page-001.png\"\n"
                                                     "echo 'wrote 1'\necho 'page 3'\n: > \"$2/page-003.png\"\n"
                                                     "echo 'wrote 3'\necho done\n"));
        DeckImporter::PageDrawing drawing;
        drawing.program = path("pdf-pages");
        const QList<QUrl> pages = DeckImporter::renderPDF(path("a.pdf"), path("images"), 1920, {}, drawing);
        QCOMPARE(pages, (QList<QUrl>{QUrl::fromLocalFile(path("images/page-001.png")),
                                     QUrl::fromLocalFile(path("images/page-003.png"))}));
    }

    // The drawing program's own write failure, as the import reports one.
    void unwritablePageNamesIt()
    {
        QVERIFY(test::writePDF(path("a.pdf"), 2));
        const QString images = path("missing/images");
        const QString failure = failureOf(path("a.pdf"), images, {});
        QVERIFY2(failure.startsWith("파일을 저장하지 못했습니다 (" + images + "/page-001.png): "), qPrintable(failure));
        QVERIFY(!QFileInfo::exists(images));
    }

    void missingProgram()
    {
        QVERIFY(test::writePDF(path("a.pdf"), 1));
        DeckImporter::PageDrawing drawing;
        drawing.program = path("nowhere/vesperon-pdf-pages");
        QCOMPARE(failureOf(path("a.pdf"), path("images"), drawing),
                 "변환에 실패했습니다: PDF를 그리는 프로그램이 없습니다: " + drawing.program);
    }

    // The drawing program runs with the address-space ceiling where the
    // build allows one: the memory limit and room for its libraries.
    void addressSpaceCeiling()
    {
        QVERIFY(test::writePDF(path("a.pdf"), 1));
        QVERIFY(test::writeScript(path("pdf-pages"),
                                  "ulimit -v > '" + path("ulimit.txt").toUtf8() + "'\necho 'failed noPages'\n"));
        DeckImporter::PageDrawing drawing = limits(30s, 60s, 256);
        drawing.program = path("pdf-pages");
        QCOMPARE(failureOf(path("a.pdf"), path("images"), drawing), QStringLiteral("가져올 페이지가 없습니다"));
        // AddressSanitizer's shadow memory alone exceeds any such ceiling.
        QCOMPARE(test::readFile(path("ulimit.txt")).trimmed(),
                 underAddressSanitizer ? QByteArray("unlimited") : QByteArray::number((256 + 1024) * 1024));
    }

    void reportsRoundTrip_data()
    {
        using Kind = PdfPages::Report::Kind;
        QTest::addColumn<PdfPages::Report>("report");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("pages") << PdfPages::Report{Kind::pages, 500, {}} << QByteArray("pages 500");
        QTest::newRow("page") << PdfPages::Report{Kind::page, 1, {}} << QByteArray("page 1");
        QTest::newRow("wrote") << PdfPages::Report{Kind::wrote, 12, {}} << QByteArray("wrote 12");
        QTest::newRow("done") << PdfPages::Report{Kind::done, 0, {}} << QByteArray("done");
        QTest::newRow("no pages") << PdfPages::Report{Kind::noPages, 0, {}} << QByteArray("failed noPages");
        QTest::newRow("text with spaces, lines and percent signs")
            << PdfPages::Report{Kind::conversionFailed, 0, "3쪽이 너무 큽니다: 50%\n끝"}
            << QByteArray("failed conversion 3%EC%AA%BD%EC%9D%B4%20%EB%84%88%EB%AC%B4%20%ED%81%BD%EB%8B%88%EB%8B%A4%"
                          "3A%2050%25%0A%EB%81%9D");
        QTest::newRow("empty reason") << PdfPages::Report{Kind::writeFailed, 0, {}} << QByteArray("failed write ");
    }

    void reportsRoundTrip()
    {
        QFETCH(PdfPages::Report, report);
        QFETCH(QByteArray, line);
        QCOMPARE(PdfPages::encode(report), line);
        QCOMPARE(PdfPages::decode(line), std::optional<PdfPages::Report>(report));
    }

    // Lines a drawing program gone wrong might write; none is a report.
    void nonReportsRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown word") << QByteArray("drew 1");
        QTest::newRow("number missing") << QByteArray("page");
        QTest::newRow("number on done") << QByteArray("done 1");
        QTest::newRow("negative") << QByteArray("page -1");
        QTest::newRow("leading zero") << QByteArray("page 01");
        QTest::newRow("plus sign") << QByteArray("page +1");
        QTest::newRow("beyond int") << QByteArray("pages 99999999999");
        QTest::newRow("two spaces") << QByteArray("page  1");
        QTest::newRow("trailing space") << QByteArray("page 1 ");
        QTest::newRow("carriage return") << QByteArray("done\r");
        QTest::newRow("failure without kind") << QByteArray("failed");
        QTest::newRow("unknown failure") << QByteArray("failed badly");
        QTest::newRow("text missing") << QByteArray("failed conversion");
        QTest::newRow("text with a space") << QByteArray("failed conversion a b");
        QTest::newRow("not UTF-8") << QByteArray("failed conversion %FF%FE");
        QTest::newRow("over the length") << "failed conversion " + QByteArray(PdfPages::maxReportBytes, 'a');
    }

    void nonReportsRefused()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!PdfPages::decode(line));
    }
};

QTEST_MAIN(TestPdfPageDrawing)
#include "tst_PdfPageDrawing.moc"
