// Songs of verse slides: splitting long verses, the slide count, the verse box
// and its reference line, and a template that restyles them.
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Bible/BibleSlides.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>

#include <SongKit/Text/FontCatalog.h>
#include <Support/DefaultFace.h>

#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// The fields run id, full name, abbreviation. Group names and reference lines in these tests are
// built from the full name, the middle one.
const BibleBook john{u"JHN"_s, u"요한복음"_s, u"요"_s};

// Words of `size` letters separated by single spaces, `count` characters in all.
QString words(int count, int size)
{
    // Every (size + 1)th character is a space, so a count that is a multiple of size + 1 ends in
    // one: words(200, 9) has its last space at index 199 and is 199 long once trimmed.
    QString out;
    while (out.size() < count) {
        if (!out.isEmpty() && out.size() % (size + 1) == size)
            out += u' ';
        else
            out += u'가';
    }
    return out;
}

// Writes the piece sizes as "49,41", so a single string comparison checks the number of pieces and
// where the cuts fall. No pieces give an empty string.
QString lengths(const QStringList& pieces)
{
    QStringList out;
    for (const QString& piece : pieces)
        out.append(QString::number(piece.size()));
    return out.join(u',');
}

// A lastNumber of 0 stands for a plain verse, whose run ends at its own number. Pass a later
// number for verses merged into one entry, such as 2 and 3 for "4:2-3".
Bible::Verse verse(qint64 chapter, qint64 number, const QString& text, qint64 lastNumber = 0)
{
    return Bible::Verse{john, chapter, number, lastNumber ? lastNumber : number, text};
}

} // namespace

