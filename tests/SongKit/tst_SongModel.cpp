// The derived views of the in-memory song: titles, texts, styles, blank slides.
#include <SongKit/CCLIInfo.h>
#include <SongKit/Picture.h>
#include <SongKit/Shape.h>
#include <SongKit/Slide.h>
#include <SongKit/SlideGroup.h>
#include <SongKit/Song.h>
#include <SongKit/TextElement.h>

#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

TextStyle styleNamed(const QString& font)
{
    TextStyle style = TextStyle::fallback();
    style.fontName = font;
    return style;
}

TextElementPtr textBox(QList<StyledRun> runs)
{
    return std::make_shared<TextElement>(QStringLiteral("T"), RVRect3D{0, 0, 0, 100, 50}, VerticalAlignment::middle,
                                         1.0, false, false, std::nullopt, std::nullopt, std::move(runs));
}

TextElementPtr textBox(const QString& text)
{
    return textBox({StyledRun{text, TextStyle::fallback()}});
}

SlidePtr slideWith(QList<SlideElement> elements, std::optional<MediaCue> background = std::nullopt)
{
    return std::make_shared<Slide>(QStringLiteral("S"), QString(), QString(), QString(), true, RVColor::black,
                                   std::move(background), std::move(elements));
}

SongPtr songWith(QList<SlideGroupPtr> groups, const QString& title = QString(),
                 std::optional<QUrl> fileURL = std::nullopt)
{
    return std::make_shared<Song>(QStringLiteral("U"), title, std::nullopt, std::nullopt, QSizeF(1920, 1080),
                                  CCLIInfo{}, std::move(groups), QList<SongArrangement>{}, std::move(fileURL));
}

SlideGroupPtr groupOf(QList<SlidePtr> slides)
{
    return std::make_shared<SlideGroup>(QStringLiteral("G"), QStringLiteral("Verse 1"), RVColor::black,
                                        std::move(slides));
}

} // namespace

