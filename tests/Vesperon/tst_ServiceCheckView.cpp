/*
 * Feeds ServiceCheckView hand-made results and compares the widgets it builds with what went in.
 * checkOf turns raw severities into numbered findings, setCheck hands them to the view, and the
 * tests then look up child widgets by object name, so those names are part of what is checked.
 * header runs once for each row of header_data, while the other tests build their own input. The
 * view is created afresh in each test, so no state carries over between them.
 */
#include <Vesperon/Control/ServiceCheckView.h>
#include <Vesperon/Widgets/StatusSymbol.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace vesperon;

namespace {

// Builds one finding for each raw severity, in list order. The optional from severityFromRawValue
// is dereferenced unchecked, so callers must pass values that name a severity; the tests here use
// 1 and 2. The braces evaluate left to right, so ++number in the title runs before the detail
// reads it: the first finding gets 1 in both texts.
ServiceCheck checkOf(const QList<int>& severities)
{
    ServiceCheck check;
    int number = 0;
    for (int raw : severities)
        check.findings.append({QUuid::createUuid(), *ServiceCheck::severityFromRawValue(raw),
                               QStringLiteral("문제 %1").arg(++number), QStringLiteral("/경로/%1").arg(number)});
    return check;
}

} // namespace

class ServiceCheckViewTest : public QObject {
    Q_OBJECT

private slots:
    void header_data();
    void header();
    void rowsKeepTheOrderAndMarkTheirSeverity();
    void aLongDetailWrapsInsteadOfBeingCut();
    void buttonsCallTheirActions();
};

void ServiceCheckViewTest::header_data()
{
    QTest::addColumn<QList<int>>("severities");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("listed");
    QTest::newRow("all clear") << QList<int>{} << "checkmark.circle.fill" << StatusSymbol::green() << "이상 없습니다"
                               << false;
    // One failure among warnings is enough to turn the header red, wherever it stands in the list.
    // The count in the title covers both kinds: {1, 2, 1} gives 3.
    QTest::newRow("two warnings and a failure")
        << QList<int>{1, 2, 1} << "xmark.octagon.fill" << StatusSymbol::red() << "3가지를 확인하세요" << true;
    QTest::newRow("warnings only") << QList<int>{1, 1} << "exclamationmark.triangle.fill" << StatusSymbol::orange()
                                   << "2가지를 확인하세요" << true;
    // The parentheses matter: QList<int>(12, 1) is twelve ones, while braces would make a list of
    // the two numbers 12 and 1.
    QTest::newRow("twelve findings") << QList<int>(12, 1) << "exclamationmark.triangle.fill" << StatusSymbol::orange()
                                     << "12가지를 확인하세요" << true;
}

void ServiceCheckViewTest::header()
{
    QFETCH(QList<int>, severities);
    QFETCH(QString, symbol);
    QFETCH(QColor, color);
    QFETCH(QString, title);
    QFETCH(bool, listed);
    ServiceCheckView view;
    view.setCheck(checkOf(severities));
    auto* shown = view.findChild<StatusSymbol*>(QStringLiteral("headerSymbol"));
    QVERIFY(shown);
    QCOMPARE(shown->name(), symbol);
    QCOMPARE(shown->color(), color);
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("headerTitle"))->text(), title);
    // The list and the read-only note appear together and the all-clear text appears in their
    // place, so exactly one of the two layouts may exist after setCheck.
    QCOMPARE(view.findChild<QScrollArea*>(QStringLiteral("findings")) != nullptr, listed);
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("readOnlyNote")) != nullptr, listed);
    QLabel* allClear = view.findChild<QLabel*>(QStringLiteral("allClear"));
    QCOMPARE(allClear != nullptr, !listed);
    if (allClear)
        QCOMPARE(allClear->text(),
                 QStringLiteral("플레이리스트의 곡과 미디어가 모두 제자리에 있고, 글꼴도 설치돼 있습니다."));
    else
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("readOnlyNote"))->text(),
                 QStringLiteral("점검은 읽기만 합니다. 고치는 것은 직접 하셔야 합니다."));
    QCOMPARE(view.width(), 540);
}

