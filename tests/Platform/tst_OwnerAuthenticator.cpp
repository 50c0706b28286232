// The owner check through PAM: the conversation that hands PAM the password,
// the password buffer wiped, and PAM itself, run under pam_wrapper with its
// pam_matrix module and a password file of the test's own, in a child process
// (pam_wrapper must be preloaded).
#include <Platform/Core/Sanitizers.h>
#include <Platform/Volunteer/OwnerAuthenticator.h>
#include <Platform/Volunteer/PamOwnerAuthenticator.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

using namespace vesperon;

namespace {

// Tests the conversation callback, the wipe and the authenticators directly, and real PAM in a
// child process, because a library can be preloaded only when a process starts. This variable
// tells the two runs of the same binary apart: the parent writes the password and service files,
// sets the environment and starts the child, which finds the variable set and goes to
// runUnderWrapper. The parent then judges the child by its exit and its printed result.
const char* const kChildVariable = "VESPERON_PAM_CHILD";

// Takes PAM's part as owner of the answers: frees each text and then the array with free, as PAM
// does. It copes with a null array and null texts, and being a destructor it also runs when a
// failed QCOMPARE returns early. The count must be set to the length of the array.
struct Answers {
    pam_response* responses = nullptr;
    int count = 0;
    ~Answers()
    {
        for (int i = 0; responses && i < count; ++i)
            std::free(responses[i].resp);
        std::free(responses);
    }
};

} // namespace

class tst_OwnerAuthenticator : public QObject {
    Q_OBJECT

private slots:
    void conversation_data()
    {
        QTest::addColumn<QList<int>>("styles");
        QTest::addColumn<QStringList>("expected"); // "-" for no answer
        QTest::newRow("hidden prompt") << QList<int>{PAM_PROMPT_ECHO_OFF} << QStringList{"geheim"};
        // The empty string is an answer with no text in it, unlike "-", which stands for a null
        // pointer.
        QTest::newRow("visible prompt gets nothing")
            << QList<int>{PAM_PROMPT_ECHO_ON, PAM_PROMPT_ECHO_OFF} << QStringList{"", "geheim"};
        QTest::newRow("messages need no answer")
            << QList<int>{PAM_TEXT_INFO, PAM_ERROR_MSG, PAM_PROMPT_ECHO_OFF} << QStringList{"-", "-", "geheim"};
    }

    void conversation()
    {
        QFETCH(QList<int>, styles);
        QFETCH(QStringList, expected);
        QByteArray password("geheim");
        QList<pam_message> messages;
        for (int style : styles)
            messages.append(pam_message{style, "?"});
        // Filled only once messages is complete, since an append could move the elements and leave
        // earlier pointers dangling.
        QList<const pam_message*> pointers;
        for (const pam_message& message : messages)
            pointers.append(&message);
        Answers answers;
        answers.count = int(styles.size());
        // The password goes in through the last argument, the application's own pointer that PAM
        // hands back to a conversation function.
        QCOMPARE(PamOwnerAuthenticator::converse(answers.count, pointers.data(), &answers.responses, &password),
                 PAM_SUCCESS);
        for (int i = 0; i < answers.count; ++i) {
            const char* text = answers.responses[i].resp;
            QCOMPARE(text ? QString::fromUtf8(text) : QStringLiteral("-"), expected.at(i));
        }
        // PAM frees what it was given: the answers are copies, not the buffer itself.
        QCOMPARE(password, QByteArray("geheim"));
    }

    void conversationRefusesNonsense()
    {
        QByteArray password("x");
        pam_response* responses = nullptr;
        QCOMPARE(PamOwnerAuthenticator::converse(0, nullptr, &responses, &password), PAM_CONV_ERR);
        // With no array made, the caller has nothing to free after the error.
        QVERIFY(!responses);
    }

    void wipeEmptiesTheBufferAndLeavesCopiesAlone()
    {
        QByteArray secret("1234");
        // Copies of a QByteArray share one buffer until one is changed, so a wipe that wrote
        // straight into it would destroy this copy too.
        const QByteArray shared = secret;
        wipe(secret);
        QVERIFY(secret.isEmpty());
        QCOMPARE(shared, QByteArray("1234"));
    }

    void aCancelledPromptAnswersNo()
    {
        int asked = 0;
        PamOwnerAuthenticator owner([&](const QString& reason) -> std::optional<QByteArray> {
            ++asked;
            // QCOMPARE leaves with a plain return on failure, which does not fit a lambda that
            // returns an optional, so it gets a void lambda of its own. A mismatch is still
            // recorded as a failure.
            [&] { QCOMPARE(reason, QStringLiteral("봉사자 모드를 끝냅니다")); }();
            return std::nullopt;
        });
        QObject context;
        std::optional<bool> answer;
        owner.authenticate(QStringLiteral("봉사자 모드를 끝냅니다"), &context, [&](bool ok) { answer = ok; });
        // No event loop runs in between: a cancelled prompt is answered before authenticate
        // returns.
        QCOMPARE(asked, 1);
        // An optional that holds false is a given "no"; an empty one would mean that the callback
        // never ran.
        QCOMPARE(answer, std::optional<bool>(false));
    }

