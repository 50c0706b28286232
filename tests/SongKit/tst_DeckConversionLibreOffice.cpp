// A real PowerPoint deck through the installed LibreOffice: the test writes a
// two-page flat ODF presentation, has LibreOffice turn it into .pptx, and
// imports that as the operator would. A hostile deck, zipped by the test,
// links one picture on a web server the test runs and one on this computer:
// converted, it must send no request and show neither.

#include <SongKit/Authoring/DeckImporter.h>
#include <SongKit/Model/Song.h>

#include "../Support/FakeHttpServer.h"
#include "../Support/TestFiles.h"
#include "../Support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFutureWatcher>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

using namespace vesperon;

namespace {

// Flat ODF is one XML file, so the test can write it without zipping. The page of 28 by 15.75 cm
// has the ratio 16:9, which is what later makes a picture 1920 wide come out 1080 high.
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

// The parts of a one-slide PowerPoint deck whose two pictures are links, not
// pictures of its own: the left half to `web`, the right half to `local`.
QMap<QString, QByteArray> linkedPictureDeck(const QUrl& web, const QUrl& local)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray ns = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                          "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
    // The common start of the relationship types; each use adds the last word, such as "slide" or
    // "image".
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Wraps the given items as the content of one .rels part. Ids are local to that part: rId1 is
    // the master in the presentation's list and the layout in the slide's.
    const auto relationships = [&](const QByteArray& items) {
        return xml + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + items +
               "</Relationships>";
    };
    // Left open on purpose: the closing p:spTree tag is added by whoever uses it, so the slide can
    // put its pictures in between. The master and the layout close it at once.
    const QByteArray emptyTree = "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                                 "</p:nvGrpSpPr><p:grpSpPr/>";
    // The picture is named by r:link, with no r:embed beside it, so there is no copy inside the
    // deck to fall back on. It is 6096000 wide, half of the slide's 12192000, and as high as the
    // slide; x is 0 for the left half and 6096000 for the right.
    const auto picture = [](int id, const QByteArray& relation, qint64 x) {
        return "<p:pic><p:nvPicPr><p:cNvPr id=\"" + QByteArray::number(id) +
               "\" name=\"linked\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:link=\"" + relation +
               "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x=\"" +
               QByteArray::number(x) +
               "\" y=\"0\"/><a:ext cx=\"6096000\" cy=\"6858000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
               "</a:prstGeom></p:spPr></p:pic>";
    };
    // Every theme colour is the same grey, so nothing that the theme might paint can be mistaken
    // for the green or the magenta of the linked pictures.
    QByteArray colours;
    for (const char* name : {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5",
                             "accent6", "hlink", "folHlink"})
        colours += QByteArray("<a:") + name + "><a:srgbClr val=\"808080\"/></a:" + name + ">";
    // One fill, used three times over in each fill list, because a theme's format scheme must list
    // at least three of each style. The line and effect styles below are repeated for the same
    // reason.
    const QByteArray three = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const QByteArray line = "<a:ln w=\"6350\">" + three + "</a:ln>";
    const QByteArray effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    const QByteArray font = "<a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    const QByteArray type = "application/vnd.openxmlformats-officedocument.";

