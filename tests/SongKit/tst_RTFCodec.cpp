// RTF reading and writing: round trips of styled runs and attributes, real
// ProPresenter text, code pages and Unicode escapes, base64 and renaming.
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Text/TextUtil.h>

#include <Support/Pro7Rtf.h>
#include <Support/TestSupport.h>
#include <Support/SongFixtures.h>

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace vesperon;

namespace {

// Builds a text by appending the runs in order, each with the full attributes its TextStyle stands
// for. RTFCodec::styledRuns goes the other way, so a test can state its input and its expected
// result as the same list.
AttributedString attributed(const QList<StyledRun>& runs)
{
    // Starts empty, so an empty list of runs gives an empty text.
    AttributedString text;
    for (const StyledRun& run : runs)
        text.append(run.text, run.style.attributes());
    return text;
}

// Takes the whole path a stored text takes: attributes to RTF, RTF to base64, and back again to
// runs. The result equals the input only if neighbouring runs differ in style, because styledRuns
// joins neighbours whose styles are the same.
QList<StyledRun> roundTrip(const QList<StyledRun>& runs)
{
    return RTFCodec::styledRuns(RTFCodec::decode(RTFCodec::encode(attributed(runs))));
}

// The text elements of a ProPresenter 6 document: (plain text, base64 RTF) of each.
QList<std::pair<QString, QString>> pro6TextElements(const QString& path)
{
    // The path comes from the corpus. A file that does not open gives an empty list instead of an
    // error, which the caller notices by checking the number of elements.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<std::pair<QString, QString>> elements;
    QXmlStreamReader xml(&file);
    // Holds the last PlainText seen until an RTFData element follows. The pairing therefore rests
    // on document order: each PlainText must stand before the RTFData it belongs to.
    QString plain;
    // atEnd() also turns true on an XML error, so a malformed document ends the loop and gives the
    // elements gathered up to that point.
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement() || xml.name() != u"NSString")
            continue;
        // The attribute has to be taken before readElementText(), which moves the reader on to the
        // end tag, where the attributes of the start tag are gone.
        const QString key = xml.attributes().value(QStringLiteral("rvXMLIvarName")).toString();
        const QString value = xml.readElementText();
        // The plain text is base64 of UTF-8 and is decoded here. The RTF stays in base64, since
        // that is the form RTFCodec::decode takes.
        if (key == u"PlainText")
            plain = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1()));
        else if (key == u"RTFData")
            elements.append({plain, value});
    }
    return elements;
}

} // namespace

