// The import report's derived values and its Korean summary, line for line.
#include <SongKit/ProPresenter/ImportReport.h>

#include <QTest>

using namespace vesperon;
using Summary = ImportReport::DocumentSummary;

namespace {

Summary document(const QString& name, int slides, int texts, int images)
{
    Summary summary;
    summary.fileName = name;
    summary.title = name;
    summary.authoredSize = QSizeF(1920, 1080);
    summary.groupCount = 1;
    summary.slideCount = slides;
    summary.textElementCount = texts;
    summary.imageCount = images;
    return summary;
}

} // namespace

class tst_ImportReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyReportIsOneLine()
    {
        QCOMPARE(ImportReport().summary(), QStringLiteral("문서 0개, 슬라이드 0개를 읽었습니다."));
    }

    void everyDocumentFallsIntoOneKind()
    {
        ImportReport report;
        report.documents = {document(QStringLiteral("a.pro6"), 3, 2, 1), document(QStringLiteral("b.pro6"), 4, 0, 2),
                            document(QStringLiteral("c.pro6"), 5, 0, 0)};
        QCOMPARE(report.slideCount(), 12);
        QCOMPARE(report.importableDocuments(), QList<Summary>{report.documents[0]});
        QCOMPARE(report.imageOnlyDocuments(), QList<Summary>{report.documents[1]});
        QCOMPARE(report.emptyDocuments(), QList<Summary>{report.documents[2]});
        QVERIFY(!report.documents[0].isImageOnly() && !report.documents[0].isEmpty());
        QCOMPARE(report.summary(), QStringLiteral("문서 3개, 슬라이드 12개를 읽었습니다.\n"
                                                  "가사가 없어 건너뛴 문서 2개 (이미지로만 구성 1개, 빈 문서 1개)."));
    }

    void twoSongsOneBrokenFileAndMissingMedia()
    {
        ImportReport report;
        report.documents = {document(QStringLiteral("A.pro6"), 12, 12, 1), document(QStringLiteral("B.pro6"), 9, 9, 0)};
        report.documents[0].missingMediaCount = 1;
        report.failures = {{QStringLiteral("C.pro6"), QStringLiteral("C.pro6: could not be read — not XML")}};
        report.missingMedia = {QStringLiteral("Sunrise.jpg")};
        QCOMPARE(report.summary(), QStringLiteral("문서 2개, 슬라이드 21개를 읽었습니다.\n"
                                                  "열지 못한 파일 1개:\n"
                                                  "  \u00B7 C.pro6 \u2014 C.pro6: could not be read — not XML\n"
                                                  "연결이 끊긴 배경 미디어 1개 — 배경은 앱에서 새로 지정합니다."));
    }

    void onlyTheFirstFiveFailuresAndFontsAreListed()
    {
        ImportReport report;
        for (int i = 1; i <= 7; ++i) {
            const QString name = QStringLiteral("%1.pro6").arg(i);
            report.failures.append({name, name + QStringLiteral(": root element is not RVPresentationDocument")});
        }
        report.missingFonts = {QStringLiteral("Zapfino"),  QStringLiteral("Avenir"),
                               QStringLiteral("avenir"),   QStringLiteral("Baskerville"),
                               QStringLiteral("나눔고딕"), QStringLiteral("Copperplate")};
        const QStringList lines = report.summary().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[1], QStringLiteral("열지 못한 파일 7개:"));
        QCOMPARE(lines[2], QStringLiteral("  \u00B7 1.pro6 \u2014 1.pro6: root element is not RVPresentationDocument"));
        QCOMPARE(lines[6], QStringLiteral("  \u00B7 5.pro6 \u2014 5.pro6: root element is not RVPresentationDocument"));
        // Plain string order: capitals before small letters, Hangul after Latin.
        QCOMPARE(lines[7], QStringLiteral("설치되지 않은 폰트 6개: Avenir, Baskerville, Copperplate, Zapfino, avenir"));
    }

    void mediaCountIsOfDistinctNames()
    {
        ImportReport report;
        report.documents = {document(QStringLiteral("a.pro6"), 1, 1, 0), document(QStringLiteral("b.pro6"), 1, 1, 0)};
        report.documents[0].missingMediaCount = 3;
        report.documents[1].missingMediaCount = 2;
        report.missingMedia = {QStringLiteral("loop.mov"), QStringLiteral("My Song.jpg")};
        QCOMPARE(report.summary().split(QLatin1Char('\n')).last(),
                 QStringLiteral("연결이 끊긴 배경 미디어 2개 — 배경은 앱에서 새로 지정합니다."));
    }
};

QTEST_GUILESS_MAIN(tst_ImportReport)
#include "tst_ImportReport.moc"