    // The keys are the paths of the parts inside the zip, and the relationship targets and the
    // content types must match them. In the slide's own list rId2 is the web picture and rId3 the
    // local one, the ids given to picture(). TargetMode="External" makes their targets addresses
    // and not parts of the package.
    return {
        {"[Content_Types].xml",
         xml +
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
             type +
             "presentationml.presentation.main+xml\"/>"
             "<Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" +
             type +
             "presentationml.slideMaster+xml\"/>"
             "<Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" +
             type +
             "presentationml.slideLayout+xml\"/>"
             "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"" +
             type +
             "presentationml.slide+xml\"/>"
             "<Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"" +
             type + "theme+xml\"/></Types>"},
        {"_rels/.rels", relationships("<Relationship Id=\"rId1\" Type=\"" + rel +
                                      "officeDocument\" Target=\"ppt/presentation.xml\"/>")},
        {"ppt/presentation.xml",
         xml + "<p:presentation " + ns +
             "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
             "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/>"
             "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>"},
        {"ppt/_rels/presentation.xml.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + rel +
                       "slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                       rel + "slide\" Target=\"slides/slide1.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel +
                       "theme\" Target=\"theme/theme1.xml\"/>")},
        {"ppt/slideMasters/slideMaster1.xml",
         xml + "<p:sldMaster " + ns + "><p:cSld>" + emptyTree +
             "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
             "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
             "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" "
             "r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>"},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + rel +
                       "slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                       rel + "theme\" Target=\"../theme/theme1.xml\"/>")},
        {"ppt/slideLayouts/slideLayout1.xml", xml + "<p:sldLayout " + ns + " type=\"blank\"><p:cSld name=\"Blank\">" +
                                                  emptyTree + "</p:spTree></p:cSld></p:sldLayout>"},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + rel +
                       "slideMaster\" Target=\"../slideMasters/slideMaster1.xml\"/>")},
        {"ppt/theme/theme1.xml",
         xml +
             "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\">"
             "<a:themeElements><a:clrScheme name=\"T\">" +
             colours + "</a:clrScheme><a:fontScheme name=\"T\"><a:majorFont>" + font + "</a:majorFont><a:minorFont>" +
             font + "</a:minorFont></a:fontScheme><a:fmtScheme name=\"T\"><a:fillStyleLst>" + three + three + three +
             "</a:fillStyleLst><a:lnStyleLst>" + line + line + line + "</a:lnStyleLst><a:effectStyleLst>" + effect +
             effect + effect + "</a:effectStyleLst><a:bgFillStyleLst>" + three + three + three +
             "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>"},
        {"ppt/slides/slide1.xml", xml + "<p:sld " + ns + "><p:cSld>" + emptyTree + picture(2, "rId2", 0) +
                                      picture(3, "rId3", 6096000) + "</p:spTree></p:cSld></p:sld>"},
        {"ppt/slides/_rels/slide1.xml.rels",
         relationships("<Relationship Id=\"rId1\" Type=\"" + rel +
                       "slideLayout\" Target=\"../slideLayouts/slideLayout1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                       rel + "image\" Target=\"" + web.toEncoded() +
                       "\" TargetMode=\"External\"/><Relationship Id=\"rId3\" Type=\"" + rel + "image\" Target=\"" +
                       local.toEncoded() + "\" TargetMode=\"External\"/>")},
    };
}

// How many pixels of the picture lie within a small distance of the colour.
int pixelsNear(const QImage& image, const QColor& colour)
{
    // Looks at every fourth pixel in both directions, one in sixteen, so the count is good for
    // comparing with zero but is no measure of area. Each half of a 1920 by 1080 slide still gives
    // 240 × 270 = 64800 samples, so a picture that fills its half cannot slip through. The
    // tolerance of 40 allows for colours shifted on the way through the PDF.
    int count = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            count += test::near(image.pixelColor(x, y), colour, 40) ? 1 : 0;
    return count;
}

// How a test conversion runs LibreOffice.
enum class Conversion {
    plainProfile,      // LibreOffice's own defaults: shows that the deck's links work at all
    lockedDownProfile, // the converter's settings alone, with the network left on
    converter,         // DeckConverter as the import runs it
};

} // namespace

// Lets the enum travel through a QVariant, as addColumn() and QFETCH need. The macro has to stand
// at global scope, after the enum and before its first use in the test class.
Q_DECLARE_METATYPE(Conversion)

class TestDeckConversionLibreOffice : public QObject {
    Q_OBJECT

private:
    // Skips (fails in CI) where LibreOffice is not installed.
    static bool requireLibreOffice(const DeckConverter& converter)
    {
        // On false the caller must return at once: the skip or failure is only recorded here and
        // does not leave the calling test.
        if (converter.isInstalled())
            return true;
        // Kept in a variable so that the characters outlive the calls that receive constData().
        const QByteArray why = "LibreOffice is not installed at " + converter.program().toUtf8() +
                               " (bash scripts/deps.sh installs libreoffice-impress)";
        // The functions behind QFAIL and QSKIP are called directly, because the macros contain a
        // plain return, which does not compile in a function that returns bool.
        if (test::runsInCI())
            QTest::qFail(why.constData(), __FILE__, __LINE__);
        else
            QTest::qSkip(why.constData(), __FILE__, __LINE__);
        return false;
    }

