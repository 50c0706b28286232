// The in-memory ProPresenter 6 documents that new songs are built as.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/ProPresenter/Pro6Importer.h>
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

#include <Support/TestSupport.h>

#include <QRegularExpression>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// The last field is drawsShadow. textElement() switches it off in a copy, and
// missingFontKeepsItsName() changes the font name the same way.
Pro6DocumentBuilder::Style style()
{
    return Pro6DocumentBuilder::Style{u"Noto Sans CJK KR"_s, 72, RVColor{1, 0.5, 0, 1}, TextTemplate::Alignment::left,
                                      true};
}

// The first two fields are fractions of the slide's width and height, used as margins on both
// sides. The text box checked in textElement() is worked out from them.
Pro6DocumentBuilder::Layout layout()
{
    return Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::bottom};
}

// Two groups with three slides: the first group has a slide of two lines and one of a single line,
// the second has one single-line slide. The counts checked below rest on this shape.
QList<LyricSplitter::Group> twoGroups()
{
    return {{u"1절"_s, {{u"주 하나님 지으신 모든 세계"_s, u"내 마음 속에 그리어 볼 때"_s}, {u"셋째 줄"_s}}},
            {u"후렴"_s, {{u"찬양 성도여"_s}}}};
}

// Keeps the order in which attributes() yields the names, and the comparisons below depend on it.
// The expected lists run by character code with capitals first, so a new attribute has to be
// slotted in accordingly.
QStringList attributeNames(const XMLElement& element)
{
    QStringList names;
    for (const auto& [name, value] : element.attributes())
        names.append(name);
    return names;
}

// An absent attribute gives a marker text instead of an empty string, so a check for an empty
// value fails when the attribute is not there at all.
QString attribute(const XMLElement& element, const char* name)
{
    return element.attribute(name).value_or(u"<missing>"_s);
}

// The document must have a slide with a text element, since first() may not be called on an empty
// list.
XMLElement firstTextElement(const Pro6Document& document)
{
    return document.slides().first().textElements().first().xml();
}

} // namespace

// The cases build their own documents in memory and share just the fixed inputs above, so their
// order does not matter. Structure is checked on the XML and its wrappers, while the last two
// cases also read the document back through Pro6Importer.
class TestPro6DocumentBuilder : public QObject {
    Q_OBJECT

private slots:
    void root();
    void category();
    void groupsAndSlides();
    void textElement();
    void text();
    void missingFontKeepsItsName();
    void emptyGroups();
    void onlyIdentifiersAndDateDiffer();
    void awkwardTextSurvives();
    void images();
};

