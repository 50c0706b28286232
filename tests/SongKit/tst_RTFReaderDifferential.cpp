// The RTF reader against its earlier, slower form: for real ProPresenter text,
// hand-made RTF that exercises every code page and word the reader knows, and
// thousands of seeded mutations of both, the two give the same attributed
// text (or both refuse the bytes), whatever was read before on the thread:
// the reader resumes from the state of the last header it read when the next
// RTF begins with the same bytes.
#include "ReferenceRTFReader.h"

#include <SongKit/Text/RTFCodec.h>
#include <SongKit/Text/RTFReader.h>

#include <Support/Pro7Rtf.h>
#include <Support/TestSupport.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QXmlStreamReader>

#include <optional>

using namespace vesperon;

namespace {

// The base64 RTF of every text element in a ProPresenter 6 document, decoded.
QList<QByteArray> pro6Rtf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> result;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement() || xml.name() != u"NSString")
            continue;
        if (xml.attributes().value(QStringLiteral("rvXMLIvarName")) == u"RTFData")
            result.append(QByteArray::fromBase64(xml.readElementText().toLatin1()));
    }
    return result;
}

// RTF that uses what the corpus does not: other code pages, font character
// sets, fallbacks, surrogates, colours in both tables, outline and shadow,
// paragraph words, skipped groups and binary data.
const QList<QByteArray> handMade = {
    "{\\rtf1\\ansi\\ansicpg949{\\fonttbl\\f0\\fnil\\fcharset129 \\'b8\\'bc\\'c0\\'ba \\'b0\\'ed\\'b5\\'f1;}\\f0 "
    "\\'c1\\'d6 \\'c7\\'cf\\'b3\\'aa\\'b4\\'d4 abc}",
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset129 Batang;}{\\f1\\fcharset204 Arial;}{\\f2\\fcharset0 Times;}}"
    "\\f0 \\'b0\\'a1\\f1 \\'cf\\'f0\\f2 \\'e9\\'80}",
    "{\\rtf1\\mac{\\fonttbl\\f0 Geneva;}\\f0 K\\'8ase \\'a5}",
    "{\\rtf1\\pc{\\fonttbl\\f0 A;}\\f0 \\'82\\pca \\'82}",
    "{\\rtf1{\\fonttbl{\\f0\\cpg65001 U;}}\\f0 \\'ed\\'95\\'9c plain}",
    "{\\rtf1\\uc2{\\fonttbl\\f0 A;}\\f0 \\u44032??x\\uc0\\u44033 y\\uc1\\u-10179?\\u-8704?z\\u-10179?w\\u1114112?}",
    "{\\rtf1{\\fonttbl\\f0 A;}\\f0 {\\uc4\\u44032 a}b\\u65?\\'41\\u66\\'42c}",
    "{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\froman Times New Roman;}"
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;;}"
    "{\\*\\expandedcolortbl;;\\cssrgb\\c50000\\c25000\\c0\\c75000;\\csgray\\c50000\\c40000;}"
    "\\pard\\qc\\sl360\\slmult1\\sa120\\sb60\\li200\\fi-100\\ri50\\rtlpar\\f0\\fs72\\b\\i\\ul\\strike\\cf1\\cb2 One"
    "\\b0\\i0\\ulnone\\strike0\\uldb two\\ulth three\\striked1 four\\par"
    "\\pard\\qj\\slleading40\\slminimum300\\slmaximum500\\f1\\fs0\\expnd4 five\\expndtw-30 six\\plain seven\\par"
    "\\qr\\strokewidth-60\\strokec1\\shad\\shadx40\\shady-40\\shadr60\\shadc3 eight\\shad0\\cf3 nine\\cf4 ten}",
    "{\\rtf1{\\fonttbl\\f0 A;}{\\info{\\title x}{\\author y}}{\\*\\generator g;}\\f0 a{\\pict\\pngblip 0123}b"
    "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}c\\bin3 {}d\\tab\\emdash\\endash\\bullet\\line"
    "\\lquote\\rquote\\ldblquote\\rdblquote\\~\\_\\-\\\n e\\\r f\\{\\}\\\\g\\sect h\\page i\\row j\\cell k}",
    "  \xEF\xBB\xBF{\\rtf1\\deff1{\\fonttbl{\\f1 One;}{\\f2 Two}}{\\colortbl\\red1;\\red2\\green3;}\\cf0 x\\f9 y"
    "\\f-1 z\\fs-5 w\x01\x02\t\r\nq}tail",
    "{\\rtf1{\\fonttbl\\f0 A;}\\f0 {\\b bold {\\i both} bold} plain\\pard\\qc centred\\par end}",
    "{\\rtf1{\\fonttbl\\fcharset204\\cpg949\\f0 A;\\f1 B;\\fcharset129\\f2\\cpg0 C;}\\f0 \\'c0\\f1 \\'c0\\f2 "
    "\\'b0\\'a1}",
    "{\\rtf1\\ansicpg1251{\\fonttbl\\f0 A;\\f1\\fcharset0 B;}\\f0 \\'c0\\'c1\\f1 \\'c0\\'c1}",
    "{\\rtf1\\ansicpg932{\\fonttbl\\f0\\fcharset128 MS;}\\f0 \\'82\\'a0\\'82\\'a2 \\'83}",
    "{\\rtf1\\ansicpg1255\\ansicpg936{\\fonttbl\\f0 A;}\\f0 \\'c4\\'e3\\ansicpg950 \\'a4\\'a4\\ansicpg12345 \\'80}",
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fnil\\fcharset0 "
    "NotoSansCJKkr-Bold;}\n{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
    "\\pard\\pardirnatural\\qc\\partightenfactor0\n\n\\f0\\fs120 \\cf1 \\u51452 \\u54616 \\u45208 \\u45784 "
    "\\u51060 \\'e9\\\n\\u51648 \\u51004 \\u49888 }",
};

