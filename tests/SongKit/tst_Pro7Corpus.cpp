// The ProPresenter 7 songs of the shared corpus, written by ProPresenter
// itself, open with their titles, groups, slides and lyrics.
#include "Pro7Fixtures.h"

#include <SongKit/Model/TextElement.h>

#include <Support/TestSupport.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

// Loads real presentation files through Pro7Importer::song and compares the resulting songs with a
// table of expectations. Each row gives the file, title, group names, slide counts and slide
// texts; the test walks the groups and slides, gathers the same lists and compares them whole, so
// a wrong number or order shows up too. What the songs have in common, such as frame, font and the
// single arrangement, is checked in the test body. The font lookup is shared static state, set
// before the first test and taken back after the last.
class tst_Pro7Corpus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FontAvailability::setLookup(installedFonts(testFontNames)); }
    void cleanupTestCase() { FontAvailability::setLookup({}); }

    void corpusSongs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("groupNames");
        // Runs parallel to groupNames, and the sum is the number of texts: {2, 1} means the first
        // two texts belong to Verse 1 and the third to Verse 2.
        QTest::addColumn<QList<int>>("slidesPerGroup");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Amazing Grace") << "Amazing Grace.pro"
                                       << "Amazing Grace" << QStringList{"Verse 1", "Verse 2"} << QList<int>{2, 1}
                                       << QStringList{
                                              "Amazing grace how sweet the sound\nThat saved a wretch like me",
                                              "I once was lost but now am found\nWas blind but now I see",
                                              "'Twas grace that taught my heart to fear\nAnd grace my fears relieved"};
        QTest::newRow("Stille Nacht") << "Stille Nacht.pro"
                                      << "Stille Nacht" << QStringList{"Strophe"} << QList<int>{1}
                                      << QStringList{QStringLiteral(
                                             "Stille Nacht, heilige Nacht\nAlles schläft, einsam wacht")};
        QTest::newRow("Doxology") << "Doxology.pro"
                                  << "Doxology" << QStringList{"Verse"} << QList<int>{2}
                                  << QStringList{
                                         "Praise God from whom all blessings flow\nPraise Him all creatures here below",
                                         "Praise Him above ye heavenly host\nPraise Father Son and Holy Ghost"};
        // Letters outside ASCII occur in the path, the title and the lyrics, so each of these has
        // to survive its own decoding.
        QTest::newRow("Café Über Test") << QStringLiteral("Café Über Test.pro") << QStringLiteral("Café Über Test")
                                        << QStringList{"Vers"} << QList<int>{1}
                                        << QStringList{
                                               QStringLiteral("Zeile mit Umlauten: ä ö ü ß\nWeitere Zeile: é è à")};
    }
    void corpusSongs()
    {
        VESPERON_REQUIRE_CORPUS();
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QStringList, groupNames);
        QFETCH(QList<int>, slidesPerGroup);
        QFETCH(QStringList, texts);
        const QUrl url = QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro7/") + file));
        const SongPtr song = Pro7Importer::song(url);
        QCOMPARE(song->title(), title);
        QCOMPARE(song->fileURL, std::optional(url));
        QCOMPARE(song->authoredSize, QSizeF(1920, 1080));
        QStringList names;
        QList<int> counts;
        for (const SlideGroupPtr& group : song->groups) {
            names << group->name;
            counts << int(group->slides.size());
        }
        QCOMPARE(names, groupNames);
        QCOMPARE(counts, slidesPerGroup);
        QStringList slideTexts;
        for (const SlidePtr& slide : song->slides()) {
            slideTexts << slide->combinedText();
            QVERIFY(slide->isEnabled);
            QCOMPARE(slide->backgroundColor, RVColor::black);
            // Checked before first(), which must not be called on an empty list.
            QCOMPARE(slide->textElements().size(), 1);
            const TextElementPtr text = slide->textElements().first();
            // The extra parentheses keep the preprocessor from splitting the braced initialiser
            // into several macro arguments at its commas.
            QCOMPARE(text->frame, (RVRect3D{150, 100, 0, 1620, 880}));
            QCOMPARE(text->verticalAlignment, VerticalAlignment::middle);
            QCOMPARE(text->opacity, 1.0);
            QCOMPARE(text->style().fontName, QStringLiteral("HelveticaNeue"));
            QCOMPARE(text->style().pointSize, 42.0);
            QCOMPARE(text->style().color, (RVColor{1, 1, 1, 1}));
            QCOMPARE(text->style().alignment, 1);
        }
        QCOMPARE(slideTexts, texts);
        // Every song plays its groups in file order in its one arrangement.
        QCOMPARE(song->arrangements.size(), 1);
        QCOMPARE(song->arrangements[0].name, QStringLiteral("normal"));
        // An arrangement refers to groups by uuid, not by name or position, so the expected list
        // is built from the loaded groups.
        QStringList groupIDs;
        for (const SlideGroupPtr& group : song->groups)
            groupIDs << group->uuid;
        QCOMPARE(song->arrangements[0].groupIDs, groupIDs);
        QVERIFY(song->ccli.isEmpty());
    }

    void corpusEmptyFile()
    {
        VESPERON_REQUIRE_CORPUS();
        const QUrl url = QUrl::fromLocalFile(test::corpusFile(QStringLiteral("pro7/_empty.pro")));
        try {
            Pro7Importer::song(url);
            // Reached only if the importer does not throw; QFAIL then ends the test as failed.
            QFAIL("no error");
        } catch (const Pro7Importer::Error& e) {
            QCOMPARE(e.errorCase(), Pro7Importer::Error::Case::empty);
            QCOMPARE(e.description(), QStringLiteral("_empty.pro: 빈 파일입니다"));
        }
    }
};

// A QCoreApplication is created but no GUI application, so nothing here may depend on Qt's font
// database.
QTEST_GUILESS_MAIN(tst_Pro7Corpus)
#include "tst_Pro7Corpus.moc"
