/*
 * Checks what a song, its slides and their elements report about themselves: title, joined text,
 * style, blankness, placement and whether a picture's file is there. The helpers at the top build
 * everything in memory from runs in one of two styles, so most checks compare a computed view with
 * the input just handed in. Only the placement check goes through SongCodec, to see what reaches
 * the encoded bytes, and only the picture check sets up anything on disk, in a temporary folder.
 */
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>

#include <Support/SongFixtures.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// The two styles differ in font, size and colour, so a comparison tells which run a box took its
// style from.
const TextStyle serif{QStringLiteral("Noto Serif KR"), 30, RVColor{0, 0, 1, 1}, 2, 1, 0, 0};
const TextStyle sans{QStringLiteral("Noto Sans KR"), 40, RVColor{1, 0, 0, 1}, 0, 1, 0, 0};

TextElementPtr box(QList<StyledRun> runs)
{
    return test::textBox(std::move(runs));
}

SlidePtr slideWith(QList<SlideElement> elements, std::optional<MediaCue> background = std::nullopt)
{
    return test::slideWith(std::move(elements), RVColor::black, std::move(background));
}

// The stored title and the file are the two sources title() draws on, so callers give both; the
// slide size is fixed because nothing checked here depends on it.
SongPtr songWith(QString storedTitle, std::optional<QUrl> fileURL, QList<SlideGroupPtr> groups = {})
{
    return test::songWith(std::move(groups), QSizeF(1920, 1080), storedTitle, std::move(fileURL));
}

} // namespace

class TestSongModel : public QObject {
    Q_OBJECT

private slots:
    void newSongsAreVersionOne()
    {
        QCOMPARE(songWith("x", std::nullopt)->formatVersion, qint64(Song::currentVersion));
        // The check above would still pass after currentVersion is raised; this literal is what
        // fails then.
        QCOMPARE(Song::currentVersion, 1);
    }

