// Text and media element views of a ProPresenter 6 slide: reading with the
// documented defaults, and writing back in the document's own value strings.
#include <SongKit/ProPresenter/Pro6Document.h>

#include <Support/Pro6Xml.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;

namespace {

// The bytes go into the XML unescaped, so callers must pass well-formed elements; they become the
// displayElements of a single slide. The nullopt stands for a document with no file behind it.
Pro6Document slideDocument(const QByteArray& displayElements)
{
    return Pro6Document(pro6::oneSlide(pro6::displayElements(displayElements)), std::nullopt);
}

// The document must hold an RVTextElement on its first slide, because QList::first() has no answer
// for an empty list. The result is a view onto the document's XML, not a copy: a change made
// through one view shows in the next one fetched from the same document, as textElementWrites
// checks.
Pro6TextElement textElement(const Pro6Document& document)
{
    return document.slides().first().textElements().first();
}

// The same precondition as for textElement, here for an RVImageElement.
MediaElement imageElement(const Pro6Document& document)
{
    return document.slides().first().imageElements().first();
}

} // namespace

// A slot whose name ends in _data fills the rows for the slot of the same name without the suffix,
// which then runs once per row. The class has no fields and the tests build their own documents,
// so they can run singly and in any order.
class tst_Pro6Elements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An element with no attributes and no children must still give usable values: opacity reads
    // 1.0, not 0, and the alignment top. Shadow, stroke colour and RTF data come back empty
    // instead, so that absence can be told from a value.
    void textElementDefaults()
    {
        const Pro6Document document = slideDocument("<RVTextElement/>");
        const Pro6TextElement text = textElement(document);
        QCOMPARE(text.uuid(), QString());
        QCOMPARE(text.frame(), RVRect3D{});
        QCOMPARE(text.verticalAlignment(), VerticalAlignment::top);
        QCOMPARE(text.opacity(), 1.0);
        QVERIFY(!text.useAllCaps());
        QVERIFY(!text.adjustsHeightToFit());
        QVERIFY(!text.drawingShadow());
        QVERIFY(!text.drawingStroke());
        QVERIFY(!text.shadow());
        QVERIFY(!text.strokeColor());
        QCOMPARE(text.strokeWidth(), 0.0);
        QVERIFY(!text.rtfData());
    }

    void textElementAttributes_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<VerticalAlignment>("alignment");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("allCaps");
        QTest::newRow("middle") << QByteArray("verticalAlignment=\"1\" opacity=\"0.5\" useAllCaps=\"true\"")
                                << VerticalAlignment::middle << 0.5 << true;
        QTest::newRow("bottom") << QByteArray("verticalAlignment=\"2\"") << VerticalAlignment::bottom << 1.0 << false;
        // The index 5 isn't clamped to 2, which would be bottom, but falls back to top.
        QTest::newRow("five") << QByteArray("verticalAlignment=\"5\"") << VerticalAlignment::top << 1.0 << false;
        // None of these is a spelling the document uses: the name "middle" isn't an index, "half"
        // isn't a number, and "True" with a capital doesn't count as true. All three attributes
        // fall back to their defaults.
        QTest::newRow("word") << QByteArray("verticalAlignment=\"middle\" opacity=\"half\" useAllCaps=\"True\"")
                              << VerticalAlignment::top << 1.0 << false;
        // Code that draws with this value can't assume a range of 0 to 1: 1.5 is read as 1.5.
        QTest::newRow("opacity unclamped") << QByteArray("opacity=\"1.5\"") << VerticalAlignment::top << 1.5 << false;
        QTest::newRow("opacity nan") << QByteArray("opacity=\"nan\"") << VerticalAlignment::top << 1.0 << false;
    }
    void textElementAttributes()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(VerticalAlignment, alignment);
        QFETCH(double, opacity);
        QFETCH(bool, allCaps);
        const Pro6Document document = slideDocument("<RVTextElement " + attributes + "/>");
        const Pro6TextElement text = textElement(document);
        QCOMPARE(text.verticalAlignment(), alignment);
        QCOMPARE(text.opacity(), opacity);
        QCOMPARE(text.useAllCaps(), allCaps);
    }

    // A box's properties read in one pass are exactly its getters' values.
    void textElementPropertiesMatchTheGetters_data()
    {
        QTest::addColumn<QByteArray>("element");
        // True demands that the row really yields values. Without it, two readers that both found
        // nothing would agree and the row would prove little.
        QTest::addColumn<bool>("complete");
        const QByteArray full =
            "<RVTextElement displayName=\"\" UUID=\"ff59\" opacity=\"0.25\" drawingShadow=\"true\" "
            "drawingStroke=\"true\" adjustsHeightToFit=\"true\" useAllCaps=\"true\" verticalAlignment=\"2\">\n"
            "  <RVRect3D rvXMLIvarName=\"position\">{10 20.5 0 1004 748}</RVRect3D>\n"
            "  <shadow rvXMLIvarName=\"shadow\">4|0 0 0 0.5|{3, -3}</shadow>\n"
            "  <dictionary rvXMLIvarName=\"stroke\">"
            "<NSColor rvXMLDictionaryKey=\"RVShapeElementStrokeColorKey\">1 0 0 1</NSColor>"
            "<NSNumber rvXMLDictionaryKey=\"RVShapeElementStrokeWidthKey\" "
            "hint=\"double\">2.5</NSNumber></dictionary>\n" +
            pro6::rtfData(pro6::rtf("\\f0 grace").toBase64()) + "\n</RVTextElement>";
        QTest::newRow("every property") << full << true;
        QTest::newRow("none") << QByteArray("<RVTextElement/>") << false;
        // Two numbers where a frame has five, a shadow without separators, a width that is a word.
        // "+1" is the subtle one, since Qt's toInt accepts a leading plus. The row states no
        // results: it asks that both routes treat the same text alike.
        QTest::newRow("unreadable values")
            << QByteArray(
                   "<RVTextElement UUID=\"\" opacity=\"x\" drawingShadow=\"TRUE\" verticalAlignment=\"+1\">"
                   "<RVRect3D rvXMLIvarName=\"position\">{1 2}</RVRect3D><shadow>bad</shadow>"
                   "<dictionary rvXMLIvarName=\"stroke\"><NSNumber rvXMLDictionaryKey=\"RVShapeElementStrokeWidthKey\">"
                   "wide</NSNumber></dictionary><NSString rvXMLIvarName=\"RTFData\">not "
                   "base64!</NSString></RVTextElement>")
            << false;
        // A comment or CDATA section cuts an element's text into several nodes. A reader that took
        // the first node alone would see "{1 2" for the frame; joined, it is "{1 2 3 4 5}".
        // Likewise "e1x" and "ydGYxfQ==" join to the base64 of {\rtf1}.
        QTest::newRow("values split by comments and CDATA")
            << QByteArray("<RVTextElement><RVRect3D rvXMLIvarName=\"position\">{1 2<!-- c --> 3 4 5}</RVRect3D>"
                          "<shadow rvXMLIvarName=\"shadow\">1|0 0 0 1<![CDATA[|{1, 1}]]></shadow>"
                          "<NSString rvXMLIvarName=\"RTFData\">e1x<!-- c -->ydGYxfQ==</NSString></RVTextElement>")
            << false;
        // Two candidates for one value: opacity 0.5 and 0.7, shadows of 2 and 3, and a position
        // key on an x element ahead of the RVRect3D. XML forbids a repeated attribute, yet the
        // document has to open. Which candidate wins isn't stated; both readers must pick the same
        // one.
        QTest::newRow("duplicates")
            << QByteArray("<RVTextElement opacity=\"0.5\" opacity=\"0.7\"><shadow>2|1 1 1 1|{0, 0}</shadow>"
                          "<shadow>3|1 1 1 1|{0, 0}</shadow><x rvXMLIvarName=\"position\">{1 1 1 1 1}</x>"
                          "<RVRect3D rvXMLIvarName=\"position\">{2 2 2 2 2}</RVRect3D></RVTextElement>")
            << false;
    }
    void textElementPropertiesMatchTheGetters()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, complete);
        const Pro6Document document = slideDocument(element);
        const Pro6TextElement text = textElement(document);
        const Pro6TextElement::Properties properties = text.properties();
        // Asking two of these of properties and two of text is enough, because the comparisons
        // below tie both sides together.
        if (complete)
            QVERIFY(properties.shadow() && properties.strokeColor() && text.rtfBytes() && !text.uuid().isEmpty());
        QCOMPARE(properties.uuid(), text.uuid());
        QCOMPARE(properties.frame(), text.frame());
        QCOMPARE(properties.verticalAlignment(), text.verticalAlignment());
        QCOMPARE(properties.opacity(), text.opacity());
        QCOMPARE(properties.useAllCaps(), text.useAllCaps());
        QCOMPARE(properties.adjustsHeightToFit(), text.adjustsHeightToFit());
        QCOMPARE(properties.drawingShadow(), text.drawingShadow());
        QCOMPARE(properties.drawingStroke(), text.drawingStroke());
        QCOMPARE(properties.shadow(), text.shadow());
        QCOMPARE(properties.strokeColor(), text.strokeColor());
        QCOMPARE(properties.strokeWidth(), text.strokeWidth());
        QByteArray bytes;
        // Here success is the return value and the data goes into a buffer, while the getter
        // returns an optional. The buffer counts when the call gave true; after false it must
        // compare as no value, not as empty data.
        const bool hasRTF = properties.rtfBytes(bytes);
        QCOMPARE(hasRTF ? std::optional<QByteArray>(bytes) : std::nullopt, text.rtfBytes());
    }

    // A slide's properties read in one pass are exactly its getters' values.
    void slidePropertiesMatchTheGetters_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QByteArray>("children");
        QTest::newRow("every property")
            << QByteArray("backgroundColor=\"0.5 0 0 1\" enabled=\"false\" hotKey=\"A\" label=\"Verse &amp; 1\" "
                          "notes=\"n\" UUID=\"S1\"")
            << pro6::backgroundCue("RVVideoElement", QStringLiteral("file:///v.mp4")) +
                   pro6::displayElements("<RVTextElement/><RVShapeElement/>");
        QTest::newRow("none") << QByteArray() << QByteArray();
        // The cue does hold an image, but under the key "other" and not backgroundMediaCue, so
        // both readers have to treat the key alike.
        QTest::newRow("unreadable values")
            << QByteArray("backgroundColor=\"red\" enabled=\"no\"")
            << QByteArray("<RVMediaCue rvXMLIvarName=\"other\"><RVImageElement/></RVMediaCue>");
        // Two displayElements arrays of one and two children, two background cues of different
        // kinds and a repeated label. Again no winner is named: the row fails when the two readers
        // choose differently.
        QTest::newRow("duplicates") << QByteArray("label=\"a\" label=\"b\"")
                                    << pro6::displayElements("<one/>") + pro6::displayElements("<two/><three/>") +
                                           pro6::backgroundCue("RVImageElement", QStringLiteral("file:///a.png")) +
                                           pro6::backgroundCue("RVVideoElement", QStringLiteral("file:///b.mp4"));
    }
    void slidePropertiesMatchTheGetters()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QByteArray, children);
        const Pro6Document document(pro6::oneSlide(children, {}, attributes), std::nullopt);
        const Pro6Slide slide = document.slides().first();
        const Pro6Slide::Properties properties = slide.properties();
        QCOMPARE(properties.uuid(), slide.uuid());
        QCOMPARE(properties.label(), slide.label());
        QCOMPARE(properties.notes(), slide.notes());
        QCOMPARE(properties.hotKey(), slide.hotKey());
        QCOMPARE(properties.isEnabled(), slide.isEnabled());
        QCOMPARE(properties.backgroundColor(), slide.backgroundColor());
        // The other side is the raw child list of the array, so elements of unknown names, such as
        // one, two and three in the duplicates row, are compared too.
        QCOMPARE(properties.displayElements(), slide.xml().arrayChildren("displayElements"));
        const std::optional<MediaElement> media = properties.backgroundMedia();
        const std::optional<MediaElement> expected = slide.backgroundMedia();
        // Presence comes before content: a failed QCOMPARE leaves the function, so if media holds
        // a value below, expected holds one too and may be dereferenced.
        QCOMPARE(bool(media), bool(expected));
        if (media)
            QCOMPARE(media->xml(), expected->xml());
    }

    void textElementWrites()
    {
        const Pro6Document document = slideDocument(
            "<RVTextElement><RVRect3D rvXMLIvarName=\"position\">{0 0 0 10 10}</RVRect3D></RVTextElement>");
        Pro6TextElement text = textElement(document);
        text.setOpacity(0.5);
        text.setVerticalAlignment(VerticalAlignment::bottom);
        text.setUseAllCaps(true);
        text.setFrame(RVRect3D{10, 20, 0, 300.5, 40});
        // Opacity is written with six decimals, while the frame below uses the shortest form,
        // 300.5 and 10. One common number format would change the output, which the getters alone
        // wouldn't show.
        QCOMPARE(text.xml().attribute("opacity"), std::optional<QString>(QStringLiteral("0.500000")));
        QCOMPARE(text.xml().attribute("verticalAlignment"), std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(text.xml().attribute("useAllCaps"), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(text.xml().childForKey("position").stringValue(), QStringLiteral("{10 20 0 300.5 40}"));
        QCOMPARE(textElement(document).frame(), (RVRect3D{10, 20, 0, 300.5, 40}));

        // Without a position child, a new frame is dropped.
        const Pro6Document bare = slideDocument("<RVTextElement/>");
        Pro6TextElement bareText = textElement(bare);
        bareText.setFrame(RVRect3D{1, 2, 3, 4, 5});
        QCOMPARE(bareText.frame(), RVRect3D{});
        // No child was added either. setStroke and setShadow differ: they create their element
        // when it is missing.
        QVERIFY(bareText.xml().childElements().isEmpty());
    }

    void shadowReadAndWrite()
    {
        // This shadow has no rvXMLIvarName key, so it must be found by its element name. Its text
        // has three parts split by bars: a number, a colour of four components and a pair in
        // braces.
        const Pro6Document document =
            slideDocument("<RVTextElement drawingShadow=\"true\"><shadow>3|0 0 0 1|{1, -1}</shadow></RVTextElement>");
        Pro6TextElement text = textElement(document);
        QCOMPARE(text.shadow(), std::optional<RVShadow>(RVShadow{3, RVColor{0, 0, 0, 1}, QSizeF(1, -1)}));
        text.setShadow(std::nullopt); // switching off is drawingShadow's job
        QCOMPARE(text.xml().firstChild("shadow").stringValue(), QStringLiteral("3|0 0 0 1|{1, -1}"));
        // The existing child is rewritten; appending would leave two shadows, and the count would
        // be 2.
        text.setShadow(RVShadow::standard);
        QCOMPARE(text.xml().childElements().size(), 1);
        QCOMPARE(text.shadow(), std::optional<RVShadow>(RVShadow::standard));

        const Pro6Document without =
            slideDocument("<RVTextElement><RVRect3D rvXMLIvarName=\"position\"/></RVTextElement>");
        Pro6TextElement added = textElement(without);
        added.setShadow(RVShadow::standard);
        const XMLElement last = added.xml().childElements().last();
        QVERIFY(last.hasName("shadow"));
        QCOMPARE(last.attribute("rvXMLIvarName"), std::optional<QString>(QStringLiteral("shadow")));
        // The exact spelling of the standard shadow: six decimals for the first number, none in
        // the colour, one in the pair. The new element stands last, behind position, and carries
        // the key.
        QCOMPARE(last.stringValue(), QStringLiteral("5.000000|0 0 0 1|{2.0, -2.0}"));
    }

    void strokeCreatedThenUpdatedInPlace()
    {
        const Pro6Document document = slideDocument("<RVTextElement/>");
        Pro6TextElement text = textElement(document);
        text.setStroke(1, RVColor{1, 0, 0, 1});
        const XMLElement dictionary = text.xml().childForKey("stroke");
        QVERIFY(dictionary.hasName("dictionary"));
        QList<XMLElement> entries = dictionary.childElements();
        QCOMPARE(entries.size(), 2);
        // The checks fix the order of a new dictionary, width before colour, and a whole width
        // keeps one decimal: 1 becomes "1.0".
        QVERIFY(entries[0].hasName("NSNumber"));
        QCOMPARE(entries[0].stringValue(), QStringLiteral("1.0"));
        QVERIFY(entries[1].hasName("NSColor"));
        QCOMPARE(text.strokeWidth(), 1.0);
        QCOMPARE(text.strokeColor(), std::optional<RVColor>(RVColor{1, 0, 0, 1}));

        // The second call must find both entries and change their text; appending would give four.
        // The list is fetched again so that the count comes from the document as it is now.
        text.setStroke(2.5, RVColor{0, 0, 0, 1});
        entries = text.xml().childForKey("stroke").childElements();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(text.strokeWidth(), 2.5);
        QCOMPARE(text.strokeColor(), std::optional<RVColor>(RVColor::black));

        // An existing entry keeps its element name and other attributes.
        const Pro6Document hinted = slideDocument(
            "<RVTextElement><dictionary rvXMLIvarName=\"stroke\"><NSNumber hint=\"double\" "
            "rvXMLDictionaryKey=\"RVShapeElementStrokeWidthKey\">0</NSNumber></dictionary></RVTextElement>");
        Pro6TextElement hintedText = textElement(hinted);
        // The dictionary has a width entry to update but no colour entry. The width must still be
        // first afterwards, with its hint intact.
        hintedText.setStroke(3, RVColor::clear);
        const XMLElement width = hintedText.xml().childForKey("stroke").childElements().first();
        QCOMPARE(width.attribute("hint"), std::optional<QString>(QStringLiteral("double")));
        QCOMPARE(width.stringValue(), QStringLiteral("3.0"));
    }

    void mediaDefaults()
    {
        // With no source there is no URL, hence no file name and nothing that could exist on disk.
        const Pro6Document document = slideDocument("<RVImageElement/>");
        const MediaElement image = imageElement(document);
        QCOMPARE(image.kind(), MediaKind::image);
        QVERIFY(!image.url());
        QVERIFY(!image.fileName());
        QVERIFY(!image.exists());
        QCOMPARE(image.playbackBehavior(), PlaybackBehavior::stop);
        QCOMPARE(image.scaleBehavior(), ScaleBehavior::fit);
        QVERIFY(!image.naturalSize());
        QVERIFY(!image.mediaCue());
        QCOMPARE(image.frame(), RVRect3D{});
    }

    // The two attributes are numbered separately: 3 means fill as a scale but isn't a playback
    // value, and 2 means stopAtEnd as a playback but gives fit as a scale. Unknown values end at
    // stop and fit.
    void mediaBehaviours_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<PlaybackBehavior>("playback");
        QTest::addColumn<ScaleBehavior>("scale");
        QTest::newRow("loop stretch") << QByteArray("playbackBehavior=\"1\" scaleBehavior=\"1\"")
                                      << PlaybackBehavior::loop << ScaleBehavior::stretch;
        QTest::newRow("stopAtEnd fill") << QByteArray("playbackBehavior=\"2\" scaleBehavior=\"3\"")
                                        << PlaybackBehavior::stopAtEnd << ScaleBehavior::fill;
        QTest::newRow("3 and 2") << QByteArray("playbackBehavior=\"3\" scaleBehavior=\"2\"") << PlaybackBehavior::stop
                                 << ScaleBehavior::fit;
        QTest::newRow("words") << QByteArray("playbackBehavior=\"loop\" scaleBehavior=\"abc\"")
                               << PlaybackBehavior::stop << ScaleBehavior::fit;
    }
    void mediaBehaviours()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(PlaybackBehavior, playback);
        QFETCH(ScaleBehavior, scale);
        const Pro6Document document = slideDocument("<RVImageElement " + attributes + "/>");
        QCOMPARE(imageElement(document).playbackBehavior(), playback);
        QCOMPARE(imageElement(document).scaleBehavior(), scale);
    }

    void mediaLocation()
    {
        // exists() can be true just for a real file, so an empty one is created in a directory
        // that QTemporaryDir removes at the end. The blank in its name forces percent-encoding,
        // which fileName() has to undo.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("My Song.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString escaped = QUrl::fromLocalFile(file.fileName()).toString(QUrl::FullyEncoded);
        // Guards the test itself: without a %20 in the source, the next check couldn't show that
        // the name is decoded.
        QVERIFY(escaped.contains(QStringLiteral("%20")));

        const Pro6Document fromURL = slideDocument("<RVImageElement source=\"" + escaped.toUtf8() + "\"/>");
        QCOMPARE(imageElement(fromURL).fileName(), std::optional<QString>(QStringLiteral("My Song.png")));
        QVERIFY(imageElement(fromURL).exists());

        const Pro6Document fromPath = slideDocument("<RVImageElement source=\"" + file.fileName().toUtf8() + "\"/>");
        QCOMPARE(imageElement(fromPath).url(), std::optional<QUrl>(QUrl::fromLocalFile(file.fileName())));
        QVERIFY(imageElement(fromPath).exists());

        const Pro6Document web = slideDocument("<RVImageElement source=\"https://example.org/a.png\"/>");
        QCOMPARE(imageElement(web).fileName(), std::optional<QString>(QStringLiteral("a.png")));
        QVERIFY(!imageElement(web).exists());

        // A relative source is resolved against the process's current directory. The expected URL
        // is built from it too, so the result doesn't depend on where the test is started.
        const Pro6Document relative = slideDocument("<RVImageElement source=\"media/b.png\"/>");
        QCOMPARE(imageElement(relative).url(), std::optional<QUrl>(QUrl::fromLocalFile(
                                                   QDir::current().absoluteFilePath(QStringLiteral("media/b.png")))));

        // An empty source names no file at all.
        QVERIFY(!imageElement(slideDocument("<RVImageElement source=\"\"/>")).url());
    }

    void naturalSize()
    {
        const Pro6Document document = slideDocument("<RVImageElement naturalSize=\"{1920, 1080}\"/>");
        QCOMPARE(imageElement(document).naturalSize(), std::optional<QSizeF>(QSizeF(1920, 1080)));
        // One number doesn't make a size, so the result is empty, not 1920 by 0. The temporary
        // document lives until the end of the full expression, long enough for the chained calls.
        QVERIFY(!imageElement(slideDocument("<RVImageElement naturalSize=\"{1920}\"/>")).naturalSize());
    }

    // Backgrounds fold several attribute values together: scales 1 and 3 both become Fit::fill,
    // and 2 or none becomes fit. Playback 1 loops; 0, 2 or none holds the last frame. Pictures
    // among a slide's elements are converted differently: the importer keeps scale 1 as stretch.
    void cueForMediaElement_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<MediaCue::Kind>("kind");
        QTest::addColumn<MediaCue::EndBehavior>("end");
        QTest::addColumn<MediaCue::Fit>("fit");
        QTest::newRow("video stop stretch")
            << QByteArray("RVVideoElement playbackBehavior=\"0\" scaleBehavior=\"1\"") << MediaCue::Kind::video
            << MediaCue::EndBehavior::holdLastFrame << MediaCue::Fit::fill;
        QTest::newRow("video loop fill") << QByteArray("RVVideoElement playbackBehavior=\"1\" scaleBehavior=\"3\"")
                                         << MediaCue::Kind::video << MediaCue::EndBehavior::loop << MediaCue::Fit::fill;
        QTest::newRow("video stopAtEnd 2")
            << QByteArray("RVVideoElement playbackBehavior=\"2\" scaleBehavior=\"2\"") << MediaCue::Kind::video
            << MediaCue::EndBehavior::holdLastFrame << MediaCue::Fit::fit;
        QTest::newRow("image plain") << QByteArray("RVImageElement") << MediaCue::Kind::image
                                     << MediaCue::EndBehavior::holdLastFrame << MediaCue::Fit::fit;
    }
    void cueForMediaElement()
    {
        QFETCH(QByteArray, element);
        QFETCH(MediaCue::Kind, kind);
        QFETCH(MediaCue::EndBehavior, end);
        QFETCH(MediaCue::Fit, fit);
        // A row gives an element name with its attributes but no brackets, so that it fits right
        // behind the opening bracket here and the source attribute can follow it.
        const Pro6Document document("<RVPresentationDocument><array rvXMLIvarName=\"groups\"><RVSlideGrouping>"
                                    "<array rvXMLIvarName=\"slides\"><RVDisplaySlide>"
                                    "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\"><" +
                                        element +
                                        " source=\"/m/song.mp3\"/></RVMediaCue></RVDisplaySlide></array>"
                                        "</RVSlideGrouping></array></RVPresentationDocument>",
                                    std::nullopt);
        const std::optional<MediaCue> cue = document.slides().first().backgroundCue();
        QVERIFY(cue);
        QCOMPARE(cue->kind, kind); // never audio, whatever the extension says
        // The attributes say nothing about sound; the conversion itself sets muted and leaves the
        // volume at 1.0.
        QVERIFY(cue->isMuted);
        QCOMPARE(cue->volume, 1.0);
        QCOMPARE(cue->endBehavior, end);
        QCOMPARE(cue->fit, fit);
        QCOMPARE(cue->url, QUrl::fromLocalFile(QStringLiteral("/m/song.mp3")));
    }
};

// This main creates no Qt application object. A test added here that needs one, for fonts say,
// would need QTEST_MAIN, as the importer tests use.
QTEST_APPLESS_MAIN(tst_Pro6Elements)
#include "tst_Pro6Elements.moc"
