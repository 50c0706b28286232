// Files written on the writer's thread: the newest bytes win, outcomes come
// back on the main thread, and nothing asked is lost.
#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>

#include <Support/FileSizeLimit.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace vesperon;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_BackgroundWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Many writes of one file while the writer is busy: the file ends with the
    // last bytes, the disk was waited on fewer times than asked, never on this
    // thread, and every request is answered once.
    void theLatestBytesWinWithFewerWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        BackgroundWriter writer;
        constexpr int kWrites = 500;
        const quint64 fsyncsHere = FileIO::fsyncCallsOnThisThread();
        const quint64 fsyncsBefore = FileIO::fsyncCalls();
        int answered = 0;
        int failed = 0;
        for (int i = 0; i < kWrites; ++i) {
            writer.write(path, QByteArray::number(i), this, [&](const BackgroundWriter::Outcome& outcome) {
                ++answered;
                failed += outcome ? 1 : 0;
            });
        }
        QVERIFY(writer.flush());
        QCOMPARE(contentOf(path), QByteArray::number(kWrites - 1));
        QCOMPARE(answered, kWrites);
        QCOMPARE(failed, 0);
        const quint64 fsyncs = FileIO::fsyncCalls() - fsyncsBefore;
        QVERIFY(fsyncs >= 1);
        QVERIFY2(fsyncs < quint64(kWrites), qPrintable(QString::number(fsyncs)));
        QCOMPARE(FileIO::fsyncCallsOnThisThread(), fsyncsHere);
        // Only the file itself is left: no temporary file of a superseded write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("session.json")});
    }

    // Writes of several files interleaved: each ends with its own newest bytes.
    void eachFileKeepsItsOwnNewestBytes()
    {
        QTemporaryDir dir;
        BackgroundWriter writer;
        const QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        for (int round = 0; round < 50; ++round) {
            for (const QString& name : names)
                writer.write(dir.filePath(name), name.toUtf8() + QByteArray::number(round));
        }
        QVERIFY(writer.flush());
        for (const QString& name : names)
            QCOMPARE(contentOf(dir.filePath(name)), name.toUtf8() + "49");
    }

    // A failed write answers on the main thread, through the event loop, with
    // the very text the same write gives when made directly; the old file stays.
    void aFailureIsReportedOnTheMainThreadAsTheDirectWriteGivesIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("곡.vesperon"));
        FileIO::writeAtomically(path, "old");
        const QByteArray large(4096, 'x');
        QString direct;
        std::optional<BackgroundWriter::Outcome> outcome;
        QThread* answeredOn = nullptr;
        BackgroundWriter writer;
        {
            test::FileSizeLimit limit(64);
            QVERIFY(limit.isActive());
            try {
                FileIO::writeAtomically(path, large);
                QFAIL("the direct write did not fail");
            } catch (const Error& error) {
                direct = error.description();
            }
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("BackgroundWriter: not written")));
            writer.write(path, large, this, [&](const BackgroundWriter::Outcome& result) {
                outcome = result;
                answeredOn = QThread::currentThread();
            });
            // Never inside the call that asked.
            QVERIFY(!outcome);
            QTRY_VERIFY(outcome.has_value());
        }
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(outcome->has_value());
        QCOMPARE(**outcome, direct);
        QCOMPARE(contentOf(path), QByteArray("old"));
    }

    // The program's end: flush() writes what waits and answers before returning.
    void flushWritesAndAnswersBeforeItReturns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("A.vesperon"));
        BackgroundWriter writer;
        bool written = false;
        writer.write(path, "edited", this, [&](const BackgroundWriter::Outcome& outcome) { written = !outcome; });
        QVERIFY(writer.flush(10000));
        QVERIFY(written);
        QCOMPARE(contentOf(path), QByteArray("edited"));
        QVERIFY(writer.isIdle());
    }

    // Destroyed with writes still waiting: every one of them reaches the disk.
    void noWriteIsLostAtDestruction()
    {
        QTemporaryDir dir;
        constexpr int kFiles = 40;
        {
            BackgroundWriter writer;
            for (int i = 0; i < kFiles; ++i) {
                writer.write(dir.filePath(QString::number(i)), "first");
                writer.write(dir.filePath(QString::number(i)), "content " + QByteArray::number(i));
            }
        }
        for (int i = 0; i < kFiles; ++i)
            QCOMPARE(contentOf(dir.filePath(QString::number(i))), "content " + QByteArray::number(i));
    }

    // A removal runs after the writes asked before it, and drops one still waiting.
    void aRemovalComesAfterTheWritesBeforeIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.json"));
        BackgroundWriter writer;
        std::optional<BackgroundWriter::Outcome> removed;
        for (int i = 0; i < 20; ++i)
            writer.write(path, QByteArray::number(i));
        writer.remove(path, this, [&](const BackgroundWriter::Outcome& outcome) { removed = outcome; });
        QVERIFY(writer.flush());
        QVERIFY(!QFile::exists(path));
        QVERIFY(removed.has_value());
        QVERIFY(!removed->has_value());
        // A missing file is no error either.
        removed.reset();
        writer.remove(path, this, [&](const BackgroundWriter::Outcome& outcome) { removed = outcome; });
        QVERIFY(writer.flush());
        QVERIFY(removed.has_value() && !removed->has_value());
    }

    // Other file work takes its turn between the writes: it sees what was
    // asked before it, and what is asked after it is not merged in front of it.
    void aTaskRunsInTurnWithTheWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("곡.vesperon"));
        BackgroundWriter writer;
        auto seen = std::make_shared<QByteArray>();
        writer.write(path, "before");
        writer.run([path, seen]() -> BackgroundWriter::Outcome {
            *seen = contentOf(path);
            return std::nullopt;
        });
        writer.write(path, "after");
        std::optional<BackgroundWriter::Outcome> failed;
        writer.run([]() -> BackgroundWriter::Outcome { throw FileSystemError::noSuchFile(); }, this,
                   [&failed](const BackgroundWriter::Outcome& outcome) { failed = outcome; });
        QVERIFY(writer.flush());
        QCOMPARE(*seen, QByteArray("before"));
        QCOMPARE(contentOf(path), QByteArray("after"));
        // A task that throws answers with its error's text.
        QVERIFY(failed.has_value() && failed->has_value());
        QCOMPARE(**failed, FileSystemError::noSuchFile().description());
    }

    void anAnswerWhoseContextIsGoneIsNotGiven()
    {
        QTemporaryDir dir;
        BackgroundWriter writer;
        bool called = false;
        auto context = std::make_unique<QObject>();
        writer.write(dir.filePath(QStringLiteral("x")), "x", context.get(),
                     [&called](const BackgroundWriter::Outcome&) { called = true; });
        context.reset();
        QVERIFY(writer.flush());
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("x"))), QByteArray("x"));
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(tst_BackgroundWriter)
#include "tst_BackgroundWriter.moc"
