// Collecting a drop's URLs: one call on the main thread after every load, in
// the order the loads finished, and none when nothing was loaded.

#include <ServiceKit/Library/DroppedURLs.h>

#include <QMimeData>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace vesperon;

namespace {

// Lets the loads of one drop finish in a chosen order, whatever order the
// machine runs their threads in (a busy machine reorders any delays).
struct FinishOrder {
    std::mutex mutex;
    std::condition_variable turn;
    int next = 0;

    void waitFor(int rank)
    {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return next == rank; });
    }
    void finished()
    {
        {
            const std::lock_guard lock(mutex);
            ++next;
        }
        turn.notify_all();
    }
};

// Answers on a thread of its own when its rank comes up: a URL, a failure
// (empty url) or, when it cannot load, nothing at all.
class RankedProvider : public DroppedItemProvider {
public:
    RankedProvider(QString url, int rank, bool canLoad, std::shared_ptr<FinishOrder> order)
        : m_url(std::move(url)), m_rank(rank), m_canLoad(canLoad), m_order(std::move(order))
    {
    }
    bool canLoadURL() const override { return m_canLoad; }
    void loadURL(std::function<void(std::optional<QUrl>)> done) override
    {
        // A thread each: ranks waiting on a full pool would wait for ever.
        std::thread([url = m_url, rank = m_rank, order = m_order, done = std::move(done)] {
            order->waitFor(rank);
            done(url.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(url)));
            order->finished();
        }).detach();
    }

private:
    QString m_url;
    int m_rank;
    bool m_canLoad;
    std::shared_ptr<FinishOrder> m_order;
};

struct Load {
    QString url;
    int finishes = 0; // the place among the drop's loads that can load
    bool canLoad = true;
};

QList<DroppedItemProviderPtr> providers(const QList<Load>& loads,
                                        const std::shared_ptr<FinishOrder>& order = std::make_shared<FinishOrder>())
{
    QList<DroppedItemProviderPtr> result;
    for (const Load& load : loads)
        result.append(std::make_shared<RankedProvider>(load.url, load.finishes, load.canLoad, order));
    return result;
}

} // namespace

Q_DECLARE_METATYPE(QList<Load>)

class tst_DroppedURLs : public QObject {
    Q_OBJECT

private slots:
    void collect_data()
    {
        QTest::addColumn<QList<Load>>("drop");
        QTest::addColumn<QStringList>("expected"); // empty: no call at all
        QTest::newRow("three, the second last")
            << QList<Load>{{"file:///a.pro6", 0}, {"file:///b.pro6", 2}, {"file:///c.pro6", 1}}
            << QStringList{"file:///a.pro6", "file:///c.pro6", "file:///b.pro6"};
        QTest::newRow("none can load") << QList<Load>{{"text", 0, false}, {"more", 0, false}} << QStringList{};
        QTest::newRow("a failed load is left out")
            << QList<Load>{{"", 1}, {"file:///x.key", 0}} << QStringList{"file:///x.key"};
        QTest::newRow("every load fails") << QList<Load>{{"", 0}, {"", 1}} << QStringList{};
        QTest::newRow("nothing dropped") << QList<Load>{} << QStringList{};
        QTest::newRow("no local file") << QList<Load>{{"https://example.org/a.pro6", 0}} << QStringList{};
    }

    void collect()
    {
        QFETCH(QList<Load>, drop);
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
        // The first drop's loads wait for the test's turn (rank 0) to end.
        const auto held = std::make_shared<FinishOrder>();
        DroppedURLs::collect(providers({{"file:///1.pro", 2}, {"file:///2.pro", 1}}, held), &context, record);
        DroppedURLs::collect(providers({{"file:///3.pro", 0}}), &context, record);
        QTRY_COMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0), QList<QUrl>{QUrl("file:///3.pro")});
        held->finished();
        QTRY_COMPARE(calls.size(), 2);
        QTest::qWait(100);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(1), (QList<QUrl>{QUrl("file:///2.pro"), QUrl("file:///1.pro")}));
    }

    void goneAskerIsNotCalled()
    {
        auto context = std::make_unique<QObject>();
        int calls = 0;
        DroppedURLs::collect(providers({{"file:///a.pro", 0}}), context.get(),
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
