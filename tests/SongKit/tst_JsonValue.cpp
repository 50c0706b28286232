// The JSON parser under every stored file: string values keep every
// character they hold, a leading U+FEFF included; only the document's own
// byte-order mark is skipped.
#include <Platform/JsonValue.h>

#include <QTest>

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
};

QTEST_APPLESS_MAIN(tst_JsonValue)
#include "tst_JsonValue.moc"
