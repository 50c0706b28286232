// The whole road of a new song: pasted lyrics split into slides, built as a
// ProPresenter 6 document, imported, restyled with the active template,
// saved as a native file and reopened.
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Deliberately uneven input: mixed \n and \r\n endings, single and double blank lines, indented
// lines and a padded header in parentheses. The stanzas have 4, 4 and 10 lines, then 2 and 1 under
// the last header, and the expected shapes in this file follow from these counts.
const QString lyrics = u"1절\n"
                       u"주 하나님 지으신 모든 세계\n"
                       u"내 마음 속에 그리어 볼 때\n"
                       u"하늘의 별 울려 퍼지는 뇌성\n"
                       u"주님의 권능 우주에 찼네\n"
                       u"\n"
                       u"후렴\n"
                       u"주님의 높고 위대하심을\n"
                       u"내 영혼이 찬양하네\n"
                       u"주님의 높고 위대하심을\n"
                       u"내 영혼이 찬양하네\n"
                       u"\r\n"
                       u"Verse 1\r\n"
                       u"Amazing grace how sweet the sound\n"
                       u"That saved a wretch like me\n"
                       u"I once was lost but now am found\n"
                       u"Was blind but now I see\n"
                       u"Twas grace that taught my heart to fear\n"
                       u"And grace my fears relieved\n"
                       u"How precious did that grace appear\n"
                       u"The hour I first believed\n"
                       u"Through many dangers toils and snares\n"
                       u"I have already come\n"
                       u"\n\n"
                       u"  (3절)  \n"
                       u"  저 숲속이나 험한 산골짝에서  \n"
                       u"\t지저귀는 저 새소리들과\n"
                       u"\n"
                       u"고요하게 흐르는 시냇물은\n"_s;

Pro6DocumentBuilder::Style style()
{
    return Pro6DocumentBuilder::Style{u"Noto Sans CJK KR"_s, 72, RVColor{1, 1, 1, 1}, TextTemplate::Alignment::center,
                                      true};
}

// The two numbers are margins as fractions of the slide's width and height, applied on both sides;
// wholeRoad checks the frame they produce.
Pro6DocumentBuilder::Layout layout()
{
    return Pro6DocumentBuilder::Layout{0.05, 0.08, VerticalAlignment::middle};
}

// "name:lines+lines|…" over the song's groups and slides.
QString shape(const Song& song)
{
    QStringList parts;
    for (const SlideGroupPtr& group : song.groups) {
        QStringList sizes;
        // Splitting an empty text still gives one part, so a slide without text would count as one
        // line.
        for (const SlidePtr& slide : group->slides)
            sizes.append(QString::number(slide->combinedText().split(u'\n').size()));
        parts.append(group->name + u':' + sizes.join(u'+'));
    }
    return parts.join(u'|');
}

TextTemplate activeTemplate()
{
    // Only the box, text colour, vertical alignment and shadow are set on top of the empty
    // template. wholeRoad looks for these values in the restyled boxes.
    TextTemplate t = TextTemplate::empty(u"주일 예배"_s);
    t.box = TextTemplate::Box::defaultBox();
    t.textColor = RVColor{1, 0.9, 0.6, 1};
    t.verticalAlignment = VerticalAlignment::bottom;
    t.shadow = TextTemplate::ShadowStyle{true, 8, RVColor{0, 0, 0, 0.8}, 2, -2};
    return t;
}

} // namespace

class TestNewSongFromLyrics : public QObject {
    Q_OBJECT

private slots:
    void wholeRoad();
    void linesPerSlide_data();
    void linesPerSlide();
    void groupsAndLyricsGiveTheSameSong();
    void pictureSong();
};

