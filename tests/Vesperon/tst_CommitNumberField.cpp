/*
 * Feeds text, key presses and focus changes to a CommitNumberField and checks which numbers come
 * out through the callback given to its constructor. The parsing table fixes the rules for signs,
 * commas and blanks, and the field tests build on them: characters are filtered on entry, Return
 * or loss of focus parses and rounds the text, and the callback runs when the result differs from
 * the value held. Until then isEdited() marks text that a value set from outside must not
 * overwrite. The commit tests collect the callback's numbers in a local list, so their count and
 * order are checked too.
 */
#include <Vesperon/Widgets/CommitNumberField.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace vesperon;

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name without that ending, which then runs once per row.
class CommitNumberFieldTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void commitOnReturn_data();
    void commitOnReturn();
    void aPastedThousandsSeparatorKeepsItsThousands();
    void valueFromElsewhereWaitsForTheTyping();
    void returnThenLeavingCommitsOnce();
    void leavingWithoutTypingOnlyShowsTheValue();
    void returnStaysInTheField_data();
    void returnStaysInTheField();
    void onlyANumberEnters_data();
    void onlyANumberEnters();
    void pastedTextIsJudgedWhole_data();
    void pastedTextIsJudgedWhole();
};

// A single comma is ambiguous, and the rows fix how it is settled. With exactly three digits after
// it and one to three before it, not a lone zero, it separates thousands: "1,920" is 1920. With
// one, two or four digits after it, it is a decimal comma: "1,92" and "1,9200" are both 1.92. With
// three digits after a zero, after four digits or after nothing, the text is refused.
void CommitNumberFieldTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("number");
    QTest::newRow("plain") << "12" << true << 12.0;
    QTest::newRow("spaces and tabs at the ends") << " \t12\t " << true << 12.0;
    QTest::newRow("decimal comma") << "2,5" << true << 2.5;
    QTest::newRow("decimal comma, two digits") << "1,92" << true << 1.92;
    QTest::newRow("decimal comma, four digits") << "1,9200" << true << 1.92;
    QTest::newRow("thousands separator") << "1,920" << true << 1920.0;
    QTest::newRow("thousands separator, three digits before") << "999,999" << true << 999999.0;
    QTest::newRow("thousands separator, signed") << "-12,500" << true << -12500.0;
    // A point has no second reading: three digits after it are still decimals.
    QTest::newRow("decimal point before three digits") << "1.920" << true << 1.92;
    QTest::newRow("three digits after a zero: refused") << "0,125" << false << 0.0;
    QTest::newRow("three digits after four: refused") << "1234,567" << false << 0.0;
    QTest::newRow("three digits after nothing: refused") << ",500" << false << 0.0;
    QTest::newRow("negative") << "-2.5" << true << -2.5;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    // parse() takes an exponent although the field does not let one be typed, as the "1e999" row
    // of commitOnReturn_data() shows.
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("trailing letters") << "12px" << false << 0.0;
    QTest::newRow("line break kept, so not a number") << "12\n" << false << 0.0;
    QTest::newRow("too large for a double") << "1e999" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("two signs") << "+-1" << false << 0.0;
    QTest::newRow("full-width digits") << "１２" << false << 0.0;
}

void CommitNumberFieldTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, number);
    const std::optional<double> parsed = CommitNumberField::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    // Refused rows carry 0.0 only to fill the column, and an empty optional must not be
    // dereferenced.
    if (valid)
        QCOMPARE(*parsed, number);
}