// Pieces that mutations put into RTF: words and symbols the reader acts on,
// braces, escapes, and bytes that break words in the middle.
const QList<QByteArray> pieces = {
    "{",
    "}",
    "\\",
    "\\par ",
    "\\pard",
    "\\plain ",
    "\\u44032?",
    "\\u-10179?",
    "\\u-8704 ",
    "\\uc0 ",
    "\\uc3 ",
    "\\'c7",
    "\\'8",
    "\\'",
    "\\f1 ",
    "\\f0 ",
    "\\fs48 ",
    "\\b ",
    "\\b0 ",
    "\\cf2 ",
    "\\cf9 ",
    "\\cb1 ",
    "\\*",
    "{\\*\\x ",
    "\\bin4 ",
    "\\bin",
    ";",
    "\\red9",
    "\\csgray",
    "\\c50000",
    "\\fcharset129",
    "\\fcharset204",
    "\\cpg949",
    "\\ansicpg949 ",
    "\\mac ",
    "\\deff0 ",
    "\\shad ",
    "\\strokewidth-40 ",
    "\\expndtw10 ",
    "\\qc ",
    "\\sl-300 ",
    "\\slmult1 ",
    "\\tab ",
    "\\line ",
    "\x80",
    "\xff",
    "\n",
    "\r",
    "\x01",
    " ",
    "a",
    "-",
    "9",
    "\\fonttbl",
    "{\\colortbl;",
    "{\\*\\expandedcolortbl;;",
    "\\~",
    "\\-",
    "\\{",
};

QByteArray mutated(const QByteArray& base, QRandomGenerator& random)
{
    QByteArray bytes = base;
    const int steps = 1 + int(random.bounded(4));
    for (int step = 0; step < steps; ++step) {
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint32(bytes.size())));
        switch (random.bounded(5)) {
        case 0:
            bytes.insert(at, pieces.at(qsizetype(random.bounded(quint32(pieces.size())))));
            break;
        case 1:
            bytes.remove(at, 1 + qsizetype(random.bounded(8)));
            break;
        case 2:
            if (at < bytes.size())
                bytes[at] = char(random.bounded(256));
            break;
        case 3:
            bytes.insert(at, bytes.mid(qsizetype(random.bounded(quint32(bytes.size() + 1))), 12));
            break;
        default:
            bytes.truncate(at + 1);
            break;
        }
    }
    return bytes;
}

