// The NDI alert: up exactly while the live controller holds an NDI problem,
// with the message and buttons of the problem's kind; every way of
// dismissing it clears the problem, and only "NDI Tools 받기" opens the
// vendor's page.
#include <LiveKit/LiveFixtures.h>
#include <Vesperon/Control/NDIAlert.h>
#include <Vesperon/Control/OutputBar.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace vesperon;
using namespace vesperon::test;

Q_DECLARE_METATYPE(std::optional<NDIError>)

namespace {

QPushButton* button(QMessageBox* alert, const char* name)
{
    return alert ? alert->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

} // namespace

class tst_NDIAlert : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init() { clearSettings(); }

    void showsTheProblemAndClearsItWhenDismissed_data()
    {
        QTest::addColumn<std::optional<NDIError>>("problem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offersTools");
        QTest::addColumn<QString>("dismissBy");
        QTest::addColumn<int>("pagesOpened");

        const QString missing = QStringLiteral("NDI를 쓰려면 NDI Tools를 설치하세요.");
        const QString unusable = QStringLiteral("NDI 런타임을 불러오지 못했습니다. NDI Tools를 다시 설치해 보세요.");
        const QString failed = QStringLiteral("NDI 송출을 시작하지 못했습니다.");
        const auto missingProblem = std::optional(NDIError::runtimeMissing());
        const auto unusableProblem = std::optional(NDIError::runtimeUnusable(QStringLiteral("/opt/ndi/libndi.so.6")));
        const auto failedProblem = std::optional(NDIError::senderFailed());
        QTest::newRow("missing, tools") << missingProblem << missing << true << "getTools" << 1;
        QTest::newRow("missing, confirm") << missingProblem << missing << true << "confirm" << 0;
        QTest::newRow("missing, escape") << missingProblem << missing << true << "escape" << 0;
        QTest::newRow("unusable, tools") << unusableProblem << unusable << true << "getTools" << 1;
        QTest::newRow("unusable, confirm") << unusableProblem << unusable << true << "confirm" << 0;
        QTest::newRow("sender failed, confirm") << failedProblem << failed << false << "confirm" << 0;
        QTest::newRow("sender failed, escape") << failedProblem << failed << false << "escape" << 0;
    }

    void showsTheProblemAndClearsItWhenDismissed()
    {
        QFETCH(std::optional<NDIError>, problem);
        QFETCH(QString, message);
        QFETCH(bool, offersTools);
        QFETCH(QString, dismissBy);
        QFETCH(int, pagesOpened);

        LiveRig rig;
        QWidget window;
        window.show();
        NDIAlert ndi(*rig.live, &window);
        QList<QUrl> opened;
        ndi.openURL = [&opened](const QUrl& url) { opened.append(url); };
        QVERIFY(!ndi.alert());

        rig.live->setNDIProblem(problem);
        QMessageBox* alert = ndi.alert();
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->windowTitle(), QStringLiteral("NDI"));
        QCOMPARE(alert->text(), message);
        QVERIFY(button(alert, "confirm"));
        QCOMPARE(button(alert, "confirm")->text(), QStringLiteral("확인"));
        QCOMPARE(button(alert, "getTools") && button(alert, "getTools")->isVisible(), offersTools);
        if (offersTools)
            QCOMPARE(button(alert, "getTools")->text(), QStringLiteral("NDI Tools 받기"));

        if (dismissBy == QLatin1String("escape"))
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            button(alert, dismissBy.toLatin1().constData())->click();

        QVERIFY(!rig.live->ndiProblem());
        QVERIFY(!ndi.alert());
        QCOMPARE(opened.size(), pagesOpened);
        if (pagesOpened)
            QCOMPARE(opened.first(), NDIError::toolsURL());
    }

    // The problem goes away or changes while the alert is up: one alert at a
    // time, following the problem; a later failure alerts again.
    void followsTheProblem()
    {
        LiveRig rig;
        QWidget window;
        window.show();
        NDIAlert ndi(*rig.live, &window);

        rig.live->setNDIProblem(NDIError::runtimeMissing());
        QPointer<QMessageBox> first = ndi.alert();
        QVERIFY(first);
        QTRY_VERIFY(first->isVisible());

        // Another runtime problem keeps the alert and its buttons.
        rig.live->setNDIProblem(NDIError::runtimeUnusable(QStringLiteral("/opt/ndi/libndi.so.6")));
        QCOMPARE(ndi.alert(), first.data());
        QCOMPARE(first->text(), QStringLiteral("NDI 런타임을 불러오지 못했습니다. NDI Tools를 다시 설치해 보세요."));
        QVERIFY(rig.live->ndiProblem());

        // A sender failure has no tools to offer: a new alert, still only one,
        // and the problem is not cleared by the swap.
        rig.live->setNDIProblem(NDIError::senderFailed());
        QMessageBox* second = ndi.alert();
        QVERIFY(second);
        QTRY_VERIFY(!first);
        QCOMPARE(rig.live->ndiProblem(), std::optional(NDIError::senderFailed()));
        QCOMPARE(window.findChildren<QMessageBox*>().size(), 1);
        QCOMPARE(second->text(), QStringLiteral("NDI 송출을 시작하지 못했습니다."));
        QVERIFY(!button(second, "getTools"));
        QTRY_VERIFY(second->isVisible());

        // Cleared elsewhere: the alert goes without touching the controller again.
        QPointer<QMessageBox> closing = second;
        rig.live->setNDIProblem(std::nullopt);
        QVERIFY(!ndi.alert());
        QTRY_VERIFY(!closing);

        rig.outputs->ndiStartResult = NDIError::runtimeMissing();
        rig.live->toggleNDI();
        QVERIFY(ndi.alert());
        QCOMPARE(ndi.alert()->text(), QStringLiteral("NDI를 쓰려면 NDI Tools를 설치하세요."));
    }

    // The bar carries the alert: a failed NDI start from its menu raises it.
    void theOutputBarCarriesIt()
    {
        LiveRig rig;
        OutputBar bar(*rig.live, nullptr);
        bar.show();
        bar.ndiAlert().openURL = [](const QUrl&) {};
        QVERIFY(!bar.ndiAlert().alert());
        rig.outputs->ndiStartResult = NDIError::senderFailed();
        rig.live->toggleNDI();
        QVERIFY(bar.ndiAlert().alert());
        button(bar.ndiAlert().alert(), "confirm")->click();
        QVERIFY(!rig.live->ndiProblem());
    }
};

QTEST_MAIN(tst_NDIAlert)
#include "tst_NDIAlert.moc"