// Each row starts a field at value with digits decimals and follows one edit: held is the text
// after typing, shown the text after Return, commits what the callback got. A row with an empty
// list ends with the field showing its old value again.
void CommitNumberFieldTest::commitOnReturn_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<double>>("commits");
    // A tie is rounded away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding half to even
    // would give 2 and -2.
    QTest::newRow("half away from zero") << 0.0 << 0 << "2,5"
                                         << "2,5"
                                         << "3" << QList<double>{3};
    QTest::newRow("negative half") << 0.0 << 0 << "-2.5"
                                   << "-2.5"
                                   << "-3" << QList<double>{-3};
    // Return rounds "1.50" to 1.5, which the field already holds. The text changes back but the
    // callback stays silent, though isEdited() was true before Return.
    QTest::newRow("same after rounding") << 1.5 << 1 << "1.50"
                                         << "1.50"
                                         << "1.5" << QList<double>{};
    // Refused keys leave the selection in place, so the old text survives although all of it was
    // selected.
    QTest::newRow("letters never enter") << 7.0 << 2 << "abc"
                                         << "7.00"
                                         << "7.00" << QList<double>{};
    QTest::newRow("emptied") << 7.0 << 2 << ""
                             << ""
                             << "7.00" << QList<double>{};
    // A lone sign has to be let in, since a negative number starts with it. It is judged at
    // Return, where it is no number.
    QTest::newRow("a lone sign") << 7.0 << 2 << "-"
                                 << "-"
                                 << "7.00" << QList<double>{};
    // Only the "e" is dropped: the keys 1, 9, 9, 9 still enter and make 1999.
    QTest::newRow("an exponent's letter is refused") << 7.0 << 0 << "1e999"
                                                     << "1999"
                                                     << "1999" << QList<double>{1999};
    QTest::newRow("spaces") << 0.0 << 0 << "  12  "
                            << "12"
                            << "12" << QList<double>{12};
    // 0.125 is exact in binary, so this is a true tie and goes up to 0.13.
    QTest::newRow("rounded to two decimals") << 0.0 << 2 << "0.125"
                                             << "0.125"
                                             << "0.13" << QList<double>{0.13};
    QTest::newRow("a thousands separator") << 0.0 << 0 << "1,920"
                                           << "1,920"
                                           << "1920" << QList<double>{1920};
    QTest::newRow("a comma that could be either") << 7.0 << 2 << "0,125"
                                                  << "0,125"
                                                  << "7.00" << QList<double>{};
}

void CommitNumberFieldTest::commitOnReturn()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    QFETCH(QString, shown);
    QFETCH(QList<double>, commits);
    QList<double> committed;
    CommitNumberField field(value, digits, [&committed](double v) { committed << v; });
    QCOMPARE(field.text(), CommitNumberField::displayForm(value, digits));
    field.selectAll();
    // keyClicks sends nothing for an empty string, so the row with no text deletes the selection
    // with Backspace instead.
    if (typed.isEmpty())
        QTest::keyClick(&field, Qt::Key_Backspace);
    else
        QTest::keyClicks(&field, typed);
    QCOMPARE(field.text(), held);
    // Edited means here that the text differs from the display form of the value: after "abc" the
    // field is not edited, with "1.50" for 1.5 it is.
    QCOMPARE(field.isEdited(), held != CommitNumberField::displayForm(value, digits));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(field.text(), shown);
    QCOMPARE(committed, commits);
    QVERIFY(!field.isEdited());
}

// What is typed after the number ("1400 next", a unit, a second point) never
// enters the field, for every number of decimals the editors use; what came
// before it stays and is what Return commits.
void CommitNumberFieldTest::onlyANumberEnters_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");
    QTest::addColumn<double>("committed");
    QTest::newRow("whole: words after the number") << 0 << "1400 next"
                                                   << "1400" << 1400.0;
    QTest::newRow("whole: a unit") << 0 << "72pt"
                                   << "72" << 72.0;
    QTest::newRow("whole: Korean after the number") << 0 << "40픽셀"
                                                    << "40" << 40.0;
    // The second point is dropped and the 5 still enters. 1.25 is a tie at one decimal and is
    // committed as 1.3.
    QTest::newRow("tenths: a second point") << 1 << "1.2.5"
                                            << "1.25" << 1.3;
    QTest::newRow("tenths: a comma, then a point") << 1 << "2,5."
                                                   << "2,5" << 2.5;
    QTest::newRow("hundredths: a sign after digits") << 2 << "3-1"
                                                     << "31" << 31.0;
    QTest::newRow("hundredths: letters before the number") << 2 << "x-0.5"
                                                           << "-0.5" << -0.5;
}

void CommitNumberFieldTest::onlyANumberEnters()
{
    QFETCH(int, digits);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    QFETCH(double, committed);
    QList<double> commits;
    // The start value 9 differs from each row's result, so each row has to commit.
    CommitNumberField field(9, digits, [&commits](double v) { commits << v; });
    field.selectAll();
    // Each character is sent as text, because keyClicks passes characters through Latin-1 and the
    // Korean ones would be lost.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(field.text(), held);
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(commits, QList<double>{committed});
}

