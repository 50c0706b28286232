// Scanning a folder of ProPresenter 6 songs the test builds: readable songs,
// a picture-only and an empty document, unreadable files, missing fonts and
// missing media, and the report's Korean summary line for line.
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/ProPresenter/LibraryScanner.h>

#include <Support/Pro6Xml.h>
#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;

namespace {

// A text box of one paragraph in one font.
QByteArray textElement(const QByteArray& font, const QByteArray& text)
{
    return pro6::textElement({}, pro6::rtfData(pro6::rtf("\\f0\\fs60 " + text, pro6::fontTable(font)).toBase64()));
}

QByteArray image(const QString& source)
{
    return pro6::mediaElement("RVImageElement", source);
}

QByteArray slide(const QByteArray& background, const QByteArray& elements)
{
    return pro6::slide({}, background + pro6::displayElements(elements));
}

// A document of groups, each given as its slides.
QByteArray document(const QByteArray& rootAttributes, const QList<QList<QByteArray>>& groups)
{
    QByteArray inside;
    for (const QList<QByteArray>& slides : groups)
        inside += pro6::group({}, slides.join());
    return pro6::presentation(rootAttributes, pro6::groups(inside));
}

} // namespace

class tst_LibraryScanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontAvailability::setLookup(test::installedFonts({QStringLiteral("Helvetica")})); }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void missingFolderGivesAnEmptyReport()
    {
        QTemporaryDir dir;
        const ImportReport report = LibraryScanner::scan(QUrl::fromLocalFile(dir.filePath(QStringLiteral("none"))));
        QCOMPARE(report, ImportReport());
        QCOMPARE(report.summary(), QStringLiteral("문서 0개, 슬라이드 0개를 읽었습니다."));
    }

    void folderOfSongs()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("present.jpg"));
        QVERIFY(test::writeFile(present, "jpeg bytes"));
        const QString presentURL = QString::fromUtf8(QUrl::fromLocalFile(present).toEncoded());

        // Two groups, three slides; one font this machine lacks, used twice; a
        // picture that is there and a video background that is not.
        QVERIFY(test::writeFile(
            dir.filePath(QStringLiteral("A.pro6")),
            document("CCLISongTitle=\"Amazing Grace\" category=\"Hymn\" width=\"1024\" height=\"768\"",
                     {{slide("", textElement("Helvetica", "Amazing grace") + image(presentURL)),
                       slide(pro6::backgroundCue("RVVideoElement", QStringLiteral("file:///gone/Loop%20One.mov")),
                             textElement("Zapfino", "how sweet"))},
                      {slide("", textElement("Zapfino", "the sound") + textElement("Missing Sans", " \\par  "))}})));
        // Pictures only: a web picture and a missing local one count as missing media.
        QVERIFY(test::writeFile(
            dir.filePath(QStringLiteral("b.pro6")),
            document("category=\"\"",
                     {{slide("", image(QStringLiteral("https://example.org/x.jpg"))),
                       slide(pro6::backgroundCue("RVImageElement", QStringLiteral("file:///gone/My%20Song.jpg")),
                             textElement("Helvetica", "\\par "))}})));
        // No text and no pictures: a video background and a shape.
        QVERIFY(test::writeFile(
            dir.filePath(QStringLiteral("C.PRO6")),
            document("width=\"wide\"",
                     {{slide(pro6::backgroundCue("RVVideoElement", QStringLiteral("file:///gone/Loop%20One.mov")),
                             "<RVShapeElement/>")}})));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("Broken.pro6")), "this is not XML"));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("Other.pro6")), "<RVSomethingElse/>"));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral(".Hidden.pro6")), document("", {{slide("", "")}})));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a song"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("sub/Inner.pro6")), document("", {{slide("", "")}})));

        const ImportReport report = LibraryScanner::scan(QUrl::fromLocalFile(dir.path()));

        QStringList scanned;
        for (const auto& summary : report.documents)
            scanned << summary.fileName;
        QCOMPARE(scanned, (QStringList{"A.pro6", "C.PRO6", "b.pro6"}));
        QCOMPARE(report.failures.size(), 2);
        QCOMPARE(report.failures[0].fileName, QStringLiteral("Broken.pro6"));
        QVERIFY(report.failures[0].reason.startsWith(QStringLiteral("Broken.pro6: could not be read — ")));
        QCOMPARE(report.failures[1],
                 (ImportReport::Failure{"Other.pro6", "Other.pro6: root element is not RVPresentationDocument"}));

        const auto& a = report.documents[0];
        QCOMPARE(a.title, QStringLiteral("Amazing Grace"));
        QCOMPARE(a.category, std::optional(QStringLiteral("Hymn")));
        QCOMPARE(a.authoredSize, QSizeF(1024, 768));
        QCOMPARE(a.groupCount, 2);
        QCOMPARE(a.slideCount, 3);
        QCOMPARE(a.textElementCount, 3);
        QCOMPARE(a.imageCount, 1);
        QCOMPARE(a.missingMediaCount, 1);

        const auto& c = report.documents[1];
        QCOMPARE(c.title, QStringLiteral("C"));
        QVERIFY(!c.category);
        QCOMPARE(c.authoredSize, QSizeF(1920, 1080));
        QVERIFY(c.isEmpty());
        QCOMPARE(c.missingMediaCount, 1);

        const auto& b = report.documents[2];
        QCOMPARE(b.category, std::optional(QString()));
        QVERIFY(b.isImageOnly());
        QCOMPARE(b.imageCount, 2);
        QCOMPARE(b.missingMediaCount, 2);

        // Fonts of blank texts are not looked at.
        QCOMPARE(report.missingFonts, QSet<QString>{QStringLiteral("Zapfino")});
        QCOMPARE(report.missingMedia, (QSet<QString>{"Loop One.mov", "x.jpg", "My Song.jpg"}));

        QCOMPARE(report.summary(),
                 QStringLiteral("문서 3개, 슬라이드 6개를 읽었습니다.\n"
                                "열지 못한 파일 2개:\n"
                                "  \u00B7 Broken.pro6 \u2014 ") +
                     report.failures[0].reason +
                     QStringLiteral("\n"
                                    "  \u00B7 Other.pro6 \u2014 Other.pro6: root element is not "
                                    "RVPresentationDocument\n"
                                    "설치되지 않은 폰트 1개: Zapfino\n"
                                    "연결이 끊긴 배경 미디어 3개 — 배경은 앱에서 새로 지정합니다.\n"
                                    "가사가 없어 건너뛴 문서 2개 (이미지로만 구성 1개, 빈 문서 1개)."));
    }
};

QTEST_GUILESS_MAIN(tst_LibraryScanner)
#include "tst_LibraryScanner.moc"