void TestPro6DocumentBuilder::root()
{
    // The fractional size shows that width and height are cut, not rounded: 1919.9 becomes 1919
    // and 1080.7 becomes 1080, where rounding would give 1920 and 1081.
    const Pro6DocumentPtr document = Pro6DocumentBuilder::makeDocument(
        u"주 하나님 지으신 모든 세계"_s, std::nullopt, twoGroups(), QSizeF(1919.9, 1080.7), style(), layout());
    const XMLElement root = document->root();
    QCOMPARE(root.name(), u"RVPresentationDocument"_s);
    QCOMPARE(attributeNames(root), (QStringList{u"CCLIArtistCredits"_s,
                                                u"CCLIAuthor"_s,
                                                u"CCLICopyrightYear"_s,
                                                u"CCLIDisplay"_s,
                                                u"CCLIPublisher"_s,
                                                u"CCLISongNumber"_s,
                                                u"CCLISongTitle"_s,
                                                u"backgroundColor"_s,
                                                u"buildNumber"_s,
                                                u"category"_s,
                                                u"chordChartPath"_s,
                                                u"docType"_s,
                                                u"drawingBackgroundColor"_s,
                                                u"height"_s,
                                                u"lastDateUsed"_s,
                                                u"notes"_s,
                                                u"os"_s,
                                                u"resourcesDirectory"_s,
                                                u"selectedArrangementID"_s,
                                                u"usedCount"_s,
                                                u"uuid"_s,
                                                u"versionNumber"_s,
                                                u"width"_s}));
    QCOMPARE(attribute(root, "CCLISongTitle"), u"주 하나님 지으신 모든 세계"_s);
    QCOMPARE(attribute(root, "CCLIDisplay"), u"false"_s);
    QCOMPARE(attribute(root, "backgroundColor"), u"0 0 0 0"_s);
    QCOMPARE(attribute(root, "buildNumber"), u"100991749"_s);
    QCOMPARE(attribute(root, "versionNumber"), u"600"_s);
    QCOMPARE(attribute(root, "width"), u"1919"_s);
    QCOMPARE(attribute(root, "height"), u"1080"_s);
    // The identifier and the date change from build to build, so just their form is checked: a
    // fresh UUID, and a time to the second ending in Z.
    QVERIFY(test::isFreshUuid(attribute(root, "uuid")));
    QVERIFY(QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"_s)
                .match(attribute(root, "lastDateUsed"))
                .hasMatch());

    // Joins element name and key, so that one comparison fixes the kind, the key and the order of
    // the children.
    QStringList children;
    for (const XMLElement& child : root.childElements())
        children.append(child.name() + u':' + attribute(child, "rvXMLIvarName"));
    QCOMPARE(children, (QStringList{u"RVTimeline:timeline"_s, u"array:groups"_s, u"array:arrangements"_s}));
    const XMLElement timeline = root.childForKey("timeline");
    QCOMPARE(attributeNames(timeline), (QStringList{u"duration"_s, u"loop"_s, u"playBackRate"_s, u"rvXMLIvarName"_s,
                                                    u"selectedMediaTrackIndex"_s, u"timeOffset"_s}));
    QCOMPARE(timeline.arrayElement("timeCues").childElements().size(), 0);
    QVERIFY(!timeline.arrayElement("mediaTracks").isNull());
}

void TestPro6DocumentBuilder::category()
{
    // No category and an empty one are different: leaving it out gives the default, while an empty
    // string is written as it is. The document lasts just for this expression, so the value is
    // taken out as a string.
    const auto categoryOf = [](const std::optional<QString>& category) {
        return attribute(
            Pro6DocumentBuilder::makeDocument(u"t"_s, category, {}, QSizeF(1920, 1080), style(), layout())->root(),
            "category");
    };
    QCOMPARE(categoryOf(std::nullopt), u"찬양"_s);
    QCOMPARE(categoryOf(u""_s), u""_s);
    QCOMPARE(categoryOf(u"Presentation"_s), u"Presentation"_s);
}

void TestPro6DocumentBuilder::groupsAndSlides()
{
    const Pro6DocumentPtr document =
        Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1920, 1080), style(), layout());
    const QList<Pro6Group> groups = document->groups();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).name(), u"1절"_s);
    QCOMPARE(groups.at(1).name(), u"후렴"_s);
    QCOMPARE(groups.at(0).slides().size(), 2);
    const XMLElement group = groups.at(0).xml();
    QCOMPARE(attributeNames(group), (QStringList{u"color"_s, u"name"_s, u"uuid"_s}));
    QCOMPARE(attribute(group, "color"), u"0 0 0 0"_s);

    const XMLElement slide = groups.at(0).slides().first().xml();
    // A slide spells its identifier UUID in capitals, while the group above uses uuid in small
    // letters. Readers have to look for the matching spelling.
    QCOMPARE(attributeNames(slide), (QStringList{u"UUID"_s, u"backgroundColor"_s, u"chordChartPath"_s,
                                                 u"drawingBackgroundColor"_s, u"enabled"_s, u"highlightColor"_s,
                                                 u"hotKey"_s, u"label"_s, u"notes"_s, u"socialItemCount"_s}));
    QCOMPARE(attribute(slide, "backgroundColor"), u"0 0 0 1"_s);
    QCOMPARE(attribute(slide, "socialItemCount"), u"1"_s);
    QCOMPARE(slide.arrayChildren("cues").size(), 0);
    // The first slide has two lyric lines but one display element: the lines share a text box.
    QCOMPARE(slide.arrayChildren("displayElements").size(), 1);

    // A set drops repeats, so three slides and their three text elements reach six entries just
    // when all the identifiers differ.
    QSet<QString> identifiers;
    for (const Pro6Slide& each : document->slides()) {
        identifiers.insert(each.uuid());
        identifiers.insert(each.textElements().first().uuid());
    }
    QCOMPARE(identifiers.size(), 6); // no two elements share one
}