QList<QByteArray> corpusRtf()
{
    QList<QByteArray> result = pro6Rtf(test::corpusFile(QStringLiteral("pro6/Amazing Grace.pro6")));
    for (const QString& name : {QStringLiteral("Amazing Grace.pro"), QStringLiteral("Stille Nacht.pro"),
                                QStringLiteral("Doxology.pro"), QStringLiteral("Café Über Test.pro")})
        result += test::pro7RtfChunks(test::corpusFile(QStringLiteral("pro7/") + name));
    return result;
}

QString describe(const std::optional<AttributedString>& text)
{
    if (!text)
        return QStringLiteral("(refused)");
    QString out = text->string().toHtmlEscaped() + u'\n';
    for (const AttributeRun& run : text->runs()) {
        const TextStyle style = run.attributes.textStyle();
        out +=
            QStringLiteral("  [%1,%2) %3 %4\n").arg(run.start).arg(run.end()).arg(style.fontName).arg(style.pointSize);
    }
    return out;
}

// Where the reader's reading `now` of `rtf` differs from the earlier form's, a
// description for the failure.
std::optional<QString> differenceFromBefore(const QByteArray& rtf, const std::optional<AttributedString>& now,
                                            quint32 seed)
{
    const std::optional<AttributedString> before = reference::readRTF(rtf);
    if (now == before)
        return std::nullopt;
    return QStringLiteral("seed %1, input %2:\n%3 instead of %4")
        .arg(seed)
        .arg(QString::fromLatin1(rtf.toPercentEncoding(" {}\\;")))
        .arg(describe(now), describe(before));
}

} // namespace

