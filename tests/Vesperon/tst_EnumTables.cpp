// Every enum the program stores or shows by name: each case reads back from its
// word, no two cases share a word or a label, and a word no table has is none.
#include <Backup/BackupPlan.h>
#include <MediaKit/Audio/AudioEngine.h>
#include <MediaKit/MediaBin/MediaShelf.h>
#include <RenderKit/Broadcast/BroadcastStyle.h>
#include <RenderKit/Captions/CaptionPriority.h>
#include <RenderKit/Clock/ClockState.h>
#include <RenderKit/Clock/MessageState.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <SongKit/Model/TextTemplate.h>
#include <SongKit/Values/MediaCue.h>

#include <QSet>
#include <QTest>

using namespace vesperon;

namespace {

// Runs check over each table; a failed check names its table.
template <typename Check> void forEachTable(Check&& check)
{
    // Only tables named in this list are covered by the two tests that loop. The tables differ in
    // type, so the check must be a generic callable.
    check("MediaCueKinds", MediaCueKinds::table);
    check("EndBehaviors", EndBehaviors::table);
    check("Fits", Fits::table);
    check("MediaShelves", MediaShelves::table);
    check("RepeatModes", RepeatModes::table);
    check("BackupTriggers", BackupTriggers::table);
    check("Corners", Corners::table);
    check("ZeroBehaviors", ZeroBehaviors::table);
    check("MessageStyles", MessageStyles::table);
    check("MessageDestinations", MessageDestinations::table);
    check("CaptionPriorities", CaptionPriorities::table);
    // The three tables of BroadcastStyles are checked one by one, so a word may stand in more than
    // one of them.
    check("BroadcastStyles keys", BroadcastStyles::keyTable);
    check("BroadcastStyles positions", BroadcastStyles::positionTable);
    check("BroadcastStyles sizes", BroadcastStyles::sizeTable);
    check("TextTemplateAlignments", TextTemplateAlignments::table);
    check("Themes", Themes::table);
}

} // namespace

class tst_EnumTables : public QObject {
    Q_OBJECT

private slots:
    void everyCaseRoundTrips()
    {
        // A failed QVERIFY2 returns from this lambda, not from the test, so the tables after it
        // are still checked.
        forEachTable([](const char* name, const auto& table) {
            // Both sets start empty for each table: words and labels must be unique within a
            // table, not across tables.
            QSet<QString> words;
            QSet<QString> labels;
            for (const auto& c : table.cases()) {
                const QString word = table.word(c.value);
                const QString label = table.label(c.value);
                // A case may lack its word or its label, but not both.
                QVERIFY2(!word.isEmpty() || !label.isEmpty(), name);
                if (!word.isEmpty()) {
                    // The round trip: Fit::actualSize gives "actualSize", and reading that word
                    // must give Fit::actualSize again.
                    QVERIFY2(table.fromWord(word) == c.value, qPrintable(QString::fromLatin1(name) + u' ' + word));
                    // Looked up before the insert, so the second of two cases with one word fails.
                    // Empty words never get here and so don't count as duplicates.
                    QVERIFY2(!words.contains(word), qPrintable(QString::fromLatin1(name) + u' ' + word));
                    words.insert(word);
                }
                if (!label.isEmpty()) {
                    QVERIFY2(!labels.contains(label), qPrintable(QString::fromLatin1(name) + u' ' + label));
                    labels.insert(label);
                }
            }
            // Compares the number of entries only. The cast gives both sides the type QCOMPARE
            // needs.
            QCOMPARE(table.values().size(), qsizetype(table.cases().size()));
        });
    }

    // Unknown words are no case: callers fall back on their own default.
    void unknownWordsAreNone_data()
    {
        QTest::addColumn<QString>("word");
        // A case may have no word at all, so an empty word must not find such a case.
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("zoom");
        // Matching is exact: neither this row's capital letter nor the next row's leading space
        // may be smoothed over.
        QTest::newRow("other case") << QStringLiteral("Fill");
        QTest::newRow("padded") << QStringLiteral(" fill");
        // Labels are for display; fromWord must not search them.
        QTest::newRow("a label") << QStringLiteral("화면 채우기");
    }
    void unknownWordsAreNone()
    {
        QFETCH(QString, word);
        // Five rows against sixteen tables make 80 lookups. The message names the table, the row's
        // name tells the word.
        forEachTable([&word](const char* name, const auto& table) { QVERIFY2(!table.fromWord(word), name); });
    }

    // Stored words and labels as files and settings already hold them.
    void storedWordsAndLabels()
    {
        // Spelled out on purpose: the round trip would still pass if a word were renamed in its
        // table, but files that hold the old word would no longer read.
        QCOMPARE(Fits::table.word(MediaCue::Fit::actualSize), QStringLiteral("actualSize"));
        QCOMPARE(Fits::label(MediaCue::Fit::stretch), QStringLiteral("비율 무시하고 늘이기"));
        QCOMPARE(EndBehaviors::table.fromWord(QStringLiteral("holdLastFrame")), MediaCue::EndBehavior::holdLastFrame);
        QCOMPARE(MediaShelves::folderName(MediaShelf::audio), QStringLiteral("음악"));
        QCOMPARE(RepeatModes::label(AudioEngine::RepeatMode::one), QStringLiteral("한 곡 반복"));
        QCOMPARE(BackupTriggers::table.fromWord(QStringLiteral("onSongSave")), BackupPlan::Trigger::onSongSave);
        QCOMPARE(Corners::label(ClockState::Corner::bottomRight), QStringLiteral("오른쪽 아래"));
        QCOMPARE(ZeroBehaviors::table.word(ClockState::ZeroBehavior::countUp), QStringLiteral("countUp"));
        QCOMPARE(BroadcastStyles::label(BroadcastStyle::Key::transparent), QStringLiteral("투명 (NDI)"));
        QCOMPARE(Themes::table.fromWord(QStringLiteral("night")), SettingsStore::Theme::night);
        // Comparing lists also pins the order of the cases, not just which ones there are.
        QCOMPARE(Fits::allCases(), (QList<MediaCue::Fit>{MediaCue::Fit::fill, MediaCue::Fit::fit,
                                                         MediaCue::Fit::stretch, MediaCue::Fit::actualSize}));
    }
};

// Tables need no widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_EnumTables)
#include "tst_EnumTables.moc"
