// The control words the RTF reader knows, found by the hash it builds while
// scanning a word: every word by its exact letters, and nothing for words that
// only resemble one (a prefix, a longer word, other case).
#include <SongKit/Text/RTFVocabulary.h>

#include <QTest>

using namespace vesperon;

Q_DECLARE_METATYPE(RTFWord)

class tst_RTFVocabulary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void meaning_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<RTFWord>("word");
        QTest::addColumn<int>("character");
        QTest::addColumn<bool>("skipped");

        const auto row = [](const char* name, RTFWord word, int character = 0, bool skipped = false) {
            QTest::newRow(name) << QByteArray(name) << word << character << skipped;
        };
        row("u", RTFWord::u);
        row("b", RTFWord::b);
        row("c", RTFWord::c);
        row("f", RTFWord::f);
        row("fs", RTFWord::fs);
        row("par", RTFWord::par);
        row("sect", RTFWord::par);
        row("pard", RTFWord::pard);
        row("pardirnatural", RTFWord::pardirnatural);
        row("expandedcolortbl", RTFWord::expandedcolortbl, 0, true); // a table, and no text
        row("highlight", RTFWord::cb);
        row("qd", RTFWord::qj);
        row("tab", RTFWord::special, '\t');
        row("rdblquote", RTFWord::special, 0x201D);
        row("zwnbo", RTFWord::special, 0xFEFF);
        row("colorschememapping", RTFWord::unknown, 0, true);
        row("NeXTGraphic", RTFWord::unknown, 0, true);
        row("pict", RTFWord::unknown, 0, true);
        // Words that resemble known ones.
        row("pa", RTFWord::unknown);
        row("parx", RTFWord::unknown);
        row("pardeftab", RTFWord::unknown);
        row("partightenfactor", RTFWord::unknown);
        row("PAR", RTFWord::unknown);
        row("U", RTFWord::unknown);
        row("cocoartf", RTFWord::unknown);
        row("CocoaLigature", RTFWord::unknown);
        row("expandedcolortbla", RTFWord::unknown);
        row("abcdefghijklmnopqrstuvwxyzabcdefghij", RTFWord::unknown);
    }

    void meaning()
    {
        QFETCH(QByteArray, name);
        QFETCH(RTFWord, word);
        QFETCH(int, character);
        QFETCH(bool, skipped);
        uint32_t hash = 0;
        for (char letter : std::as_const(name))
            hash = RTFVocabulary::hashStep(hash, letter);
        const RTFWordMeaning found = RTFVocabulary::meaning(name, hash);
        QCOMPARE(found.word, word);
        QCOMPARE(int(found.character), character);
        QCOMPARE(found.skippedDestination, skipped);
        // Read from within longer bytes, as the reader reads a word followed
        // by more of the document: the bytes after the word do not count.
        for (const QByteArray& after : {QByteArray("0"), QByteArray("abcdefgh"), QByteArray("par\\pard")}) {
            const QByteArray bytes = name + after;
            const RTFWordMeaning within =
                RTFVocabulary::find(RTFVocabulary::table(), QByteArrayView(bytes).first(name.size()), hash,
                                    bytes.constData() + bytes.size());
            QCOMPARE(within.word, word);
            QCOMPARE(within.skippedDestination, skipped);
        }
        // The look-up that hashes for itself agrees.
        QCOMPARE(RTFVocabulary::word(name), word);
        QCOMPARE(RTFVocabulary::isSkippedDestination(name), skipped);
    }
};

QTEST_GUILESS_MAIN(tst_RTFVocabulary)
#include "tst_RTFVocabulary.moc"
