// A real PowerPoint deck through the installed LibreOffice: the test writes a
// two-page flat ODF presentation, has LibreOffice turn it into .pptx, and
// imports that as the operator would.

#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Model/Song.h>

#include "../Support/TestFiles.h"
#include "../Support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

const QByteArray kPresentation = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="one" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>하나</text:p></draw:text-box></draw:frame></draw:page>
  <draw:page draw:name="two" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>둘</text:p></draw:text-box></draw:frame></draw:page>
 </office:presentation></office:body>
</office:document>
)";

} // namespace

class TestDeckConversionLibreOffice : public QObject {
    Q_OBJECT

private slots:
    void pptxBecomesAPictureSong()
    {
        const DeckConverter converter;
        if (!converter.isInstalled()) {
            const QByteArray why = "LibreOffice is not installed at " + converter.program().toUtf8() +
                                   " (bash scripts/deps.sh installs it)";
            if (test::runsInCI())
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(test::writeFile(dir.filePath("설교.fodp"), kPresentation));

        QProcess make;
        make.setProgram(converter.program());
        make.setArguments({"--headless", "--norestore",
                           "-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                           "--convert-to", "pptx", "--outdir", dir.path(), dir.filePath("설교.fodp")});
        make.start();
        QVERIFY(make.waitForFinished(240000));
        QVERIFY2(QFileInfo::exists(dir.filePath("설교.pptx")), make.readAllStandardError().constData());

        const QString images = dir.filePath("슬라이드 이미지/설교");
        const DeckImporter::Result result =
            DeckImporter::importDeck(QUrl::fromLocalFile(dir.filePath("설교.pptx")), images, 1920, converter);
        QCOMPARE(result.pageCount, 2);
        QCOMPARE(result.song->title(), QStringLiteral("설교"));
        QCOMPARE(QDir(images).entryList(QDir::Files), (QStringList{"page-001.png", "page-002.png"}));
        const QImage first(images + "/page-001.png");
        QCOMPARE(first.width(), 1920);
        QVERIFY(qAbs(first.height() - 1080) <= 2);
    }
};

QTEST_MAIN(TestDeckConversionLibreOffice)
#include "tst_DeckConversionLibreOffice.moc"
