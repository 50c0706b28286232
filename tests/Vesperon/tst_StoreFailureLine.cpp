// The control window's one line about stores that are not being saved.
#include <Platform/Storage/StoreHealth.h>
#include <Vesperon/Control/StoreFailureLine.h>

#include <QApplication>
#include <QTest>

#include <thread>

using namespace vesperon;

class tst_StoreFailureLine : public QObject {
    Q_OBJECT

private slots:
    void init() { StoreHealth::shared().reset(); }
    void cleanup() { StoreHealth::shared().reset(); }

    void text_data()
    {
        QTest::addColumn<QStringList>("stores");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("one") << QStringList{QStringLiteral("미디어 재생목록")}
                             << QStringLiteral("저장되지 않고 있습니다: 미디어 재생목록 (이번에 바꾼 내용은 다시 "
                                               "시작하면 남아 있지 않습니다)");
        QTest::newRow("two") << QStringList{QStringLiteral("설정"), QStringLiteral("음악 정보")}
                             << QStringLiteral("저장되지 않고 있습니다: 설정, 음악 정보 (이번에 바꾼 내용은 다시 "
                                               "시작하면 남아 있지 않습니다)");
    }

    void text()
    {
        QFETCH(QStringList, stores);
        QFETCH(QString, text);
        QCOMPARE(StoreFailureLine::textFor(stores), text);
    }

    // Hidden while every store saves (in a window, as in the status bar); a store reported before the window
    // existed shows at once; each store is named once, in the order reported.
    void namesEachStoreOnce()
    {
        StoreHealth& health = StoreHealth::shared();
        health.report(QStringLiteral("미디어별 설정"), QStringLiteral("unreadable at load"));
        QWidget window;
        StoreFailureLine line(health, &window);
        window.show();
        QVERIFY(line.isVisible());
        QCOMPARE(line.text(), StoreFailureLine::textFor({QStringLiteral("미디어별 설정")}));

        health.report(QStringLiteral("설정"), QStringLiteral("disk full"));
        health.report(QStringLiteral("미디어별 설정"), QStringLiteral("again"));
        QCOMPARE(line.text(), StoreFailureLine::textFor({QStringLiteral("미디어별 설정"), QStringLiteral("설정")}));
    }

    void hiddenWhileEveryStoreSaves()
    {
        QWidget window;
        StoreFailureLine line(StoreHealth::shared(), &window);
        window.show();
        QVERIFY(!line.isVisible());
        QVERIFY(line.text().isEmpty());
    }

    // A report from a worker arrives on the main thread.
    void aReportFromAWorkerIsQueued()
    {
        QWidget window;
        StoreFailureLine line(StoreHealth::shared(), &window);
        window.show();
        std::thread([] { StoreHealth::shared().report(QStringLiteral("세션 기록"), QStringLiteral("worker")); }).join();
        QTRY_VERIFY(line.isVisible());
        QCOMPARE(StoreHealth::shared().notSaved(), QStringList{QStringLiteral("세션 기록")});
    }
};

QTEST_MAIN(tst_StoreFailureLine)
#include "tst_StoreFailureLine.moc"