    // The PDF that LibreOffice makes of `deck` in `folder`, run the way the row asks.
    static QString convert(Conversion conversion, const DeckConverter& converter, const QString& deck,
                           const QString& folder)
    {
        // This way reports trouble by throwing an Error; the two below return an empty string. The
        // caller has to handle both.
        if (conversion == Conversion::converter)
            return converter.convertToPDF(deck, folder);
        // A fresh profile in the output folder keeps the run away from the user's own LibreOffice
        // settings, which could change the outcome, and from an instance that is already open.
        const QString profile = folder + QStringLiteral("/profile");
        QDir().mkpath(profile + QStringLiteral("/user"));
        // LibreOffice reads its changed settings from this file under user/, so it must be there
        // before the program starts. The plain profile goes without it and keeps the defaults.
        if (conversion == Conversion::lockedDownProfile &&
            !test::writeFile(profile + QStringLiteral("/user/registrymodifications.xcu"),
                             DeckConverter::lockedDownSettings()))
            return {};
        QProcess office;
        office.setProgram(converter.program());
        // UserInstallation is given as a URL, not as a path, which also takes care of characters
        // that need encoding.
        office.setArguments({"--headless", "--norestore",
                             "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(), "--convert-to", "pdf",
                             "--outdir", folder, deck});
        office.start();
        // The result is not looked at: after a timeout, a crash or a failed start there is no PDF,
        // and the check below covers them all.
        office.waitForFinished(240000);
        // LibreOffice names its output after the input without the last suffix, so links.pptx
        // gives links.pdf.
        const QString pdf = folder + u'/' + QFileInfo(deck).completeBaseName() + QStringLiteral(".pdf");
        return QFileInfo::exists(pdf) ? pdf : QString();
    }

private slots:
    void linkedPicturesStayOut_data()
    {
        QTest::addColumn<Conversion>("conversion");
        QTest::addColumn<bool>("loaded");
        // The control for the other rows. If the links did not work even here, because the deck
        // was malformed for instance, finding no request and no colour below would prove nothing.
        QTest::newRow("LibreOffice's defaults load both") << Conversion::plainProfile << true;
        // The settings have to hold by themselves; nothing else in this run would keep a request
        // from reaching the server.
        QTest::newRow("the settings alone, network on") << Conversion::lockedDownProfile << false;
        QTest::newRow("the converter") << Conversion::converter << false;
    }

