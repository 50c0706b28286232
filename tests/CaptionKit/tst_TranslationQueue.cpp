// The translation queue with a translator the test answers by hand and a
// clock the test advances: limits and drops, delivery in line order, which
// failures are tried again, the time limit, and resets.
#include <CaptionKit/TranslationQueue.h>

#include <QtTest>

#include <map>

using namespace vesperon;

namespace {

// Timers that fire only when the test moves the clock, earliest first.
class ManualTimers final : public TranslationTimers {
public:
    Cancel after(double seconds, std::function<void()> fire) override
    {
        const int id = m_nextID++;
        m_timers[id] = {m_now + seconds, std::move(fire)};
        return [this, id] { m_timers.erase(id); };
    }

    void advance(double seconds)
    {
        const double until = m_now + seconds;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second.due <= until + 1e-9 && (next == m_timers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == m_timers.end())
                break;
            m_now = next->second.due;
            const std::function<void()> fire = std::move(next->second.fire);
            m_timers.erase(next);
            fire();
        }
        m_now = until;
    }

private:
    struct Timer {
        double due = 0;
        std::function<void()> fire;
    };
    double m_now = 0;
    int m_nextID = 0;
    std::map<int, Timer> m_timers;
};

// Records every call; the test ends each one with answer() or leaves it hanging.
class HandTranslator final : public SermonTranslating {
public:
    struct Call {
        QString text;
        QString language;
        std::function<void(TranslationResult)> done;
        bool cancelled = false;
    };

    Cancel translate(const QString& text, const TranslationLanguage& language,
                     std::function<void(TranslationResult)> done) override
    {
        calls.push_back(std::make_shared<Call>(Call{text, language.code, std::move(done), false}));
        std::weak_ptr<Call> call = calls.back();
        return [call] {
            if (auto c = call.lock())
                c->cancelled = true;
        };
    }

    // Ends the call for this text (the last one made for it).
    void answer(const QString& text, const TranslationResult& result)
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if ((*it)->text == text) {
                QVERIFY(!(*it)->cancelled);
                (*it)->done(result);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no call for ") + text));
    }

    int callsFor(const QString& text) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c->text == text; }));
    }

    std::vector<std::shared_ptr<Call>> calls;
};

struct Rig {
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<HandTranslator> translator = std::make_shared<HandTranslator>();
    TranslationQueue queue{timers};
    QStringList delivered; // "index:text"
    QStringList failures;
    QStringList events; // both callbacks, in the order they came

    explicit Rig(int retries = 1, int firstIndex = 0)
    {
        queue.onTranslation = [this](int index, const QString& text) {
            delivered << QStringLiteral("%1:%2").arg(index).arg(text);
            events << delivered.back();
        };
        queue.onFailure = [this](const TranslationFailure& failure) {
            failures << failure.message();
            events << failure.message();
        };
        queue.reset(translator, TranslationLanguage::named(QStringLiteral("es")), 4.0, retries, firstIndex);
    }

    void offer(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            queue.enqueue(QStringLiteral("문장 %1").arg(i), i);
    }
    void answer(int index)
    {
        translator->answer(QStringLiteral("문장 %1").arg(index), QStringLiteral("s%1").arg(index));
    }
};

} // namespace

class TestTranslationQueue : public QObject {
    Q_OBJECT

private slots:
    // Seven lines at once: two run, four wait, the seventh pushes out the third.
    void burstDropsTheOldestWaiting()
    {
        Rig rig;
        rig.offer(0, 6);
        QCOMPARE(rig.translator->calls.size(), size_t(2));
        QCOMPARE(rig.queue.waitingCount(), 4);
        QCOMPARE(rig.failures, QStringList{"번역이 늦어 건너뛰었습니다"});
        QCOMPARE(rig.translator->calls[0]->language, QStringLiteral("es"));
        for (int i : {0, 1, 3, 4, 5, 6})
            rig.answer(i);
        QCOMPARE(rig.delivered, QStringList({"0:s0", "1:s1", "3:s3", "4:s4", "5:s5", "6:s6"}));
        QCOMPARE(rig.translator->callsFor(QStringLiteral("문장 2")), 0);
        QCOMPARE(rig.failures.size(), 1);
        QCOMPARE(rig.queue.inFlight(), 0);
    }

    void deliveredInLineOrder()
    {
        Rig rig;
        rig.offer(0, 1);
        rig.answer(1);
        QVERIFY(rig.delivered.isEmpty());
        rig.answer(0);
        QCOMPARE(rig.delivered, QStringList({"0:s0", "1:s1"}));
    }

    void failedLineLetsTheNextThrough()
    {
        Rig rig;
        rig.offer(0, 1);
        rig.answer(1);
        rig.translator->answer(QStringLiteral("문장 0"), TranslationFailure::keyRejected());
        // The failure is reported first, then the line it held back.
        QCOMPARE(rig.events, QStringList({"API 키가 거절됐습니다", "1:s1"}));
    }

