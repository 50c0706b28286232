// Collecting a drop's URLs: one call on the main thread after every load, in
// the order the loads finished, and none when nothing was loaded.

#include <ServiceKit/DroppedURLs.h>

#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

#include <memory>

using namespace vesperon;

namespace {

// Answers after `delayMs` on a pool thread: a URL, a failure (empty url) or,
// when it cannot load, nothing at all.
class SlowProvider : public DroppedItemProvider {
public:
    SlowProvider(QString url, int delayMs, bool canLoad = true)
        : m_url(std::move(url)), m_delayMs(delayMs), m_canLoad(canLoad)
    {
    }
    bool canLoadURL() const override { return m_canLoad; }
    void loadURL(std::function<void(std::optional<QUrl>)> done) override
    {
        (void)QtConcurrent::run([url = m_url, delayMs = m_delayMs, done = std::move(done)] {
            QThread::msleep(ulong(delayMs));
            done(url.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(url)));
        });
    }

private:
    QString m_url;
    int m_delayMs;
    bool m_canLoad;
};

struct Spec {
    QString url;
    int delayMs = 0;
    bool canLoad = true;
};

QList<DroppedItemProviderPtr> providers(const QList<Spec>& specs)
{
    QList<DroppedItemProviderPtr> result;
    for (const Spec& spec : specs)
        result.append(std::make_shared<SlowProvider>(spec.url, spec.delayMs, spec.canLoad));
    return result;
}

} // namespace

Q_DECLARE_METATYPE(QList<Spec>)

class tst_DroppedURLs : public QObject {
    Q_OBJECT

private slots:
    void collect_data()
    {
        QTest::addColumn<QList<Spec>>("drop");
        QTest::addColumn<QStringList>("expected"); // empty: no call at all
        QTest::newRow("three, the second last")
            << QList<Spec>{{"file:///a.pro6", 0}, {"file:///b.pro6", 60}, {"file:///c.pro6", 20}}
            << QStringList{"file:///a.pro6", "file:///c.pro6", "file:///b.pro6"};
        QTest::newRow("none can load") << QList<Spec>{{"text", 0, false}, {"more", 0, false}} << QStringList{};
        QTest::newRow("a failed load is left out")
            << QList<Spec>{{"", 10}, {"file:///x.key", 0}} << QStringList{"file:///x.key"};
        QTest::newRow("every load fails") << QList<Spec>{{"", 0}, {"", 20}} << QStringList{};
        QTest::newRow("nothing dropped") << QList<Spec>{} << QStringList{};
        QTest::newRow("no local file") << QList<Spec>{{"https://example.org/a.pro6", 0}} << QStringList{};
    }

    void collect()
    {
        QFETCH(QList<Spec>, drop);
        QFETCH(QStringList, expected);
        QObject context;
        QList<QStringList> calls;
        bool onMainThread = true;
        DroppedURLs::collect(providers(drop), &context, [&](const QList<QUrl>& urls) {
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            QStringList texts;
            for (const QUrl& url : urls)
                texts << url.toString();
            calls.append(texts);
        });
        // Never called from inside collect(), even when every answer came at once.
        QVERIFY(calls.isEmpty());
        QTest::qWait(250);
        if (expected.isEmpty()) {
            QCOMPARE(calls.size(), 0);
        } else {
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first(), expected);
        }
        QVERIFY(onMainThread);
    }

    void twoDropsAreTwoCalls()
    {
        QObject context;
        QList<QList<QUrl>> calls;
        const auto record = [&calls](const QList<QUrl>& urls) { calls.append(urls); };
        DroppedURLs::collect(providers({{"file:///1.pro", 40}, {"file:///2.pro", 0}}), &context, record);
        DroppedURLs::collect(providers({{"file:///3.pro", 0}}), &context, record);
        QTRY_COMPARE(calls.size(), 2);
        QTest::qWait(100);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0), QList<QUrl>{QUrl("file:///3.pro")});
        QCOMPARE(calls.at(1), (QList<QUrl>{QUrl("file:///2.pro"), QUrl("file:///1.pro")}));
    }

    void goneAskerIsNotCalled()
    {
        auto context = std::make_unique<QObject>();
        int calls = 0;
        DroppedURLs::collect(providers({{"file:///a.pro", 30}}), context.get(),
                             [&calls](const QList<QUrl>&) { ++calls; });
        context.reset();
        QTest::qWait(150);
        QCOMPARE(calls, 0);
    }

    void mimeDataGivesLocalFilesOnly()
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/songs/a.pro6"), QUrl("https://example.org/b.pro6"),
                      QUrl::fromLocalFile("/songs/c.key")});
        QObject context;
        QList<QUrl> got;
        DroppedURLs::collect(DroppedURLs::providers(data), &context, [&got](const QList<QUrl>& urls) { got = urls; });
        QTRY_COMPARE(got, (QList<QUrl>{QUrl::fromLocalFile("/songs/a.pro6"), QUrl::fromLocalFile("/songs/c.key")}));
    }
};

QTEST_GUILESS_MAIN(tst_DroppedURLs)
#include "tst_DroppedURLs.moc"