void TestPro6DocumentBuilder::textElement()
{
    const Pro6DocumentPtr document =
        Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1920, 1080), style(), layout());
    const XMLElement element = firstTextElement(*document);
    QCOMPARE(attributeNames(element), (QStringList{u"UUID"_s,
                                                   u"additionalLineFillHeight"_s,
                                                   u"adjustsHeightToFit"_s,
                                                   u"bezelRadius"_s,
                                                   u"displayDelay"_s,
                                                   u"displayName"_s,
                                                   u"drawLineBackground"_s,
                                                   u"drawingFill"_s,
                                                   u"drawingShadow"_s,
                                                   u"drawingStroke"_s,
                                                   u"fillColor"_s,
                                                   u"fromTemplate"_s,
                                                   u"lineBackgroundType"_s,
                                                   u"lineFillVerticalOffset"_s,
                                                   u"locked"_s,
                                                   u"opacity"_s,
                                                   u"persistent"_s,
                                                   u"revealType"_s,
                                                   u"rotation"_s,
                                                   u"source"_s,
                                                   u"textSourceRemoveLineReturnsOption"_s,
                                                   u"typeID"_s,
                                                   u"useAllCaps"_s,
                                                   u"verticalAlignment"_s}));
    QCOMPARE(attribute(element, "displayName"), u"Default"_s);
    QCOMPARE(attribute(element, "drawingShadow"), u"true"_s);
    // The bottom alignment from layout() is stored as 2.
    QCOMPARE(attribute(element, "verticalAlignment"), u"2"_s);
    QCOMPARE(attribute(element, "opacity"), u"1.000000"_s);

    QStringList children;
    for (const XMLElement& child : element.childElements())
        children.append(child.name() + u':' + attribute(child, "rvXMLIvarName"));
    QCOMPARE(children,
             (QStringList{u"RVRect3D:position"_s, u"shadow:shadow"_s, u"dictionary:stroke"_s, u"NSString:RTFData"_s}));
    // Left, top, a zero, width and height. Margins of 5% of 1920 and 8% of 1080 put the corner at
    // 96 and 86.4 and leave 1920 - 192 = 1728 by 1080 - 172.8 = 907.2.
    QCOMPARE(element.childForKey("position").stringValue(), u"{96 86.4 0 1728 907.2}"_s);
    QCOMPARE(element.firstChild("shadow").stringValue(), u"30.000000|0 0 0 1|{3.0, -3.0}"_s);
    // Entries of the stroke dictionary carry their key in rvXMLDictionaryKey, not in the
    // rvXMLIvarName that marks the element's own children.
    const QList<XMLElement> stroke = element.childForKey("stroke").childElements();
    QCOMPARE(stroke.size(), 2);
    QCOMPARE(stroke.at(0).name(), u"NSColor"_s);
    QCOMPARE(stroke.at(0).stringValue(), u"0 0 0 1"_s);
    QCOMPARE(attribute(stroke.at(0), "rvXMLDictionaryKey"), u"RVShapeElementStrokeColorKey"_s);
    QCOMPARE(stroke.at(1).name(), u"NSNumber"_s);
    QCOMPARE(stroke.at(1).stringValue(), u"0"_s);
    QCOMPARE(attributeNames(stroke.at(1)), (QStringList{u"hint"_s, u"rvXMLDictionaryKey"_s}));

    // No shadow asked for: switched off, the shadow string still written.
    Pro6DocumentBuilder::Style plain = style();
    plain.drawsShadow = false;
    // The pointer from makeDocument() is gone after this statement, so the checks below rely on an
    // XMLElement staying usable without it. The smaller slide also shows the margins scaling: 5%
    // of 1280 is 64 and 8% of 720 is 57.6.
    const XMLElement unshadowed = firstTextElement(
        *Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1280, 720), plain, layout()));
    QCOMPARE(attribute(unshadowed, "drawingShadow"), u"false"_s);
    QVERIFY(!unshadowed.firstChild("shadow").isNull());
    QCOMPARE(unshadowed.childForKey("position").stringValue(), u"{64 57.6 0 1152 604.8}"_s);
}

