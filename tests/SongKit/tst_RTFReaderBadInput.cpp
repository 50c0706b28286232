// Hostile and damaged RTF: a clean error or a lenient result, never a crash
// or a hang, with nesting and sizes bounded.
#include <SongKit/Text/RTFCodec.h>

#include <QRandomGenerator>
#include <QTest>

using namespace vesperon;

namespace {

// False covers two outcomes, a successful read and an Error of some other kind. An exception of
// another type is not caught here and fails the calling test.
bool isMalformed(const QByteArray& rtf)
{
    try {
        RTFCodec::read(rtf);
        return false;
    } catch (const RTFCodec::Error& e) {
        return e.kind() == RTFCodec::Error::Kind::malformedRTF;
    }
}

const QByteArray sample = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fnil\\fcharset0 HelveticaNeue;}\n"
                          "{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
                          "\\pard\\qc\\f0\\fs84 \\cf1 Amazing grace\\\nhow sweet \\u44032?\\'e9 the sound}";

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class tst_RTFReaderBadInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void truncatedRtfGivesWhatWasRead()
    {
        // Cut where a word ends (a cut inside a word makes another word, \pard into \par).
        const QString whole = RTFCodec::read(sample).string();
        int cuts = 0;
        // The byte at cut is the first one left out. At 5 it is the digit of \rtf1, so that cut is
        // passed over; the first one tried is 6, which leaves "{\rtf1".
        for (qsizetype cut = 5; cut < sample.size(); ++cut) {
            if (!QByteArrayView("\\{} \n").contains(sample.at(cut)))
                continue;
            const AttributedString part = RTFCodec::read(sample.left(cut));
            QVERIFY2(whole.startsWith(part.string()), qPrintable(QString::fromLatin1(sample.left(cut))));
            ++cuts;
        }
        // Keeps the loop from passing without having tried enough cuts.
        QVERIFY(cuts > 20);
        // An empty result would satisfy startsWith above, so this pins that text before the cut is
        // kept. The space after \cf1 only ends the word, while the one after "Amazing" is text.
        QCOMPARE(RTFCodec::read(sample.left(sample.indexOf("grace"))).string(), QStringLiteral("Amazing "));
    }

    void unbalancedBraces()
    {
        // Extra closing braces end the document; missing ones are closed at the end.
        QCOMPARE(RTFCodec::read("{\\rtf1 one}} two}").string(), QStringLiteral("one"));
        // The spaces after \b and \i end those words and are not text, so the three pieces join
        // without gaps.
        QCOMPARE(RTFCodec::read("{\\rtf1 one{\\b two{\\i three").string(), QStringLiteral("onetwothree"));
        QCOMPARE(RTFCodec::read("{\\rtf1 a\\").string(), QStringLiteral("a"));
    }

    void nestingIsBounded()
    {
        QByteArray deep = "{\\rtf1 ";
        // With the outer group this opens 11 more groups than the maximum. The allowed case below
        // opens 9 fewer, so neither depends on how the limit counts its last level.
        deep += QByteArray(RTFCodec::maximumGroupDepth + 10, '{');
        deep += "x";
        QVERIFY(isMalformed(deep));
        QVERIFY(isMalformed("{\\rtf1 " + QByteArray(1'000'000, '{')));

        QByteArray allowed = "{\\rtf1 ";
        allowed +=
            QByteArray(RTFCodec::maximumGroupDepth - 10, '{') + "x" + QByteArray(RTFCodec::maximumGroupDepth - 10, '}');
        allowed += "}";
        QCOMPARE(RTFCodec::read(allowed).string(), QStringLiteral("x"));
    }

    void sizeIsBounded()
    {
        QByteArray huge = "{\\rtf1 ";
        // The letters alone fill the maximum; the 7 bytes before them and the closing brace take
        // the input 8 bytes over.
        huge += QByteArray(RTFCodec::maximumRTFSize, 'a');
        huge += '}';
        QVERIFY(isMalformed(huge));
    }

    void binaryDataAndPicturesArePassedOver()
    {
        // \bin's bytes are never read as RTF, even braces and backslashes.
        QCOMPARE(RTFCodec::read("{\\rtf1 A\\bin5 }{\\u1B}").string(), QStringLiteral("AB"));
        // A length beyond the end stops there, without reading past it.
        QCOMPARE(RTFCodec::read("{\\rtf1 A\\bin2000000000 xyz}").string(), QStringLiteral("A"));
        QCOMPARE(RTFCodec::read("{\\rtf1 A\\bin-5 B}").string(), QStringLiteral("AB"));
        QByteArray picture = "{\\rtf1 A{\\pict\\pngblip ";
        picture += QByteArray(4 * 1024 * 1024, 'f');
        // The first two braces close \blipuid and then \pict, so B is back in the outer group.
        // Each letter after a skipped group shows that skipping ended at the right brace.
        picture += "{\\*\\blipuid 00}}B{\\*\\unknowndestination hidden}C{\\object{\\objdata 00}}D}";
        QCOMPARE(RTFCodec::read(picture).string(), QStringLiteral("ABCD"));
    }

    void notRtf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("Amazing grace");
        QTest::newRow("group without rtf word") << QByteArray("{\\ansi text}");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end and make this row the empty one again.
        QTest::newRow("binary") << QByteArray("\x00\xff\x10{\\rtf1 x}", 12);
    }
    void notRtf()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(isMalformed(bytes));
    }

    void oddParametersAndWords()
    {
        const AttributedString text = RTFCodec::read(
            "{\\rtf1{\\fonttbl\\f99999999999 Big;}\\f99999999999\\fs-4\\cf77777\\u99999999 "
            "\\u-70000 \\uc999999\\u65 xyz\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1 \\'zz\\'4}");
        QVERIFY(text.string().startsWith(u'A'));
        QCOMPARE(text.attributes(0).font->pointSize, 12.0); // a negative size means none
        // No colour table exists here, so \cf77777 must give no colour instead of indexing past
        // the end.
        QCOMPARE(text.attributes(0).foregroundColor, std::nullopt);
    }

    void indentsNearTheLimit_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<double>("headIndent");
        QTest::addColumn<double>("firstLineHeadIndent");
        // The first line's indent is the left indent plus \fi: beyond an int, not wrapped around.
        QTest::newRow("largest left indent, positive first line")
            << QByteArray("{\\rtf1\\li2147483647\\fi1 x\\par}") << 2147483647 / 20.0 << 2147483648 / 20.0;
        // RTF indents are in twentieths of a point. The two words add up to -4294967294, about
        // twice what an int holds, so the sum needs a wider type before the division by 20.
        QTest::newRow("smallest left indent, negative first line")
            << QByteArray("{\\rtf1\\li-2147483647\\fi-2147483647 x\\par}") << -2147483647 / 20.0 << -4294967294 / 20.0;
    }
    void indentsNearTheLimit()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(double, headIndent);
        QFETCH(double, firstLineHeadIndent);
        const AttributedString text = RTFCodec::read(rtf);
        QCOMPARE(text.paragraphs().size(), 1);
        const ParagraphStyle style = text.paragraphs().first().style;
        QCOMPARE(style.headIndent, headIndent);
        QCOMPARE(style.firstLineHeadIndent, firstLineHeadIndent);
        QCOMPARE(RTFCodec::read(RTFCodec::write(text)).paragraphs().first().style, style);
    }

    void veryManyRunsStayLinear()
    {
        // 60,000 runs in 20,000 colours: reading and writing them back must not
        // cost the square of either.
        QByteArray rtf = "{\\rtf1{\\fonttbl\\f0 A;}{\\colortbl;";
        // Red and green together are different for each i, for example 44 and 1 for 300, so no two
        // of the entries are equal.
        for (int i = 0; i < 20000; ++i)
            rtf += "\\red" + QByteArray::number(i % 256) + "\\green" + QByteArray::number(i / 256) + "\\blue7;";
        rtf += "}\\f0 ";
        // Indexes start at 1 because the lone semicolon opening the table is entry 0. Colour and
        // boldness both change at every step, so neighbouring runs cannot merge and each x stays
        // its own run.
        for (int i = 0; i < 60000; ++i)
            rtf += "\\cf" + QByteArray::number(1 + i % 20000) + (i % 2 ? "\\b " : "\\b0 ") + "x";
        rtf += "}";
        const AttributedString text = RTFCodec::read(rtf);
        QCOMPARE(text.runs().size(), 60000);
        QCOMPARE(RTFCodec::read(RTFCodec::write(text)), text);
    }

    void damagedRtfNeverBreaksTheReader()
    {
        // Seeded, so a failure can be replayed; every result is text or a clean error.
        QRandomGenerator random(20261213);
        const QByteArray alphabet = "{}\\'*;0123456789-abcdefuxbinpardfscf \x80\xff\n";
        // All rounds draw from one generator, so repeating a given round means running those
        // before it too.
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = sample;
            const int edits = 1 + int(random.bounded(12));
            for (int e = 0; e < edits; ++e) {
                // The position may equal the size: an insertion then appends, a removal does
                // nothing, and the replacement is guarded below.
                const qsizetype at = random.bounded(qsizetype(damaged.size()) + 1);
                const char c = alphabet.at(random.bounded(alphabet.size()));
                switch (random.bounded(3)) {
                case 0:
                    damaged.insert(at, c);
                    break;
                case 1:
                    damaged.remove(at, 1 + random.bounded(4));
                    break;
                default:
                    if (at < damaged.size())
                        damaged[at] = c;
                }
            }
            // The scanners read the same text without parsing it.
            const QString latin1 = QString::fromLatin1(damaged);
            if (const std::optional<QString> name = RTFCodec::primaryFontNameRtf(latin1))
                QVERIFY(RTFCodec::fontTable(latin1).values().contains(*name));
            // The results of this call and the next are dropped; they only have to return on
            // damaged input.
            RTFCodec::declaredFontNamesRtf(latin1);
            RTFCodec::renameFonts(latin1, {{QStringLiteral("HelveticaNeue"), QStringLiteral("X")}});
            try {
                const AttributedString text = RTFCodec::read(damaged);
                // No RTF construct may produce more UTF-16 units than the bytes it takes up.
                QVERIFY(text.length() <= damaged.size());
                // Runs must tile the text: the first starts at 0, each next one where the last
                // ended, and the final end is the length. Empty text passes with no runs.
                qsizetype covered = 0;
                for (const AttributeRun& run : text.runs()) {
                    QCOMPARE(run.start, covered);
                    covered = run.end();
                }
                QCOMPARE(covered, text.length());
            } catch (const RTFCodec::Error& e) {
                QCOMPARE(e.kind(), RTFCodec::Error::Kind::malformedRTF);
            }
        }
    }
};

QTEST_MAIN(tst_RTFReaderBadInput)
#include "tst_RTFReaderBadInput.moc"
