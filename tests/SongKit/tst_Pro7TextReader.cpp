// One text reader serves every text box of an import and keeps what it learnt
// of the last font table: a text box must read exactly as it reads alone,
// whatever was read before it.
#include <SongKit/ProPresenter/Pro7TextReader.h>
#include <SongKit/Text/FontAvailability.h>
#include <Support/SongFixtures.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

namespace {

QByteArray rtfWithFonts(const QByteArray& fonts, const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl" + fonts + "}\n{\\colortbl;\\red255\\green0\\blue0;}\n" + body + "}";
}

} // namespace

class tst_Pro7TextReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontAvailability::setLookup(installedFonts({QStringLiteral("Helvetica Neue")})); }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void textBoxesReadAsAlone_data()
    {
        QTest::addColumn<QList<QByteArray>>("texts");
        // The font of each text box's first run.
        QTest::addColumn<QStringList>("fonts");
        const QByteArray missingA = "\\f0\\fnil\\fcharset0 Missing-A;";
        const QByteArray missingB = "\\f0\\fnil\\fcharset0 Missing-B;";
        const QByteArray installed = "\\f0\\fnil\\fcharset0 Helvetica Neue;";
        const QByteArray twoMissing = "\\f0\\fnil Missing-A;\\f1\\fnil Missing-B;";
        QTest::newRow("one table on every slide")
            << QList<QByteArray>{rtfWithFonts(missingA, "\\f0\\fs84 one"), rtfWithFonts(missingA, "\\f0\\fs84 two"),
                                 rtfWithFonts(missingA, "\\f0\\fs60 three")}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-A"), QStringLiteral("Missing-A")};
        QTest::newRow("the table changes from slide to slide")
            << QList<QByteArray>{rtfWithFonts(missingA, "\\f0 one"), rtfWithFonts(missingB, "\\f0 two"),
                                 rtfWithFonts(installed, "\\f0 three"), rtfWithFonts(missingA, "\\f0 four")}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-B"), QStringLiteral("Helvetica Neue"),
                           QStringLiteral("Missing-A")};
        QTest::newRow("one table of two fonts, either in use")
            << QList<QByteArray>{rtfWithFonts(twoMissing, "\\f1 one"), rtfWithFonts(twoMissing, "\\f0 two"),
                                 rtfWithFonts(twoMissing, "\\f1 three")}
            << QStringList{QStringLiteral("Missing-B"), QStringLiteral("Missing-A"), QStringLiteral("Missing-B")};
        QTest::newRow("a font table that grows after the same beginning")
            << QList<QByteArray>{"{\\rtf1{\\fonttbl\\f0 Missing-A;}\\f0 one}",
                                 "{\\rtf1{\\fonttbl\\f0 Missing-A;\\f1 Missing-B;}\\f1 two}",
                                 "{\\rtf1{\\fonttbl\\f0 Missing-A;}\\f0 three}"}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-B"), QStringLiteral("Missing-A")};
        QTest::newRow("no font table between tables")
            << QList<QByteArray>{rtfWithFonts(missingA, "\\f0 one"), "{\\rtf1\\ansi plain two}",
                                 rtfWithFonts(missingA, "\\f0 three")}
            << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Helvetica"), QStringLiteral("Missing-A")};
        QTest::newRow("raw UTF-8 text") << QList<QByteArray>{rtfWithFonts(missingA, "\\f0 하나"),
                                                             rtfWithFonts(missingA, "\\f0 caf\xc3\xa9")}
                                        << QStringList{QStringLiteral("Missing-A"), QStringLiteral("Missing-A")};
    }

    void textBoxesReadAsAlone()
    {
        QFETCH(QList<QByteArray>, texts);
        QFETCH(QStringList, fonts);
        Pro7TextReader shared;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const std::optional<Pro7TextReader::Text> alone = Pro7TextReader().text(texts[i]);
            const std::optional<Pro7TextReader::Text> inTurn = shared.text(texts[i]);
            QVERIFY(alone);
            QVERIFY(inTurn);
            QVERIFY(!alone->runs.isEmpty());
            QCOMPARE(alone->runs.first().style.fontName, fonts[i]);
            QCOMPARE(inTurn->runs, alone->runs);
            QCOMPARE(inTurn->stroke, alone->stroke);
        }
    }

    void notesAreTrimmedPlainText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("notes");
        QTest::newRow("text") << QByteArray("{\\rtf1{\\fonttbl\\f0 Missing-A;}\\f0  Play softly \\par }")
                              << QStringLiteral("Play softly");
        QTest::newRow("raw UTF-8") << QByteArray("{\\rtf1 \xec\x9e\x91\xea\xb2\x8c}") << QStringLiteral("작게");
        QTest::newRow("not RTF") << QByteArray("plain words") << QString();
    }

    void notesAreTrimmedPlainText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, notes);
        QCOMPARE(Pro7TextReader().notes(rtf), notes);
    }
};

QTEST_GUILESS_MAIN(tst_Pro7TextReader)
#include "tst_Pro7TextReader.moc"