    void theFakeAnswersLateAndOnlyALiveContext()
    {
        FakeOwnerAuthenticator fake;
        std::optional<bool> first;
        auto gone = std::make_unique<QObject>();
        fake.authenticate(QStringLiteral("r"), gone.get(), [&](bool ok) { first = ok; });
        // The context goes while the request still waits. answerNext then finds the request and
        // returns true, but the callback must not run; the second call returns false because the
        // request is used up.
        gone.reset();
        QVERIFY(fake.answerNext(true));
        QVERIFY(!first);
        QVERIFY(!fake.answerNext(true));
    }

    // Runs itself again under pam_wrapper, with a service file that checks
    // the password against the test's own file.
    void realPamUnderWrapper()
    {
        // Must come first: a child that went on would start a child of its own, and so on.
        if (qEnvironmentVariableIsSet(kChildVariable)) {
            runUnderWrapper();
            return;
        }
        const QString wrapper = QStringLiteral(VESPERON_PAM_WRAPPER);
        const QString matrix = QStringLiteral(VESPERON_PAM_MATRIX);
        if (!QFile::exists(wrapper) || !QFile::exists(matrix))
            QSKIP("pam_wrapper and pam_matrix are not installed (Debian: libpam-wrapper)");
        // pam_wrapper opens libpam with RTLD_DEEPBIND, which the address
        // sanitizer's runtime refuses; the plain build runs this test.
        if (underAddressSanitizer)
            QSKIP("pam_wrapper cannot run under the address sanitizer");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString passdb = dir.filePath(QStringLiteral("passdb"));
        const QString user = PamOwnerAuthenticator::currentUser();
        QVERIFY(!user.isEmpty());
        {
            // The block closes the file, which writes out its buffer before the child reads it.
            QFile file(passdb);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One line of user, password and service. The service must be the name that
            // runUnderWrapper passes to check, or the right password would be refused as well.
            file.write(QStringLiteral("%1:richtig-1234:vesperon-test\n").arg(user).toUtf8());
        }
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("services"))));
        {
            // PAM finds a service by its file name, so this name too must match the one given to
            // check.
            QFile service(dir.filePath(QStringLiteral("services/vesperon-test")));
            QVERIFY(service.open(QIODevice::WriteOnly));
            const QString line = QStringLiteral(" required %1 passdb=%2\n").arg(matrix, passdb);
            // Writes two lines, one for auth and one for account, both answered by the same module
            // from the same password file.
            service.write((QStringLiteral("auth") + line + QStringLiteral("account") + line).toUtf8());
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("PAM_WRAPPER"), QStringLiteral("1"));
        env.insert(QStringLiteral("PAM_WRAPPER_SERVICE_DIR"), dir.filePath(QStringLiteral("services")));
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        // Libraries that are already preloaded stay in front: "a.so" becomes "a.so:" followed by
        // the wrapper's path.
        env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? wrapper : preload + u':' + wrapper);
        // A sanitizer build would refuse a preloaded library ahead of its runtime.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("verify_asan_link_order=0"));
        child.setProcessEnvironment(env);
        // Both output streams end up in one text, which is shown if the child fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The argument limits the child to this one test function.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("realPamUnderWrapper")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The exit code is not enough, since a skipped test also ends with 0. The text must match
        // QtTest's result line to the space.
        QVERIFY2(output.contains("PASS   : tst_OwnerAuthenticator::realPamUnderWrapper()"), output.constData());
    }

private:
    void runUnderWrapper()
    {
        const QString user = PamOwnerAuthenticator::currentUser();
        // Each check gets a buffer of its own because it empties the one it is given, after a
        // refusal as well as after a success.
        QByteArray wrong("falsch");
        QVERIFY(!PamOwnerAuthenticator::check(QStringLiteral("vesperon-test"), user, wrong));
        QVERIFY(wrong.isEmpty());
        QByteArray right("richtig-1234");
        QVERIFY(PamOwnerAuthenticator::check(QStringLiteral("vesperon-test"), user, right));
        QVERIFY(right.isEmpty());
        // The password is right but the user has no line in the password file, so the refusal can
        // only come from the name.
        QByteArray otherUser("richtig-1234");
        QVERIFY(
            !PamOwnerAuthenticator::check(QStringLiteral("vesperon-test"), QStringLiteral("nobody-here"), otherUser));

        // The whole request: asked on this thread, checked on a worker, answered here.
        PamOwnerAuthenticator owner([](const QString&) { return std::optional<QByteArray>("richtig-1234"); },
                                    QStringLiteral("vesperon-test"));
        QObject context;
        std::optional<bool> answer;
        Qt::HANDLE answeredOn = nullptr;
        owner.authenticate(QStringLiteral("봉사자 모드를 끝냅니다"), &context, [&](bool ok) {
            answer = ok;
            answeredOn = QThread::currentThreadId();
        });
        // Still unset on return: the answer comes through this thread's event loop, which does not
        // run until the wait below.
        QVERIFY(!answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
        QCOMPARE(answer, std::optional<bool>(true));
        // The id was taken inside the callback, so this shows that the callback ran on the asking
        // thread and not on the worker.
        QCOMPARE(answeredOn, QThread::currentThreadId());
    }
};

QTEST_GUILESS_MAIN(tst_OwnerAuthenticator)
#include "tst_OwnerAuthenticator.moc"