void TestNewSongFromLyrics::wholeRoad()
{
    const SongPtr song = SongBuilder::makeSong(u"주 하나님 지으신 모든 세계"_s, std::nullopt, lyrics,
                                               LyricSplitter(4, true), QSizeF(1920, 1080), style(), layout());

    // Groups and slides: the long stanza split 4 + 3 + 3, the last header's stanzas two slides.
    QCOMPARE(shape(*song), u"1절:4|후렴:4|Verse 1:4+3+3|3절:2+1"_s);
    QCOMPARE(song->title(), u"주 하나님 지으신 모든 세계"_s);
    // No category was passed in, so this is the default.
    QCOMPARE(song->category, std::optional<QString>(u"찬양"_s));
    QCOMPARE(song->authoredSize, QSizeF(1920, 1080));
    // A new song has no file until write() gives it one further down.
    QVERIFY(!song->fileURL);
    QCOMPARE(
        song->slides().first()->combinedText(),
        u"주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n하늘의 별 울려 퍼지는 뇌성\n주님의 권능 우주에 찼네"_s);
    // The padding around the header and the indentation of the lines are gone by the time the text
    // is on a slide.
    QCOMPARE(song->groups.at(3)->slides.first()->combinedText(),
             u"저 숲속이나 험한 산골짝에서\n지저귀는 저 새소리들과"_s);

    // What the builder wrote reaches the song as the importer maps it.
    const TextElementPtr first = song->slides().first()->textElements().first();
    // The layout's margins on a 1920 by 1080 slide: 0.05 × 1920 = 96 and 0.08 × 1080 = 86.4 for
    // the corner, which leaves 1920 − 192 = 1728 and 1080 − 172.8 = 907.2 for the size.
    QVERIFY(first->frame == (RVRect3D{96, 86.4, 0, 1728, 907.2}));
    QCOMPARE(first->runs.size(), 1);
    QCOMPARE(first->runs.first().style,
             (TextStyle{u"Noto Sans CJK KR"_s, 72, RVColor{1, 1, 1, 1}, TextAlignment::center, 1.1, 0, 0}));
    // The style() helper does not spell out these shadow values. They are pinned here so that the
    // template's different shadow below shows up as a real change.
    QCOMPARE(first->shadow, std::optional<RVShadow>(RVShadow{30, RVColor::black, QSizeF(3, -3)}));
    QVERIFY(!first->stroke);

    // Restyled by the active template.
    QCOMPARE(TemplateApplier::apply(activeTemplate(), *song), 7);
    for (const SlidePtr& slide : song->slides()) {
        const TextElementPtr box = slide->textElements().first();
        // The template's box is in whole units, so the height goes from 907.2 to 908 and the top
        // from 86.4 to 86.
        QVERIFY(box->frame == (RVRect3D{96, 86, 0, 1728, 908}));
        QCOMPARE(box->verticalAlignment, VerticalAlignment::bottom);
        QCOMPARE(box->runs.first().style.color, (RVColor{1, 0.9, 0.6, 1}));
        // The text is scaled with the height of its box, from 72 to about 72.06 points, instead of
        // keeping its size.
        QCOMPARE(box->runs.first().style.pointSize, 72 * 908 / 907.2);
        QCOMPARE(box->shadow, std::optional<RVShadow>(RVShadow{8, RVColor{0, 0, 0, 0.8}, QSizeF(2, -2)}));
    }

    // Saved as a native file in the songs folder and reopened equal.
    QTemporaryDir dir;
    // Folder and file names are Korean, and the title contains spaces, so the path handling is
    // tested along with the format.
    const QString songs = dir.filePath(u"곡"_s);
    QVERIFY(QDir().mkpath(songs));
    const QUrl target = QUrl::fromLocalFile(songs + u"/"_s + song->title() + u".vesperon"_s);
    song->write(target);
    // Writing also records the target in the song, so the song now knows its file.
    QCOMPARE(song->fileURL, std::optional<QUrl>(target));
    const SongPtr reopened = SongLoader::load(target);
    QCOMPARE(reopened->fileURL, std::optional<QUrl>(target));
    // Comparing the encoded forms covers the whole document at once; the loop below then compares
    // the slides one by one.
    QCOMPARE(SongCodec::encode(*reopened), SongCodec::encode(*song));
    const QList<SlidePtr> before = song->slides();
    const QList<SlidePtr> after = reopened->slides();
    // The loop indexes both lists by the length of the first, so the sizes must agree before it
    // starts.
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        QVERIFY(after.at(i)->hasSameContent(*before.at(i)));
}

