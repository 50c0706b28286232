// The output menu's role rows over display lists: the display labels, the
// note without an extra display, the checkmark on the role's display, the
// rows disabled because the display serves another role, and what choosing a
// row does to the roles.
#include <LiveKit/LiveFixtures.h>
#include <ServiceKit/Control/OutputMenuRows.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::test;
using Rows = OutputMenuRows::Assignments;

namespace {

// Gives the first `count` of three fixed displays, numbered 1 to 3 in list order. The tables below
// rely on that order: screens(2) yields displays 1 and 2, screens(0) an empty list, and a count
// above 3 still yields three because mid() stops at the end.
QList<AvailableScreen> screens(int count)
{
    const QList<AvailableScreen> all{{1, QStringLiteral("내장"), QSizeF(1512.5, 982)},
                                     {2, QStringLiteral("프로젝터"), QSizeF(1920, 1080)},
                                     {3, QStringLiteral("무대"), QSizeF(1280, 720)}};
    return all.mid(0, count);
}

// "1+ 2x 3" per row: + checked (choosing stops), x disabled, plain: choosing
// starts; "?" marks a row whose action does not match its checkmark.
QString describe(const QList<OutputMenuRows::RoleRow>& rows)
{
    // Turns the rows into one string so that a failed comparison shows the whole section at once.
    // For display 2 checked, enabled and set to stop, the word is "2+"; the same row set to start
    // would become "2+?" and match no expected text.
    QStringList words;
    for (const OutputMenuRows::RoleRow& row : rows) {
        QString word = QString::number(row.displayID);
        if (row.isChecked)
            word += QLatin1Char('+');
        if (!row.isEnabled)
            word += QLatin1Char('x');
        // A row that carries the checkmark stops the role; every other row starts it.
        if (row.isChecked != (row.action == OutputMenuRows::Action::stop))
            word += QLatin1Char('?');
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

// Reads a table cell: "-" means the role has no display, and other text is a display number.
// toUInt() gives 0 for text that is not a number, so a mistyped cell becomes display 0 instead of
// an error here.
std::optional<quint32> parse(const QString& value)
{
    return value == u"-" ? std::nullopt : std::optional<quint32>(value.toUInt());
}

} // namespace

Q_DECLARE_METATYPE(OutputRole)

class tst_OutputMenuRows : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the first init(). A default-constructed QSettings takes its location
    // from the organization name, so the name has to be in place before settings are touched.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    // Qt Test calls this before each data row and not just once per test function, so the rows of
    // choosingRows() do not inherit settings from one another.
    void init() { clearSettings(); }

    void labels_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("label");
        // A plain string literal streamed into a QString column is read as UTF-8, so the dash and
        // the multiplication sign must match the label character for character.
        QTest::newRow("HD") << QSizeF(1920, 1080) << "프로젝터 — 1920×1080";
        // Both sides have a fraction of at least one half, so rounding would give 1513×983.
        // Expecting 1512×982 pins the label to cutting the fraction off.
        QTest::newRow("fraction dropped") << QSizeF(1512.5, 982.9) << "프로젝터 — 1512×982";
    }

    void labels()
    {
        QFETCH(QSizeF, size);
        QFETCH(QString, label);
        QCOMPARE(OutputMenuRows::outputScreenLabel(QStringLiteral("프로젝터"), size), label);
    }

