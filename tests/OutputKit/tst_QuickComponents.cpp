// The Qt Quick objects the output views make from QML: every one they use can
// be made on this installation, and one that cannot is a failure the program
// announces instead of a crossfade or a video that silently goes missing.
#include <OutputKit/Outputs/QuickComponents.h>

#include <Platform/Log/FailureNotices.h>

#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

class tst_QuickComponents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makesEveryComponentTheOutputsUse_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QByteArray>("type");
        // QtQuick itself imports QtQml.WorkerScript, which its package does not bring along.
        QTest::newRow("crossfade animator")
            << QByteArray("import QtQuick\nOpacityAnimator {}") << QByteArray("QQuickOpacityAnimator");
        QTest::newRow("video output") << QByteArray("import QtMultimedia\nVideoOutput {}")
                                      << QByteArray("QQuickVideoOutput");
    }

    void makesEveryComponentTheOutputsUse()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QByteArray, type);
        QObject owner;
        QObject* made = QuickComponents::create(qml, &owner);
        QVERIFY2(made, "the component cannot be made; is every QML module of scripts/deps.sh installed?");
        QCOMPARE(made->parent(), &owner);
        QVERIFY(made->inherits(type.constData()));
    }

    void aComponentThatCannotBeMadeIsAnnouncedOnce()
    {
        QSignalSpy announced(&FailureNotices::instance(), &FailureNotices::announcedText);
        QObject owner;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Qt Quick component cannot be made:.*NoSuchModule"));
        QVERIFY(!QuickComponents::create("import QtQml.NoSuchModule\nQtObject {}", &owner));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Qt Quick component cannot be made:.*NoSuchEither"));
        QVERIFY(!QuickComponents::create("import NoSuchEither\nQtObject {}", &owner));
        QVERIFY(owner.children().isEmpty());

        QVERIFY(announced.wait(2000));
        QCoreApplication::processEvents();
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), FailureNotices::text(FailureNotices::Kind::quickComponentMissing));
        QCOMPARE(FailureNotices::instance().announced(),
                 QStringList{FailureNotices::text(FailureNotices::Kind::quickComponentMissing)});
    }
};

QTEST_MAIN(tst_QuickComponents)
#include "tst_QuickComponents.moc"
