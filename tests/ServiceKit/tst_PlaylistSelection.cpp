// Row clicks on a playlist's entries: Ctrl toggles, Shift spans from the
// anchor and replaces the selection, a lost anchor makes a plain click.
#include <ServiceKit/Playlists/PlaylistSelection.h>

#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

namespace {

// Entries A…F; F is in no playlist shown.
QUuid idOf(QChar letter)
{
    // The letter's code fills the first field, so the same letter gives the same id on each call.
    // The tests can compare ids without keeping any.
    return QUuid(uint(letter.unicode()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
}

QList<QUuid> order(const QString& letters)
{
    QList<QUuid> ids;
    for (QChar letter : letters)
        ids << idOf(letter);
    return ids;
}

QString letters(const QSet<QUuid>& ids)
{
    // A set has no order, so the letters are tried from A to F and the text comes out sorted. F is
    // included so that an entry foreign to the playlist would show up; ids outside these six are
    // dropped.
    QString text;
    for (QChar letter : QStringLiteral("ABCDEF"))
        if (ids.contains(idOf(letter)))
            text += letter;
    return text;
}

} // namespace

class tst_PlaylistSelection : public QObject {
    Q_OBJECT

private slots:
    void select_data()
    {
        // Clicks on rows of [A…E]: the row letter, "^" for Ctrl, "+" for Shift,
        // "0" for selectOnly(none), "F" a row of another playlist.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("anchor");
        // One character per click: "1" or "0" for what select() returned, "-" for a
        // selectOnly(none). A click handled as a plain one returns true; Ctrl clicks and Shift
        // spans return false.
        QTest::addColumn<QString>("results");

        QTest::newRow("plain") << QStringList{"C"} << "C"
                               << "C"
                               << "1";
        QTest::newRow("shift spans back") << QStringList{"C", "+A"} << "ABC"
                                          << "C"
                                          << "10";
        // The second span starts from C again and replaces A to C with C to E. Had the anchor
        // followed the click to A, the result would be A to E.
        QTest::newRow("shift re-spans from the anchor") << QStringList{"C", "+A", "+E"} << "CDE"
                                                        << "C"
                                                        << "100";
        QTest::newRow("ctrl adds") << QStringList{"C", "+E", "^B"} << "BCDE"
                                   << "B"
                                   << "100";
        // The second Ctrl click takes B out of the selection but leaves the anchor on it, so an
        // anchor need not be selected.
        QTest::newRow("ctrl removes, anchor stays on it") << QStringList{"C", "+E", "^B", "^B"} << "CDE"
                                                          << "B"
                                                          << "1000";
        // Continues the row above: the span runs from the unselected anchor B to E and so brings B
        // back into the selection.
        QTest::newRow("shift after a removing ctrl") << QStringList{"C", "+E", "^B", "^B", "+E"} << "BCDE"
                                                     << "B"
                                                     << "10000";
        // Ctrl wins over Shift. The first click adds D to C and moves the anchor to D; the second
        // removes C and moves the anchor to C. A span would have given C and D.
        QTest::newRow("ctrl-shift toggles") << QStringList{"C", "^+D", "^+C"} << "D"
                                            << "C"
                                            << "100";
        QTest::newRow("shift without anchor") << QStringList{"+D"} << "D"
                                              << "D"
                                              << "1";
        QTest::newRow("shift after selectOnly none") << QStringList{"B", "0", "+D"} << "D"
                                                     << "D"
                                                     << "1-1";
        // F is not among the rows, yet Ctrl selects it and makes it the anchor. Shift then cannot
        // find F in the order, so the click on D counts as plain, replaces the selection and
        // returns true.
        QTest::newRow("anchor lost from the order") << QStringList{"^F", "+D"} << "D"
                                                    << "D"
                                                    << "01";
        // "~" adds the Alt modifier. The click still replaces the selection and returns true like
        // a plain one.
        QTest::newRow("alt is ignored") << QStringList{"B", "~D"} << "D"
                                        << "D"
                                        << "11";
    }
    void select()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, selected);
        QFETCH(QString, anchor);
        QFETCH(QString, results);

        PlaylistSelection selection;
        QString got;
        for (const QString& click : clicks) {
            if (click == QLatin1String("0")) {
                selection.selectOnly(std::nullopt);
                QVERIFY(selection.itemIDs().isEmpty());
                // Selecting none must clear the anchor too, or a later Shift click would span from
                // a row the user no longer sees as chosen.
                QCOMPARE(selection.anchor(), std::nullopt);
                got += QLatin1Char('-');
                continue;
            }
            Qt::KeyboardModifiers modifiers;
            if (click.contains(QLatin1Char('^')))
                modifiers |= Qt::ControlModifier;
            if (click.contains(QLatin1Char('+')))
                modifiers |= Qt::ShiftModifier;
            if (click.contains(QLatin1Char('~')))
                modifiers |= Qt::AltModifier;
            // The last character is the row letter and those before it are modifier marks, so
            // "^+D" is Ctrl and Shift on D. The order passed is A to E, without F.
            got += selection.select(idOf(click.back()), modifiers, order(QStringLiteral("ABCDE"))) ? '1' : '0';
        }
        QCOMPARE(letters(selection.itemIDs()), selected);
        QCOMPARE(selection.anchor(), std::optional<QUuid>(idOf(anchor.at(0))));
        QCOMPARE(got, results);
    }

    void signalsOnlyOnChange()
    {
        PlaylistSelection selection;
        QSignalSpy ids(&selection, &PlaylistSelection::itemIDsChanged);
        QSignalSpy anchor(&selection, &PlaylistSelection::anchorChanged);
        selection.select(idOf('A'), {}, order(QStringLiteral("AB")));
        // Selects the same entry again, and setItemIDs() below hands over an equal set. Neither
        // changes anything, so both counts stay at the one signal from the first click.
        selection.select(idOf('A'), {}, order(QStringLiteral("AB")));
        selection.setItemIDs({idOf('A')});
        QCOMPARE(ids.count(), 1);
        QCOMPARE(anchor.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_PlaylistSelection)
#include "tst_PlaylistSelection.moc"