class tst_RTFReaderDifferential : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameTextAsBefore_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        const QList<QByteArray> corpus = corpusRtf();
        for (qsizetype i = 0; i < corpus.size(); ++i)
            QTest::addRow("corpus %lld", qlonglong(i)) << corpus.at(i);
        for (qsizetype i = 0; i < handMade.size(); ++i)
            QTest::addRow("hand-made %lld", qlonglong(i)) << handMade.at(i);
        // What the writer makes: its escapes, expanded colours and font table.
        AttributedString written;
        TextAttributes outlined =
            TextStyle{QStringLiteral("Noto Sans CJK KR"), 72, {1, 0.5, 0, 1}, 1, 1.1, 0, 0}.attributes();
        outlined.strokeWidth = -3;
        outlined.strokeColor = RVColor{0, 0, 0, 1};
        outlined.shadow = TextShadow{2.5, RVColor{0, 0, 0, 0.6}, QSizeF(2, -2)};
        written.append(QStringLiteral("주 하나님 지으신 모든 세계\n😀 Ünïcode\n"), outlined);
        written.append(QStringLiteral("O Lord my God\r\nwhen I {in} \\awesome\\ wonder"),
                       TextStyle{QStringLiteral("Helvetica"), 48, {1, 1, 1, 0.5}, 2, 1, 3, 0.5}.attributes());
        QTest::newRow("written") << RTFCodec::write(written);
    }

    void sameTextAsBefore()
    {
        QFETCH(QByteArray, rtf);
        const std::optional<AttributedString> now = RTFReader::read(rtf);
        const std::optional<AttributedString> before = reference::readRTF(rtf);
        QVERIFY2(now == before, qPrintable(describe(now) + QStringLiteral(" instead of ") + describe(before)));
        // The fixtures are real text: none of them may be refused by both.
        QVERIFY(now.has_value());
        QVERIFY(!now->isEmpty());
    }

    void sameTextAsBeforeAfterMutation()
    {
        // Mostly mutations of real documents: the counts below hold for those.
        VESPERON_REQUIRE_CORPUS();
        QList<QByteArray> bases = corpusRtf();
        bases += handMade;
        // Fixed seeds: a failure names an input that can be made again.
        int refused = 0;
        int compared = 0;
        for (quint32 seed = 1; seed <= 60; ++seed) {
            QRandomGenerator random(seed);
            for (const QByteArray& base : std::as_const(bases)) {
                const QByteArray rtf = mutated(base, random);
                const std::optional<AttributedString> now = RTFReader::read(rtf);
                if (const std::optional<QString> difference = differenceFromBefore(rtf, now, seed))
                    QFAIL(qPrintable(*difference));
                refused += now ? 0 : 1;
                ++compared;
            }
        }
        // The mutations mostly keep the RTF readable, so the texts compared are not all empty.
        QVERIFY(compared > 1000);
        QVERIFY(refused < compared / 4);
    }

    // A read right after another, whose header the reader keeps: the second
    // is read as though alone, whether its header is the same, differs in one
    // byte, or ends where the kept one does not.
    void sameTextAfterAnotherRead_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // The rows are made from real documents' headers; without them there is nothing to compare.
        VESPERON_REQUIRE_CORPUS();
        const QList<QByteArray> corpus = corpusRtf();
        QVERIFY(corpus.size() >= 2);
        const QByteArray pro6 = corpus.first();
        const QByteArray pro7 = corpus.last();
        const qsizetype pard = pro7.indexOf("\\pard");
        QVERIFY(pard > 0);
        const auto changed = [](QByteArray rtf, const QByteArray& from, const QByteArray& to) {
            return rtf.replace(rtf.indexOf(from), from.size(), to);
        };

        QTest::newRow("same header, other text") << pro6 << corpus.at(1);
        QTest::newRow("same bytes") << pro7 << pro7;
        QTest::newRow("font name one byte other") << pro7 << changed(pro7, "HelveticaNeue;", "HelveticaNeuf;");
        QTest::newRow("colour one byte other") << pro6 << changed(pro6, "\\red255", "\\red254");
        QTest::newRow("code page other") << pro6 << changed(pro6, "ansicpg1252", "ansicpg1251");
        QTest::newRow("word before the paragraph takes a digit")
            << pro7 << changed(pro7, "\\deftab1680\n\\pard", "\\deftab1680\n9pard");
        QTest::newRow("paragraph word spelt otherwise") << pro7 << changed(pro7, "\\pard\\", "\\parx\\");
        QTest::newRow("text before the paragraph") << pro7 << changed(pro7, "\\deftab1680\n", "\\deftab1680\nearly");
        QTest::newRow("ends inside the header") << pro7 << pro7.first(pard - 10);
        QTest::newRow("ends at the paragraph's backslash") << pro7 << pro7.first(pard + 1);
        QTest::newRow("another writer's header") << pro6 << pro7;
        // The attributes of the first read's text, kept with its header, are
        // not those of tables the second read changes after the header.
        QTest::newRow("colour table emptied in the text")
            << pro7 << changed(pro7, "\\CocoaLigature0 ", "\\CocoaLigature0 {\\colortbl}");
        QTest::newRow("both colour tables emptied in the text")
            << pro7 << changed(pro7, "\\CocoaLigature0 ", "\\CocoaLigature0 {\\colortbl}{\\*\\expandedcolortbl}");
        QTest::newRow("font named again in the text")
            << pro7 << changed(pro7, "\\CocoaLigature0 ", "\\CocoaLigature0 {\\fonttbl\\f0 Other;}");
        QTest::newRow("default font in the text") << pro7 << changed(pro7, "\\f0\\fs84", "\\deff1\\fs84");
        QTest::newRow("other size in the text") << pro7 << changed(pro7, "\\fs84", "\\fs60");
        QTest::newRow("colour components left open after the header")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}{\\*\\expandedcolortbl;;\\pard\\csgray\\c50000;}\\cf2 x}")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}{\\*\\expandedcolortbl;;\\pard\\csgray\\c20000}\\cf2 y}");
        QTest::newRow("header in a group") << QByteArray("{\\rtf1{\\fonttbl\\f0 A;\\f1 B;}{\\f1{\\pard\\qr x}\\par y}}")
                                           << QByteArray("{\\rtf1{\\fonttbl\\f0 A;\\f1 B;}{\\f1{\\pard\\qc z\\par}w}}");
        QTest::newRow("fallback open at the paragraph")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}\\f0\\uc2\\u44032\\pard x}")
            << QByteArray("{\\rtf1{\\fonttbl\\f0 A;}\\f0\\uc2\\u44032\\pard yz}");
        QTest::newRow("font entry open at the paragraph") << QByteArray("{\\rtf1{\\fonttbl\\f0 Ab\\pard c;}\\f0 x}")
                                                          << QByteArray("{\\rtf1{\\fonttbl\\f0 Ab\\pard d;}\\f0 x}");
    }

    void sameTextAfterAnotherRead()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QCOMPARE(RTFReader::read(first), reference::readRTF(first));
        const std::optional<AttributedString> now = RTFReader::read(second);
        const std::optional<AttributedString> alone = reference::readRTF(second);
        QVERIFY2(now == alone, qPrintable(describe(now) + QStringLiteral(" instead of ") + describe(alone)));
        // And back: the second's header, kept now, does not change the first.
        QCOMPARE(RTFReader::read(first), reference::readRTF(first));
    }

    void sameTextAfterTheUnmutatedRead()
    {
        VESPERON_REQUIRE_CORPUS();
        // Each mutation read right after its base, whose header the reader
        // then holds: damage inside the header, at its end or after it.
        QList<QByteArray> bases = corpusRtf();
        bases += handMade;
        int compared = 0;
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            for (const QByteArray& base : std::as_const(bases)) {
                QCOMPARE(RTFReader::read(base), reference::readRTF(base));
                const QByteArray rtf = mutated(base, random);
                const std::optional<AttributedString> now = RTFReader::read(rtf);
                if (const std::optional<QString> difference = differenceFromBefore(rtf, now, seed))
                    QFAIL(qPrintable(*difference));
                ++compared;
            }
        }
        QVERIFY(compared > 1000);
    }

    void base64AsBefore()
    {
        // Base64 of real RTF, damaged where base64 goes wrong: white space of
        // every kind, padding moved or doubled, characters outside the alphabet.
        const QList<QString> damage = {QStringLiteral(" "),      QStringLiteral("\n"), QStringLiteral("\u00A0"),
                                       QStringLiteral("\u2028"), QStringLiteral("="),  QStringLiteral("=="),
                                       QStringLiteral("$"),      QStringLiteral("-"),  QStringLiteral("_"),
                                       QStringLiteral("é"),      QStringLiteral("A"),  QStringLiteral("AB")};
        QList<QString> bases;
        for (const QByteArray& rtf : handMade)
            bases += QString::fromLatin1(rtf.toBase64());
        bases += QString::fromLatin1(QByteArray("{\\rtf1 a}").toBase64());
        bases += QString::fromLatin1(QByteArray("{\\rtf1 ab}").toBase64());
        int decoded = 0;
        int refused = 0;
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            for (QString base64 : std::as_const(bases)) {
                const int steps = int(random.bounded(3));
                for (int step = 0; step < steps; ++step) {
                    const qsizetype at = qsizetype(random.bounded(quint32(base64.size() + 1)));
                    if (random.bounded(3) == 0)
                        base64.remove(at, 1 + qsizetype(random.bounded(3)));
                    else
                        base64.insert(at, damage.at(qsizetype(random.bounded(quint32(damage.size())))));
                }
                const std::optional<QByteArray> before = reference::base64Bytes(base64);
                try {
                    const AttributedString now = RTFCodec::decode(base64);
                    QVERIFY2(before.has_value(), qPrintable(base64));
                    QCOMPARE(std::optional<AttributedString>(now), reference::readRTF(*before));
                    ++decoded;
                } catch (const RTFCodec::Error& error) {
                    const bool notBase64 = error.kind() == RTFCodec::Error::Kind::notBase64;
                    QVERIFY2(notBase64 == !before.has_value(), qPrintable(base64));
                    if (before)
                        QVERIFY2(!reference::readRTF(*before), qPrintable(base64));
                    ++refused;
                }
            }
        }
        QVERIFY(decoded > 100);
        QVERIFY(refused > 100);
    }
};

QTEST_GUILESS_MAIN(tst_RTFReaderDifferential)
#include "tst_RTFReaderDifferential.moc"