    void retries_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("triedAgain");
        QTest::newRow("missing key") << TranslationFailure::missingKey().message() << false;
        QTest::newRow("key rejected") << TranslationFailure::keyRejected().message() << false;
        QTest::newRow("language not installed") << TranslationFailure::languageNotInstalled().message() << false;
        QTest::newRow("unreachable") << TranslationFailure::unreachable().message() << true;
        QTest::newRow("quota") << TranslationFailure::quotaExceeded().message() << true;
        QTest::newRow("unreadable") << TranslationFailure::unreadable().message() << true;
    }
    // A failure the operator must mend is reported at once; another gets one
    // more attempt after the pause, and a success then reports nothing.
    void retries()
    {
        QFETCH(QString, message);
        QFETCH(bool, triedAgain);
        Rig rig(1);
        rig.offer(0, 0);
        rig.translator->answer(QStringLiteral("문장 0"), TranslationFailure(message));
        QCOMPARE(rig.translator->calls.size(), size_t(1));
        if (!triedAgain) {
            QCOMPARE(rig.failures, QStringList{message});
            rig.timers->advance(1);
            QCOMPARE(rig.translator->calls.size(), size_t(1));
            return;
        }
        QVERIFY(rig.failures.isEmpty());
        rig.timers->advance(0.2);
        QCOMPARE(rig.translator->calls.size(), size_t(1));
        rig.timers->advance(0.05);
        QCOMPARE(rig.translator->calls.size(), size_t(2));
        rig.answer(0);
        QCOMPARE(rig.delivered, QStringList{"0:s0"});
        QVERIFY(rig.failures.isEmpty());
    }

    void retryFailsToo()
    {
        Rig rig(1);
        rig.offer(0, 0);
        rig.translator->answer(QStringLiteral("문장 0"), TranslationFailure::unreachable());
        rig.timers->advance(0.25);
        rig.translator->answer(QStringLiteral("문장 0"), TranslationFailure::quotaExceeded());
        QCOMPARE(rig.failures, QStringList{"번역 사용량이 초과됐습니다"});
        QCOMPARE(rig.translator->calls.size(), size_t(2));
    }

    // A translator that never answers: each attempt is cut at the limit and cancelled.
    void timeOut()
    {
        Rig rig(1);
        rig.offer(0, 1);
        rig.answer(1);
        rig.timers->advance(3.9);
        QVERIFY(!rig.translator->calls[0]->cancelled);
        rig.timers->advance(0.1);
        QVERIFY(rig.translator->calls[0]->cancelled);
        QVERIFY(rig.failures.isEmpty());
        rig.timers->advance(0.25);
        QCOMPARE(rig.translator->callsFor(QStringLiteral("문장 0")), 2);
        rig.timers->advance(4.0);
        QVERIFY(rig.translator->calls.back()->cancelled);
        QCOMPARE(rig.failures, QStringList{"번역이 늦어 건너뛰었습니다"});
        QCOMPARE(rig.delivered, QStringList{"1:s1"});
        // A late answer of the cut attempt changes nothing.
        rig.translator->calls[0]->done(QStringLiteral("late"));
        QCOMPARE(rig.delivered, QStringList{"1:s1"});
    }

    // The answer that comes first wins: the limit's timer is cancelled with it.
    void answerBeforeTheLimit()
    {
        Rig rig(0);
        rig.offer(0, 0);
        rig.timers->advance(3.0);
        rig.answer(0);
        rig.timers->advance(5.0);
        QCOMPARE(rig.delivered, QStringList{"0:s0"});
        QVERIFY(rig.failures.isEmpty());
    }

    void resetDiscardsLateResults()
    {
        Rig rig;
        rig.offer(0, 4);
        rig.queue.reset(rig.translator, TranslationLanguage::named(QStringLiteral("ja")), 4.0, 1, 5);
        QCOMPARE(rig.queue.waitingCount(), 0);
        rig.answer(0);
        rig.translator->answer(QStringLiteral("문장 1"), TranslationFailure::keyRejected());
        QVERIFY(rig.delivered.isEmpty());
        QVERIFY(rig.failures.isEmpty());
        QCOMPARE(rig.queue.inFlight(), 0);
        rig.offer(5, 5);
        QCOMPARE(rig.translator->calls.back()->language, QStringLiteral("ja"));
        rig.answer(5);
        QCOMPARE(rig.delivered, QStringList{"5:s5"});
    }

    void blankLinesPassAtOnce()
    {
        Rig rig;
        rig.queue.enqueue(QStringLiteral("문장 0"), 0);
        rig.queue.enqueue(QStringLiteral(" \n\t"), 1);
        rig.queue.enqueue(QStringLiteral("  문장 2\n"), 2);
        QCOMPARE(rig.translator->calls.size(), size_t(2));
        QCOMPARE(rig.translator->calls[1]->text, QStringLiteral("문장 2"));
        rig.answer(2);
        rig.answer(0);
        QCOMPARE(rig.delivered, QStringList({"0:s0", "2:s2"}));
    }

    void nothingWithoutATranslator()
    {
        Rig rig;
        rig.queue.reset(nullptr, TranslationLanguage::english(), 4.0, 0, 0);
        rig.queue.enqueue(QStringLiteral(" "), 0);
        rig.queue.enqueue(QStringLiteral("문장 1"), 1);
        QCOMPARE(rig.queue.nextToDeliver(), 0);
        QVERIFY(rig.translator->calls.empty());
    }

    // An empty translation is trusted and passed silently.
    void emptyTranslationIsSilent()
    {
        Rig rig;
        rig.offer(0, 1);
        rig.translator->answer(QStringLiteral("문장 0"), QString());
        rig.answer(1);
        QCOMPARE(rig.delivered, QStringList{"1:s1"});
        QVERIFY(rig.failures.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTranslationQueue)
#include "tst_TranslationQueue.moc"