class tst_SongModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void title_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored title wins") << "주 예수 나의 당신" << "/songs/x.pro6" << "주 예수 나의 당신";
        QTest::newRow("spaces count as a title") << "  " << "/songs/x.pro6" << "  ";
        QTest::newRow("no file") << "" << "" << "Untitled";
        QTest::newRow("file name without last extension") << "" << "/songs/Amazing.Grace.pro6" << "Amazing.Grace";
        QTest::newRow("file without extension") << "" << "/songs/README" << "README";
    }
    void title()
    {
        QFETCH(QString, stored);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        std::optional<QUrl> url;
        if (!path.isEmpty())
            url = QUrl::fromLocalFile(path);
        QCOMPARE(songWith({}, stored, url)->title(), expected);
    }

    void slidesFollowGroupOrderAndAllTextSkipsEmptySlides()
    {
        auto a1 = slideWith({textBox(QStringLiteral("하나"))});
        auto a2 = slideWith({textBox(QStringLiteral("   "))});
        auto b1 = slideWith({textBox(QStringLiteral("셋"))});
        auto song = songWith({groupOf({a1, a2}), groupOf({}), groupOf({b1})});
        QCOMPARE(song->slides(), (QList<SlidePtr>{a1, a2, b1}));
        QCOMPARE(song->allText(), QStringLiteral("하나\n셋"));

        auto empty = songWith({});
        QVERIFY(empty->slides().isEmpty());
        QCOMPARE(empty->allText(), QString());
    }

    void combinedTextKeepsInnerSpacesAndSkipsBlankBoxes()
    {
        auto shape = std::make_shared<Shape>(QStringLiteral("R"), RVRect3D{}, RVColor::black, 1.0);
        auto slide = slideWith({textBox(QStringLiteral("  첫 줄 ")), shape, textBox(QStringLiteral("\t\u2028")),
                                textBox(QStringLiteral("둘째"))});
        QCOMPARE(slide->combinedText(), QStringLiteral("  첫 줄 \n둘째"));
        QCOMPARE(slide->textElements().size(), 3);
    }

    void styleIsTheFirstNonBlankRun()
    {
        QCOMPARE(textBox(QList<StyledRun>{})->style(), TextStyle::fallback());
        QCOMPARE(textBox(QList<StyledRun>{})->plainText(), QString());

        auto blanks = textBox({StyledRun{QStringLiteral(" "), styleNamed(QStringLiteral("A"))},
                               StyledRun{QStringLiteral("\n"), styleNamed(QStringLiteral("B"))}});
        QCOMPARE(blanks->style().fontName, QStringLiteral("A"));

        auto mixed = textBox({StyledRun{QStringLiteral(" "), styleNamed(QStringLiteral("A"))},
                              StyledRun{QStringLiteral("가"), styleNamed(QStringLiteral("B"))},
                              StyledRun{QStringLiteral("나"), styleNamed(QStringLiteral("C"))}});
        QCOMPARE(mixed->style().fontName, QStringLiteral("B"));
        QCOMPARE(mixed->plainText(), QStringLiteral(" 가나"));
    }

    void fallbackStyle()
    {
        const TextStyle& s = TextStyle::fallback();
        QCOMPARE(s.fontName, QStringLiteral("Helvetica"));
        QCOMPARE(s.pointSize, 48.0);
        QCOMPARE(s.color, (RVColor{1, 1, 1, 1}));
        QCOMPARE(s.alignment, 1);
        QCOMPARE(s.lineHeightMultiple, 1.0);
        QCOMPARE(s.lineSpacing, 0.0);
        QCOMPARE(s.tracking, 0.0);
    }

    void isBlank()
    {
        auto shape = std::make_shared<Shape>(QStringLiteral("R"), RVRect3D{}, RVColor::black, 1.0);
        auto picture = std::make_shared<Picture>(QStringLiteral("P"), RVRect3D{}, QUrl::fromLocalFile("/x.png"),
                                                 MediaCue::Fit::fill, 1.0);
        QVERIFY(slideWith({shape, textBox(QStringLiteral(" "))})->isBlank());
        QVERIFY(!slideWith({shape}, MediaCue::background(QUrl::fromLocalFile("/bg.mov")))->isBlank());
        QVERIFY(!slideWith({picture})->isBlank());
        QVERIFY(!slideWith({textBox(QStringLiteral("가"))})->isBlank());
    }

    void placedByHandIsNeverStoredFalse()
    {
        auto box = textBox(QStringLiteral("x"));
        box->placedByHand = false;
        QVERIFY(!box->isPlacedByHand());
        box->setPlacedByHand(false);
        QVERIFY(!box->placedByHand.has_value());
        QVERIFY(!box->keepsItsPlace());
        box->setPlacedByHand(true);
        QCOMPARE(box->placedByHand, std::optional<bool>(true));
        QVERIFY(box->keepsItsPlace());
        box->setPlacedByHand(false);
        box->captionScale = 0.5;
        QVERIFY(box->keepsItsPlace());
    }

    void ccliIsEmptyCountsEmptyStringsAsPresent()
    {
        CCLIInfo info;
        info.shouldDisplay = true;
        QVERIFY(info.isEmpty());
        info.songTitle = QString();
        QVERIFY(!info.isEmpty());
    }

    void pictureExistsForFilesAndFolders()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("사진.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        auto at = [](const QUrl& url) {
            return Picture(QStringLiteral("P"), RVRect3D{}, url, MediaCue::Fit::fill, 1.0).exists();
        };
        QVERIFY(at(QUrl::fromLocalFile(file)));
        QVERIFY(at(QUrl::fromLocalFile(dir.path())));
        QVERIFY(!at(QUrl::fromLocalFile(dir.filePath(QStringLiteral("없음.png")))));
        QVERIFY(!at(QUrl()));
    }

    void setPlainTextKeepsTheBoxStyle()
    {
        auto box = textBox({StyledRun{QStringLiteral(" "), styleNamed(QStringLiteral("A"))},
                            StyledRun{QStringLiteral("가"), styleNamed(QStringLiteral("B"))}});
        box->setPlainText(QString());
        QCOMPARE(box->runs.size(), 1);
        QCOMPARE(box->runs.first().text, QString());
        QCOMPARE(box->runs.first().style.fontName, QStringLiteral("B"));
    }
};

QTEST_GUILESS_MAIN(tst_SongModel)
#include "tst_SongModel.moc"