// The tests go from the bottom up: cutting one text, grouping a passage into slides, building the
// song with its text boxes, then restyling that song with a template.
class tst_BibleSlides : public QObject {
    Q_OBJECT

private slots:
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("pieceLengths");
        QTest::newRow("exactly the limit") << words(90, 9) << 90 << u"90"_s;
        // 91 characters: two pieces around 45.5, closed once past 49.5.
        QTest::newRow("one over the limit") << words(91, 9) << 90 << u"49,41"_s;
        // 200 characters: three pieces around 66.7, the last takes the rest.
        QTest::newRow("three pieces") << words(200, 9) << 90 << u"69,69,59"_s;
        // A word is not cut, so a text without spaces stays in one piece even when it is longer
        // than the limit.
        QTest::newRow("one long word") << QString(150, u'가') << 90 << u"150"_s;
        // A limit of 0 turns splitting off, and the trailing space of the 200 characters stays.
        QTest::newRow("no limit") << words(200, 9) << 0 << u"200"_s;
        // Over the limit but without a word in it, so there are no pieces at all, not one empty
        // piece.
        QTest::newRow("spaces only") << QString(100, u' ') << 90 << QString();
        // Within the limit the text comes back as it is, doubled and outer spaces included;
        // simplified it would be 6 characters, not 10.
        QTest::newRow("short verse untouched") << u"  두 칸  띄움 "_s << 90 << u"10"_s;
    }

    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, pieceLengths);
        const QStringList pieces = BibleSlides::splitText(text, limit);
        QCOMPARE(lengths(pieces), pieceLengths);
        // The count must agree with the real split for every row, since slide counts are told
        // without building the slides.
        QCOMPARE(BibleSlides::pieceCount(text, limit), pieces.size());
        // Only a text that is really split has its spacing tidied. The short row and the row
        // without a limit keep spaces that simplified() would drop, so this comparison would fail
        // for them.
        if (limit > 0 && text.size() > limit)
            QCOMPARE(pieces.join(u' '), text.simplified());
    }

    void splitCountsWhatTheReaderSees()
    {
        // Each 가 here is two code points (ᄀ + ᅡ) and each e carries a combining
        // accent: 60 characters on screen, 120 code points, within the limit.
        const QString syllable = u"\u1100\u1161"_s;
        QString text;
        for (int i = 0; i < 30; ++i)
            text += (i % 5 == 4 ? u" "_s : syllable) + u"e\u0301"_s;
        // text.size() is well above 60 here, so a limit measured in QChars would split this text.
        QCOMPARE(BibleSlides::splitText(text, 60), QStringList{text});
        // Twice the text is 120 characters as read, which makes two pieces at a limit of 60.
        const QStringList pieces = BibleSlides::splitText(text + text, 60);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(BibleSlides::pieceCount(text + text, 60), 2);
        // The cut must fall on a space, which is dropped, and must not part an accent from the
        // letter it sits on.
        QVERIFY(!pieces[0].endsWith(u' ') && !pieces[1].startsWith(u"\u0301"_s));
    }

    void groupsOfAPassage()
    {
        // One slide for 3:36, two for the 120 characters of 4:1 and one for the merged 4:2-3: four
        // in all.
        const QList<Bible::Verse> verses{verse(3, 36, u"짧은 절"_s), verse(4, 1, words(120, 9)),
                                         verse(4, 2, u"둘째"_s, 3)};
        QVERIFY(BibleSlides::groups({}, 90, true).isEmpty());
        const QList<LyricSplitter::Group> groups = BibleSlides::groups(verses, 90, true);
        QCOMPARE(groups.size(), 1);
        // The group takes its name from the first verse, although the passage runs on into chapter
        // 4.
        QCOMPARE(groups[0].name, u"요한복음 3장"_s);
        QCOMPARE(groups[0].slides.size(), 4);
        QCOMPARE(BibleSlides::slideCount(verses, 90), 4);
        QCOMPARE(groups[0].slides[0], (QStringList{u"짧은 절"_s, u"요한복음 3:36"_s}));
        // Both pieces of a split verse carry the same reference, so the congregation can place
        // either slide alone.
        QCOMPARE(groups[0].slides[1].value(1), u"요한복음 4:1"_s);
        QCOMPARE(groups[0].slides[2].value(1), u"요한복음 4:1"_s);
        QCOMPARE(groups[0].slides[3], (QStringList{u"둘째"_s, u"요한복음 4:2-3"_s}));
        // Without references a slide holds one string, not a second empty one.
        QCOMPARE(BibleSlides::groups(verses, 90, false)[0].slides[3], QStringList{u"둘째"_s});
    }

    void songWithReferenceLines()
    {
        const QList<Bible::Verse> verses{verse(3, 16, u"하나님이 세상을 이처럼 사랑하사"_s),
                                         verse(3, 17, words(120, 9))};
        const SongPtr song = BibleSlides::makeSong(u"요한복음 3:16-17"_s, verses, 90, true, QSizeF(1920, 1080));
        QCOMPARE(song->category, u"성경"_s);
        QCOMPARE(song->groups.size(), 1);
        const QList<SlidePtr>& slides = song->groups[0]->slides;
        QCOMPARE(slides.size(), 3);
        const QStringList references{u"요한복음 3:16"_s, u"요한복음 3:17"_s, u"요한복음 3:17"_s};
        for (int i = 0; i < slides.size(); ++i) {
            const QList<TextElementPtr> texts = slides[i]->textElements();
            QCOMPARE(texts.size(), 2);
            const TextElementPtr& text = texts[0];
            const TextElementPtr& line = texts[1];
            // The margins are 5% of the width (96 of 1920) and 8% of the height (86.4 of 1080).
            // The verse ends at 86.4 + 777.6 = 864, just where the reference line begins.
            QCOMPARE(text->frame, (RVRect3D{96, 86.4, 0, 1728, 777.6}));
            // Set only when a reference line shares the slide; the song without reference lines
            // checks the opposite.
            QVERIFY(text->isPlacedByHand());
            QCOMPARE(line->plainText(), references[i]);
            QCOMPARE(line->frame.x, 96.0);
            QCOMPARE(line->frame.y, 864.0);
            QCOMPARE(line->frame.width, 1728.0);
            QCOMPARE(line->frame.height, 129.6);
            QCOMPARE(line->style().pointSize, text->style().pointSize * BibleSlides::referenceScale);
            // Half of the 84 points that the verse has.
            QCOMPARE(line->style().pointSize, 42.0);
            QCOMPARE(line->style().fontName, text->style().fontName);
            QCOMPARE(line->style().color, (RVColor{1, 1, 1, 1}));
            QCOMPARE(line->captionScale, 0.5);
            QCOMPARE(line->shadow, text->shadow);
            QVERIFY(line->shadow.has_value());
            QCOMPARE(line->stroke, text->stroke);
            QCOMPARE(line->verticalAlignment, VerticalAlignment::middle);
        }
    }

    void songWithoutReferenceLines()
    {
        const SongPtr song =
            BibleSlides::makeSong(u"요한복음 3:16"_s, {verse(3, 16, u"사랑하사"_s)}, 90, false, QSizeF(1920, 1080));
        const QList<TextElementPtr> texts = song->groups.value(0)->slides.value(0)->textElements();
        QCOMPARE(texts.size(), 1);
        // With no reference line the verse also takes that line's height: 777.6 + 129.6 = 907.2.
        QCOMPARE(texts[0]->frame, (RVRect3D{96, 86.4, 0, 1728, 907.2}));
        QCOMPARE(texts[0]->style().pointSize, 84.0);
        QCOMPARE(texts[0]->style().fontName, FontCatalog::defaultFaceName());
        QVERIFY2(test::isBoldNotoKorean(texts[0]->style().fontName), qPrintable(texts[0]->style().fontName));
        QVERIFY(!texts[0]->isPlacedByHand());
        // A song without verses is still made. It may hold groups or none, but no slides.
        const SongPtr empty = BibleSlides::makeSong(u"없음"_s, {}, 90, true, QSizeF(1920, 1080));
        for (const SlideGroupPtr& group : std::as_const(empty->groups))
            QCOMPARE(group->slides.size(), 0);
    }

    void aBoxedTemplateLeavesTheVerseAboveItsLine()
    {
        const SongPtr song =
            BibleSlides::makeSong(u"요한복음 3:16"_s, {verse(3, 16, u"사랑하사"_s)}, 90, true, QSizeF(1920, 1080));
        TextTemplate boxed = TextTemplate::empty(u"아래 자막"_s);
        // Differs from the verse's own frame in x, y, width and height, so a box that was applied
        // after all would show.
        boxed.box = TextTemplate::Box{0, 300, 1600, 400};
        boxed.fontSize = 60;
        // A count above zero proves the template reached the song; otherwise the unchanged frame
        // below would prove nothing.
        QVERIFY(TemplateApplier::apply(boxed, *song) > 0);
        const QList<TextElementPtr> texts = song->groups[0]->slides[0]->textElements();
        QCOMPARE(texts.size(), 2);
        const RVRect3D verseBox = texts[0]->frame;
        const RVRect3D lineBox = texts[1]->frame;
        QCOMPARE(verseBox, (RVRect3D{96, 86.4, 0, 1728, 777.6}));
        // The tolerance covers floating point: the sum of 86.4 and 777.6 need not equal 864
        // exactly.
        QVERIFY(verseBox.y + verseBox.height <= lineBox.y + 0.001);
        QCOMPARE(texts[0]->style().pointSize, 60.0);
        // The line follows the template's size through its captionScale: 60 × 0.5 = 30.
        QCOMPARE(texts[1]->style().pointSize, 30.0);
    }
};

QTEST_GUILESS_MAIN(tst_BibleSlides)
#include "tst_BibleSlides.moc"
