// The desktop's animation switch as the settings portal answers it: wrapped
// once or twice, and answers that are not the switch.
#include <Platform/Desktop/DesktopMotion.h>

#include <QDBusVariant>
#include <QTest>

using namespace vesperon;

// Lets std::optional<bool> travel through the data table; there an empty optional stands for an
// answer that is not the switch.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Each call adds one D-Bus variant layer, so wrapped(wrapped(false)) is a variant holding a
// variant holding false.
QVariant wrapped(const QVariant& value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

} // namespace

class tst_DesktopMotion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replies_data()
    {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<std::optional<bool>>("enabled");
        QTest::newRow("off, in two variants") << wrapped(wrapped(false)) << std::optional(false);
        QTest::newRow("on, in one variant") << wrapped(true) << std::optional(true);
        // QVariant itself would convert the text "false" to the bool false, so only a check of the
        // held type tells this row from a real "off".
        QTest::newRow("a text is not the switch") << wrapped(wrapped(QStringLiteral("false"))) << std::optional<bool>();
        QTest::newRow("nothing") << QVariant() << std::optional<bool>();
    }

    void replies()
    {
        QFETCH(QVariant, reply);
        QFETCH(std::optional<bool>, enabled);
        QCOMPARE(DesktopMotion::animationsEnabled(reply), enabled);
    }
};

QTEST_APPLESS_MAIN(tst_DesktopMotion)
#include "tst_DesktopMotion.moc"
