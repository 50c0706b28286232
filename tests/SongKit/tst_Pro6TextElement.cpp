// The text of ProPresenter 6 text boxes: base64 RTF read and written through
// the text box view, the slide's combined text and the document's text.
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/Text/TextAttributes.h>

#include <Support/Pro6Xml.h>

#include <QTest>

using namespace vesperon;

// addColumn and QFETCH pass values through the meta-type system, which has to know this type. The
// macro must stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
namespace pro6 = vesperon::test::pro6;

namespace {

QByteArray rtfBase64(const QByteArray& body, const QByteArray& fonts = pro6::kHelvetica)
{
    return pro6::rtf(body, fonts).toBase64();
}

// The box gets no attributes and takes the base64 as it is, so tests can pass broken data through
// it as well.
QByteArray box(const QByteArray& base64)
{
    return pro6::textElement({}, pro6::rtfData(base64));
}

// The background is placed in front of the element array, and when left out it adds nothing.
Pro6Document slideDocument(const QByteArray& displayElements, const QByteArray& background = {})
{
    return Pro6Document(pro6::oneSlide(background + pro6::displayElements(displayElements)), std::nullopt);
}

// Needs a document whose first slide has a text box, because first() must not be called on an
// empty list. The view is returned by value but still writes into the document.
Pro6TextElement firstBox(const Pro6Document& document)
{
    return document.slides().first().textElements().first();
}

// Starts from the fallback style, so font and size are the two properties a test sets and the rest
// has known values.
AttributedString styled(const QString& text, const QString& font, double size)
{
    TextStyle style = TextStyle::fallback();
    style.fontName = font;
    style.pointSize = size;
    return AttributedString(text, style.attributes());
}

} // namespace