void TestPro6DocumentBuilder::text()
{
    const Pro6DocumentPtr document =
        Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1920, 1080), style(), layout());
    // The slide's two lines come back as one string joined by a line break and in a single run, so
    // checking the first run's attributes covers the whole text.
    const AttributedString text = document->slides().first().textElements().first().attributedText();
    QCOMPARE(text.string(), u"주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때"_s);
    QCOMPARE(text.runs().size(), 1);
    const TextAttributes& attributes = text.runs().first().attributes;
    QCOMPARE(attributes.font->name, u"Noto Sans CJK KR"_s);
    QCOMPARE(attributes.font->pointSize, 72.0);
    QCOMPARE(attributes.foregroundColor, std::optional<RVColor>(RVColor{1, 0.5, 0, 1}));
    QCOMPARE(attributes.paragraphStyle->alignment, TextAlignment::left);
    // Nothing in style() asks for line spacing: the builder itself sets the multiple of 1.1 and
    // adds no extra space.
    QCOMPARE(attributes.paragraphStyle->lineHeightMultiple, 1.1);
    QCOMPARE(attributes.paragraphStyle->lineSpacing, 0.0);
}

void TestPro6DocumentBuilder::missingFontKeepsItsName()
{
    // The chosen font is what the song should name, even on a machine that
    // lacks it; only a missing name falls back to the bold system font.
    Pro6DocumentBuilder::Style missing = style();
    missing.fontName = u"NanumSquare ExtraBold"_s;
    const AttributedString text =
        Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1920, 1080), missing, layout())
            ->slides()
            .first()
            .textElements()
            .first()
            .attributedText();
    QCOMPARE(text.runs().first().attributes.font->name, u"NanumSquare ExtraBold"_s);

    missing.fontName.clear();
    // The leading star applies to the font at the end of the chain. The font is copied out because
    // the document and its list of runs are temporaries.
    const AttributedFont fallback =
        *Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1920, 1080), missing, layout())
             ->slides()
             .first()
             .textElements()
             .first()
             .attributedText()
             .runs()
             .first()
             .attributes.font;
    QVERIFY(fallback.bold);
    QCOMPARE(fallback.pointSize, 72.0);
    // Compared with what systemFont() gives on the same machine, since a fixed name would not hold
    // on every platform.
    QCOMPARE(fallback.name, AttributedFont::systemFont(72).name);
}

// Empty input is neither an error nor dropped: no groups gives a document without any, and a group
// without slides is still written, with nothing in it.
void TestPro6DocumentBuilder::emptyGroups()
{
    const Pro6DocumentPtr none =
        Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, {}, QSizeF(1920, 1080), style(), layout());
    QCOMPARE(none->root().arrayChildren("groups").size(), 0);

    const Pro6DocumentPtr empty = Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, {{u"후렴"_s, {}}},
                                                                    QSizeF(1920, 1080), style(), layout());
    QCOMPARE(empty->groups().size(), 1);
    QCOMPARE(empty->groups().first().xml().arrayChildren("slides").size(), 0);
}

void TestPro6DocumentBuilder::onlyIdentifiersAndDateDiffer()
{
    // Builds a new document on each call and blanks what may differ between two builds. The UUID
    // pattern matches capitals alone, so identifiers written in small letters would stay in and
    // make the comparison fail.
    const auto normalised = [] {
        QString xml = QString::fromUtf8(
            Pro6DocumentBuilder::makeDocument(u"t"_s, std::nullopt, twoGroups(), QSizeF(1920, 1080), style(), layout())
                ->xmlData());
        xml.replace(QRegularExpression(u"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"_s), u"ID"_s);
        // Two builds can fall on either side of a second, so the date is replaced by a fixed text
        // up to its closing quote.
        xml.replace(QRegularExpression(u"lastDateUsed=\"[^\"]*\""_s), u"lastDateUsed=\"D\""_s);
        return xml;
    };
    const QString first = normalised();
    QCOMPARE(normalised(), first);
    QVERIFY(first.contains(u"ID"_s));
}