    void title_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("stored") << QStringLiteral("은혜") << QStringLiteral("/s/other.vesperon")
                                << QStringLiteral("은혜");
        // Only an empty stored title counts as missing: two spaces come back untrimmed and are not
        // replaced by "Untitled".
        QTest::newRow("spaces count") << QStringLiteral("  ") << QString() << QStringLiteral("  ");
        QTest::newRow("untitled") << QString() << QString() << QStringLiteral("Untitled");
        QTest::newRow("from the file") << QString() << QStringLiteral("/s/주 하나님.pro6")
                                       << QStringLiteral("주 하나님");
        // The name is cut at its last dot: "Psalm 23.v2.vesperon" keeps ".v2", which a cut at the
        // first dot would lose.
        QTest::newRow("last extension only")
            << QString() << QStringLiteral("/s/Psalm 23.v2.vesperon") << QStringLiteral("Psalm 23.v2");
    }

    void title()
    {
        QFETCH(QString, stored);
        QFETCH(QString, file);
        QFETCH(QString, title);
        // An empty column means a song without a file, passed as nullopt and not as an empty URL.
        const std::optional<QUrl> url = file.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(file));
        QCOMPARE(songWith(stored, url)->title(), title);
    }

    void textViews()
    {
        // Blank boxes are left out of the combined text; kept text is untrimmed.
        const SlidePtr first = slideWith({SlideElement(box({{" 주 ", serif}, {"님", sans}})),
                                          SlideElement(box({{" \t", serif}, {"\u3000", sans}})),
                                          SlideElement(std::make_shared<Shape>("SH", RVRect3D{}, RVColor::black, 1)),
                                          SlideElement(box({{"B", sans}}))});
        // Runs of one box join directly (" 주 " and "님"), boxes join with a newline. The second box
        // holds only white space, U+3000 included, and the shape has no text, so four elements
        // give two lines.
        QCOMPARE(first->combinedText(), QStringLiteral(" 주 님\nB"));
        const SlidePtr empty = slideWith({SlideElement(box({}))});
        const SongPtr song =
            songWith("x", std::nullopt,
                     {std::make_shared<SlideGroup>("G1", "1", RVColor::black, QList<SlidePtr>{first}),
                      std::make_shared<SlideGroup>("G2", "2", RVColor::black, QList<SlidePtr>{}),
                      std::make_shared<SlideGroup>("G3", "3", RVColor::black, QList<SlidePtr>{empty, first})});
        // Groups are flattened in order: the empty group adds nothing, and a slide used by two
        // groups is listed twice.
        QCOMPARE(song->slides(), (QList<SlidePtr>{first, empty, first}));
        // The slide without text leaves no gap: three slides give two texts with a single newline
        // between them.
        QCOMPARE(song->allText(), QStringLiteral(" 주 님\nB\n 주 님\nB"));
        QVERIFY(songWith("x", std::nullopt)->slides().isEmpty());
        QCOMPARE(songWith("x", std::nullopt)->allText(), QString());
    }

    void styleOfATextBox()
    {
        // With no runs the fallback applies. If the runs are all white space, the first one's
        // style stands (serif); a run with visible text wins over a blank one before it (sans).
        QVERIFY(box({})->style() == TextStyle::fallback());
        QCOMPARE(box({})->plainText(), QString());
        QVERIFY(box({{" ", serif}, {"\n", sans}})->style() == serif);
        QVERIFY(box({{" ", serif}, {"가", sans}})->style() == sans);
    }

    void isBlank()
    {
        const SlideElement shape(std::make_shared<Shape>("SH", RVRect3D{}, RVColor::black, 1));
        // A shape and a box of spaces still make a blank slide. A background, a picture or visible
        // text is each enough on its own to end that, as the next three checks show.
        QVERIFY(slideWith({shape, SlideElement(box({{"  ", serif}}))})->isBlank());
        QVERIFY(!slideWith({shape}, MediaCue::background(QUrl::fromLocalFile("/b.mov")))->isBlank());
        QVERIFY(!slideWith({SlideElement(std::make_shared<Picture>("P", RVRect3D{}, QUrl::fromLocalFile("/p.png"),
                                                                   MediaCue::Fit::fill, 1))})
                     ->isBlank());
        QVERIFY(!slideWith({SlideElement(box({{"가", serif}}))})->isBlank());
    }

    void placedByHand()
    {
        const SongPtr song = SongCodec::decode(SongCodec::encode(*songWith(
            "x", std::nullopt,
            {std::make_shared<SlideGroup>("G", "G", RVColor::black,
                                          QList<SlidePtr>{slideWith({SlideElement(box({{"가", serif}}))})})})));
        const TextElementPtr text = song->slides().first()->textElements().first();
        text->placedByHand = false;
        QVERIFY(!text->isPlacedByHand());
        QVERIFY(!text->keepsItsPlace());
        text->setPlacedByHand(false);
        QVERIFY(!text->placedByHand);
        // A cleared flag leaves the key out of the encoded song altogether; it is not written as
        // false.
        QVERIFY(!SongCodec::encode(*song).contains("placedByHand"));
        text->setPlacedByHand(true);
        QVERIFY(text->isPlacedByHand() && text->keepsItsPlace());
        QVERIFY(SongCodec::encode(*song).contains("\"placedByHand\":true"));
        text->setPlacedByHand(false);
        // The flag was just cleared, so the caption scale alone is now what makes the box keep its
        // place.
        text->captionScale = 0.5;
        QVERIFY(text->keepsItsPlace());
    }

    void creditsAreEmptyOnlyWithoutStrings()
    {
        CCLIInfo ccli;
        ccli.shouldDisplay = true;
        QVERIFY(ccli.isEmpty());
        // Setting even an empty string counts as a credit: isEmpty() asks whether a string is
        // there, not whether it has text. The display switch does not count.
        ccli.songTitle = QString();
        QVERIFY(!ccli.isEmpty());
    }

    void pictureExists()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const auto picture = [](const QUrl& url) { return Picture("P", RVRect3D{}, url, MediaCue::Fit::fill, 1); };
        // exists() asks whether something is at the path, not whether it is an image, so a folder
        // passes.
        QVERIFY(picture(QUrl::fromLocalFile(dir.filePath("folder"))).exists());
        QVERIFY(!picture(QUrl::fromLocalFile(dir.filePath("missing.png"))).exists());
        QVERIFY(!picture(QUrl()).exists());
    }
};

// Runs without a GUI application, so no display is needed. The .moc include has to follow because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestSongModel)
#include "tst_SongModel.moc"
