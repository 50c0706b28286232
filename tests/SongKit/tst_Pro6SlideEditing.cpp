// Editing ProPresenter 6 slides in memory: the lyric text of one-box slides,
// backgrounds, new, copied, moved and removed elements, fresh identities.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/FontCatalog.h>
#include <SongKit/Values/MediaCue.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/ProPresenter/Pro6Values.h>
#include <SongKit/Values/MediaProbing.h>

#include <Support/DefaultFace.h>
#include <Support/Pro6Xml.h>
#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>
#include <Support/TestSupport.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <Support/FixedMediaProber.h>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;

namespace {

// Helvetica as font 0 and its bold face as font 1; red as colour 1, white as 2.
QByteArray rtf(const QByteArray& body)
{
    // The space before the body ends any control word the header may close with. RTF swallows that
    // one space, so the plain body A reads back as "A" and not as " A". The bold face is added as
    // a raw table entry behind the one that fontTable makes.
    return pro6::rtf(" " + body, pro6::fontTable("Helvetica") + "\\f1\\fnil\\fcharset0 Helvetica-Bold;",
                     pro6::kRedThenWhite);
}

// Builds one text box with its frame and base64 RTF. The position string holds x, y, z, width and
// height, so the default reads back as a frame at 100, 200 with a size of 400 by 300. The tests
// that move a copy count from these numbers. Both drawing flags start as false.
QByteArray textElementXML(const QString& uuid, const QByteArray& rtfBody,
                          const QByteArray& position = "{100 200 0 400 300}")
{
    return pro6::textElement("UUID=\"" + uuid.toUtf8() + "\" drawingShadow=\"false\" drawingStroke=\"false\"",
                             "<RVRect3D rvXMLIvarName=\"position\">" + position + "</RVRect3D>" +
                                 pro6::rtfData(rtf(rtfBody).toBase64()));
}

// The group is G and the slide is S. Such short fixed identities can't be mistaken for generated
// ones, so a test can tell at once whether an identity was kept or renewed.
Pro6Document slideDocument(const QByteArray& slideContent)
{
    return Pro6Document(pro6::oneSlide(slideContent, "uuid=\"G\"", "UUID=\"S\""), std::nullopt);
}

// Puts the elements into the slide's displayElements array. Tests that need a slide to which no
// such array was given call slideDocument directly.
Pro6Document elementsDocument(const QByteArray& displayElements)
{
    return slideDocument(pro6::displayElements(displayElements));
}

// An element's attributes and, depth first, those of its descendants, as
// "path@name=value" lines (a leaf's text as "path#text"); the paths name each
// descendant with its key.
QStringList describe(const XMLElement& element, const QString& path = QString())
{
    QString here = path + QLatin1Char('/') + element.name();
    // The root's key is left out of the path. An element with a key and one without it therefore
    // still share the same prefix, such as /RVImageElement, and their lines can be compared. The
    // root's key isn't lost, as it still shows up as an attribute line.
    if (const std::optional<QString> key = element.attribute("rvXMLIvarName"); key && !path.isEmpty())
        here += QLatin1Char(':') + *key;
    QStringList lines;
    for (const auto& [name, value] : element.attributes())
        lines << here + QLatin1Char('@') + name + QLatin1Char('=') + value;
    // A leaf gives a text line even when its text is empty, so "present but empty" differs from
    // "missing". Text that stands next to child elements isn't reported.
    if (element.childElements().isEmpty())
        lines << here + QStringLiteral("#") + element.stringValue();
    // Children follow in document order, which makes a comparison of two such lists sensitive to
    // the order of the elements too.
    for (const XMLElement& child : element.childElements())
        lines << describe(child, here);
    return lines;
}

// Gives "name/key" for the direct children in document order. A child without a key keeps the
// slash, so a plain cues element appears as "cues/".
QStringList childNames(const XMLElement& element)
{
    QStringList names;
    for (const XMLElement& child : element.childElements())
        names << child.name() + QLatin1Char('/') + child.attribute("rvXMLIvarName").value_or(QString());
    return names;
}

// Reads the identities in stacking order. An element without one adds an empty string instead of
// being skipped, so the positions and the count still match the array.
QStringList elementUUIDs(const Pro6Slide& slide)
{
    QStringList ids;
    for (const XMLElement& child : slide.xml().arrayChildren("displayElements"))
        ids << child.attribute("UUID").value_or(QString());
    return ids;
}

} // namespace