void TestNewSongFromLyrics::linesPerSlide_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("splits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("two lines") << 2 << true << u"1절:2+2|후렴:2+2|Verse 1:2+2+2+2+2|3절:2+1"_s;
    // Lines are spread evenly, so 4 lines at 3 give 2+2 rather than 3+1, and 10 lines need four
    // slides, 3+3+2+2.
    QTest::newRow("three lines") << 3 << true << u"1절:2+2|후렴:2+2|Verse 1:3+3+2+2|3절:2+1"_s;
    // Even unsplit, 3절 keeps two slides, because the blank line between its stanzas separates
    // them.
    QTest::newRow("long slides kept") << 4 << false << u"1절:4|후렴:4|Verse 1:10|3절:2+1"_s;
}

void TestNewSongFromLyrics::linesPerSlide()
{
    QFETCH(int, maxLines);
    QFETCH(bool, splits);
    QFETCH(QString, expected);
    const SongPtr song = SongBuilder::makeSong(u"곡"_s, std::nullopt, lyrics, LyricSplitter(maxLines, splits),
                                               QSizeF(1280, 720), style(), layout());
    QCOMPARE(shape(*song), expected);
    QCOMPARE(song->authoredSize, QSizeF(1280, 720));
}

void TestNewSongFromLyrics::groupsAndLyricsGiveTheSameSong()
{
    const LyricSplitter splitter(4, true);
    // One splitter serves both ways in: makeSong can split the pasted text itself or take groups
    // that are already split, as an editor with a preview might hold them.
    const SongPtr fromLyrics =
        SongBuilder::makeSong(u"곡"_s, u"예배"_s, lyrics, splitter, QSizeF(1920, 1080), style(), layout());
    const SongPtr fromGroups =
        SongBuilder::makeSong(u"곡"_s, u"예배"_s, splitter.split(lyrics), QSizeF(1920, 1080), style(), layout());
    // Equal shapes also mean equal slide counts, which the loop below needs, since it indexes both
    // lists by the length of one.
    QCOMPARE(shape(*fromGroups), shape(*fromLyrics));
    QCOMPARE(fromGroups->allText(), fromLyrics->allText());
    QVERIFY(fromGroups->uuid != fromLyrics->uuid); // fresh identifiers each time
    const QList<SlidePtr> a = fromLyrics->slides();
    const QList<SlidePtr> b = fromGroups->slides();
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(b.at(i)->textElements().first()->runs, a.at(i)->textElements().first()->runs);
        QVERIFY(b.at(i)->textElements().first()->frame == a.at(i)->textElements().first()->frame);
    }
}

void TestNewSongFromLyrics::pictureSong()
{
    // These pictures are never created. The song only has to carry the URLs, and the frame checked
    // below comes from the slide size, not from the images.
    const QList<QUrl> pages{QUrl::fromLocalFile(u"/decks/광고/1.png"_s), QUrl::fromLocalFile(u"/decks/광고/2.png"_s)};
    const SongPtr song =
        SongBuilder::makeImageSong(u"광고"_s, u"Presentation"_s, pages, {u"첫 장"_s, u"둘째 장"_s}, QSizeF(1920, 1080));
    QCOMPARE(song->groups.size(), 1);
    QCOMPARE(song->slides().size(), 2);
    // Notes are matched to pages by position, so the second note belongs to the second picture.
    QCOMPARE(song->slides().at(1)->notes, u"둘째 장"_s);
    QCOMPARE(song->slides().at(1)->pictures().first()->url, pages.at(1));
    QVERIFY(song->slides().at(1)->pictures().first()->frame == (RVRect3D{0, 0, 0, 1920, 1080}));
}

QTEST_MAIN(TestNewSongFromLyrics)
#include "tst_NewSongFromLyrics.moc"
