// Tests that read the shared song corpus: in continuous integration a missing
// corpus fails them, elsewhere it skips them with a message. The program runs
// itself as the corpus-reading test, under each environment, and reads the
// verdict QtTest gives.
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// Set in the environment of the child run that plays the corpus-reading test.
constexpr char kPlayCorpusTest[] = "VESPERON_PLAY_CORPUS_TEST";

} // namespace

// What a test of the corpus does: require it, then read it.
class CorpusReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // verdict() names this function on the child's command line and looks for it in the output, so
    // a new name has to go there as well.
    void readsTheCorpus()
    {
        // QFAIL and QSKIP return from this function, so the next line runs only when the corpus
        // folder is there.
        VESPERON_REQUIRE_CORPUS();
        QVERIFY(QFileInfo(test::corpusFile(QStringLiteral("pro6"))).isDir());
    }
};

class tst_CorpusRequirement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ciVariable_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("inCI");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("TRUE") << QByteArray("TRUE") << true;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("yes") << QByteArray("yes") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("no") << QByteArray("no") << false;
        // Trimmed to nothing, so it is judged like an empty value.
        QTest::newRow("blank") << QByteArray("  ") << false;
    }

    void ciVariable()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, inCI);
        QCOMPARE(test::runsInCI(value), inCI);
    }

    void verdict_data()
    {
        QTest::addColumn<QByteArray>("ci");
        QTest::addColumn<bool>("corpusPresent");
        QTest::addColumn<QByteArray>("verdict");
        QTest::addColumn<int>("exitCode");
        // The verdicts follow QtTest's plain text output down to the padding before the colon. The
        // exit code is the number of failed tests, so the one failure gives 1 and a skip gives 0.
        QTest::newRow("CI, corpus missing") << QByteArray("true") << false << QByteArray("FAIL!  :") << 1;
        QTest::newRow("CI, corpus present") << QByteArray("true") << true << QByteArray("PASS   :") << 0;
        QTest::newRow("outside CI, corpus missing") << QByteArray() << false << QByteArray("SKIP   :") << 0;
        QTest::newRow("CI=false, corpus missing") << QByteArray("false") << false << QByteArray("SKIP   :") << 0;
        QTest::newRow("outside CI, corpus present") << QByteArray() << true << QByteArray("PASS   :") << 0;
    }

    void verdict()
    {
        QFETCH(QByteArray, ci);
        QFETCH(bool, corpusPresent);
        QFETCH(QByteArray, verdict);
        QFETCH(int, exitCode);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Inside a fresh folder, so the path does not exist unless the row asks for it below.
        const QString corpus = dir.filePath(QStringLiteral("corpus"));
        if (corpusPresent)
            QVERIFY(QDir().mkpath(corpus + QStringLiteral("/pro6")));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kPlayCorpusTest), QStringLiteral("1"));
        environment.insert(QStringLiteral("VESPERON_CORPUS_DIR"), corpus);
        // The rows outside CI hold a null array. The variable is removed for them, or a CI value
        // of the parent's own environment would reach the child and turn the expected skip into a
        // failure.
        if (ci.isNull())
            environment.remove(QStringLiteral("CI"));
        else
            environment.insert(QStringLiteral("CI"), QString::fromLatin1(ci));

        QProcess child;
        child.setProcessEnvironment(environment);
        // The argument makes QtTest run that one function of the reader.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("readsTheCorpus")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        QVERIFY2(output.contains(verdict + " CorpusReader::readsTheCorpus()"), output.constData());
        if (!corpusPresent)
            QVERIFY2(output.contains(corpus.toUtf8()), output.constData());
    }
};

// One executable plays both parts, and the marker variable tells them apart. It is tested first
// because the child must run CorpusReader: the other class has no function of the name given on
// the command line. QTEST_MAIN could not choose between two classes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kPlayCorpusTest)) {
        CorpusReader reader;
        return QTest::qExec(&reader, argc, argv);
    }
    tst_CorpusRequirement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CorpusRequirement.moc"