// Qt Test calls the private slots one by one. A slot with a partner ending in _data runs once for
// each row of that partner and fetches the columns by name, so the names in addColumn and QFETCH
// must agree. A failed QVERIFY or QCOMPARE returns from the function it stands in, which skips the
// checks after it for that row.
class tst_RTFCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row is both input and expected output, so a new row must hold runs that cannot be
    // merged: no two neighbours with equal styles.
    void styledRunsSurviveRoundTrip_data()
    {
        QTest::addColumn<QList<StyledRun>>("runs");
        QTest::newRow("fallback style") << QList<StyledRun>{{"Amazing grace", TextStyle::fallback()}};
        // No value here is a round default, so a field lost on the way shows up as a difference.
        // The size of 72.5 points still fits the half points in which \fs counts, as 145.
        QTest::newRow("every field set") << QList<StyledRun>{
            {"How sweet the sound",
             test::textStyle("Helvetica Neue", 72.5, {0.25, 0.5, 0.75, 0.2}, TextAlignment::right, 1.2, 6, 1.5)}};
        // The \red, \green and \blue words hold whole numbers from 0 to 255 and cannot express 1.5
        // or -0.25. Both must come back unclamped, so the precise components need another way
        // through the file.
        QTest::newRow("components outside 0 to 1")
            << QList<StyledRun>{{"Bright", test::textStyle("Georgia", 30, {1.5, -0.25, 0.5, 1}, TextAlignment::left)}};
        QTest::newRow("negative spacing and tracking") << QList<StyledRun>{
            {"That saved", test::textStyle("Georgia", 40, {0, 0, 0, 1}, TextAlignment::left, 1.1, -4, -2.5)}};
        // The newline ends the first run, so the two alignments lie in two paragraphs. Within one
        // paragraph they could not both survive, as alignment belongs to the paragraph.
        QTest::newRow("justified and natural paragraphs") << QList<StyledRun>{
            {"I once was lost\n", test::textStyle("Georgia", 40, {1, 0, 0, 1}, TextAlignment::justified)},
            {"but now am found", test::textStyle("Georgia", 40, {1, 0, 0, 1}, TextAlignment::natural, 0)}};
        // The first and third runs share a style but are not neighbours, so they must stay apart.
        // The newline inside the third must not split it, because the style is the same on both
        // sides.
        QTest::newRow("runs in several fonts and colours")
            << QList<StyledRun>{{"Was blind, ", test::textStyle("Arial", 48, {1, 1, 0, 1})},
                                {"but now ", test::textStyle("Times New Roman", 36, {0, 1, 1, 0.5})},
                                {"I see.\nAmen", test::textStyle("Arial", 48, {1, 1, 0, 1})}};
        QTest::newRow("Korean lines") << QList<StyledRun>{
            {QStringLiteral("주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때"),
             test::textStyle("Noto Sans CJK KR", 60, {1, 1, 1, 1}, TextAlignment::center, 1.3, 2, 0)}};
        QTest::newRow("emoji beyond the basic plane")
            << QList<StyledRun>{{QStringLiteral("Praise 🙌🏽 God 😀 𝄞"), test::textStyle("Helvetica", 44)}};
        // Backslash and braces are RTF syntax and would break the document if written bare.
        // U+2028, U+2029 and the no-break space must come back as themselves, not as a newline or
        // an ordinary space.
        QTest::newRow("characters RTF escapes") << QList<StyledRun>{
            {QStringLiteral("a\\b {c} d\te é € ¿ ÿ line\u2028next \u00A0 \u2029"), test::textStyle("Helvetica", 44)}};
        // A semicolon ends an entry of the font table, so the one inside the second name must be
        // written in a way that does not cut the name to "Café Sans".
        QTest::newRow("font names outside ASCII")
            << QList<StyledRun>{{QStringLiteral("가나"), test::textStyle(QStringLiteral("나눔고딕"), 50)},
                                {QStringLiteral("Café"), test::textStyle(QStringLiteral("Café Sans;Bold"), 50)}};
        QTest::newRow("font this machine lacks")
            << QList<StyledRun>{{"Zeile", test::textStyle("Imaginary Font Pro-Black", 91)}};
    }
    void styledRunsSurviveRoundTrip()
    {
        QFETCH(QList<StyledRun>, runs);
        // Compares text, style and the division into runs at once. Numbers such as sizes, spacing
        // and colour components have to return equal, not merely close.
        QCOMPARE(roundTrip(runs), runs);
    }

    // Covers what a TextStyle does not carry, which the run tests above cannot see because
    // styledRuns drops it. The comparison is therefore made on AttributedString itself.
    void everyAttributeSurvivesRoundTrip()
    {
        TextAttributes a =
            test::textStyle("Imaginary Serif", 64, {0.2, 0.4, 0.6, 0.8}, TextAlignment::right, 1.25, 3, 0.5)
                .attributes();
        // font and paragraphStyle can be absent in TextAttributes. They are set here because the
        // attributes come from a TextStyle, which makes the arrow access valid.
        a.font->bold = true;
        a.font->italic = true;
        // The sign has to survive the round trip, though pro6Stroke() at the end reports the same
        // stroke with width 3.
        a.strokeWidth = -3;
        a.strokeColor = RVColor{1, 0, 0, 1};
        // The shadow brings a colour of its own with alpha 0.5 and an offset with one negative
        // side, so both the sign and the transparency are put to the test.
        a.shadow = TextShadow{5, RVColor{0, 0, 0, 0.5}, QSizeF(4, -4)};
        a.underlineStyle = TextAttributes::single;
        a.strikethroughStyle = TextAttributes::doubleLine;
        a.backgroundColor = RVColor{0, 0, 1, 1};
        a.paragraphStyle->paragraphSpacing = 12;
        a.paragraphStyle->paragraphSpacingBefore = 6;
        a.paragraphStyle->headIndent = 10;
        a.paragraphStyle->firstLineHeadIndent = 20;
        // A negative indent, unlike the other two, so a writer or reader that drops the sign fails
        // here.
        a.paragraphStyle->tailIndent = -8;
        a.paragraphStyle->minimumLineHeight = 30;
        a.paragraphStyle->maximumLineHeight = 90;
        a.paragraphStyle->baseWritingDirection = ParagraphStyle::Direction::rightToLeft;

        TextAttributes plain = TextStyle::fallback().attributes();
        plain.paragraphStyle = a.paragraphStyle; // one paragraph, one paragraph style

        AttributedString text;
        text.append(QStringLiteral("Outlined "), a);
        text.append(QStringLiteral("plain"), plain);
        // Uses write and read, which work on the RTF bytes directly, so a failure here cannot come
        // from the base64 layer.
        const AttributedString back = RTFCodec::read(RTFCodec::write(text));
        QCOMPARE(back, text);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE(back.pro6Stroke(), (TextStroke{3, RVColor{1, 0, 0, 1}}));
    }

    // Checks the shape of the written bytes, which a round trip cannot: a reader that accepts the
    // writer's own habits would hide them. The font scanner needs entries placed directly in the
    // table, since it finds none that have braces of their own.
    void writtenRtfIsAsciiWithUsualFontTable()
    {
        // The first run needs escapes for both a Hangul syllable and an accented letter. The
        // second names a font of its own, so the table must hold two entries.
        const AttributedString text = attributed({{QStringLiteral("가 é"), test::textStyle("Noto Sans CJK KR", 50)},
                                                  {QStringLiteral(" x"), test::textStyle("Imaginary", 50)}});
        const QByteArray rtf = RTFCodec::write(text);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        // The cast matters where char is signed: a byte such as 0xE9 would be negative there, so
        // it would count as below 0x80 and pass.
        QVERIFY(std::all_of(rtf.cbegin(), rtf.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        // Numbers are given from 0 in the order the fonts are first used. Since the RTF is ASCII,
        // fromLatin1 changes nothing.
        QCOMPARE(RTFCodec::fontTable(QString::fromLatin1(rtf)),
                 (QMap<int, QString>{{0, QStringLiteral("Noto Sans CJK KR")}, {1, QStringLiteral("Imaginary")}}));
        QCOMPARE(RTFCodec::primaryFontNameRtf(QString::fromLatin1(rtf)), QStringLiteral("Noto Sans CJK KR"));
    }

    void missingFontKeepsItsNameBothWays()
    {
        const QString missing = QStringLiteral("Zapfino Imaginary Extra");
        // A precondition of the test: were the font installed, keeping its name would prove
        // nothing about missing fonts.
        QVERIFY(!FontAvailability::isInstalled(missing));
        const QString rtf =
            QStringLiteral("{\\rtf1\\ansi{\\fonttbl\\f0\\fnil\\fcharset0 %1;}\\f0\\fs96 Hi}").arg(missing);
        // First way: the name read from the table must stay, with no installed font put in its
        // place.
        const AttributedString read = RTFCodec::read(rtf.toLatin1());
        QCOMPARE(read.attributes(0).font->name, missing);
        QCOMPARE(read.primaryFontName(), missing);
        // Second way: the name is written out again, then checked both by the scanner, which only
        // looks at the RTF text, and by a full decode.
        const QString encoded = RTFCodec::encode(read);
        QCOMPARE(RTFCodec::primaryFontNameBase64(encoded), missing);
        QCOMPARE(RTFCodec::decode(encoded).referencedFontNames(), QSet<QString>{missing});
    }

    void amazingGraceSlidesDecodeToTheirLyrics()
    {
        VESPERON_REQUIRE_CORPUS();
        const auto elements = pro6TextElements(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")));
        // Also catches a file that could not be opened or parsed, as either leaves the list empty
        // or too short. Without it the loop below could pass without checking a thing.
        QCOMPARE(elements.size(), 28);
        for (const auto& [plain, base64] : elements) {
            const AttributedString text = RTFCodec::decode(base64);
            // An empty text would mean that an RTFData was met before any PlainText, so the pair
            // would not belong together.
            QVERIFY(!plain.isEmpty());
            // The RTF ends its one paragraph with \par.
            QCOMPARE(text.string(), plain + u'\n');
            const TextStyle lyric = text.pro6Style();
            QCOMPARE(lyric.fontName, QStringLiteral("Helvetica"));
            QCOMPARE(lyric.pointSize, 60.0);
            QCOMPARE(lyric.color, (RVColor{1, 1, 1, 1}));
            QCOMPARE(lyric.alignment, TextAlignment::center);
            QCOMPARE(text.referencedFontNames(), QSet<QString>{QStringLiteral("Helvetica")});
            // The first run equals the plain text without the newline that text.string() has at
            // its end, so the lyric is not split and the closing newline does not count as part of
            // it.
            const QList<StyledRun> runs = RTFCodec::styledRuns(text);
            QCOMPARE(runs.first().text, plain);
            QCOMPARE(runs.first().style, lyric);
        }
        QCOMPARE(elements.first().first, QStringLiteral("Amazing grace! How sweet the sound"));
    }

    void proPresenter7TextReads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("firstText");
        QTest::newRow("Stille Nacht") << "pro7/Stille Nacht.pro"
                                      << QStringLiteral("Stille Nacht, heilige Nacht\nAlles schläft, einsam wacht");
        QTest::newRow("Amazing Grace") << "pro7/Amazing Grace.pro"
                                       << QStringLiteral(
                                              "Amazing grace how sweet the sound\nThat saved a wretch like me");
        // The second line is deliberately garbled: "Ã©" is what the two UTF-8 bytes of "é" look
        // like when read as Latin-1. It is the real content of the text and must not be repaired.
        // The last character is spelled as an escape because a no-break space looks like a plain
        // one.
        QTest::newRow("Umlauts") << "pro7/Café Über Test.pro"
                                 << QStringLiteral("Zeile mit Umlauten: ä ö ü ß\nWeitere Zeile: Ã© Ã¨ Ã\u00A0");
    }
    void proPresenter7TextReads()
    {
        VESPERON_REQUIRE_CORPUS();
        QFETCH(QString, file);
        QFETCH(QString, firstText);
        const QList<QByteArray> chunks = test::pro7RtfChunks(test::corpusFile(file));
        // Must come before chunks.first(), which requires a list that is not empty.
        QVERIFY(!chunks.isEmpty());
        const AttributedString text = RTFCodec::read(chunks.first());
        QCOMPARE(text.string(), firstText);
        QCOMPARE(text.pro6Style(), test::textStyle("HelveticaNeue", 42, {1, 1, 1, 1}, TextAlignment::center, 0));
        // The scanner takes a string, so the bytes are widened one to one. It must name the same
        // font as the full read above.
        QCOMPARE(RTFCodec::primaryFontNameRtf(QString::fromLatin1(chunks.first())), QStringLiteral("HelveticaNeue"));
    }

    // Each row gives raw RTF, the text expected from it and the font of that text. The RTF column
    // is a QByteArray because some rows hold bytes that are not valid UTF-8.
    void codePagesAndEscapes_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("font");
        // The name of the font is itself in the Korean code page. The space after \'ba belongs to
        // the name, since a hex escape takes no delimiter. The entry has braces of its own, which
        // read() accepts though fontTable() does not.
        QTest::newRow("Korean code page with Korean font name")
            << QByteArray("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b8\\'bc\\'c0\\'ba "
                          "\\'b0\\'ed\\'b5\\'f1;}}"
                          "\\f0\\fs48 \\'b0\\'a1\\'b3\\'aa}")
            << QStringLiteral("가나") << QStringLiteral("맑은 고딕");
        // The document says 1252, but the font in use says character set 129, and the font wins.
        // Read as 1252, the four bytes would be four Western characters instead of two syllables.
        QTest::newRow("Korean by font character set only")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f1\\fnil\\fcharset129 Gulim;}\\f1 \\'c7\\'d1\\'b1\\'db}")
            << QStringLiteral("한글") << QStringLiteral("Gulim");
        QTest::newRow("Unicode escape with two-byte fallback")
            << QByteArray("{\\rtf1\\ansi\\ansicpg949\\uc2{\\fonttbl\\f0\\fnil Batang;}\\f0 "
                          "\\u44032\\'b0\\'a1\\u45208\\'b3\\'aa}")
            << QStringLiteral("가나") << QStringLiteral("Batang");
        QTest::newRow("Cocoa escapes without fallback")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761{\\fonttbl\\f0\\fnil\\fcharset0 AppleSDGothicNeo-Regular;}"
                   "\\f0\\fs24 \\cf0 \\uc0\\u51452  \\u54616 \\u45208 \\u45784 }")
            << QStringLiteral("주 하나님") << QStringLiteral("AppleSDGothicNeo-Regular");
        QTest::newRow("surrogate pair escapes")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 Apple Color Emoji;}\\f0 a\\u-10179?\\u-8704?b}")
            << QStringLiteral("a😀b") << QStringLiteral("Apple Color Emoji");
        // A high half with no low half after it becomes U+FFFD, so the string never holds broken
        // UTF-16. Its fallback is still skipped.
        QTest::newRow("half a surrogate pair") << QByteArray("{\\rtf1{\\fonttbl\\f0 X;}\\f0 a\\u-10179?b}")
                                               << QStringLiteral("a\uFFFDb") << QStringLiteral("X");
        QTest::newRow("Cyrillic character set")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0\\fcharset204 Arial;}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
            << QStringLiteral("Привет") << QStringLiteral("Arial");
        // Byte 0x8A is "ä" in Mac Roman but "Š" in Windows-1252, so the row shows that \mac takes
        // effect.
        QTest::newRow("Mac Roman") << QByteArray("{\\rtf1\\mac{\\fonttbl\\f0 Geneva;}\\f0 K\\'8ase}")
                                   << QStringLiteral("Käse") << QStringLiteral("Geneva");
        // Without \ansicpg, \ansi is read as Windows-1252, both for hex escapes and for a bare
        // byte such as 0xE9.
        QTest::newRow("Windows-1252 quotes and raw bytes")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 \\'93Hi\\'94 caf\xe9\\~\\emdash\\tab x}")
            << QStringLiteral("“Hi” café\u00A0—\tx") << QStringLiteral("Arial");
        // \line gives U+2028 and \par gives a newline. A backslash before a line end counts as
        // \par, whereas the bare CR and LF before the closing brace are only layout and give no
        // text.
        QTest::newRow("line and paragraph breaks")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 Arial;}\\f0 one\\line two\\par three\\\nfour\r\n}")
            << QStringLiteral("one\u2028two\nthree\nfour") << QStringLiteral("Arial");
        QTest::newRow("fields keep their result")
            << QByteArray(
                   "{\\rtf1{\\fonttbl\\f0 Arial;}\\f0 see {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt here}}.}")
            << QStringLiteral("see here.") << QStringLiteral("Arial");
        // With no table to name a font, the result still has one: Helvetica.
        QTest::newRow("no font table") << QByteArray("{\\rtf1 plain}") << QStringLiteral("plain")
                                       << QStringLiteral("Helvetica");
        // Plain text next to what is not text: control bytes dropped, tabs kept,
        // fallback characters of \\u skipped even when they are plain letters.
        QTest::newRow("control bytes inside text") << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}\\f0 ab\x01\x1f c\td\x7f}")
                                                   << QStringLiteral("ab c\td\x7f") << QStringLiteral("A");
        QTest::newRow("fallback letters skipped")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}\\f0 \\uc3\\u44032 abcd{\\uc1\\u45208 xyz}}")
            << QStringLiteral("가d나yz") << QStringLiteral("A");
        // Four characters should be skipped but the group ends after one. The closing brace ends
        // the skipping, so the "b" outside is kept.
        QTest::newRow("fallback cut by a group") << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}\\f0 {\\uc4\\u44032 a}b}")
                                                 << QStringLiteral("가b") << QStringLiteral("A");
    }
    void codePagesAndEscapes()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QString, font);
        const AttributedString read = RTFCodec::read(rtf);
        QCOMPARE(read.string(), text);
        QCOMPARE(read.primaryFontName(), font);
    }

    void paragraphFormattingAppliesAtParagraphEnd()
    {
        // ProPresenter for Windows sets the alignment after the text, before \par.
        const AttributedString text = RTFCodec::read(
            "{\\rtf1{\\fonttbl\\f0 A;}\\pard\\ql\\f0 left\\par\\pard\\ql{centred\\qc\\par}\\pard\\qr right}");
        // The last paragraph has no \par and still counts. In the second, \qc comes after the text
        // and inside a group, yet it replaces the \ql given before.
        QCOMPARE(text.paragraphs().size(), 3);
        QCOMPARE(text.paragraphs().at(0).style.alignment, TextAlignment::left);
        QCOMPARE(text.paragraphs().at(1).style.alignment, TextAlignment::center);
        QCOMPARE(text.paragraphs().at(2).style.alignment, TextAlignment::right);
    }

    void colourTables()
    {
        // The expanded table is precise and has alpha; an empty entry leaves the plain one.
        const AttributedString text = RTFCodec::read(
            "{\\rtf1{\\fonttbl\\f0 A;}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
            "{\\*\\expandedcolortbl;;\\cssrgb\\c25000\\c50000\\c75000\\c40000;}\\f0\\cf1 red\\cf2 mix\\cf0 none}");
        // The runs are "red" from 0, "mix" from 3 and "none" from 6, which are the positions used
        // below.
        QCOMPARE(text.runs().size(), 3);
        QCOMPARE(text.attributes(0).foregroundColor, (RVColor{1, 0, 0, 1}));
        // The \c values count in hundred-thousandths, so 25000 is 0.25, and the fourth is the
        // alpha, 0.4. This entry overrides the plain blue of the same number.
        QCOMPARE(text.attributes(3).foregroundColor, (RVColor{0.25, 0.5, 0.75, 0.4}));
        // \cf0 means no colour was chosen, so the attribute is absent rather than black. Only
        // pro6Style() fills in the fallback colour.
        QCOMPARE(text.attributes(6).foregroundColor, std::nullopt);
        QCOMPARE(text.substring(6, 4).pro6Style().color, TextStyle::fallback().color);
    }

    // Each pair differs in memory but not in the written form. A writer that compared the values
    // themselves would give them two entries.
    void coloursAlikeWhenWrittenShareOneEntry_data()
    {
        QTest::addColumn<RVColor>("first");
        QTest::addColumn<RVColor>("second");
        // Five decimals turn one third into 0.33333, the same as the second colour.
        QTest::newRow("alpha below five decimals") << RVColor{0, 0, 0, 1.0 / 3.0} << RVColor{0, 0, 0, 0.33333};
        QTest::newRow("plain and nearly plain") << RVColor{1, 0, 0, 1} << RVColor{0.9999999, 0, 0, 1};
        // The two zeros compare equal yet have different bits, and a sign could also show when the
        // number is printed.
        QTest::newRow("negative zero") << RVColor{-0.0, 0, 1, 1} << RVColor{0, 0, 1, 1};
    }
    void coloursAlikeWhenWrittenShareOneEntry()
    {
        QFETCH(RVColor, first);
        QFETCH(RVColor, second);
        TextAttributes a;
        a.foregroundColor = first;
        TextAttributes b;
        b.foregroundColor = second;
        AttributedString text(QStringLiteral("ab"), a);
        // Gives the second character the other colour, so each colour is used by one letter.
        text.setAttributes(b, 1, 1);
        const QByteArray written = RTFCodec::write(text);
        // The written tables cannot tell the two apart, so they hold one entry,
        // and what is read back is written the same again.
        const QByteArray table = written.mid(written.indexOf("{\\colortbl;"));
        // One semicolon closes the empty entry 0 and the other the shared colour. Two separate
        // entries would make three.
        QCOMPARE(table.left(table.indexOf('}')).count(';'), 2);
        // Compares bytes, not texts, because the tiny difference between the colours is lost in
        // writing and the text read back need not equal the first one.
        QCOMPARE(RTFCodec::write(RTFCodec::read(written)), written);
    }

    void base64Input_data()
    {
        QTest::addColumn<QString>("base64");
        QTest::addColumn<int>("error"); // -1: decodes
        // These ten bytes encode to sixteen characters ending in "==", so cutting the padding
        // leaves fourteen, which is not a multiple of four.
        const QString valid = QString::fromLatin1(QByteArray("{\\rtf1 Hi}").toBase64());
        QTest::newRow("valid") << valid << -1;
        // White space before, within and after the data is ignored, as wrapped base64 contains it.
        QTest::newRow("white space anywhere") << " " + valid.left(5) + "\n\t" + valid.mid(5) + "\r\n" << -1;
        // QByteArray::fromBase64 by default passes over characters outside the alphabet, so the
        // codec must reject them itself.
        QTest::newRow("character outside the alphabet") << valid.left(4) + "$" + valid.mid(4) << 0;
        QTest::newRow("missing padding") << valid.chopped(valid.endsWith("==") ? 2 : 1) << 0;
        // The length is a multiple of four and each half is valid alone; only the place of the
        // padding gives it away.
        QTest::newRow("padding in the middle") << "QQ==QUFB" << 0;
        QTest::newRow("plain text, not RTF") << QString::fromLatin1(QByteArray("hello world").toBase64()) << 1;
        // An empty string is proper base64 for no bytes, so the failure is of the second kind: the
        // bytes are not RTF.
        QTest::newRow("empty") << QString() << 1;
    }
    void base64Input()
    {
        QFETCH(QString, base64);
        QFETCH(int, error);
        try {
            const AttributedString text = RTFCodec::decode(base64);
            // Reached only if decode() did not throw, so it fails the rows that expect an error.
            QCOMPARE(error, -1);
            QCOMPARE(text.string(), QStringLiteral("Hi"));
        } catch (const RTFCodec::Error& e) {
            // A row that should decode has -1 here, which matches neither kind, so an unexpected
            // throw fails too.
            QCOMPARE(int(e.kind()), error);
            QCOMPARE(e.description(), error == 0 ? QStringLiteral("RTFData was not valid base64")
                                                 : QStringLiteral("RTFData did not decode as RTF"));
        }
    }

    void encodeRenamesFontsInTheTableOnly()
    {
        // The text repeats the font name followed by a semicolon, just as an entry of the table
        // looks. Replacing it throughout the RTF would change the lyric.
        const AttributedString text =
            attributed({{"Substitute; stays in the text", test::textStyle("Substitute", 40)}});
        // "Absent" is not in the table; such a mapping is passed over and does not stop the other
        // one.
        const AttributedString renamed =
            RTFCodec::decode(RTFCodec::encode(text, {{QStringLiteral("Substitute"), QStringLiteral("Declared")},
                                                     {QStringLiteral("Absent"), QStringLiteral("Other")}}));
        QCOMPARE(renamed.string(), text.string());
        QCOMPARE(renamed.primaryFontName(), QStringLiteral("Declared"));
        // A name outside Latin-1 cannot be written back: the writer's RTF stays.
        const QString hangul = RTFCodec::encode(text, {{QStringLiteral("Substitute"), QStringLiteral("나눔")}});
        QCOMPARE(hangul, RTFCodec::encode(text));
    }

    void styledRunsMergeAndRestoreFonts()
    {
        AttributedString text;
        TextAttributes substituted = test::textStyle("DejaVu Sans", 40).attributes();
        text.append(QStringLiteral("Under"), substituted);
        substituted.underlineStyle = TextAttributes::single; // not part of a TextStyle
        text.append(QStringLiteral("lined"), substituted);
        text.append(QStringLiteral(" other"), test::textStyle("Noto Sans CJK KR", 40).attributes());
        // Underlining makes the first two pieces separate runs of attributes, and the font sets
        // off the third.
        QCOMPARE(text.runs().size(), 3);

        const QList<StyledRun> plain = RTFCodec::styledRuns(text);
        // A TextStyle cannot hold the underline, so the first two have equal styles and are joined
        // into one.
        QCOMPARE(plain.size(), 2);
        QCOMPARE(plain.first().text, QStringLiteral("Underlined"));

        // The pair is the font in the text and the name to report in its place. Only runs in the
        // first font are renamed; the Korean one keeps its own.
        const QList<StyledRun> restored =
            RTFCodec::styledRuns(text, std::pair{QStringLiteral("DejaVu Sans"), QStringLiteral("Missing Declared")});
        QCOMPARE(restored.at(0).style.fontName, QStringLiteral("Missing Declared"));
        QCOMPARE(restored.at(1).style.fontName, QStringLiteral("Noto Sans CJK KR"));
        // An empty text gives no runs at all, not one empty run.
        QVERIFY(RTFCodec::styledRuns(AttributedString()).isEmpty());
    }
};

// Supplies main(). Because the Q_OBJECT class is defined in a .cpp file, the generated moc code
// has to be included below it, or its meta-object is missing at link time.
QTEST_MAIN(tst_RTFCodec)
#include "tst_RTFCodec.moc"