// A paste is judged whole: a number with blanks around it enters without
// them; a text that holds more than a number is refused and leaves the field
// as it was.
void CommitNumberFieldTest::pastedTextIsJudgedWhole_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("held");
    QTest::newRow("a number with blanks") << "\t 1280 "
                                          << "1280";
    QTest::newRow("a number with its unit") << "1280px"
                                            << "5";
    QTest::newRow("two numbers") << "12 34"
                                 << "5";
}

void CommitNumberFieldTest::pastedTextIsJudgedWhole()
{
    QFETCH(QString, pasted);
    QFETCH(QString, held);
    CommitNumberField field(5, 0, {});
    field.selectAll();
    // insert() hands over the whole text in one step, as a paste does. Sent key by key, "1280px"
    // would lose its letters and leave 1280.
    field.insert(pasted);
    QCOMPARE(field.text(), held);
}

// "1,920" copied from a document is a width of 1920, never 1.92.
void CommitNumberFieldTest::aPastedThousandsSeparatorKeepsItsThousands()
{
    QList<double> committed;
    // With two decimals 1.92 would fit without rounding, so a comma read as a decimal one would
    // show up here as 1.92.
    CommitNumberField field(1280, 2, [&committed](double v) { committed << v; });
    field.selectAll();
    field.insert(QStringLiteral("1,920"));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(committed, QList<double>{1920});
    QCOMPARE(field.text(), QStringLiteral("1920.00"));
}

// setValue() shows the new value at once while the field is untouched, but leaves typed text
// alone. Return then commits the typed 9 over the 5 that came meanwhile, and neither setValue()
// call reaches the callback.
void CommitNumberFieldTest::valueFromElsewhereWaitsForTheTyping()
{
    QList<double> committed;
    CommitNumberField field(1, 0, [&committed](double v) { committed << v; });
    field.setValue(4);
    QCOMPARE(field.text(), QStringLiteral("4"));
    field.selectAll();
    QTest::keyClicks(&field, QStringLiteral("9"));
    field.setValue(5);
    QCOMPARE(field.text(), QStringLiteral("9"));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(committed, QList<double>{9});
}

// Return and loss of focus both commit. Return ends the edited state, so the loss of focus right
// after it finds nothing to commit and 8 is reported once.
void CommitNumberFieldTest::returnThenLeavingCommitsOnce()
{
    QWidget window;
    QList<double> committed;
    auto* field = new CommitNumberField(
        1, 0, [&committed](double v) { committed << v; }, &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("8"));
    QTest::keyClick(field, Qt::Key_Return);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(committed, QList<double>{8});
    // Leaving after typing commits too.
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("6"));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    QCOMPARE(committed, (QList<double>{8, 6}));
}

// setText() does not count as typing, so commit() only restores the display form. That matters
// because the display drops a digit: 2.25 shows as "2.2" at one decimal, and committing what is
// shown would change the value.
void CommitNumberFieldTest::leavingWithoutTypingOnlyShowsTheValue()
{
    QList<double> committed;
    CommitNumberField field(2.25, 1, [&committed](double v) { committed << v; });
    field.setText(QStringLiteral("stale"));
    field.commit();
    QCOMPARE(field.text(), QStringLiteral("2.2"));
    QVERIFY(committed.isEmpty());
}

// Return belongs to the field, even in a dialog with a default button:
// committing a number (or showing the value again) never closes the dialog.
void CommitNumberFieldTest::returnStaysInTheField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<double>>("committed");
    QTest::newRow("a number") << "7" << QList<double>{7};
    QTest::newRow("no number") << "abc" << QList<double>{};
}

// A QDialog clicks its default button when Return or Enter reaches it, so the field must keep both
// keys for itself. The count of clicks shows whether one got through.
void CommitNumberFieldTest::returnStaysInTheField()
{
    QFETCH(QString, typed);
    QFETCH(QList<double>, committed);
    QDialog dialog;
    QList<double> commits;
    auto* field = new CommitNumberField(
        1, 0, [&commits](double v) { commits << v; }, &dialog);
    auto* done = new QPushButton(QStringLiteral("완료"), &dialog);
    done->move(0, 40);
    done->setDefault(true);
    int clicks = 0;
    connect(done, &QPushButton::clicked, &dialog, [&clicks] { ++clicks; });
    dialog.show();
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    // The keypad's Enter is a key code of its own. After Return the field is no longer edited, so
    // this key adds no second commit.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(commits, committed);
    QCOMPARE(clicks, 0);
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(CommitNumberFieldTest)
#include "tst_CommitNumberField.moc"
