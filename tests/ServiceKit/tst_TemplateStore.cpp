// The active template is remembered across launches under its stored key.
#include <ServiceKit/TemplateStore.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace vesperon;

class tst_TemplateStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        QCoreApplication::setApplicationName(QStringLiteral("TemplateStore"));
    }

    void init() { QSettings().clear(); }

    void activeIDIsStoredAndRemovedForNone()
    {
        const QUuid id = QUuid::createUuid();
        {
            TemplateStore store;
            QSignalSpy changes(&store, &TemplateStore::activeIDChanged);
            store.setActiveID(id);
            store.setActiveID(id);
            QCOMPARE(changes.size(), 1);
            QCOMPARE(QUuid(QSettings().value(QStringLiteral("activeTemplateID")).toString()), id);
        }
        TemplateStore reopened;
        reopened.load();
        QCOMPARE(reopened.activeID(), std::optional<QUuid>(id));
        reopened.setActiveID(std::nullopt);
        QVERIFY(!QSettings().contains(QStringLiteral("activeTemplateID")));
        TemplateStore empty;
        empty.load();
        QCOMPARE(empty.activeID(), std::optional<QUuid>());
    }
};

QTEST_GUILESS_MAIN(tst_TemplateStore)
#include "tst_TemplateStore.moc"