// Most tests build a document around one box and read it through a Pro6TextElement. Writing works
// even when the document is const, since the element changes the shared XML behind it;
// writesKoreanTextBack depends on that when it serialises the document after the change.
class tst_Pro6TextElement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTextAndStyle()
    {
        // \fs120 is in half points and so gives 60 points. Colour 1 is white in this file, unlike
        // in the styling tests, which pass a table that starts with red.
        const Pro6Document document = slideDocument(box(rtfBase64("\\f0\\fs120\\cf1 Amazing grace")));
        const Pro6TextElement text = firstBox(document);
        QCOMPARE(text.text(), QStringLiteral("Amazing grace"));
        QCOMPARE(text.style().fontName, QStringLiteral("Helvetica"));
        QCOMPARE(text.style().pointSize, 60.0);
        QCOMPARE(text.style().color, (RVColor{1, 1, 1, 1}));
        QCOMPARE(text.primaryFontName(), std::optional<QString>(QStringLiteral("Helvetica")));
        QCOMPARE(text.declaredFontNames(), QSet<QString>{QStringLiteral("Helvetica")});
    }

    void withoutRtfData()
    {
        // The element has no RTFData child at all. Reading must fall back to the default style and
        // report no font, instead of failing.
        const Pro6Document document = slideDocument("<RVTextElement/>");
        Pro6TextElement text = firstBox(document);
        QVERIFY(text.attributedText().isEmpty());
        QCOMPARE(text.style(), TextStyle::fallback());
        QVERIFY(!text.primaryFontName());
        QVERIFY(text.declaredFontNames().isEmpty());
        // Without that child the write is dropped. It doesn't create one, so the element stays
        // without children and its text stays empty.
        text.setAttributedText(styled(QStringLiteral("new"), QStringLiteral("Helvetica"), 40));
        QVERIFY(text.xml().childElements().isEmpty());
        QVERIFY(text.text().isEmpty());
    }

    void base64Forms_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<QString>("expected");
        const QByteArray plain = rtfBase64("\\f0\\fs96 Wrapped words");
        QByteArray wrapped = plain;
        // Four characters go in at each step. The first break comes after 40 base64 characters and
        // the later ones after 39 more, at 79, 118 and so on, so breaks fall inside groups of four
        // as well as between them.
        for (int i = 40; i < wrapped.size(); i += 43)
            wrapped.insert(i, "\r\n\t ");
        QTest::newRow("plain") << plain << "Wrapped words";
        QTest::newRow("wrapped with line breaks") << wrapped << "Wrapped words";
        // The no-break space is two bytes in UTF-8, both beyond ASCII, and must be skipped. The
        // next row inserts two bytes of the same kind that form a letter, and there the whole text
        // is refused.
        QTest::newRow("no-break space inside") << QByteArray(plain).insert(8, "\xc2\xa0") << "Wrapped words";
        QTest::newRow("letter outside the alphabet") << QByteArray(plain).insert(8, "\xc3\xa9") << "";
        QTest::newRow("star") << QByteArray(plain).insert(8, "*") << "";
        // One more pad breaks the multiple of four, whatever padding the text already has.
        QTest::newRow("bad padding") << plain + "="
                                     << "";
        // This is valid base64, but the bytes behind it aren't RTF, so the text comes out empty at
        // the second stage and not in the decoder.
        QTest::newRow("base64 of no rtf") << QByteArray("hello there").toBase64() << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void base64Forms()
    {
        QFETCH(QByteArray, base64);
        QFETCH(QString, expected);
        QCOMPARE(firstBox(slideDocument(box(base64))).text(), expected);
    }

    // The decoder itself: strict base64, white space anywhere ignored.
    void decodeBase64_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        using Bytes = std::optional<QByteArray>;
        // Empty input is a success with no bytes, which the optional keeps apart from a failure.
        QTest::newRow("empty") << QByteArray() << Bytes(QByteArray());
        QTest::newRow("only white space") << QByteArray(" \r\n\t") << Bytes(QByteArray());
        QTest::newRow("two pads") << QByteArray("QQ==") << Bytes("A");
        QTest::newRow("one pad") << QByteArray("QUI=") << Bytes("AB");
        QTest::newRow("no pad") << QByteArray("QUJD") << Bytes("ABC");
        // Q and R stand for 010000 and 010001. The first eight bits give 01000001, the letter A,
        // and the last four bits, 0001, are left over. They are ignored even though they aren't
        // zero.
        QTest::newRow("unused low bits") << QByteArray("QR==") << Bytes("A");
        // The length is given because the expected bytes start with a zero, where a plain literal
        // would end.
        QTest::newRow("all byte values") << QByteArray("AAEC/f7/") << Bytes(QByteArray("\x00\x01\x02\xfd\xfe\xff", 6));
        QTest::newRow("white space everywhere") << QByteArray(" Q\nU\tJ\r D\x0b\x0c") << Bytes("ABC");
        QTest::newRow("white space between pads") << QByteArray("QQ= =\n") << Bytes("A");
        QTest::newRow("no-break space") << QByteArray("QU\xc2\xa0JD") << Bytes("ABC");
        QTest::newRow("ideographic space") << QByteArray("QUJD\xe3\x80\x80") << Bytes("ABC");
        QTest::newRow("letter beyond ASCII") << QByteArray("QUJD\xc3\xa9") << Bytes();
        // A lone 0xff isn't valid UTF-8, so it can't be part of a space character and is refused.
        QTest::newRow("stray byte beyond ASCII") << QByteArray("QUJD\xff") << Bytes();
        QTest::newRow("short group") << QByteArray("QUJ") << Bytes();
        // The next four rows pin the padding rules: at most two pads, at the end of the last
        // group, with no data after them.
        QTest::newRow("three pads") << QByteArray("Q===") << Bytes();
        QTest::newRow("only pads") << QByteArray("====") << Bytes();
        QTest::newRow("pad then data") << QByteArray("QQ=A") << Bytes();
        QTest::newRow("padded group inside") << QByteArray("QQ==QUJD") << Bytes();
        QTest::newRow("url alphabet") << QByteArray("QU-_") << Bytes();
        // The explicit length keeps the zero byte and the D behind it in the input. A zero byte
        // doesn't count as white space.
        QTest::newRow("nul byte") << QByteArray("QU\0D", 4) << Bytes();
        QTest::newRow("star") << QByteArray("QU*D") << Bytes();
    }
    void decodeBase64()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<QByteArray>, expected);
        QCOMPARE(Pro6TextElement::decodeBase64(text), expected);
        // Into a buffer that held a longer result before.
        QByteArray reused(64, 'x');
        const bool decoded =
            Pro6TextElement::decodeBase64(std::string_view(text.constData(), size_t(text.size())), reused);
        QCOMPARE(decoded, expected.has_value());
        if (expected)
            QCOMPARE(reused, *expected);
    }

    void decodeBase64ReadsWhatQtWrites()
    {
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes.append(char((i * 131 + i / 7) & 0xff));
        // Lengths 1, 2 and 3 end in two pads, one pad and none. 1000 leaves a remainder of one and
        // 3000 of zero, so long input is covered both with and without padding.
        for (const qsizetype length : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(1000), bytes.size()}) {
            const QByteArray part = bytes.left(length);
            QCOMPARE(Pro6TextElement::decodeBase64(part.toBase64()), std::optional<QByteArray>(part));
        }
    }

    // Whole groups are decoded several at a time: white space or a bad byte at
    // any place of any short text, padded or not, is handled as one at a time.
    void decodeBase64AtEveryPlace()
    {
        QByteArray bytes;
        for (int i = 0; i < 30; ++i)
            bytes.append(char((i * 97 + 13) & 0xff));
        // Lengths 0 to 30 go up to 40 base64 characters and pass through the three kinds of ending
        // many times. At length 0 the text is just the inserted byte: a line break decodes to
        // nothing, while a star still fails.
        for (qsizetype length = 0; length <= bytes.size(); ++length) {
            const QByteArray part = bytes.left(length);
            const QByteArray text = part.toBase64();
            // The bound is inclusive, so the byte is also put behind the last character, after any
            // padding. Each insertion works on a new copy, as insert changes the array in place.
            for (qsizetype at = 0; at <= text.size(); ++at) {
                const QByteArray spaced = QByteArray(text).insert(at, "\n");
                QCOMPARE(Pro6TextElement::decodeBase64(spaced), std::optional<QByteArray>(part));
                const QByteArray bad = QByteArray(text).insert(at, '*');
                QCOMPARE(Pro6TextElement::decodeBase64(bad), std::nullopt);
            }
        }
    }

    void visibleStyleSkipsLeadingWhiteSpace()
    {
        // The text starts with a space and a break in 10 point Helvetica, followed by 50 point
        // Georgia. style() reports the first character and visibleStyle() the first one that can
        // be seen.
        const QByteArray body = "\\f0\\fs20 \\par \\f1\\fs100 Visible";
        const Pro6Document document =
            slideDocument(box(rtfBase64(body, "\\f0\\fnil\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Georgia;")));
        const Pro6TextElement text = firstBox(document);
        QCOMPARE(text.style().pointSize, 10.0);
        QCOMPARE(text.visibleStyle().pointSize, 50.0);
        QCOMPARE(text.visibleStyle().fontName, QStringLiteral("Georgia"));
        // The main font follows the visible text, whereas the declared names include both fonts.
        QCOMPARE(text.primaryFontName(), std::optional<QString>(QStringLiteral("Georgia")));
        QCOMPARE(text.declaredFontNames(), (QSet<QString>{QStringLiteral("Helvetica"), QStringLiteral("Georgia")}));
    }

    void writesKoreanTextBack()
    {
        const Pro6Document document = slideDocument(box(rtfBase64("\\f0\\fs96 old")));
        Pro6TextElement text = firstBox(document);
        text.setAttributedText(styled(QStringLiteral("주 은혜 놀라워"), QStringLiteral("Helvetica"), 72));
        // Parsing the serialised XML again proves that the change reached the document and not
        // just the view.
        const Pro6Document again(document.xmlData(), std::nullopt);
        QCOMPARE(firstBox(again).text(), QStringLiteral("주 은혜 놀라워"));
        QCOMPARE(firstBox(again).style().pointSize, 72.0);
        QCOMPARE(firstBox(again).style().fontName, QStringLiteral("Helvetica"));
    }

    void missingFontKeepsItsNameWhenRewritten()
    {
        const QByteArray fonts = "\\f0\\fnil\\fcharset0 Vesperon Missing Font;";
        const Pro6Document document = slideDocument(box(rtfBase64("\\f0\\fs96 before", fonts)));
        Pro6TextElement text = firstBox(document);
        // The name that reading reports for a font that isn't installed is written straight back.
        // The box must still end up with the name from the file, so that editing the words on a
        // machine without the font doesn't lose it.
        const QString current = text.attributedText().primaryFontName();
        text.setAttributedText(styled(QStringLiteral("after"), current, 48));
        QCOMPARE(text.text(), QStringLiteral("after"));
        QCOMPARE(text.primaryFontName(), std::optional<QString>(QStringLiteral("Vesperon Missing Font")));

        // A new font chosen on purpose is written as it is.
        text.setAttributedText(styled(QStringLiteral("after"), QStringLiteral("Helvetica"), 48), false);
        QCOMPARE(text.primaryFontName(), std::optional<QString>(QStringLiteral("Helvetica")));
    }

    void slideAndDocumentText()
    {
        // Of the five boxes, the blank one, the one without data and the unreadable one are
        // skipped and leave no empty line. Outer spaces of the others are kept: the first space
        // after \f0 ends the control word and the second is text. This differs from lyricText,
        // which keeps a line for an empty box.
        const QByteArray boxes = box(rtfBase64("\\f0  first line ")) + box(rtfBase64("\\f0 \\par  ")) +
                                 "<RVTextElement/>" + box("not base64!") + box(rtfBase64("\\f0 second"));
        const Pro6Document document = slideDocument(boxes);
        const Pro6Slide slide = document.slides().first();
        QCOMPARE(slide.combinedText(), QStringLiteral(" first line \nsecond"));
        QVERIFY(!slide.isBlank());
        QCOMPARE(document.allText(), QStringLiteral(" first line \nsecond"));
    }

    void blankSlides()
    {
        // Breaks, tabs and spaces don't count as content, and neither does a shape. An image or a
        // background cue makes the slide count as filled even without text.
        QVERIFY(slideDocument(box(rtfBase64("\\f0 \\par \\tab "))).slides().first().isBlank());
        QVERIFY(slideDocument("<RVShapeElement/>").slides().first().isBlank());
        QVERIFY(!slideDocument("<RVImageElement source=\"/a.png\"/>").slides().first().isBlank());
        QVERIFY(!slideDocument({}, "<RVMediaCue rvXMLIvarName=\"backgroundMediaCue\"><RVVideoElement/></RVMediaCue>")
                     .slides()
                     .first()
                     .isBlank());
        QCOMPARE(slideDocument(box(rtfBase64("\\f0 \\par "))).allText(), QString());
    }
};

QTEST_MAIN(tst_Pro6TextElement)
#include "tst_Pro6TextElement.moc"