void TestPro6DocumentBuilder::awkwardTextSurvives()
{
    // Markup characters, quotes, line breaks and tabs in names and lines reach
    // the song exactly; characters XML cannot hold are left out.
    const QString title = u"<주> & \"은혜\"\n\t'둘째'"_s;
    const QString name = u"[후렴] <A&B>"_s;
    const QString line = u"a < b && \"c\" > d"_s;
    // U+0001 is added to the title on the way in, and the expected title is the one without it.
    // Reading back through the importer makes the check span both directions.
    const SongPtr song = Pro6Importer::song(*Pro6DocumentBuilder::makeDocument(
        title + QChar(0x01), u"카테고리 & \"분류\""_s, {{name, {{line}}}}, QSizeF(1920, 1080), style(), layout()));
    QCOMPARE(song->storedTitle, title);
    QCOMPARE(song->category, std::optional<QString>(u"카테고리 & \"분류\""_s));
    QCOMPARE(song->groups.first()->name, name);
    QCOMPARE(song->slides().first()->combinedText(), line);
}

void TestPro6DocumentBuilder::images()
{
    // The folder name has Hangul and a space, so the path has to be percent-encoded in the XML and
    // decoded again on import.
    const QList<QUrl> urls{QUrl::fromLocalFile(u"/decks/설교 1/page 1.png"_s),
                           QUrl::fromLocalFile(u"/decks/설교 1/page 2.png"_s),
                           QUrl::fromLocalFile(u"/decks/설교 1/page 3.png"_s)};
    // One note for three images: notes are matched by position, and slides past the end of that
    // list get an empty one. The three slides share a single unnamed group.
    const Pro6DocumentPtr document = Pro6DocumentBuilder::makeImageDocument(u"설교"_s, u"Presentation"_s, urls,
                                                                            {u"첫 장 메모"_s}, QSizeF(1920, 1080));
    QCOMPARE(document->groups().size(), 1);
    QCOMPARE(document->groups().first().name(), u""_s);
    const QList<Pro6Slide> slides = document->slides();
    QCOMPARE(slides.size(), 3);
    QCOMPARE(slides.at(0).notes(), u"첫 장 메모"_s);
    QCOMPARE(slides.at(1).notes(), u""_s);
    QCOMPARE(slides.at(2).notes(), u""_s);

    const XMLElement image = slides.first().xml().arrayChildren("displayElements").first();
    QCOMPARE(image.name(), u"RVImageElement"_s);
    // The attributes are counted here rather than listed. Index 18 counts from zero, so
    // scaleBehavior is the nineteenth, and a new attribute sorted ahead of it would change both
    // numbers.
    QCOMPARE(attributeNames(image).size(), 22);
    QCOMPARE(attributeNames(image).at(18), u"scaleBehavior"_s);
    QCOMPARE(attribute(image, "scaleBehavior"), u"3"_s);
    QCOMPARE(attribute(image, "imageOffset"), u"{0, 0}"_s);
    QCOMPARE(attribute(image, "source"), QString::fromUtf8(urls.first().toEncoded()));
    // Unlike text, an image covers the whole slide without margins. The shadow and the stroke are
    // written all the same, the shadow with zeros throughout.
    QCOMPARE(image.childForKey("position").stringValue(), u"{0 0 0 1920 1080}"_s);
    QCOMPARE(image.firstChild("shadow").stringValue(), u"0.000000|0 0 0 0|{0.0, 0.0}"_s);
    QVERIFY(!image.childForKey("stroke").isNull());

    const SongPtr song = Pro6Importer::song(*document);
    QCOMPARE(song->slides().size(), 3);
    // The second slide is looked at, so a picture that landed on the wrong slide would be noticed.
    // Its URL has to equal the one passed in, and the builder's scaleBehavior of 3 has to read as
    // fill.
    const QList<PicturePtr> pictures = song->slides().at(1)->pictures();
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.first()->url, urls.at(1));
    QCOMPARE(pictures.first()->fit, MediaCue::Fit::fill);
    QCOMPARE(song->category, std::optional<QString>(u"Presentation"_s));
}

// Creates an application object before the cases run, which QTEST_APPLESS_MAIN does not do.
QTEST_MAIN(TestPro6DocumentBuilder)
#include "tst_Pro6DocumentBuilder.moc"
