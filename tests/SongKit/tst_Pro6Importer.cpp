// ProPresenter 6 documents opened as songs: the real file of the corpus, and
// documents built here for what it lacks (pictures, shapes, backgrounds,
// arrangements, broken values, unknown elements, Korean text), failures with
// their exact texts, and hostile input that must neither crash nor hang.
#include <SongKit/Model/Picture.h>
#include <SongKit/ProPresenter/Pro6Importer.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/TextElement.h>

#include <Support/Pro6Xml.h>
#include <Support/TestFiles.h>
#include <Support/TestSupport.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
namespace pro6 = vesperon::test::pro6;

namespace {

using pro6::group;
using pro6::rtfData;
using pro6::textElement;

// Base64 RTF of one paragraph in one font, size and colour.
QByteArray rtf(const QByteArray& font, int halfPoints, const QByteArray& text, const QByteArray& extra = {})
{
    // \fs counts half points, so 96 gives a 48-point font, as textElementFields checks. The blank
    // after \cf1 ends that control word and keeps a text that starts with a digit out of its
    // number. extra comes before the text, so its control words apply to it.
    return pro6::rtf("\\f0\\fs" + QByteArray::number(halfPoints) + "\\cf1 " + extra + text, pro6::fontTable(font))
        .toBase64();
}

// background has to be a complete RVMediaCue element; it stands beside the displayElements array,
// not inside it. The empty cues array comes first, so the readers meet an unrelated array before
// the ones they want.
QByteArray slide(const QByteArray& attributes, const QByteArray& elements, const QByteArray& background = {})
{
    return pro6::slide(attributes, "<array rvXMLIvarName=\"cues\"/>" + background + pro6::displayElements(elements));
}

// groups and arrangements are the inner elements alone, without their enclosing arrays. With both
// left empty the result is still a presentation that imports.
QByteArray document(const QByteArray& rootAttributes, const QByteArray& groups, const QByteArray& arrangements = {})
{
    return pro6::withDeclaration(
        pro6::presentation(rootAttributes, pro6::groups(groups) + pro6::arrangements(arrangements)));
}

// Goes from bytes to a song without SongLoader or a file. With no url the title can't come from a
// file name, and an error names the document as memory.
SongPtr import(const QByteArray& bytes, std::optional<QUrl> url = std::nullopt)
{
    return Pro6Importer::song(Pro6Document(bytes, std::move(url)));
}

// Needs a first slide with a text element, or first() is called on an empty list. The tests with
// broken text data rely on the element being kept even when its contents are lost.
TextElementPtr onlyText(const SongPtr& song)
{
    return song->slides().first()->textElements().first();
}

} // namespace

