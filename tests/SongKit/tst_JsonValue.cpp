// The JSON parser under every stored file: string values keep every
// character they hold, a leading U+FEFF included; only the document's own
// byte-order mark is skipped. Numbers keep an integer that fits and the sign
// of a zero; a number past a double's range is refused, one too small reads
// as zero.
#include <Platform/Json/JsonValue.h>

#include <QTest>

#include <cmath>
#include <optional>

using namespace vesperon;

class tst_JsonValue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stringsKeepALeadingZeroWidthNoBreakSpace_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        const QString text = QStringLiteral("\uFEFF주");
        QTest::newRow("raw") << QByteArray("[\"\xEF\xBB\xBF\xEC\xA3\xBC\"]") << text;
        QTest::newRow("escaped") << QByteArray("[\"\\ufeff\xEC\xA3\xBC\"]") << text;
        QTest::newRow("after the document's byte-order mark")
            << QByteArray("\xEF\xBB\xBF[\"\xEF\xBB\xBF\xEC\xA3\xBC\"]") << text;
        QTest::newRow("alone") << QByteArray("[\"\xEF\xBB\xBF\"]") << QStringLiteral("\uFEFF");
        QTest::newRow("inside") << QByteArray("[\"a\xEF\xBB\xBF\"]") << QStringLiteral("a\uFEFF");
    }
    void stringsKeepALeadingZeroWidthNoBreakSpace()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const JsonValue value = JsonValue::parse(json);
        QCOMPARE(value.array().size(), std::size_t(1));
        QCOMPARE(value.array().front().string(), expected);
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("integer"); // -1: none kept
        QTest::addColumn<bool>("negativeSign");
        QTest::addColumn<QString>("problem"); // empty: read
        QTest::addColumn<qsizetype>("offset");
        QTest::newRow("whole") << QByteArray("42") << 42.0 << qint64(42) << false << QString() << qsizetype(0);
        QTest::newRow("negative zero") << QByteArray("-0") << 0.0 << qint64(0) << true << QString() << qsizetype(0);
        QTest::newRow("past a double's precision") << QByteArray("9007199254740993") << 9007199254740992.0
                                                   << qint64(9007199254740993) << false << QString() << qsizetype(0);
        QTest::newRow("past 64 bits") << QByteArray("12345678901234567890") << 12345678901234567890.0 << qint64(-1)
                                      << false << QString() << qsizetype(0);
        QTest::newRow("fraction") << QByteArray("-1.5E+3") << -1500.0 << qint64(-1) << true << QString()
                                  << qsizetype(0);
        QTest::newRow("too small") << QByteArray("-1e-400") << 0.0 << qint64(-1) << true << QString() << qsizetype(0);
        QTest::newRow("too large") << QByteArray("1e400") << 0.0 << qint64(-1) << false
                                   << QStringLiteral("숫자가 너무 큽니다") << qsizetype(1);
        QTest::newRow("leading zero") << QByteArray("01") << 0.0 << qint64(-1) << false << QStringLiteral("배열")
                                      << qsizetype(-1);
        QTest::newRow("no digit after the point")
            << QByteArray("1.") << 0.0 << qint64(-1) << false << QStringLiteral("잘못된 숫자입니다") << qsizetype(3);
        QTest::newRow("sign alone") << QByteArray("-") << 0.0 << qint64(-1) << false
                                    << QStringLiteral("잘못된 숫자입니다") << qsizetype(2);
    }
    void numbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QFETCH(qint64, integer);
        QFETCH(bool, negativeSign);
        QFETCH(QString, problem);
        QFETCH(qsizetype, offset);
        try {
            const JsonValue parsed = JsonValue::parse("[" + text + "]");
            QVERIFY2(problem.isEmpty(), "read a number that should be refused");
            const JsonValue::Number number = parsed.array().front().number();
            QCOMPARE(number.value, value);
            QCOMPARE(number.integer, integer < 0 ? std::nullopt : std::optional<qint64>(integer));
            QCOMPARE(std::signbit(number.value), negativeSign);
        } catch (const JsonValue::SyntaxError& error) {
            QVERIFY2(!problem.isEmpty(), qPrintable(error.problem));
            // "01" is refused after its first digit, by the array around it.
            QVERIFY2(error.problem.contains(problem) || offset < 0, qPrintable(error.problem));
            if (offset >= 0)
                QCOMPARE(error.offset, offset);
        }
    }
};

QTEST_APPLESS_MAIN(tst_JsonValue)
#include "tst_JsonValue.moc"