    void noExternalDisplay_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("note");
        // The note depends on there being fewer than two displays: it shows for an empty list as
        // well as for a single display, and disappears at two.
        QTest::newRow("none") << 0 << true;
        QTest::newRow("one") << 1 << true;
        QTest::newRow("two") << 2 << false;
    }

    void noExternalDisplay()
    {
        QFETCH(int, count);
        QFETCH(bool, note);
        QCOMPARE(OutputMenuRows::showsNoExternalDisplay(screens(count)), note);
        // The one display is still listed under every role.
        QCOMPARE(OutputMenuRows::roleRows(OutputRole::stage, screens(count), {}).size(), count);
    }

    void roleRows_data()
    {
        // The three role columns hold display numbers or "-" for parse(); the three row columns
        // hold the text describe() must produce for each section, given those same assignments.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("audience");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("broadcast");
        QTest::addColumn<QString>("audienceRows");
        QTest::addColumn<QString>("stageRows");
        QTest::addColumn<QString>("broadcastRows");

        QTest::newRow("nothing open") << 3 << "-"
                                      << "-"
                                      << "-"
                                      << "1 2 3"
                                      << "1 2 3"
                                      << "1 2 3";
        QTest::newRow("one display only") << 1 << "-"
                                          << "-"
                                          << "-"
                                          << "1"
                                          << "1"
                                          << "1";
        // The same display reads differently by section: under the audience, display 2 is checked
        // and stays enabled so that it can be stopped, while under the other two roles it is
        // disabled because it is taken.
        QTest::newRow("audience on 2") << 3 << "2"
                                       << "-"
                                       << "-"
                                       << "1 2+ 3"
                                       << "1 2x 3"
                                       << "1 2x 3";
        QTest::newRow("audience 2, stage 3") << 3 << "2"
                                             << "3"
                                             << "-"
                                             << "1 2+ 3x"
                                             << "1 2x 3+"
                                             << "1 2x 3x";
        // With each display taken, a section keeps just one usable row, its own checked one.
        // Moving a role to another display then needs that display's role to be stopped first.
        QTest::newRow("all three roles") << 3 << "2"
                                         << "3"
                                         << "1"
                                         << "1x 2+ 3x"
                                         << "1x 2x 3+"
                                         << "1+ 2x 3x";
        // The audience is on display 3 but only 1 and 2 are listed. The assignment must neither
        // add a row for display 3 nor check or disable one of the others.
        QTest::newRow("role on a display no longer listed") << 2 << "3"
                                                            << "-"
                                                            << "-"
                                                            << "1 2"
                                                            << "1 2"
                                                            << "1 2";
    }

    void roleRows()
    {
        QFETCH(int, count);
        QFETCH(QString, audience);
        QFETCH(QString, stage);
        QFETCH(QString, broadcast);
        // Filled by position as audience, stage, broadcast. The three members take the same type
        // here, so two swapped arguments would still compile and only show up as wrong rows.
        const Rows assignments{parse(audience), parse(stage), parse(broadcast)};
        QFETCH(QString, audienceRows);
        QFETCH(QString, stageRows);
        QFETCH(QString, broadcastRows);
        // The three calls share the assignments and displays and differ only in the role asked
        // for, since checked and disabled are relative to the section being built.
        QCOMPARE(describe(OutputMenuRows::roleRows(OutputRole::audience, screens(count), assignments)), audienceRows);
        QCOMPARE(describe(OutputMenuRows::roleRows(OutputRole::stage, screens(count), assignments)), stageRows);
        QCOMPARE(describe(OutputMenuRows::roleRows(OutputRole::broadcast, screens(count), assignments)), broadcastRows);
    }

    void choosingRows_data()
    {
        QTest::addColumn<QString>("choices");
        QTest::addColumn<QString>("audience");
        QTest::addColumn<QString>("stage");
        // Holds the display ids whose output was removed, in the order of removal, as the rig's
        // outputs record them.
        QTest::addColumn<QList<quint32>>("removed");

        // "a2" chooses display 2's row under the audience section, "s3" under the stage section.
        QTest::newRow("start the audience") << "a2"
                                            << "2"
                                            << "-" << QList<quint32>{};
        // The second "a2" meets rows built after the first one took effect: row 2 is now checked
        // and carries the stop action, so the audience ends without a display and display 2 is
        // removed.
        QTest::newRow("the checked row stops") << "a2 a2"
                                               << "-"
                                               << "-" << QList<quint32>{2};
        // There is no explicit stop in these choices. Starting the audience on display 3 must
        // itself remove display 2, or the audience would be left on two displays.
        QTest::newRow("the checkmark moves, the earlier window closes") << "a2 a3"
                                                                        << "3"
                                                                        << "-" << QList<quint32>{2};
        // Starting the stage on a free display leaves the audience where it was, so the list of
        // removals stays empty.
        QTest::newRow("stage beside the audience") << "a2 s3"
                                                   << "2"
                                                   << "3" << QList<quint32>{};
    }

    void choosingRows()
    {
        QFETCH(QString, choices);
        LiveRig rig(3);
        // Gives the rig the same three displays the tables use, so the numbers in the choices name
        // rows that exist.
        rig.outputs->screens = screens(3);
        for (const QString& choice : choices.split(QLatin1Char(' '))) {
            // A first letter other than "a" selects the stage section. The broadcast section has
            // no letter of its own and cannot be chosen from this table.
            const OutputRole role = choice.startsWith(u'a') ? OutputRole::audience : OutputRole::stage;
            const quint32 display = choice.mid(1).toUInt();
            // The rows are rebuilt for every choice from the roles' current displays. Rows kept
            // from before the first "a2" would still say start, and the second "a2" would never
            // stop the audience.
            const QList<OutputMenuRows::RoleRow> rows = OutputMenuRows::roleRows(
                role, rig.outputs->screens,
                {rig.live->activeScreenID(), rig.live->stageScreenID(), rig.live->broadcastScreenID()});
            const auto row = std::find_if(rows.begin(), rows.end(), [display](const OutputMenuRows::RoleRow& each) {
                return each.displayID == display;
            });
            // These two checks return from the test when they fail. The first must come before the
            // row is dereferenced; the second keeps a choice from going through a row the menu
            // would have disabled.
            QVERIFY(row != rows.end());
            QVERIFY(row->isEnabled);
            OutputMenuRows::perform(*row, *rig.live);
        }
        QFETCH(QString, audience);
        QFETCH(QString, stage);
        QFETCH(QList<quint32>, removed);
        QCOMPARE(rig.live->activeScreenID(), parse(audience));
        QCOMPARE(rig.live->stageScreenID(), parse(stage));
        // Compares the whole list, so an extra removal, a repeated one or a different order fails
        // as well as a missing one.
        QCOMPARE(rig.outputs->removed, removed);
    }
};

// Runs under a QCoreApplication, without a GUI application; the rows are plain data and need no
// window. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(tst_OutputMenuRows)
#include "tst_OutputMenuRows.moc"