// Some tests go through SongLoader with a file on disk, the others through import() from memory.
// No fields, so nothing carries over between slots.
class tst_Pro6Importer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amazingGraceFromTheCorpus()
    {
        VESPERON_REQUIRE_CORPUS();
        const QUrl url = QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")));
        const SongPtr song = SongLoader::load(url);
        QCOMPARE(song->formatVersion, 1);
        QCOMPARE(song->title(), QStringLiteral("Amazing Grace"));
        QCOMPARE(song->storedTitle, QStringLiteral("Amazing Grace"));
        QCOMPARE(song->category, std::optional<QString>(QStringLiteral("Hymn")));
        // Notes that are present but empty give an empty string inside the optional, while the
        // author below has no value at all. The two cases must stay apart.
        QCOMPARE(song->notes, std::optional<QString>(QString()));
        QCOMPARE(song->ccli.artistCredits, std::optional<QString>(QStringLiteral("John Newton")));
        QCOMPARE(song->ccli.author, std::optional<QString>());
        QVERIFY(!song->ccli.shouldDisplay);
        QCOMPARE(song->authoredSize, QSizeF(1024, 768));
        QCOMPARE(song->fileURL, std::optional<QUrl>(url));
        QCOMPARE(song->groups.size(), 1);
        QCOMPARE(song->groups[0]->uuid, QStringLiteral("E2F65DE0-5E6D-4290-8C07-D01CAFA3D00C"));
        QCOMPARE(song->groups[0]->color, (RVColor{1, 1, 1, 0}));
        QCOMPARE(song->slides().size(), 28);
        QVERIFY(song->arrangements.isEmpty());

        const SlidePtr first = song->slides().first();
        QCOMPARE(first->uuid, QStringLiteral("A67250CF-0DCC-4169-80EA-7E417CC233B3"));
        QCOMPARE(first->backgroundColor, RVColor::clear);
        QVERIFY(first->isEnabled);
        QVERIFY(!first->background);
        const TextElementPtr text = first->textElements().first();
        // Lower case, unlike the identifiers of the group and the slide: import doesn't bring the
        // letters to one form.
        QCOMPARE(text->uuid, QStringLiteral("ff599ca5-0655-462c-9705-29fdaf7b6ed6"));
        QCOMPARE(text->frame, (RVRect3D{10, 10, 0, 1004, 748}));
        QCOMPARE(text->verticalAlignment, VerticalAlignment::top);
        // A clear shadow without offset is still a shadow: it isn't dropped for being invisible.
        QCOMPARE(text->shadow, std::optional<RVShadow>(RVShadow{0, RVColor::clear, QSizeF(0, 0)}));
        QVERIFY(!text->stroke);
        QCOMPARE(TextUtilTrim(text->plainText()), QStringLiteral("Amazing grace! How sweet the sound"));
        QVERIFY(!text->runs.isEmpty());
        const TextStyle style = text->style();
        QCOMPARE(style.fontName, QStringLiteral("Helvetica"));
        QCOMPARE(style.pointSize, 60.0);
        QCOMPARE(style.color, (RVColor{1, 1, 1, 1}));
        QVERIFY(song->allText().contains(QStringLiteral("That saved a wretch like me!")));
    }

    void savingTheCorpusSongWritesTheNativeFileBesideIt()
    {
        VESPERON_REQUIRE_CORPUS();
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("Amazing Grace.pro6"));
        // Works on a copy because saveURL points beside the loaded file: loading the corpus file
        // itself would make the test write into the corpus.
        QVERIFY(QFile::copy(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")), original));
        const auto digest = [&] {
            QFile file(original);
            return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                                  : QByteArray();
        };
        const QByteArray before = digest();
        const SongPtr song = SongLoader::load(QUrl::fromLocalFile(original));
        // The target keeps directory and base name but takes the native extension, so the .pro6
        // file isn't its own save target. The digest, read from disk again after the write,
        // confirms that it didn't change.
        const std::optional<QUrl> target = SongLoader::saveURL(*song);
        QCOMPARE(target,
                 std::optional<QUrl>(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Amazing Grace.vesperon")))));
        SongCodec::write(*song, target);
        QCOMPARE(digest(), before);
        // The same loader now has to read the native format, and title, slide count and full text
        // must survive the round trip.
        const SongPtr saved = SongLoader::load(*target);
        QCOMPARE(saved->title(), QStringLiteral("Amazing Grace"));
        QCOMPARE(saved->slides().size(), 28);
        QCOMPARE(saved->allText(), song->allText());
    }

    // Width and height fall back separately, to 1920 and 1080: a width of 1280 alone gives 1280 by
    // 1080.
    void songFields_data()
    {
        QTest::addColumn<QByteArray>("rootAttributes");
        QTest::addColumn<QString>("storedTitle");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("nothing") << QByteArray("") << QString() << QSizeF(1920, 1080);
        QTest::newRow("empty title") << QByteArray("CCLISongTitle=\"\" width=\"1280\"") << QString()
                                     << QSizeF(1280, 1080);
        // Zero is a readable number and is kept, not replaced by the default, so code that divides
        // by the authored size must expect a zero side.
        QTest::newRow("zero width") << QByteArray("CCLISongTitle=\"주님의 은혜\" width=\"0\"")
                                    << QStringLiteral("주님의 은혜") << QSizeF(0, 1080);
        QTest::newRow("no number") << QByteArray("width=\"wide\" height=\"nan\"") << QString() << QSizeF(1920, 1080);
    }
    void songFields()
    {
        QFETCH(QByteArray, rootAttributes);
        QFETCH(QString, storedTitle);
        QFETCH(QSizeF, size);
        const SongPtr song = import(document(rootAttributes, {}));
        QCOMPARE(song->storedTitle, storedTitle);
        QCOMPARE(song->authoredSize, size);
        QVERIFY(song->groups.isEmpty());
        QVERIFY(test::isFreshUuid(song->uuid));
        QVERIFY(!song->category);
        QVERIFY(!song->notes);
        // The rows set no CCLI attribute but the title, so the CCLI data is empty exactly when the
        // title is.
        QCOMPARE(song->ccli.isEmpty(), storedTitle.isEmpty());
        // "Untitled" is the last resort, reached because the song has neither a title nor a file
        // to be named after.
        QCOMPARE(song->title(), storedTitle.isEmpty() ? QStringLiteral("Untitled") : storedTitle);
    }

    void fileNameIsTheTitleWhenThereIsNone()
    {
        // Nothing is read from this path; its name without the extension serves as the title. The
        // attributes here are present but empty, whereas in songFields they are absent, which
        // gives a fresh identifier and no category.
        const SongPtr song = import(document("uuid=\"\" category=\"\"", {}),
                                    QUrl::fromLocalFile(QStringLiteral("/songs/Be Thou My Vision.pro6")));
        QCOMPARE(song->storedTitle, QString());
        QCOMPARE(song->title(), QStringLiteral("Be Thou My Vision"));
        QCOMPARE(song->uuid, QString()); // an empty identifier of the song stays empty
        QCOMPARE(song->category, std::optional<QString>(QString()));
    }

    void groupsAndSlides()
    {
        // Of the spellings here "false" alone switches a slide off; "FALSE" and "0" leave it
        // enabled. The second slide also has an empty identifier and a colour of just two numbers.
        const QByteArray slides = slide("UUID=\"S1\" label=\"1절\" notes=\"n\" hotKey=\"Q\" enabled=\"false\" "
                                        "backgroundColor=\"0.2 0.4 0.6 1\"",
                                        {}) +
                                  slide("UUID=\"\" enabled=\"FALSE\" backgroundColor=\"1 1\"", {}) +
                                  slide("enabled=\"0\"", {});
        // Four children stand in the groups array and three groups come out: RVSomethingElse is
        // skipped and leaves no gap.
        const SongPtr song =
            import(document({}, group("uuid=\"G1\" name=\"Verse\" color=\"0 0.5 1 1\"", slides) +
                                    group("uuid=\"\"", {}) + "<RVSomethingElse/>" + group("color=\"red\"", {})));
        QCOMPARE(song->groups.size(), 3);
        const SlideGroupPtr verse = song->groups[0];
        QCOMPARE(verse->uuid, QStringLiteral("G1"));
        QCOMPARE(verse->name, QStringLiteral("Verse"));
        QCOMPARE(verse->color, (RVColor{0, 0.5, 1, 1}));
        QCOMPARE(verse->slides.size(), 3);
        // An empty identifier of a group or slide is replaced by a new one, while a song's empty
        // identifier stays empty.
        QVERIFY(test::isFreshUuid(song->groups[1]->uuid));
        QVERIFY(song->groups[1]->slides.isEmpty());
        QCOMPARE(song->groups[2]->color, RVColor::clear);
        QCOMPARE(song->groups[2]->name, QString());

        const SlidePtr disabled = verse->slides[0];
        QCOMPARE(disabled->uuid, QStringLiteral("S1"));
        QCOMPARE(disabled->label, QStringLiteral("1절"));
        QCOMPARE(disabled->notes, QStringLiteral("n"));
        QCOMPARE(disabled->hotKey, QStringLiteral("Q"));
        QVERIFY(!disabled->isEnabled);
        QCOMPARE(disabled->backgroundColor, (RVColor{0.2, 0.4, 0.6, 1}));
        QVERIFY(test::isFreshUuid(verse->slides[1]->uuid));
        QVERIFY(verse->slides[1]->isEnabled);
        // An unreadable slide colour becomes black, an unreadable group colour clear, so the two
        // can't share one fallback.
        QCOMPARE(verse->slides[1]->backgroundColor, RVColor::black);
        QVERIFY(verse->slides[2]->isEnabled);
        QVERIFY(verse->slides[2]->label.isEmpty());
    }

    void textElementFields()
    {
        const QByteArray children = "<RVRect3D rvXMLIvarName=\"position\">{10 20 5 300 40}</RVRect3D>"
                                    "<shadow rvXMLIvarName=\"shadow\">4|0 0 0 0.5|{2, -2}</shadow>"
                                    "<dictionary rvXMLIvarName=\"stroke\">"
                                    "<NSColor rvXMLDictionaryKey=\"RVShapeElementStrokeColorKey\">1 0 0 1</NSColor>"
                                    "<NSNumber rvXMLDictionaryKey=\"RVShapeElementStrokeWidthKey\">2.5</NSNumber>"
                                    "</dictionary>" +
                                    rtfData(rtf("Helvetica", 96, "Hello"));
        const SongPtr song = import(document(
            {},
            group({}, slide({}, textElement("UUID=\"T1\" verticalAlignment=\"2\" opacity=\"0.75\" useAllCaps=\"true\" "
                                            "adjustsHeightToFit=\"true\" drawingShadow=\"true\" drawingStroke=\"true\"",
                                            children)))));
        const TextElementPtr text = onlyText(song);
        QCOMPARE(text->uuid, QStringLiteral("T1"));
        QCOMPARE(text->frame, (RVRect3D{10, 20, 5, 300, 40}));
        QCOMPARE(text->verticalAlignment, VerticalAlignment::bottom);
        QCOMPARE(text->opacity, 0.75);
        QVERIFY(text->useAllCaps);
        QVERIFY(text->adjustsHeightToFit);
        QCOMPARE(text->shadow, std::optional<RVShadow>(RVShadow{4, RVColor{0, 0, 0, 0.5}, QSizeF(2, -2)}));
        QCOMPARE(text->stroke, std::optional<TextElement::Stroke>(TextElement::Stroke{2.5, RVColor{1, 0, 0, 1}}));
        QVERIFY(!text->placedByHand);
        QVERIFY(!text->captionScale);
        QCOMPARE(text->plainText(), QStringLiteral("Hello"));
        QCOMPARE(text->runs.size(), 1);
        QCOMPARE(text->runs[0].style.fontName, QStringLiteral("Helvetica"));
        QCOMPARE(text->runs[0].style.pointSize, 48.0);
        QCOMPARE(text->runs[0].style.color, (RVColor{1, 1, 1, 1}));
        QCOMPARE(text->runs[0].style.alignment, TextAlignment::center);
    }

    // Every row has to come out like the bare element. Bad text data empties the runs; it neither
    // drops the element nor fails the import.
    void textElementDefaults_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::newRow("bare") << textElement("", {});
        // The shadow child itself is readable; it yields nothing because its switch says "True"
        // and not "true". The frame has four numbers where five are needed and is dropped whole,
        // not padded.
        QTest::newRow("malformed") << textElement("UUID=\"\" verticalAlignment=\"middle\" opacity=\"inf\" "
                                                  "useAllCaps=\"TRUE\" drawingShadow=\"True\" drawingStroke=\"yes\"",
                                                  "<RVRect3D rvXMLIvarName=\"position\">{1 2 3 4}</RVRect3D>"
                                                  "<shadow rvXMLIvarName=\"shadow\">5|0 0 0 1|{2, -2}</shadow>");
        // The switch is on, but the colour has three components in place of four. One bad part
        // voids the whole shadow; the readable parts aren't kept with a default colour.
        QTest::newRow("shadow unreadable")
            << textElement("drawingShadow=\"true\"", "<shadow rvXMLIvarName=\"shadow\">5|0 0 0|{2, -2}</shadow>");
        QTest::newRow("shadow switched on, none there")
            << textElement("drawingShadow=\"true\" verticalAlignment=\"7\"", {});
        QTest::newRow("broken base64") << textElement("", rtfData("not*base64!"));
        // This decodes without error, so the failure comes one step later, when the bytes turn out
        // not to be RTF.
        QTest::newRow("base64, not rtf") << textElement("", rtfData(QByteArray("plain words").toBase64()));
        QTest::newRow("empty rtf data") << textElement("", rtfData({}));
    }
    void textElementDefaults()
    {
        QFETCH(QByteArray, element);
        const TextElementPtr text = onlyText(import(document({}, group({}, slide({}, element)))));
        QVERIFY(test::isFreshUuid(text->uuid));
        QCOMPARE(text->frame, RVRect3D{});
        QCOMPARE(text->verticalAlignment, VerticalAlignment::top);
        QCOMPARE(text->opacity, 1.0);
        QVERIFY(!text->useAllCaps);
        QVERIFY(!text->adjustsHeightToFit);
        QVERIFY(!text->shadow);
        QVERIFY(!text->stroke);
        QVERIFY(text->runs.isEmpty());
    }

    void strokeSwitchedOnWithoutDictionaryIsBlackAndZero()
    {
        // Stroke and shadow differ here: a stroke switched on with no dictionary exists, black and
        // of width 0, whereas a shadow switched on with no child is none. Code that uses strokes
        // must cope with a width of 0.
        const TextElementPtr text =
            onlyText(import(document({}, group({}, slide({}, textElement("drawingStroke=\"true\"", {}))))));
        QCOMPARE(text->stroke, std::optional<TextElement::Stroke>(TextElement::Stroke{0, RVColor::black}));
    }

    void strokeFromTheRtfOutline()
    {
        // The element has no drawingStroke attribute, so the stroke has to come from the RTF. The
        // width there is negative, -60, and the imported one must be positive; how it is scaled
        // isn't pinned.
        const QByteArray base64 = rtf("Helvetica", 96, "Outlined", "\\outl0\\strokewidth-60\\strokec2 ");
        const TextElementPtr text =
            onlyText(import(document({}, group({}, slide({}, textElement({}, rtfData(base64)))))));
        QVERIFY(text->stroke);
        QVERIFY(text->stroke->width > 0);
    }

    void koreanTextAndWrappedBase64()
    {
        QByteArray base64 = rtf("Apple SD Gothic Neo", 80,
                                "\\u51452?\\u45784?\\u51032? \\u51008?\\u54812? "); // 주님의 은혜
        // Base64 wrapped over lines, as some writers store it.
        for (int i = 60; i < base64.size(); i += 61)
            base64.insert(i, "\n   ");
        // The breaks inserted above fall after 60 characters and then after 57 at a time. As 57
        // isn't a multiple of four, they cut through base64 groups: the white space has to be
        // ignored, and the lines can't be decoded one by one.
        const TextElementPtr text =
            onlyText(import(document({}, group({}, slide({}, textElement({}, rtfData(base64)))))));
        QCOMPARE(text->plainText().trimmed(), QStringLiteral("주님의 은혜"));
        QCOMPARE(text->style().fontName, QStringLiteral("Apple SD Gothic Neo"));
        QCOMPARE(text->style().pointSize, 40.0);
    }

    void missingFontKeepsItsName()
    {
        // The runs must carry the name from the font table even with no such font installed; a
        // substitute's name would lose what the file asked for.
        const QByteArray base64 = rtf("NoSuchFont Vesperon Test", 72, "Text");
        const TextElementPtr text =
            onlyText(import(document({}, group({}, slide({}, textElement({}, rtfData(base64)))))));
        for (const StyledRun& run : text->runs)
            QCOMPARE(run.style.fontName, QStringLiteral("NoSuchFont Vesperon Test"));
    }

    void picturesShapesAndUnknownElements()
    {
        const QByteArray elements =
            "<RVImageElement UUID=\"\" source=\"file:///media/a.png\" scaleBehavior=\"1\" opacity=\"0.5\">"
            "<RVRect3D rvXMLIvarName=\"position\">{1 2 0 3 4}</RVRect3D></RVImageElement>"
            "<RVImageElement UUID=\"I2\" source=\"/media/b.jpg\" scaleBehavior=\"3\"/>"
            "<RVImageElement source=\"/media/c.jpg\" scaleBehavior=\"2\"/>"
            "<RVImageElement scaleBehavior=\"abc\"/>"   // no source: dropped
            "<RVVideoElement source=\"/media/v.mov\"/>" // videos among the elements: dropped
            "<RVShapeElement UUID=\"SH\" fillColor=\"1 0 0 0.5\" opacity=\"0.25\">"
            "<RVRect3D rvXMLIvarName=\"position\">{0 0 0 100 50}</RVRect3D></RVShapeElement>"
            "<RVShapeElement fillColor=\"1 0 0\" opacity=\"nan\"/>"
            "<RVUnknownElement/><RVTextElement UUID=\"T\"/>";
        const SongPtr song = import(document({}, group({}, slide({}, elements))));
        const QList<SlideElement> all = song->slides().first()->elements;
        // Nine children go in and six come out: the image without a source, the video and the
        // unknown element are dropped. The rest keep their order, so 0 to 2 are pictures, 3 and 4
        // shapes, and 5 is the text.
        QCOMPARE(all.size(), 6);
        const PicturePtr a = all[0].image();
        QVERIFY(a);
        QCOMPARE(a->uuid, QString()); // an empty identifier of a picture stays empty
        QCOMPARE(a->url, QUrl(QStringLiteral("file:///media/a.png")));
        QCOMPARE(a->frame, (RVRect3D{1, 2, 0, 3, 4}));
        // A picture keeps stretch for scale 1, while a background with the same value gets
        // Fit::fill, as mediaBackgrounds checks. The two conversions aren't interchangeable.
        QCOMPARE(a->fit, MediaCue::Fit::stretch);
        QCOMPARE(a->opacity, 0.5);
        QCOMPARE(all[1].image()->uuid, QStringLiteral("I2"));
        QCOMPARE(all[1].image()->fit, MediaCue::Fit::fill);
        QCOMPARE(all[1].image()->url, QUrl::fromLocalFile(QStringLiteral("/media/b.jpg")));
        QCOMPARE(all[2].image()->fit, MediaCue::Fit::fit);
        // For pictures, missing and empty identifiers are different cases: a missing one gives a
        // fresh identifier, the first picture's empty one was kept. For slides and text elements
        // both give a fresh one.
        QVERIFY(test::isFreshUuid(all[2].image()->uuid));
        QCOMPARE(all[2].image()->opacity, 1.0);
        const ShapePtr shape = all[3].shape();
        QVERIFY(shape);
        QCOMPARE(shape->uuid, QStringLiteral("SH"));
        QCOMPARE(shape->fillColor, (RVColor{1, 0, 0, 0.5}));
        QCOMPARE(shape->opacity, 0.25);
        QCOMPARE(shape->frame, (RVRect3D{0, 0, 0, 100, 50}));
        // Three components don't make a colour, so the fill is clear and not an opaque red; "nan"
        // as opacity gives 1.0.
        QCOMPARE(all[4].shape()->fillColor, RVColor::clear);
        QCOMPARE(all[4].shape()->opacity, 1.0);
        QCOMPARE(all[4].shape()->frame, RVRect3D{});
        QCOMPARE(all[5].text()->uuid, QStringLiteral("T"));
    }

    void mediaBackgrounds()
    {
        const QByteArray video =
            "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\">"
            "<RVVideoElement source=\"/media/waves.mov\" playbackBehavior=\"1\" scaleBehavior=\"1\"/>"
            "</RVMediaCue>";
        const QByteArray image = "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\">"
                                 "<RVImageElement source=\"/media/cross.jpg\"/></RVMediaCue>";
        const QByteArray noSource = "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\"><RVVideoElement/></RVMediaCue>";
        // Four slides in order: a video cue, an image cue, a cue whose element has no source, and
        // no cue at all. The last two both end with no background, so an unusable cue can't be
        // told from a missing one.
        const SongPtr song = import(document(
            {}, group({}, slide({}, {}, video) + slide({}, {}, image) + slide({}, {}, noSource) + slide({}, {}))));
        const QList<SlidePtr> slides = song->slides();
        QCOMPARE(slides[0]->background,
                 std::optional<MediaCue>(MediaCue(QUrl::fromLocalFile(QStringLiteral("/media/waves.mov")),
                                                  MediaCue::Kind::video, true, 1.0, MediaCue::EndBehavior::loop,
                                                  MediaCue::Fit::fill)));
        QCOMPARE(slides[1]->background,
                 std::optional<MediaCue>(MediaCue(QUrl::fromLocalFile(QStringLiteral("/media/cross.jpg")),
                                                  MediaCue::Kind::image, true, 1.0,
                                                  MediaCue::EndBehavior::holdLastFrame, MediaCue::Fit::fit)));
        QVERIFY(!slides[2]->background);
        QVERIFY(!slides[3]->background);
        // The cue's video belongs to the background and mustn't turn up among the slide's elements
        // as well.
        QVERIFY(slides[0]->elements.isEmpty());
    }

    void arrangementsBeyondTheGroupOrder()
    {
        const QByteArray groups = group("uuid=\"V\" name=\"Verse\"", {}) + group("uuid=\"C\" name=\"Chorus\"", {});
        const auto arrangement = [](const QByteArray& name, const QByteArray& ids) {
            return "<RVSongArrangement name=\"" + name + "\" uuid=\"A-" + name +
                   "\"><array rvXMLIvarName=\"groupIDs\">" + ids + "</array></RVSongArrangement>";
        };
        // Plain lists V and C, the groups' own order, and None lists nothing, so neither adds
        // anything and both are left out. Sunday repeats C and is kept. The line breaks between
        // its entries must not become identifiers.
        const SongPtr song = import(document(
            {}, groups,
            arrangement("Plain", "<NSString>V</NSString><NSString>C</NSString>") +
                arrangement("Sunday",
                            "\n  <NSString>V</NSString>\n  <NSString>C</NSString>\n  <NSString>C</NSString>\n") +
                arrangement("None", {})));
        QCOMPARE(song->arrangements.size(), 1);
        QCOMPARE(song->arrangements[0],
                 (SongArrangement{QStringLiteral("Sunday"),
                                  QStringLiteral("A-Sunday"),
                                  {QStringLiteral("V"), QStringLiteral("C"), QStringLiteral("C")}}));
    }

    void importingTwiceGivesIndependentSongs()
    {
        const Pro6Document source(document("uuid=\"SONG\"", group("uuid=\"G\"", slide({}, textElement({}, {})))),
                                  std::nullopt);
        const SongPtr first = Pro6Importer::song(source);
        const SongPtr second = Pro6Importer::song(source);
        // The pointers are compared, here and for groups, slides and texts: sharing an object
        // would let an edit to the first song change the second. Identifiers from the file do stay
        // equal.
        QVERIFY(first != second);
        QCOMPARE(first->uuid, second->uuid);
        QCOMPARE(first->groups[0]->uuid, second->groups[0]->uuid);
        QVERIFY(first->groups[0] != second->groups[0]);
        QVERIFY(first->slides()[0] != second->slides()[0]);
        QVERIFY(first->slides()[0]->uuid != second->slides()[0]->uuid); // none in the file: fresh each time
        QVERIFY(onlyText(first) != onlyText(second));
        QVERIFY(!first->fileURL);
    }

    // For the unreadable rows, what follows the dash isn't pinned, so they give a prefix. The
    // message for a wrong root is fixed and compared whole.
    void readFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // a prefix of the description
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("empty") << QByteArray() << "Song.pro6: could not be read — " << true;
        QTest::newRow("not xml") << QByteArray("Amazing grace") << "Song.pro6: could not be read — " << true;
        // A native song's contents under a .pro6 name aren't recognised from the inside; they fail
        // as an unreadable ProPresenter document.
        QTest::newRow("native song") << QByteArray("{\"formatVersion\":1}") << "Song.pro6: could not be read — "
                                     << true;
        QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?><RVPlaylistDocument/>")
                                    << "Song.pro6: root element is not RVPresentationDocument" << false;
    }
    void readFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(bool, unreadable);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Song.pro6"));
        QVERIFY(test::writeFile(path, bytes));
        // QFAIL leaves the function, so reaching it means that load() returned instead of
        // throwing. The catch takes Pro6Document::Error alone; another exception type escapes it
        // and fails the test.
        try {
            SongLoader::load(QUrl::fromLocalFile(path));
            QFAIL("no error");
        } catch (const Pro6Document::Error& e) {
            QCOMPARE(e.errorCase(),
                     unreadable ? Pro6Document::Error::Case::unreadable : Pro6Document::Error::Case::notAPresentation);
            QVERIFY2(e.description().startsWith(expected), qPrintable(e.description()));
            if (!unreadable)
                QCOMPARE(e.description(), expected);
        }
    }

    void missingFileIsUnreadable()
    {
        QTemporaryDir dir;
        // This file is never created. Its absence has the same error case as bad contents; the
        // error carries the full URL, while the description starts with the bare file name.
        const QUrl url = QUrl::fromLocalFile(dir.filePath(QStringLiteral("x.pro6")));
        try {
            SongLoader::load(url);
            QFAIL("no error");
        } catch (const Pro6Document::Error& e) {
            QCOMPARE(e.errorCase(), Pro6Document::Error::Case::unreadable);
            QCOMPARE(e.url(), url);
            QVERIFY(e.description().startsWith(QStringLiteral("x.pro6: could not be read — ")));
        }
    }

    void hostileInputFailsOrDegradesCleanly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        // 200,000 nested arrays, none of them closed. Code that recursed once per level could run
        // out of stack here, so reading has to stop with an ordinary error.
        QByteArray deep = "<RVPresentationDocument>";
        for (int i = 0; i < 200000; ++i)
            deep += "<array rvXMLIvarName=\"groups\">";
        QTest::newRow("deep, truncated") << deep << false;
        // With its end tags added the same nesting is well-formed XML, yet it must be refused too:
        // here the depth is the reason, not the sudden end.
        QByteArray deepClosed = deep;
        for (int i = 0; i < 200000; ++i)
            deepClosed += "</array>";
        deepClosed += "</RVPresentationDocument>";
        QTest::newRow("deep, closed") << deepClosed << false;
        const QByteArray full =
            document("CCLISongTitle=\"T\"",
                     group("uuid=\"G\"", slide({}, textElement({}, rtfData(rtf("Helvetica", 96, "Hi"))))));
        QTest::newRow("truncated mid-way") << full.left(full.size() / 2) << false;
        // Each entity from b on repeats the one before ten times: a is 10 characters, b 100, c
        // 1,000, d 10,000. Expanded, the title would have 10,000 characters and the group name
        // 20,000. The document must load all the same, with both under 100.
        QTest::newRow("laughs") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE RVPresentationDocument ["
                                              "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                                              "<RVPresentationDocument CCLISongTitle=\"&d;\">"
                                              "<array rvXMLIvarName=\"groups\"><RVSlideGrouping name=\"&d;&d;\"/>"
                                              "</array></RVPresentationDocument>")
                                << true;
        // Broad, not deep: 20,000 sibling groups must load, so a limit on nesting mustn't count
        // siblings.
        QByteArray manyGroups = "<RVPresentationDocument><array rvXMLIvarName=\"groups\">";
        for (int i = 0; i < 20000; ++i)
            manyGroups +=
                "<RVSlideGrouping><array rvXMLIvarName=\"slides\"><RVDisplaySlide/></array></RVSlideGrouping>";
        manyGroups += "</array></RVPresentationDocument>";
        QTest::newRow("wide") << manyGroups << true;
        QByteArray hugeText =
            "<RVPresentationDocument><array rvXMLIvarName=\"groups\"><RVSlideGrouping>"
            "<array rvXMLIvarName=\"slides\"><RVDisplaySlide><array rvXMLIvarName=\"displayElements\">"
            "<RVTextElement><NSString rvXMLIvarName=\"RTFData\">";
        // A is a base64 digit, so these 8 MiB decode without error, to 6 MiB of zero bytes, which
        // aren't RTF. The song still has to load.
        hugeText += QByteArray(8 * 1024 * 1024, 'A');
        hugeText += "</NSString></RVTextElement></array></RVDisplaySlide></array></RVSlideGrouping></array>"
                    "</RVPresentationDocument>";
        QTest::newRow("huge rtf of junk") << hugeText << true;
        QTest::newRow("broken base64 in a real slide")
            << document({}, group({}, slide({}, textElement({}, rtfData(rtf("Helvetica", 96, "Hi").left(7) + "%%%")))))
            << true;
    }
    void hostileInputFailsOrDegradesCleanly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        // Stays null when import() throws, and the comparison after the catch uses that. A row
        // that ought to load but throws fails there, even if its error passed the checks in the
        // catch.
        SongPtr song;
        try {
            song = import(bytes);
        } catch (const Pro6Document::Error& e) {
            QCOMPARE(e.errorCase(), Pro6Document::Error::Case::unreadable);
            QVERIFY(e.description().startsWith(QStringLiteral("<memory>: could not be read — ")));
        }
        QCOMPARE(bool(song), loads);
        if (song) {
            // Entity references were never expanded.
            QVERIFY(song->storedTitle.size() < 100);
            for (const SlideGroupPtr& group : song->groups)
                QVERIFY(group->name.size() < 100);
        }
    }

private:
    // Stands outside the slots section, so QTest doesn't run it as a test.
    static QString TextUtilTrim(const QString& text) { return text.trimmed(); }
};

// Unlike the main of the element tests, this one creates a Qt application object before the slots
// run; the APPLESS form would take it away from the code under test.
QTEST_MAIN(tst_Pro6Importer)
#include "tst_Pro6Importer.moc"
