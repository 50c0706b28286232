/*
 * Runs an undo history through short edit scripts and checks the song that comes out and the steps
 * left in both directions. run() plays the part of the live controller: it records the song before
 * it changes the notes, and decodes a returned snapshot into a new song. Because undo and redo are
 * handed the current song, the history can keep it for the opposite direction. The tests after the
 * table cover the cap on steps, clearing, and a song that has no encoded form.
 */
#include "LiveFixtures.h"

#include <LiveKit/Editor/DocumentUndo.h>
#include <SongKit/Model/SongCodec.h>

#include <QTest>

#include <cmath>

using namespace vesperon;
using namespace vesperon::test;

class tst_DocumentUndo : public QObject {
    Q_OBJECT

private:
    // The state of the song: its notes, "-" for none.
    static QString stateOf(const Song& song) { return song.notes.value_or(QStringLiteral("-")); }

    // Runs "e:X" (record, then set the notes to X), "u" (undo) and "r" (redo),
    // restoring returned snapshots as the live controller does.
    static SongPtr run(DocumentUndo& history, SongPtr song, const QString& script)
    {
        // Empty parts are skipped, so an empty script does nothing and a trailing space does no
        // harm.
        for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
            // The prefix is two characters long, so "e:A" sets the notes to "A".
            if (word.startsWith(u"e:")) {
                // Recording comes before the change, so the snapshot holds the state to go back
                // to. Recorded afterwards, undo would return the notes just set.
                history.record(*song);
                song->notes = word.mid(2);
                continue;
            }
            // A word that is neither an edit nor "u" counts as a redo, so a misspelt word is not
            // reported. Passing the current song matters: in "e:A u r" the state A was not
            // recorded by an edit, and redo can return it because undo was given it.
            const std::optional<QByteArray> snapshot = word == u"u" ? history.undo(*song) : history.redo(*song);
            if (snapshot)
                song = SongCodec::decode(*snapshot);
        }
        // After an undo or redo this may be another object than the one passed in, so callers must
        // go on with the returned song.
        return song;
    }

private slots:
    void sequences_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<bool>("canRedo");
        QTest::addColumn<int>("undoSteps");
        QTest::addColumn<int>("redoSteps");

        QTest::newRow("fresh history") << ""
                                       << "-" << false << false << 0 << 0;
        QTest::newRow("undo on a fresh history") << "u"
                                                 << "-" << false << false << 0 << 0;
        QTest::newRow("redo on a fresh history") << "r"
                                                 << "-" << false << false << 0 << 0;
        QTest::newRow("one edit") << "e:A"
                                  << "A" << true << false << 1 << 0;
        QTest::newRow("edit, undo") << "e:A u"
                                    << "-" << false << true << 0 << 1;
        QTest::newRow("edit, undo, redo") << "e:A u r"
                                          << "A" << true << false << 1 << 0;
        // The edits record none, A and B. Two undos lead from C through B to A, and the redo
        // returns to B: two steps remain behind it and C ahead.
        QTest::newRow("undo, undo, redo") << "e:A e:B e:C u u r"
                                          << "B" << true << true << 2 << 1;
        // At B two steps lie behind. Editing to D records B as the third and discards C, which no
        // longer follows from the current state.
        QTest::newRow("new edit drops redo") << "e:A e:B e:C u u r e:D"
                                             << "D" << true << false << 3 << 0;
        // The third undo finds nothing and leaves the song and the two redo steps as they are.
        QTest::newRow("undo past the start") << "e:A e:B u u u"
                                             << "-" << false << true << 0 << 2;
        QTest::newRow("redo past the end") << "e:A e:B u u r r r"
                                           << "B" << true << false << 2 << 0;
    }

    void sequences()
    {
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(bool, canUndo);
        QFETCH(bool, canRedo);
        QFETCH(int, undoSteps);
        QFETCH(int, redoSteps);

        DocumentUndo history;
        const SongPtr song = run(history, songOfSlides(2), script);
        QCOMPARE(stateOf(*song), state);
        QCOMPARE(history.canUndo(), canUndo);
        QCOMPARE(history.canRedo(), canRedo);
        QCOMPARE(history.undoCount(), undoSteps);
        QCOMPARE(history.redoCount(), redoSteps);
    }

    void keepsTheNewestFiftySteps()
    {
        DocumentUndo history;
        QString script;
        // One edit more than the limit. The recorded states are none, then 1 to 50, so the first
        // one has to go.
        for (int i = 1; i <= 51; ++i)
            script += QStringLiteral("e:%1 ").arg(i);
        SongPtr song = run(history, songOfSlides(1), script);
        QCOMPARE(history.undoCount(), DocumentUndo::limit);
        // Ten more undos than there are steps: the first fifty lead from 51 back to 1, the rest
        // change nothing.
        for (int i = 0; i < 60; ++i)
            song = run(history, song, QStringLiteral("u"));
        // The state before the first edit is gone; the oldest kept is after it.
        QCOMPARE(stateOf(*song), QStringLiteral("1"));
        QCOMPARE(history.redoCount(), DocumentUndo::limit);
    }

    void clearForgetsBothStacks()
    {
        DocumentUndo history;
        // Leaves one step in each direction, so clearing has something to remove from both.
        run(history, songOfSlides(1), QStringLiteral("e:A e:B u"));
        QVERIFY(history.canUndo() && history.canRedo());
        history.clear();
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
        SongPtr song = songOfSlides(1);
        QVERIFY(!history.undo(*song));
        QVERIFY(!history.redo(*song));
    }

    void songThatCannotBeEncodedIsAnEmptyStep()
    {
        DocumentUndo history;
        const SongPtr song = songOfSlides(1);
        song->authoredSize = QSizeF(std::nan(""), 1080);
        history.record(*song);
        QVERIFY(history.canUndo());
        const std::optional<QByteArray> snapshot = history.undo(*song);
        // The step exists but has no bytes. A caller must tell this empty snapshot from the
        // missing one that means nothing to undo.
        QVERIFY(snapshot);
        QVERIFY(snapshot->isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_DocumentUndo)
#include "tst_DocumentUndo.moc"
