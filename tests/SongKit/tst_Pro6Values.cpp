// The value strings of ProPresenter 6 documents: reading is lenient in exactly
// the documented ways, printing is C-locale and round-trips.
#include <SongKit/ProPresenter/Pro6Values.h>

#include <QTest>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>

using namespace vesperon;

// Checks how value strings are turned into numbers, flags, colours, frames, shadows and sizes, and
// how the values are printed again. Where a test has a companion ending in _data, Qt Test runs
// that first to fill a table and then calls the test once per row. An empty std::optional in an
// expected column means the text has to be refused. Several printing tests feed their output back
// into the reader, so the two sides have to change together. The declarations below make the
// optional types known to Qt's meta-type system, which addColumn and QFETCH rely on.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<RVColor>)
Q_DECLARE_METATYPE(std::optional<RVRect3D>)
Q_DECLARE_METATYPE(std::optional<RVShadow>)

class tst_Pro6Values : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The reader takes the whole text or nothing: a row expects either the number or an empty
    // optional, so 12px does not become 12.
    void number_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("integer") << QByteArray("1280") << std::optional<double>(1280);
        QTest::newRow("fraction") << QByteArray("1280.5") << std::optional<double>(1280.5);
        QTest::newRow("exponent") << QByteArray("1e3") << std::optional<double>(1000);
        QTest::newRow("signed") << QByteArray("-0.25") << std::optional<double>(-0.25);
        QTest::newRow("plus") << QByteArray("+2") << std::optional<double>(2);
        QTest::newRow("hex float") << QByteArray("0x1p3") << std::optional<double>(8);
        QTest::newRow("empty") << QByteArray("") << std::optional<double>();
        // strtod skips white space before a number, so a reader that simply forwarded the text
        // would return 12 here; this row and the tab row require a refusal.
        QTest::newRow("leading space") << QByteArray(" 12") << std::optional<double>();
        QTest::newRow("leading tab") << QByteArray("\t12") << std::optional<double>();
        QTest::newRow("trailing space") << QByteArray("12 ") << std::optional<double>();
        QTest::newRow("unit") << QByteArray("12px") << std::optional<double>();
        QTest::newRow("comma decimal") << QByteArray("1,5") << std::optional<double>();
        QTest::newRow("word") << QByteArray("abc") << std::optional<double>();
        // Not finite: never a number the song could hold.
        QTest::newRow("nan") << QByteArray("nan") << std::optional<double>();
        QTest::newRow("NAN") << QByteArray("NAN") << std::optional<double>();
        QTest::newRow("inf") << QByteArray("inf") << std::optional<double>();
        QTest::newRow("-infinity") << QByteArray("-infinity") << std::optional<double>();
        // The largest finite double is about 1.8e308, so strtod turns this into infinity, and an
        // infinite result counts as no number.
        QTest::newRow("overflow") << QByteArray("1e999") << std::optional<double>();
    }
    void number()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(Pro6Values::parseNumber(std::string_view(text.constData(), size_t(text.size()))), expected);
    }

    // Short plain decimals take a quicker path than other numbers: each must
    // read to the very double strtod gives (sign of zero and rounding included),
    // and the forms just outside that path must read as before.
    void decimalsReadAsStrtodDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << QByteArray("0");
        // Zero and minus zero compare equal with == and differ in the sign bit alone, so this row
        // depends on the test comparing bits.
        QTest::newRow("minus zero") << QByteArray("-0");
        QTest::newRow("minus zero point zero") << QByteArray("-0.0");
        QTest::newRow("tenth") << QByteArray("0.1");
        QTest::newRow("sum of tenths") << QByteArray("0.30000000000000004");
        // The value lies exactly between the doubles 9007199254740992 and 9007199254740994; the
        // tie goes to the even significand, which is the lower one.
        QTest::newRow("2^53 + 1, rounds to even") << QByteArray("9007199254740993");
        // The midpoint between 1 and the next double is 1 + 2^-53, whose digits go on after these.
        // The text stops just short of it and reads as 1.0; rounding the late digits early could
        // tip it upwards.
        QTest::newRow("halfway digits") << QByteArray("1.00000000000000011102230246251565");
        QTest::newRow("leading zeros") << QByteArray("000012.5000");
        QTest::newRow("thirty digits") << QByteArray("123456789012345678901234567890");
        QTest::newRow("thirty-one digits") << QByteArray("1234567890123456789012345678901");
        QTest::newRow("tiny") << QByteArray("0.0000000000000000000000000001");
        QTest::newRow("point without fraction") << QByteArray("1.");
        QTest::newRow("fraction without integer") << QByteArray(".5");
        QTest::newRow("minus fraction without integer") << QByteArray("-.5");
        QTest::newRow("colour part") << QByteArray("0.9960784316062927");
        QTest::newRow("fifteen digits") << QByteArray("999999999999999");
        // Fifteen digits stay below 2^53, but here doubles are already 2 apart: the odd integer is
        // a tie between 9999999999999998 and 10000000000000000 and becomes the latter.
        QTest::newRow("sixteen digits") << QByteArray("9999999999999999");
        QTest::newRow("fifteen fraction digits") << QByteArray("0.123456789012345");
        QTest::newRow("fifteen digits, point inside") << QByteArray("-12345678.9012345");
        QTest::newRow("sixteen digits, point inside") << QByteArray("1234567.890123456");
    }

    // Every place of the decimal point in decimals of up to sixteen digits,
    // across the quick path's edge, reads bit for bit as strtod reads it.
    void decimalSweepReadsAsStrtodDoes()
    {
        const QByteArray digits("7320508075688772935");
        for (int length = 1; length <= 16; ++length) {
            // A point of 0 leaves an integer, and a point inside the digits is inserted there.
            // When point equals length, "0." goes in after the first digit, so 732 becomes 70.32;
            // a single digit stays as it is.
            for (int point = 0; point <= length; ++point) {
                for (const bool negative : {false, true}) {
                    QByteArray text = digits.left(length);
                    if (point > 0 && point < length)
                        text.insert(point, '.');
                    else if (point == length && length > 1)
                        text.insert(1, "0.");
                    if (negative)
                        text.prepend('-');
                    // strtod reads by LC_NUMERIC, so the reference is right only while the process
                    // locale uses a decimal point.
                    const double expected = std::strtod(text.constData(), nullptr);
                    const std::optional<double> read =
                        Pro6Values::parseNumber(std::string_view(text.constData(), size_t(text.size())));
                    // No data row names the failing case, so the text itself is the message. The
                    // macro returns on failure, which keeps the next line from dereferencing an
                    // empty optional.
                    QVERIFY2(read, text.constData());
                    QVERIFY2(std::bit_cast<quint64>(*read) == std::bit_cast<quint64>(expected), text.constData());
                }
            }
        }
    }
    void decimalsReadAsStrtodDoes()
    {
        QFETCH(QByteArray, text);
        char* end = nullptr;
        const double expected = std::strtod(text.constData(), &end);
        // Makes sure strtod used up the whole text; otherwise the reference would be the value of
        // a leading part.
        QCOMPARE(end, text.constData() + text.size());
        const std::optional<double> read =
            Pro6Values::parseNumber(std::string_view(text.constData(), size_t(text.size())));
        QVERIFY(read);
        // Bit for bit: QCOMPARE on doubles is fuzzy.
        QCOMPARE(std::bit_cast<quint64>(*read), std::bit_cast<quint64>(expected));
    }

    // With a decimal comma in force, strtod would stop at the point in 0.5 and return 0, and
    // printf would write 0,500000. Both directions have to ignore that setting.
    void numbersIgnoreTheProcessLocale()
    {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied before the locale is changed.
        const QByteArray saved = previous ? QByteArray(previous) : QByteArray("C");
        // A failed setlocale returns null and leaves the locale as it was, so the French name is
        // tried only after the German one fails, and skipping needs no restore.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
            QSKIP("no locale with a decimal comma installed");
        QCOMPARE(Pro6Values::parseNumber("0.5"), std::optional<double>(0.5));
        QCOMPARE(Pro6Values::fixedSix(0.5), QStringLiteral("0.500000"));
        std::setlocale(LC_NUMERIC, saved.constData());
    }

    void integer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("digits") << QByteArray("42") << std::optional<qint64>(42);
        QTest::newRow("minus") << QByteArray("-7") << std::optional<qint64>(-7);
        QTest::newRow("plus") << QByteArray("+3") << std::optional<qint64>(3);
        QTest::newRow("max") << QByteArray("9223372036854775807") << std::optional<qint64>(INT64_MAX);
        // One more than 2^63 - 1: an overflowing value is refused, not clamped to the maximum.
        QTest::newRow("beyond 64 bits") << QByteArray("9223372036854775808") << std::optional<qint64>();
        QTest::newRow("fraction") << QByteArray("1.0") << std::optional<qint64>();
        QTest::newRow("space") << QByteArray(" 1") << std::optional<qint64>();
        QTest::newRow("sign only") << QByteArray("-") << std::optional<qint64>();
        // Taking off the plus and parsing the rest as a signed number would give -1, so a second
        // sign must not slip through that way.
        QTest::newRow("two signs") << QByteArray("+-1") << std::optional<qint64>();
        QTest::newRow("empty") << QByteArray("") << std::optional<qint64>();
        QTest::newRow("word") << QByteArray("middle") << std::optional<qint64>();
    }
    void integer()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(Pro6Values::parseInteger(std::string_view(text.constData(), size_t(text.size()))), expected);
    }

    // Just the two lower-case words count. Other spellings give an empty optional rather than
    // false, so a caller can tell an unreadable flag from one that is off.
    void boolean_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("true") << QByteArray("true") << std::optional<bool>(true);
        QTest::newRow("false") << QByteArray("false") << std::optional<bool>(false);
        QTest::newRow("True") << QByteArray("True") << std::optional<bool>();
        QTest::newRow("FALSE") << QByteArray("FALSE") << std::optional<bool>();
        QTest::newRow("1") << QByteArray("1") << std::optional<bool>();
        QTest::newRow("padded") << QByteArray(" true") << std::optional<bool>();
    }
    void boolean()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<bool>, expected);
        QCOMPARE(Pro6Values::parseBool(std::string_view(text.constData(), size_t(text.size()))), expected);
    }

    // The rows fit one rule: the text is cut at spaces, pieces that are no numbers drop out, and
    // exactly four numbers must remain.
    void color_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<RVColor>>("expected");
        const std::optional<RVColor> none;
        QTest::newRow("plain") << "1 0.5 0 1" << std::optional<RVColor>(RVColor{1, 0.5, 0, 1});
        QTest::newRow("two spaces") << "1  0.5 0 1" << std::optional<RVColor>(RVColor{1, 0.5, 0, 1});
        QTest::newRow("fifth piece no number") << "1 0.5 0 1 x" << std::optional<RVColor>(RVColor{1, 0.5, 0, 1});
        QTest::newRow("outside 0..1 kept") << "1.5 -1 0 2" << std::optional<RVColor>(RVColor{1.5, -1, 0, 2});
        QTest::newRow("three numbers") << "1 1 1" << none;
        QTest::newRow("commas") << "1,1,1,1" << none;
        QTest::newRow("five numbers") << "1 1 1 1 1" << none;
        QTest::newRow("trailing line break") << "1 1 1 1\n" << none;
        QTest::newRow("tab separated") << "1\t1 1 1" << none;
        QTest::newRow("nan component") << "1 nan 0 1" << none;
        // Dropping inf like the x above would leave 0 0 1 0, a valid colour, so a non-finite piece
        // has to spoil the whole text. The nan row cannot show this, as dropping nan would leave
        // three numbers.
        QTest::newRow("inf component") << "inf 0 0 1 0" << none;
        QTest::newRow("empty") << "" << none;
    }
    void color()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<RVColor>, expected);
        QCOMPARE(Pro6Values::color(text), expected);
    }

    void colorPrinting_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1.0 << "1";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("half") << 0.5 << "0.5";
        // The short whole-number form ends below 1e9: 999999999 prints without a point, while
        // 1000000000 already gets one.
        QTest::newRow("1e9 is not whole here") << 1e9 << "1000000000.0";
        QTest::newRow("below 1e9") << 999999999.0 << "999999999";
        QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
    }
    void colorPrinting()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(Pro6Values::colorString(RVColor{value, 0, 1, 0.5}), expected + QStringLiteral(" 0 1 0.5"));
        QCOMPARE(Pro6Values::color(Pro6Values::colorString(RVColor{value, 0, 1, 0.5})),
                 std::optional<RVColor>(RVColor{value, 0, 1, 0.5}));
    }

    // Frames are read more loosely than colours: braces and commas are optional and white space
    // around the braces does no harm, but exactly five finite numbers are still needed.
    void rect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<RVRect3D>>("expected");
        const std::optional<RVRect3D> frame(RVRect3D{10, 20, 5, 300, 40});
        QTest::newRow("braces") << "{10 20 5 300 40}" << frame;
        QTest::newRow("commas") << "{10, 20, 5, 300, 40}" << frame;
        QTest::newRow("leading space") << " {10 20 5 300 40}" << frame;
        QTest::newRow("trailing line break") << "{10 20 5 300 40}\n" << frame;
        QTest::newRow("no braces") << "10 20 5 300 40" << frame;
        QTest::newRow("junk piece dropped") << "{10 20 x 5 300 40}" << frame;
        QTest::newRow("four numbers") << "{10 20 300 40}" << std::optional<RVRect3D>();
        QTest::newRow("nan field") << "{10 20 nan 300 40}" << std::optional<RVRect3D>();
        QTest::newRow("empty") << "" << std::optional<RVRect3D>();
    }
    void rect()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<RVRect3D>, expected);
        QCOMPARE(Pro6Values::rect(text), expected);
    }

    void rectPrinting()
    {
        // 1e12 is printed as plain digits here, whereas the colour form adds a decimal from 1e9
        // on; the two printers do not share that limit.
        QCOMPARE(Pro6Values::rectString(RVRect3D{10, 20.5, 0, 1e12, -3}),
                 QStringLiteral("{10 20.5 0 1000000000000 -3}"));
        const RVRect3D frame{0.1, 1.0 / 3, 7, 1920, 1080.25};
        QCOMPARE(Pro6Values::rect(Pro6Values::rectString(frame)), std::optional<RVRect3D>(frame));
    }

    // Three parts separated by bars: radius, colour, and the two offsets in braces. One unreadable
    // part makes the whole shadow unreadable.
    void shadow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<RVShadow>>("expected");
        const std::optional<RVShadow> none;
        QTest::newRow("written form") << "5.000000|0 0 0 1|{2.0, -2.0}"
                                      << std::optional<RVShadow>(RVShadow{5, RVColor{0, 0, 0, 1}, QSizeF(2, -2)});
        QTest::newRow("integers") << "4|0 0 0 0.5|{3, 4}"
                                  << std::optional<RVShadow>(RVShadow{4, RVColor{0, 0, 0, 0.5}, QSizeF(3, 4)});
        QTest::newRow("spaced offsets") << "0|0 0 0 0|{ 1 ,\t2 }"
                                        << std::optional<RVShadow>(RVShadow{0, RVColor{0, 0, 0, 0}, QSizeF(1, 2)});
        QTest::newRow("space before radius") << " 5|0 0 0 1|{2, 2}" << none;
        QTest::newRow("three-number colour") << "5|0 0 0|{2, 2}" << none;
        QTest::newRow("one offset") << "5|0 0 0 1|{2}" << none;
        QTest::newRow("two parts") << "5|0 0 0 1" << none;
        QTest::newRow("four parts") << "5|0 0 0 1|{2, 2}|x" << none;
        QTest::newRow("nan radius") << "nan|0 0 0 1|{2, 2}" << none;
    }
    void shadow()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<RVShadow>, expected);
        QCOMPARE(Pro6Values::shadow(text), expected);
    }

    void shadowPrinting()
    {
        // Three number styles meet in one string: six fixed decimals for the radius, the short
        // colour form, and offsets that keep at least one decimal.
        QCOMPARE(Pro6Values::shadowString(RVShadow::standard), QStringLiteral("5.000000|0 0 0 1|{2.0, -2.0}"));
        const RVShadow odd{2.5, RVColor{0.1, 0.2, 0.3, 0.4}, QSizeF(0.125, -7)};
        QCOMPARE(Pro6Values::shadow(Pro6Values::shadowString(odd)), std::optional<RVShadow>(odd));
    }

    void sizePair()
    {
        QCOMPARE(Pro6Values::sizePair("{1920, 1080}"), std::optional<QSizeF>(QSizeF(1920, 1080)));
        // A size of zero is a value of its own and must not be confused with unreadable text.
        QCOMPARE(Pro6Values::sizePair("{0, 0}"), std::optional<QSizeF>(QSizeF(0, 0)));
        QCOMPARE(Pro6Values::sizePair("{1}"), std::optional<QSizeF>());
    }

    // Whole numbers keep their .0, unlike in colours, where 1.0 prints as 1.
    void decimalText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("five") << 5.0 << "5.0";
        QTest::newRow("one") << 1.0 << "1.0";
        QTest::newRow("negative") << -2.0 << "-2.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("zero") << 0.0 << "0.0";
    }
    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(Pro6Values::decimalText(value), expected);
    }

    void decimalTextRoundTripsLargeAndSmall()
    {
        // These magnitudes may be printed with an exponent, so the check accepts a point or an e;
        // what counts is that the reader returns the same value.
        for (const double value : {1e20, -3.5e-9, 123456789012345.0, 1e-4}) {
            const QByteArray text = Pro6Values::decimalText(value).toLatin1();
            QVERIFY2(text.contains('.') || text.contains('e'), text.constData());
            QCOMPARE(Pro6Values::parseNumber(std::string_view(text.constData(), size_t(text.size()))),
                     std::optional<double>(value));
        }
    }

    void printfForms()
    {
        QCOMPARE(Pro6Values::fixedSix(0.5), QStringLiteral("0.500000"));
        QCOMPARE(Pro6Values::fixedNone(1280.4), QStringLiteral("1280"));
        QCOMPARE(Pro6Values::fixedNone(1080), QStringLiteral("1080"));
    }
};

// Runs without an application object, which plain conversions do not need. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(tst_Pro6Values)
#include "tst_Pro6Values.moc"