    void linkedPicturesStayOut()
    {
        QFETCH(Conversion, conversion);
        QFETCH(bool, loaded);
        const DeckConverter converter;
        if (!requireLibreOffice(converter))
            return;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // The web picture is green and the local one magenta, so the rendered slide tells which of
        // the two links was followed.
        QByteArray green;
        QBuffer buffer(&green);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(test::solidImage(64, 64, Qt::green).save(&buffer, "PNG"));
        test::FakeHttpServer server;
        // The handler holds its own copy of the PNG bytes.
        server.handler = [green](const test::HttpRequest&) {
            return test::HttpResponse{200, green, {{"Content-Type", "image/png"}}, false};
        };
        const QString local = dir.filePath("private/photo.png");
        QVERIFY(test::writeImage(local, test::solidImage(64, 64, Qt::magenta), "png"));

        const QMap<QString, QByteArray> parts = linkedPictureDeck(server.url("/seen.png"), QUrl::fromLocalFile(local));
        // Each part becomes a file under parts/, with its key as the relative path, so the folder
        // mirrors the inside of the deck.
        for (auto part = parts.begin(); part != parts.end(); ++part)
            QVERIFY(test::writeFile(dir.filePath("parts/" + part.key()), part.value()));
        QProcess zip;
        // zip stores names as they are given, relative to this folder. Started elsewhere with
        // longer paths, it would put the parts where no reader of the format looks for them.
        zip.setWorkingDirectory(dir.filePath("parts"));
        // No shell is involved, so the brackets in [Content_Types].xml reach zip as they are. The
        // option -X leaves out extra file attributes.
        zip.start("zip", QStringList{"-q", "-X", "-r", dir.filePath("links.pptx")} + parts.keys());
        QVERIFY2(zip.waitForFinished(60000) && zip.exitCode() == 0, "zip (package zip) must be installed");

        // The conversion blocks; the server answers on this thread meanwhile.
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        QFutureWatcher<QString> watcher;
        // The lambda has its own copies of all it needs, since it runs on another thread. An Error
        // becomes a text that is no existing path, so the check on the PDF fails and prints the
        // reason.
        watcher.setFuture(QtConcurrent::run([conversion, converter, deck = dir.filePath("links.pptx"), out] {
            try {
                return convert(conversion, converter, deck, out);
            } catch (const Error& error) {
                return QStringLiteral("failed: ") + error.description();
            }
        }));
        // The macro keeps processing events while it waits, which is what lets the server answer;
        // a blocking wait here would leave LibreOffice without a reply. The 300 seconds exceed the
        // 240 that convert() gives a process, so the inner limit runs out first.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 300000);
        const QString pdf = watcher.result();
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
        QVERIFY(QDir().mkpath(dir.filePath("images")));
        // The PDF is turned into pictures by the importer's own code, so the pixels checked are
        // those an imported slide would show.
        const QList<QUrl> pages = DeckImporter::renderPDF(pdf, dir.filePath("images"), 1920);
        QCOMPARE(pages.size(), 1);
        const QImage slide(pages.first().toLocalFile());
        QCOMPARE(slide.width(), 1920);

        if (loaded) {
            // The request and the pixels are checked apart: a link can be followed without its
            // picture ending up on the slide.
            QVERIFY2(!server.requests.isEmpty(), "the deck's web link was never followed");
            QVERIFY(pixelsNear(slide, Qt::green) > 0);
            QVERIFY(pixelsNear(slide, Qt::magenta) > 0);
        } else {
            // The stricter half of the promise. Even a request whose answer is then thrown away
            // would tell the web server that the deck was opened. Comparing the trace, not just
            // its length, names the request when this fails.
            QCOMPARE(server.trace(), QStringList());
            QCOMPARE(pixelsNear(slide, Qt::green), 0);
            QCOMPARE(pixelsNear(slide, Qt::magenta), 0);
        }
    }

    void pptxBecomesAPictureSong()
    {
        const DeckConverter converter;
        if (!requireLibreOffice(converter))
            return;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The Korean file name is part of the test: it has to pass through two LibreOffice runs
        // and come back as the song's title.
        QVERIFY(test::writeFile(dir.filePath("설교.fodp"), kPresentation));

        QProcess make;
        make.setProgram(converter.program());
        // This run only makes the input, so it starts the program directly with a throwaway
        // profile and leaves DeckConverter for the import below.
        make.setArguments({"--headless", "--norestore",
                           "-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                           "--convert-to", "pptx", "--outdir", dir.path(), dir.filePath("설교.fodp")});
        make.start();
        QVERIFY(make.waitForFinished(240000));
        // waitForFinished() is also true when the program ends with an error, so only the file
        // shows success; if it is missing, LibreOffice's own messages are printed.
        QVERIFY2(QFileInfo::exists(dir.filePath("설교.pptx")), make.readAllStandardError().constData());

        // Neither of these two folders exists yet, and the name holds a space and Korean letters.
        // The import has to create them.
        const QString images = dir.filePath("슬라이드 이미지/설교");
        const DeckImporter::Result result =
            DeckImporter::importDeck(QUrl::fromLocalFile(dir.filePath("설교.pptx")), images, 1920, converter);
        QCOMPARE(result.pageCount, 2);
        QCOMPARE(result.song->title(), QStringLiteral("설교"));
        // The folder must hold the page pictures and nothing else, so a PDF left behind by the
        // conversion would fail here. entryList() sorts by name, and the padded numbers keep that
        // the page order.
        QCOMPARE(QDir(images).entryList(QDir::Files), (QStringList{"page-001.png", "page-002.png"}));
        const QImage first(images + "/page-001.png");
        QCOMPARE(first.width(), 1920);
        // 1920 × 15.75 / 28 = 1080. The two pixels of slack cover rounding of the page size on its
        // way through .pptx and PDF.
        QVERIFY(qAbs(first.height() - 1080) <= 2);
    }
};

QTEST_MAIN(TestDeckConversionLibreOffice)
#include "tst_DeckConversionLibreOffice.moc"