// The slides and elements used here are views on the document's XML, not detached copies. A change
// made through one Pro6Slide is seen by the next one fetched from the same document, and an
// element taken earlier still names the same node after its siblings have moved. Many tests depend
// on this: they edit through one object and check through another.
class tst_Pro6SlideEditing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // With a fixed set of two faces, the font names read from RTF don't depend on what the
        // machine has installed. The lookup is static, so it's shared by the tests in this class
        // until cleanupTestCase clears it.
        FontAvailability::setLookup(
            test::installedFonts({QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")}));
    }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void lyricTextJoinsEveryBox()
    {
        // The middle box is empty but still takes its place in the join: "A", a break, nothing, a
        // break, "B" gives "A\n\nB". With the empty box dropped, the result would be "A\nB".
        const Pro6Document document =
            elementsDocument(textElementXML("A", "A") + textElementXML("E", "") + textElementXML("B", "B"));
        const Pro6Slide slide = document.slides().first();
        QCOMPARE(slide.lyricText(), QStringLiteral("A\n\nB"));
        QVERIFY(!slide.supportsQuickEdit());
        // Without any box the lyric is an empty string, not an error.
        QCOMPARE(elementsDocument("").slides().first().lyricText(), QString());
    }

    void newLyricTakesTheOldFirstVisibleStyle_data()
    {
        QTest::addColumn<QByteArray>("rtfBody");
        // RTF counts font sizes in half points, so \fs60 is the 30 points checked below. \f1 picks
        // the bold face and \cf1 red.
        QTest::newRow("bold red") << QByteArray("\\f1\\b\\fs60\\cf1 Amazing grace");
        // The text opens with a space and a paragraph break in 10 point white Helvetica. A lookup
        // that took the very first character would pick up that style, so this row fails unless
        // white space is skipped.
        QTest::newRow("leading space and break in another style")
            << QByteArray("\\f0\\fs20\\cf2  \\par \\f1\\b\\fs60\\cf1 Amazing grace");
        // The style changes at the second word. The new lyric has to take the style of "Amazing"
        // and drop that of "grace" altogether.
        QTest::newRow("two styles") << QByteArray("\\f1\\b\\fs60\\cf1 Amazing \\f0\\b0\\fs20\\cf2 grace");
    }
    void newLyricTakesTheOldFirstVisibleStyle()
    {
        QFETCH(QByteArray, rtfBody);
        Pro6Document document = elementsDocument(textElementXML("A", rtfBody));
        Pro6Slide slide = document.slides().first();
        QVERIFY(slide.supportsQuickEdit());
        // The new lyric has a line break and Korean letters, so the round trip covers both the
        // paragraph mark and characters beyond ASCII.
        QVERIFY(slide.setLyricText(QStringLiteral("How sweet the sound\n주 하나님")));
        QCOMPARE(slide.lyricText(), QStringLiteral("How sweet the sound\n주 하나님"));
        const AttributedString text = slide.textElements().first().attributedText();
        // One run means that the style covers the whole text, with no change at the line break or
        // where the script changes.
        QCOMPARE(text.runs().size(), 1);
        const TextStyle style = text.pro6Style();
        QCOMPARE(style.fontName, QStringLiteral("Helvetica-Bold"));
        QCOMPARE(style.pointSize, 30.0);
        QCOMPARE(style.color, (RVColor{1, 0, 0, 1}));
    }

    void twoBoxesRefuseTheQuickEdit()
    {
        Pro6Document document = elementsDocument(textElementXML("A", "one") + textElementXML("B", "two"));
        // The XML is saved before the attempt because a false result alone doesn't prove much. The
        // refused edit must also leave the document the same byte for byte.
        const QByteArray before = document.xmlData();
        QVERIFY(!document.slides().first().setLyricText(QStringLiteral("new")));
        QCOMPARE(document.xmlData(), before);
        // No box is refused just like two boxes: the edit needs exactly one target and doesn't
        // create it.
        Pro6Document empty = elementsDocument("");
        QVERIFY(!empty.slides().first().setLyricText(QStringLiteral("new")));
    }

    void unreadableRTFGetsThePlainText()
    {
        // The exclamation mark lies outside the base64 alphabet, so the box has neither readable
        // text nor a style to carry over. The edit must still succeed and replace the broken data.
        Pro6Document document = elementsDocument(
            "<RVTextElement UUID=\"A\"><NSString rvXMLIvarName=\"RTFData\">not base64!</NSString></RVTextElement>");
        QVERIFY(document.slides().first().setLyricText(QStringLiteral("fresh")));
        QCOMPARE(document.slides().first().lyricText(), QStringLiteral("fresh"));
    }

    void backgroundIsReplacedAndSitsBeforeTheElements()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("Sunrise.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        // The slide gets a neighbour on both sides of the elements, so the check on the child
        // names can show exactly where the cue lands: after cues and before displayElements.
        Pro6Document document = slideDocument("<cues/><array rvXMLIvarName=\"displayElements\">" +
                                              textElementXML("A", "x") + "</array><notes/>");
        Pro6Slide slide = document.slides().first();
        const MediaCue cue = MediaCue::background(QUrl::fromLocalFile(picture));
        // The media layer reads pictures; here a prober answers as it would for this one.
        MediaFacts png;
        png.pixelSize = QSize(64, 48);
        png.format = QStringLiteral("PNG image");
        // The prober is installed for the whole process, so it has to be taken out again after the
        // two calls below. Left in place, it would answer for later tests as well and give their
        // media the size and format of this picture.
        MediaProbing::install(std::make_shared<test::FixedMediaProber>(png));
        slide.setBackground(cue);
        // The second call is the point of the test. It must replace the first cue, so the list of
        // children still shows a single RVMediaCue.
        slide.setBackground(cue);
        MediaProbing::install(nullptr);
        QCOMPARE(childNames(slide.xml()),
                 (QStringList{"cues/", "RVMediaCue/backgroundMediaCue", "array/displayElements", "notes/"}));
        // Index 1 is the cue, right behind cues, as the names above have just shown.
        const XMLElement mediaCue = slide.xml().childElements()[1];
        QCOMPARE(mediaCue.attribute("displayName"), std::optional(QStringLiteral("Sunrise")));
        QCOMPARE(mediaCue.attribute("rvXMLIvarName"), std::optional(QStringLiteral("backgroundMediaCue")));
        QVERIFY(test::isFreshUuid(*mediaCue.attribute("UUID")));
        QVERIFY(test::isFreshUuid(*mediaCue.attribute("nextCueUID")));
        const XMLElement media = mediaCue.childElements().first();
        QCOMPARE(media.name(), QStringLiteral("RVImageElement"));
        QCOMPARE(media.attribute("format"), std::optional(QStringLiteral("PNG image")));
        QCOMPARE(media.attribute("source"), std::optional(QString::fromUtf8(QUrl::fromLocalFile(picture).toEncoded())));
        // These three attributes belong to moving media. The video test below expects them, while
        // a picture must not carry them.
        QVERIFY(!media.hasAttribute("naturalSize"));
        QVERIFY(!media.hasAttribute("endPoint"));
        QVERIFY(!media.hasAttribute("playbackBehavior"));
        // The element's frame starts at the origin and takes the probed pixel size, here 64 by 48.
        QCOMPARE(media.childForKey("position").stringValue(), Pro6Values::rectString(RVRect3D{0, 0, 0, 64, 48}));
        QCOMPARE(childNames(media), (QStringList{"RVRect3D/position", "shadow/shadow", "dictionary/stroke"}));
        QVERIFY(slide.backgroundMedia());
        QCOMPARE(slide.backgroundMedia()->kind(), MediaKind::image);

        // An empty optional removes the cue and leaves its neighbours in their old order.
        slide.setBackground(std::nullopt);
        QCOMPARE(childNames(slide.xml()), (QStringList{"cues/", "array/displayElements", "notes/"}));
        // A background is set again first, so that the next call has something to remove. A cue
        // with an empty URL then has to clear it in the same way as no cue at all.
        slide.setBackground(cue);
        slide.setBackground(MediaCue::background(QUrl()));
        QVERIFY(!slide.backgroundMedia());
    }

    void unreadableVideoBackgroundGetsTheFallbacks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Loop.mov"));
        // The file exists and has a video's extension, but no readable content. The kind can still
        // be told from the name, while size, length and frame rate can't be read.
        QVERIFY(test::writeFile(path, "not a video"));
        Pro6Document document = slideDocument("");
        Pro6Slide slide = document.slides().first();
        MediaCue cue = MediaCue::background(QUrl::fromLocalFile(path));
        // Volume and fit come from the cue and not from the file, so they must be written even
        // though the file can't be read: 0.5 becomes "0.500000" and fill becomes "3".
        cue.volume = 0.5;
        cue.fit = MediaCue::Fit::fill;
        slide.setBackground(cue);
        const XMLElement media = slide.xml().childElements().first().childElements().first();
        QCOMPARE(media.attribute("audioVolume"), std::optional(QStringLiteral("0.500000")));
        QCOMPARE(media.attribute("playbackBehavior"), std::optional(QStringLiteral("1")));
        QCOMPARE(media.attribute("scaleBehavior"), std::optional(QStringLiteral("3")));
        QCOMPARE(media.name(), QStringLiteral("RVVideoElement"));
        // From here on the values are the fallbacks for unknown facts: a 1920 by 1080 picture, a
        // length of zero, 30 frames a second and an empty format. The format attribute is present
        // but empty, which is why the check compares with an empty string and not with a missing
        // value.
        QCOMPARE(media.attribute("naturalSize"), std::optional(QStringLiteral("{1920, 1080}")));
        QCOMPARE(media.attribute("endPoint"), std::optional(QStringLiteral("0")));
        QCOMPARE(media.attribute("outPoint"), std::optional(QStringLiteral("0")));
        QCOMPARE(media.attribute("frameRate"), std::optional(QStringLiteral("30.000000")));
        QCOMPARE(media.attribute("format"), std::optional(QString()));
        QCOMPARE(media.attribute("timeScale"), std::optional(QStringLiteral("1000")));

        // The default end behaviour was written as "1" above, and holding the last frame must give
        // "0".
        cue.endBehavior = MediaCue::EndBehavior::holdLastFrame;
        slide.setBackground(cue);
        // The element is looked up again from the slide, because the variable media was taken
        // before the background was set a second time.
        QCOMPARE(slide.xml().childElements().first().childElements().first().attribute("playbackBehavior"),
                 std::optional(QStringLiteral("0")));
        QCOMPARE(media.childForKey("position").stringValue(), Pro6Values::rectString(RVRect3D{0, 0, 0, 1920, 1080}));
    }

    void duplicateAndPasteMoveTheCopy()
    {
        Pro6Document document = elementsDocument(textElementXML("A", "one") + textElementXML("B", "two"));
        Pro6Slide slide = document.slides().first();
        const Pro6TextElement source = slide.textElements().first();
        // The offset is added to both x and y and leaves the size alone: 100, 200 becomes 110,
        // 210. The source has to stay where it was.
        const auto copy = slide.duplicate(source, 10);
        QVERIFY(copy);
        QCOMPARE(copy->frame(), (RVRect3D{110, 210, 0, 400, 300}));
        QCOMPARE(source.frame(), (RVRect3D{100, 200, 0, 400, 300}));
        QVERIFY(copy->uuid() != QStringLiteral("A") && test::isFreshUuid(copy->uuid()));
        // The copy goes to the end of the array, behind B, and not next to its source. The end is
        // also where bringToFront puts an element, so the copy lies on top.
        QCOMPARE(slide.textElements().last(), *copy);
        QCOMPARE(copy->attributedText().string(), QStringLiteral("one"));

        // Pasting starts from bare XML and accepts a negative offset: 100 - 20 and 200 - 20 give
        // 80, 180. That makes four boxes: the two originals, the duplicate and the pasted one.
        const auto pasted = slide.paste(source.xml(), -20);
        QVERIFY(pasted);
        QCOMPARE(pasted->frame(), (RVRect3D{80, 180, 0, 400, 300}));
        QCOMPARE(slide.textElements().size(), 4);
        // A null element gives no box instead of an empty one.
        QVERIFY(!slide.paste(XMLElement(), 5));
    }

    void stackingOrder()
    {
        Pro6Document document =
            elementsDocument(textElementXML("A", "a") + textElementXML("B", "b") + textElementXML("C", "c"));
        Pro6Slide slide = document.slides().first();
        // The same object is used for every step below, which shows that it follows its node and
        // not the index 1 it was read from.
        const Pro6TextElement b = slide.textElements()[1];
        // Array order is stacking order: the back is the start of the array and the front is its
        // end. The other elements keep their order among themselves.
        slide.sendToBack(b);
        QCOMPARE(elementUUIDs(slide), (QStringList{"B", "A", "C"}));
        slide.bringToFront(b);
        QCOMPARE(elementUUIDs(slide), (QStringList{"A", "C", "B"}));
        QVERIFY(slide.remove(b));
        QCOMPARE(elementUUIDs(slide), (QStringList{"A", "C"}));
        // B is no longer on the slide, so a second removal returns false.
        QVERIFY(!slide.remove(b));
        // Moving a removed element must do nothing. If the move simply appended the node, B would
        // come back to the slide.
        slide.bringToFront(b);
        QCOMPARE(elementUUIDs(slide), (QStringList{"A", "C"}));
    }

    void newIdentityForTheSlideAndItsElements()
    {
        // The shape has no text, so this also shows that new identities aren't limited to text
        // boxes.
        Pro6Document document = elementsDocument(textElementXML("A", "a") + "<RVShapeElement UUID=\"B\"/>");
        Pro6Slide slide = document.slides().first();
        // The picture doesn't exist, yet the cue is still written. It becomes the slide's first
        // child because it goes before the elements.
        slide.setBackground(MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/nowhere/x.png"))));
        const XMLElement cue = slide.xml().childElements().first();
        // Both identities are stored as strings beforehand, since cue reads the live node and
        // would otherwise be compared with itself. The slide and its elements get new identities,
        // while the cue must keep its own two.
        const QString cueID = *cue.attribute("UUID");
        const QString next = *cue.attribute("nextCueUID");
        slide.assignNewIdentity();
        QVERIFY(test::isFreshUuid(slide.uuid()));
        const QStringList ids = elementUUIDs(slide);
        QCOMPARE(ids.size(), 2);
        QVERIFY(test::isFreshUuid(ids[0]) && test::isFreshUuid(ids[1]) && ids[0] != ids[1]);
        QCOMPARE(*cue.attribute("UUID"), cueID);
        QCOMPARE(*cue.attribute("nextCueUID"), next);
    }

    void insertedSlideCopyHasNewIdentities()
    {
        Pro6Document document = elementsDocument(textElementXML("A", "a"));
        const Pro6Group group = document.groups().first();
        const Pro6Slide source = group.slides().first();
        // Index 0 puts the copy in front of its source. The source object must still name slide S
        // afterwards, although that slide now stands second, and must keep its element A.
        const auto copy = group.insertSlide(source.xml(), 0);
        QVERIFY(copy);
        QCOMPARE(group.slides().size(), 2);
        QCOMPARE(group.slides().first(), *copy);
        QCOMPARE(source.uuid(), QStringLiteral("S"));
        QCOMPARE(elementUUIDs(source), QStringList{"A"});
        QVERIFY(copy->uuid() != QStringLiteral("S"));
        QVERIFY(elementUUIDs(*copy) != QStringList{"A"});
        QCOMPARE(copy->lyricText(), QStringLiteral("a"));
    }

    void addTextElementCopiesTheFirstBox()
    {
        Pro6Document document = elementsDocument(textElementXML("A", "\\f1\\b\\fs60\\cf1 Title"));
        Pro6Slide slide = document.slides().first();
        // With no style given, the new box borrows the look of the first box, hence the red text.
        // The frame is the one passed in and isn't taken from that box.
        const auto plain = slide.addTextElement(QStringLiteral("second"), RVRect3D{1, 2, 0, 3, 4});
        QVERIFY(plain);
        QCOMPARE(plain->frame(), (RVRect3D{1, 2, 0, 3, 4}));
        QVERIFY(test::isFreshUuid(plain->uuid()));
        QCOMPARE(plain->attributedText().string(), QStringLiteral("second"));
        QCOMPARE(plain->attributedText().pro6Style().color, (RVColor{1, 0, 0, 1}));

        TextStyle style = TextStyle::fallback();
        style.fontName = QStringLiteral("Helvetica");
        style.pointSize = 72;
        style.color = RVColor{0, 0, 1, 1};
        style.alignment = TextAlignment::left;
        style.lineHeightMultiple = 1.5;
        // A style that is passed in wins over the first box: 72 points and blue instead of 30
        // points and red. Alignment and line height have to survive the way through RTF too.
        const auto styled = slide.addTextElement(QStringLiteral("third"), RVRect3D{5, 6, 0, 7, 8}, style);
        QVERIFY(styled);
        const TextStyle read = styled->attributedText().pro6Style();
        QCOMPARE(read.pointSize, 72.0);
        QCOMPARE(read.color, (RVColor{0, 0, 1, 1}));
        QCOMPARE(read.alignment, TextAlignment::left);
        QCOMPARE(read.lineHeightMultiple, 1.5);
        QCOMPARE(slide.textElements().size(), 3);
        QCOMPARE(slide.textElements().last(), *styled);
    }

    void addTextElementOnASlideWithoutTextTakesTheNewSongLook()
    {
        Pro6Document document = slideDocument("");
        Pro6Slide slide = document.slides().first();
        QVERIFY(slide.textElements().isEmpty());
        // There is no box to copy a look from, so the defaults apply: the catalogue's default face
        // at 84 points, white and centred.
        const auto box = slide.addTextElement(QStringLiteral("주의 사랑"), RVRect3D{10, 20, 0, 600, 200});
        QVERIFY(box);
        QCOMPARE(box->frame(), (RVRect3D{10, 20, 0, 600, 200}));
        QVERIFY(test::isFreshUuid(box->uuid()));
        QCOMPARE(box->attributedText().string(), QStringLiteral("주의 사랑"));
        const TextStyle look = box->attributedText().pro6Style();
        QCOMPARE(look.fontName, FontCatalog::defaultFaceName());
        // The first check compares the face with the catalogue, and this one tests the catalogue's
        // choice itself. The message prints the name, as a bare false wouldn't tell which face was
        // picked.
        QVERIFY2(test::isBoldNotoKorean(look.fontName), qPrintable(look.fontName));
        QCOMPARE(look.pointSize, 84.0);
        QCOMPARE(look.color, (RVColor{1, 1, 1, 1}));
        QCOMPARE(look.alignment, TextAlignment::center);
        QCOMPARE(slide.textElements().size(), 1);

        // Nothing to put in a box on an empty slide: no lyric document, no box.
        Pro6Document emptyDocument = slideDocument("");
        Pro6Slide empty = emptyDocument.slides().first();
        // An empty text yields no box here, and the slide must not be left with a half-made one.
        QVERIFY(!empty.addTextElement(QString(), RVRect3D{}));
        QVERIFY(empty.textElements().isEmpty());
    }

    void imageAndShapeElementsAreAppended()
    {
        Pro6Document document = slideDocument("");
        Pro6Slide slide = document.slides().first();
        // The file name has a space, which a URL may carry in encoded form, while fileName has to
        // return the plain name.
        const MediaElement image = slide.addImageElement(QUrl::fromLocalFile(QStringLiteral("/pics/My Song.jpg")),
                                                         RVRect3D{10, 20, 0, 300, 200});
        QCOMPARE(image.kind(), MediaKind::image);
        QCOMPARE(image.frame(), (RVRect3D{10, 20, 0, 300, 200}));
        QCOMPARE(image.fileName(), std::optional(QStringLiteral("My Song.jpg")));
        QCOMPARE(image.xml().attribute("scaleBehavior"), std::optional(QStringLiteral("0")));
        const XMLElement shape = slide.addShapeElement(RVRect3D{0, 0, 0, 50, 50}, RVColor{0, 1, 0, 1});
        QCOMPARE(shape.name(), QStringLiteral("RVShapeElement"));
        QCOMPARE(shape.attribute("fillColor"), std::optional(Pro6Values::colorString(RVColor{0, 1, 0, 1})));
        QCOMPARE(shape.attribute("drawingFill"), std::optional(QStringLiteral("true")));
        // The slide started without an element array. The first call creates it and the second
        // adds to the same one, so there is one array with two children.
        QCOMPARE(childNames(slide.xml()), QStringList{"array/displayElements"});
        QCOMPARE(slide.xml().arrayChildren("displayElements").size(), 2);
        // The shape shares the array but must not be listed as an image.
        QCOMPARE(slide.imageElements(), QList<MediaElement>{image});
    }

    // New pictures written by the document builder and by slide editing differ
    // only where the two are meant to: slide editing keys its element, carries
    // an empty format and fits the picture; the builder names it "Image",
    // fills with it and marks the stroke width as double rather than float.
    void builderAndSlideEditingWriteTheSameDefaults()
    {
        // A space and Korean letters in the name make the test also compare how both writers
        // encode the source URL.
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/pics/한 장.png"));
        const Pro6DocumentPtr built =
            Pro6DocumentBuilder::makeImageDocument(QString(), std::nullopt, {url}, {}, QSizeF(1920, 1080));
        QVERIFY(built);
        const QList<MediaElement> builtImages = built->slides().first().imageElements();
        QCOMPARE(builtImages.size(), 1);

        Pro6Document document = slideDocument("");
        Pro6Slide slide = document.slides().first();
        // The frame equals the 1920 by 1080 size handed to the builder, so both position elements
        // must come out the same and need no entry in the lists of differences.
        const MediaElement added = slide.addImageElement(url, RVRect3D{0, 0, 0, 1920, 1080});

        // The root's UUID differs between the two elements, so that line is dropped. Any other
        // identity further down would stay in the list and fail the comparison.
        const auto withoutUuid = [](QStringList lines) {
            lines.removeIf(
                [](const QString& line) { return line.startsWith(QStringLiteral("/RVImageElement@UUID=")); });
            return lines;
        };
        QStringList fromBuilder = withoutUuid(describe(builtImages.first().xml()));
        QStringList fromEditing = withoutUuid(describe(added.xml()));
        const QStringList builderOnly{
            "/RVImageElement@displayName=Image",
            "/RVImageElement@scaleBehavior=3",
            "/RVImageElement/dictionary:stroke/NSNumber@hint=double",
        };
        const QStringList editingOnly{
            "/RVImageElement@displayName=ImageElement",
            "/RVImageElement@format=",
            "/RVImageElement@rvXMLIvarName=element",
            "/RVImageElement@scaleBehavior=0",
            "/RVImageElement/dictionary:stroke/NSNumber@hint=float",
        };
        // removeOne returns false when the line isn't there, so an expected difference that has
        // disappeared fails the test just like a new one does.
        for (const QString& line : builderOnly)
            QVERIFY2(fromBuilder.removeOne(line), qPrintable(line));
        for (const QString& line : editingOnly)
            QVERIFY2(fromEditing.removeOne(line), qPrintable(line));
        // After the known differences are gone, the rest must match line for line and in the same
        // order.
        QCOMPARE(fromEditing, fromBuilder);
        // Two lists could also match because describe missed something in both. This line proves
        // that it went down to the text of a nested leaf.
        QVERIFY(fromBuilder.contains(QStringLiteral("/RVImageElement/shadow:shadow#0.000000|0 0 0 0|{0.0, 0.0}")));
    }
};

// Runs on a QCoreApplication, without a GUI application object. The class with Q_OBJECT sits in a
// source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_Pro6SlideEditing)
#include "tst_Pro6SlideEditing.moc"