void ServiceCheckViewTest::rowsKeepTheOrderAndMarkTheirSeverity()
{
    ServiceCheckView view;
    const ServiceCheck check = checkOf({1, 2, 1});
    view.setCheck(check);
    // findChildren returns siblings in child order, so comparing by index below also checks that
    // the rows were added in the order of the findings.
    const QList<QWidget*> rows = view.findChildren<QWidget*>(QStringLiteral("finding"));
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i) {
        const ServiceCheck::Finding& finding = check.findings.at(i);
        // The ids are random for each finding, so a match ties the row to this very finding and
        // not just to one with similar text.
        QCOMPARE(rows[i]->property("findingID").toUuid(), finding.id);
        QCOMPARE(rows[i]->findChild<QLabel*>(QStringLiteral("findingTitle"))->text(), finding.title);
        QCOMPARE(rows[i]->findChild<QLabel*>(QStringLiteral("findingDetail"))->text(), finding.detail);
        auto* mark = rows[i]->findChild<StatusSymbol*>(QStringLiteral("findingSymbol"));
        const bool failure = finding.severity == ServiceCheck::Severity::failure;
        QCOMPARE(mark->name(),
                 failure ? QStringLiteral("xmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(mark->color(), failure ? StatusSymbol::red() : StatusSymbol::orange());
    }

    // A new result replaces the whole list.
    view.setCheck(checkOf({2}));
    // Polls instead of comparing once, which leaves room for the old rows to be deleted later from
    // the event loop.
    QTRY_COMPARE(view.findChildren<QWidget*>(QStringLiteral("finding")).size(), 1);
}

void ServiceCheckViewTest::aLongDetailWrapsInsteadOfBeingCut()
{
    ServiceCheck check;
    // Six repeats make the text far wider than one line of the sheet, so it can be shown whole
    // only by wrapping.
    const QString detail = QStringLiteral("프로젝터를 연결하지 않으면 회중 화면으로 내보낼 수 없습니다. ").repeated(6);
    check.findings.append({QUuid::createUuid(), ServiceCheck::Severity::warning, QStringLiteral("제목"), detail});
    ServiceCheckView view;
    view.setCheck(check);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* shown = view.findChild<QLabel*>(QStringLiteral("findingDetail"));
    QVERIFY(shown->wordWrap());
    QCOMPARE(shown->text(), detail);
    // All of it inside the sheet's width, on several lines.
    QVERIFY(shown->width() < ServiceCheckView::sheetWidth);
    // Three line heights prove real wrapping. The height is polled because the layout may settle
    // only after the window is exposed.
    QTRY_VERIFY(shown->height() >= 3 * shown->fontMetrics().lineSpacing());
}

void ServiceCheckViewTest::buttonsCallTheirActions()
{
    ServiceCheckView view;
    int rechecks = 0;
    int closes = 0;
    view.onRecheck = [&rechecks] { ++rechecks; };
    view.onClose = [&closes] { ++closes; };
    auto* recheck = view.findChild<QPushButton*>(QStringLiteral("recheck"));
    auto* close = view.findChild<QPushButton*>(QStringLiteral("close"));
    QCOMPARE(recheck->text(), QStringLiteral("다시 점검"));
    QCOMPARE(close->text(), QStringLiteral("닫기"));
    QVERIFY(close->isDefault());
    // An autoDefault button in a dialog becomes the default when it gets the focus, so Enter could
    // start a new check instead of closing. Both properties have to be off.
    QVERIFY(!recheck->isDefault() && !recheck->autoDefault());
    recheck->click();
    QCOMPARE(rechecks, 1);
    // Checked between the two clicks, so that a recheck which also closed the sheet would be
    // noticed.
    QCOMPARE(closes, 0);
    close->click();
    QCOMPARE(closes, 1);
}

QTEST_MAIN(ServiceCheckViewTest)
#include "tst_ServiceCheckView.moc"
