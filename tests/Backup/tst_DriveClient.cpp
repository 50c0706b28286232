// The Drive client against a fake of Drive's REST interface on 127.0.0.1:
// the requests it sends (methods, paths, query items, headers, bodies) and
// how it reads each answer, the failures included.
#include "FakeGoogle.h"

#include <Backup/DriveClient.h>
#include <Platform/Json/JsonValue.h>
#include <Support/FileSizeLimit.h>
#include <Support/ResidentSize.h>
#include <Support/SlowHttpServer.h>
#include <Support/TestFiles.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using namespace vesperon;
using test::FakeGoogle;
using test::FakeRequest;
using test::FakeResponse;
using test::SlowHttpServer;

// Runs each client operation over real HTTP against a local server in the same process and checks
// both ends: the result the caller receives and the requests the server recorded. Each test sets
// the server's handler first, then starts an operation through await, which turns the callback
// answer into a return value, and only then reads the recorded requests. A new server, client and
// token counter are made before every row, so request positions and token numbers start afresh.
// Later tests cover hosts, redirects, endless answers and full disks, where the old file on disk
// must survive. The metatype declarations let the optional and the limits travel through data
// columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(GoogleDriveClient::Limits)

namespace {

// Turns an operation that answers through a callback into a plain return value. The caller's
// lambda receives the callback and hands it to the client; the loop then runs until the callback
// stores the result and quits it. The local servers are served by the same event loop, so blocking
// here without one would leave the requests unanswered.
template <typename T> DriveResult<T> await(const std::function<void(DriveTransport::Done<T>)>& start)
{
    // A plain event loop: QTest::qWaitFor sleeps between its turns, which
    // would slow every hop of a streamed upload.
    std::optional<DriveResult<T>> result;
    QEventLoop loop;
    // The loop is the timer's context object, so a timer still pending when the loop goes out of
    // scope is dropped with it and cannot fire into a later wait.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    start([&](DriveResult<T> r) {
        result = std::move(r);
        loop.quit();
    });
    // The callback may run inside start itself, as when the token source fails at once. A quit
    // before exec has no effect, so entering the loop then would wait out the whole 60 seconds.
    if (!result)
        loop.exec();
    // If the minute passes without an answer, the test gets a failure with code -1, which shows up
    // as a wrong message instead of a hang.
    return result.value_or(DriveResult<T>::failure({QStringLiteral("no answer"), -1}));
}

// The resident size of this process in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    // Without a readable statm each reading is 0, so the growth measured between two readings is 0
    // as well.
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is the resident set in pages, counted here at 4096 bytes a page:
    // 1000 pages give 4096000 bytes.
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");

} // namespace

// The fixture shared by all tests. Members are destroyed in reverse order, so the client goes
// before the fake server, and both before the network manager that carries the requests.
class tst_DriveClient : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<GoogleDriveClient> m_client;
    // Counts how often the client asked for a token. The count is also part of the token, so a
    // header of "Bearer tok-2" proves that a second token was asked for and used.
    int m_tokenCalls = 0;
    // When set, the token source answers with this failure instead of a token. A test sets it
    // after init, which clears it.
    std::optional<DriveError> m_tokenError;

private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row. A failed check
    // here keeps that row from running.
    void init()
    {
        m_fake = std::make_unique<FakeGoogle>();
        QVERIFY(m_fake->listening);
        m_tokenCalls = 0;
        m_tokenError.reset();
        // The fake's address has to be added to the trusted hosts, since the client refuses an
        // address outside them before sending anything. The token source answers synchronously,
        // within the client's own call.
        m_client = std::make_unique<GoogleDriveClient>(
            m_network,
            [this](std::function<void(DriveResult<QString>)> answer) {
                ++m_tokenCalls;
                // Tokens are numbered from 1 after the increment above, so the first request of a
                // test carries tok-1.
                answer(m_tokenError ? DriveResult<QString>::failure(*m_tokenError)
                                    : DriveResult<QString>{QStringLiteral("tok-%1").arg(m_tokenCalls), {}});
            },
            GoogleDriveClient::Endpoints{m_fake->url(QStringLiteral("/drive/v3/files")),
                                         m_fake->url(QStringLiteral("/upload/drive/v3/files")),
                                         GoogleHosts::google().including(m_fake->url())});
    }

    // A client whose endpoints are the given server's, trusting it.
    std::unique_ptr<GoogleDriveClient> clientOf(const QUrl& server)
    {
        // Used with SlowHttpServer in place of the fixture's client. Qt Test does not take this
        // helper for a test, although it stands among the slots, because it has a parameter and
        // returns a value. The paths are absolute, so resolving them keeps the server's scheme,
        // host and port and replaces only its path.
        return std::make_unique<GoogleDriveClient>(
            m_network,
            [](auto answer) {
                answer(DriveResult<QString>{QStringLiteral("tok"), {}});
            },
            GoogleDriveClient::Endpoints{server.resolved(QUrl(QStringLiteral("/drive/v3/files"))),
                                         server.resolved(QUrl(QStringLiteral("/upload/drive/v3/files"))),
                                         GoogleHosts::google().including(server)});
    }

    void findsOrMakesAFolder_data()
    {
        // Each row gives the answer to the search and what must follow from it: the exact query,
        // the exact body of the creating request if there is one, and either an id or an error
        // text.
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("parent");
        QTest::addColumn<FakeResponse>("search");
        QTest::addColumn<QString>("expectedQ");
        QTest::addColumn<QByteArray>("expectedCreate"); // empty: no folder is made
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("error");
        const QString type = QStringLiteral("mimeType='application/vnd.google-apps.folder' and name='");
        // With two folders of the same name the first one listed is taken and nothing is created,
        // so repeated backups land in the same place. No parent means 'root' in the query.
        QTest::newRow("found, the first of two")
            << QStringLiteral("Vesperon 백업") << std::optional<QString>()
            << FakeResponse::json("{\"files\":[{\"id\":\"f1\"},{\"id\":\"f2\"}]}")
            << type + QStringLiteral("Vesperon 백업' and trashed=false and 'root' in parents") << QByteArray()
            << std::optional<QString>(QStringLiteral("f1")) << QString();
        // The name is escaped twice in different ways. In the query both the apostrophe and the
        // backslash get a backslash before them; in the JSON body only the backslash is doubled.
        // The plus sign must arrive as a plus, not as the space that query decoding can make of
        // it.
        QTest::newRow("apostrophe and backslash, made under a parent")
            << QStringLiteral("Tom's \\ a+b") << std::optional<QString>(QStringLiteral("p-1"))
            << FakeResponse::json("{\"files\":[]}")
            << type + QStringLiteral("Tom\\'s \\\\ a+b' and trashed=false and 'p-1' in parents")
            << QByteArray("{\"mimeType\":\"application/vnd.google-apps.folder\",\"name\":\"Tom's \\\\ a+b\","
                          "\"parents\":[\"p-1\"]}")
            << std::optional<QString>(QStringLiteral("new")) << QString();
        // At the top the search names 'root', but the created folder's body carries no parents at
        // all.
        QTest::newRow("nothing found at the top")
            << QStringLiteral("곡") << std::optional<QString>() << FakeResponse::json("{\"files\":[]}")
            << type + QStringLiteral("곡' and trashed=false and 'root' in parents")
            << QByteArray("{\"mimeType\":\"application/vnd.google-apps.folder\",\"name\":\"곡\"}")
            << std::optional<QString>(QStringLiteral("new")) << QString();
        // Only a readable, empty list counts as "not there". Taking a broken answer for an empty
        // one would create a duplicate folder.
        QTest::newRow("an answer that cannot be read makes nothing")
            << QStringLiteral("곡") << std::optional<QString>() << FakeResponse::json("<html>")
            << type + QStringLiteral("곡' and trashed=false and 'root' in parents") << QByteArray()
            << std::optional<QString>() << QStringLiteral("Drive의 응답을 해석할 수 없습니다");
        // Without its list the answer says nothing of what is there: a second
        // backup folder beside the first would split the backup.
        QTest::newRow("an answer without the list of files makes nothing")
            << QStringLiteral("곡") << std::optional<QString>() << FakeResponse::json("{}")
            << type + QStringLiteral("곡' and trashed=false and 'root' in parents") << QByteArray()
            << std::optional<QString>() << QStringLiteral("Drive의 응답을 해석할 수 없습니다");
        // The error text is made of the status and the start of the body, so the server's own
        // reason reaches the user.
        QTest::newRow("refused") << QStringLiteral("곡") << std::optional<QString>()
                                 << FakeResponse::json("{\"error\":\"quota\"}", 403)
                                 << type + QStringLiteral("곡' and trashed=false and 'root' in parents") << QByteArray()
                                 << std::optional<QString>() << QStringLiteral("Drive 오류 403 {\"error\":\"quota\"}");
    }

    void findsOrMakesAFolder()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, parent);
        QFETCH(FakeResponse, search);
        QFETCH(QString, expectedQ);
        QFETCH(QByteArray, expectedCreate);
        QFETCH(std::optional<QString>, id);
        QFETCH(QString, error);
        // The search is a GET and gets the row's answer; any other method is the creation and gets
        // the id "new", which tells a made folder from a found one.
        m_fake->handler = [&](const FakeRequest& r) {
            return r.method == "GET" ? search : FakeResponse::json("{\"id\":\"new\",\"kind\":\"drive#file\"}");
        };
        const DriveResult<QString> result =
            await<QString>([&](auto done) { m_client->folder(name, parent, std::move(done)); });
        QCOMPARE(result.value, id);
        QCOMPARE(result.error.message, error);
        const FakeRequest& get = m_fake->requests.at(0);
        QCOMPARE(get.query(QStringLiteral("q")), expectedQ);
        // The order of the keys is compared too, so this also fails if the client merely
        // rearranges its query.
        QCOMPARE(get.queryKeys(), (QStringList{"q", "fields", "spaces"}));
        QCOMPARE(get.query(QStringLiteral("fields")), QStringLiteral("files(id)"));
        QCOMPARE(get.headers.value("authorization"), QByteArray("Bearer tok-1"));
        // An empty expected body stands for no creation, so one request in all; otherwise exactly
        // the search and the creation.
        QCOMPARE(m_fake->requests.size(), expectedCreate.isEmpty() ? 1 : 2);
        if (!expectedCreate.isEmpty()) {
            const FakeRequest& post = m_fake->requests.at(1);
            QCOMPARE(post.line(), QStringLiteral("POST /drive/v3/files"));
            QCOMPARE(post.headers.value("content-type"), QByteArray("application/json"));
            // The second token shows that the client asks its token source again for each request
            // of the operation and does not keep the first token.
            QCOMPARE(post.headers.value("authorization"), QByteArray("Bearer tok-2"));
            QCOMPARE(post.body, expectedCreate);
        }
    }

    void uploadsNewAndReplacing_data()
    {
        QTest::addColumn<std::optional<QString>>("replacing");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArray>("metadata");
        // A new file is created by POST and names its folder in parents.
        QTest::newRow("new") << std::optional<QString>() << QStringLiteral("POST /upload/drive/v3/files")
                             << QByteArray("{\"name\":\"찬양 1.json\",\"parents\":[\"folder-9\"]}");
        // An existing file is changed by PATCH on its own id, and the body leaves parents out:
        // Drive does not accept that field in an update, and the file stays in the folder it is
        // in.
        QTest::newRow("replacing") << std::optional<QString>(QStringLiteral("file_7-x"))
                                   << QStringLiteral("PATCH /upload/drive/v3/files/file_7-x")
                                   << QByteArray("{\"name\":\"찬양 1.json\"}");
    }

    void uploadsNewAndReplacing()
    {
        QFETCH(std::optional<QString>, replacing);
        QFETCH(QString, start);
        QFETCH(QByteArray, metadata);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(test::writeFile(file, "{\"title\":\"주 은혜\"}"));
        // A resumable upload takes two steps. The first request sends the metadata and is answered
        // with a session address in Location; the PUT to that address sends the bytes and is
        // answered with the file's id.
        m_fake->handler = [&](const FakeRequest& r) {
            if (r.method == "PUT")
                return FakeResponse::json("{\"id\":\"uploaded\"}");
            return FakeResponse{200, {}, {{"Location", m_fake->url(QStringLiteral("/session?id=42")).toEncoded()}}};
        };
        const DriveResult<QString> result = await<QString>([&](auto done) {
            m_client->upload(file, QStringLiteral("찬양 1.json"), QStringLiteral("folder-9"), replacing,
                             std::move(done));
        });
        QCOMPARE(result.value, std::optional<QString>(QStringLiteral("uploaded")));
        // The trace holds method and path without the query, which is why the session's query is
        // checked separately below.
        QCOMPARE(m_fake->trace(), (QStringList{start, QStringLiteral("PUT /session")}));
        const FakeRequest& first = m_fake->requests.at(0);
        QCOMPARE(first.query(QStringLiteral("uploadType")), QStringLiteral("resumable"));
        QCOMPARE(first.headers.value("content-type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(first.headers.value("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(first.body, metadata);
        const FakeRequest& put = m_fake->requests.at(1);
        // The session address must be used just as it was given. Its query identifies the session,
        // so dropping it would send the bytes to no session at all.
        QCOMPARE(put.target, QByteArray("/session?id=42"));
        // The session address is itself the permission to upload, so the token is not sent along
        // with the bytes.
        QVERIFY(!put.headers.contains("authorization"));
        QVERIFY(!put.headers.contains("content-type"));
        // The length is announced up front and equals the size on disk, so the server can tell a
        // complete body from a broken one.
        QCOMPARE(put.headers.value("content-length"), QByteArray::number(QFileInfo(file).size()));
        QCOMPARE(put.body, test::readFile(file));
        // One token for two requests: only the first step needs it.
        QCOMPARE(m_tokenCalls, 1);
    }

    void uploadFailures_data()
    {
        QTest::addColumn<FakeResponse>("startAnswer");
        QTest::addColumn<FakeResponse>("putAnswer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        const QByteArray body(1000, 'x');
        // A good status without Location gives nowhere to send the bytes, so the upload ends after
        // one request.
        QTest::newRow("no Location") << FakeResponse{200, {}, {}} << FakeResponse{} << "업로드 세션을 열지 못했습니다"
                                     << 1;
        // A missing target is reported and not replaced by a new file: there is one request, with
        // no POST after the refused PATCH.
        QTest::newRow("the file to replace is gone")
            << FakeResponse::json("{\"error\":\"notFound\"}", 404) << FakeResponse{}
            << "Drive 오류 404 {\"error\":\"notFound\"}" << 1;
        // The body has 1000 characters and the message keeps 300 of them, so a long error page
        // cannot flood the text shown to the user.
        QTest::newRow("the bytes refused, 300 characters of the body")
            << FakeResponse{200, {}, {{"Location", "LOCATION"}}} << FakeResponse{500, QByteArray(1000, 'x'), {}}
            << QStringLiteral("Drive 오류 500 ") + QString(300, QLatin1Char('x')) << 2;
        // Bytes that are not valid UTF-8 are left out of the message altogether, leaving the
        // status and the space after it.
        QTest::newRow("a body not UTF-8") << FakeResponse{200, {}, {{"Location", "LOCATION"}}}
                                          << FakeResponse{502, "\xff\xfe", {}} << "Drive 오류 502 " << 2;
        // The bytes were accepted, yet without an id the caller could not replace the file next
        // time, so this counts as a failure.
        QTest::newRow("an answer without id")
            << FakeResponse{200, {}, {{"Location", "LOCATION"}}} << FakeResponse::json("{\"name\":\"x\"}")
            << "Drive의 응답을 해석할 수 없습니다" << 2;
    }

    void uploadFailures()
    {
        QFETCH(FakeResponse, startAnswer);
        QFETCH(FakeResponse, putAnswer);
        QFETCH(QString, error);
        QFETCH(int, requests);
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("a")), "bytes"));
        // The word LOCATION is filled in here because Qt Test builds the rows before init has made
        // the server for them, so its address is not known in the data function.
        for (auto& [name, value] : startAnswer.headers) {
            if (value == "LOCATION")
                value = m_fake->url(QStringLiteral("/session")).toEncoded();
        }
        // The upload replaces the file "old", so its first request is a PATCH. Everything except
        // the PUT gets the row's first answer.
        m_fake->handler = [&](const FakeRequest& r) { return r.method == "PUT" ? putAnswer : startAnswer; };
        const DriveResult<QString> result = await<QString>([&](auto done) {
            m_client->upload(dir.filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("f"),
                             QStringLiteral("old"), std::move(done));
        });
        QVERIFY(!result.ok());
        QCOMPARE(result.error.message, error);
        QCOMPARE(m_fake->requests.size(), requests);
    }

    void aTokenFailureSendsNothing()
    {
        // The token source's error must reach the caller unchanged, text and code alike, and no
        // request may go out without a token.
        m_tokenError = DriveError{QStringLiteral("구글 계정이 연결되지 않았습니다."), 0};
        const DriveResult<QString> result =
            await<QString>([&](auto done) { m_client->folder(QStringLiteral("x"), {}, std::move(done)); });
        QCOMPARE(result.error, *m_tokenError);
        QVERIFY(m_fake->requests.isEmpty());
    }

    // Two pages at the top, a folder on the first whose files stand at its place.
    void listsATreeAcrossPages()
    {
        // The handler knows three requests: the first page of root-1, its second page and the
        // folder d. Anything else gets 400, so a wrongly built query or page token fails the
        // listing instead of going unnoticed.
        m_fake->handler = [](const FakeRequest& r) {
            const QString q = r.query(QStringLiteral("q"));
            if (q == QStringLiteral("'root-1' in parents and trashed=false") && r.query("pageToken").isEmpty())
                return FakeResponse::json(
                    "{\"nextPageToken\":\"p+2\",\"files\":[{\"id\":\"a\",\"name\":\"a.txt\",\"mimeType\":\"text/"
                    "plain\","
                    "\"size\":\"12345\"},{\"id\":\"d\",\"name\":\"Docs\",\"mimeType\":\"application/vnd.google-apps."
                    "folder\"},{\"id\":\"c\",\"name\":\"c\",\"mimeType\":\"x\",\"size\":\"12a\"}]}");
            // The page token contains a plus. Sent unescaped it could be read back as "p 2", which
            // would miss this branch and end in the 400 below.
            if (q == QStringLiteral("'root-1' in parents and trashed=false") && r.query("pageToken") == "p+2")
                return FakeResponse::json(
                    "{\"files\":[{\"id\":\"e\",\"name\":\"e\",\"mimeType\":\"x\",\"size\":\"-3\",\"extra\":1}]}");
            if (q == QStringLiteral("'d' in parents and trashed=false"))
                return FakeResponse::json("{\"files\":[{\"id\":\"b\",\"name\":\"b.txt\",\"mimeType\":\"x\"}]}");
            return FakeResponse::json("{}", 400);
        };
        const DriveResult<QList<DriveEntry>> result = await<QList<DriveEntry>>(
            [&](auto done) { m_client->list(QStringLiteral("root-1"), QStringLiteral("X"), std::move(done)); });
        QCOMPARE(result.error.message, QString());
        // Folders do not appear as entries; their names become part of the path of the files in
        // them. b.txt stands between a and c, where Docs was listed, and the second page follows
        // last. Sizes arrive as strings: "12345" gives 12345, "12a" and a missing size give 0, and
        // "-3" is passed on as -3.
        QCOMPARE(*result.value, (QList<DriveEntry>{{"a", "a.txt", "X/a.txt", 12345},
                                                   {"b", "b.txt", "X/Docs/b.txt", 0},
                                                   {"c", "c", "X/c", 0},
                                                   {"e", "e", "X/e", -3}}));
        // Two pages of root-1 and one of d, with no request repeated.
        QCOMPARE(m_fake->requests.size(), 3);
        QCOMPARE(m_fake->requests.at(0).queryKeys(), (QStringList{"q", "fields", "pageSize"}));
        QCOMPARE(m_fake->requests.at(0).query(QStringLiteral("pageSize")), QStringLiteral("1000"));
    }

    void aFailingSubFolderFailsTheListing()
    {
        // The top listing is good and holds a file, but the folder d answers with an object where
        // the list should be. The whole listing must fail: a partial one would look like a
        // complete backup with files missing.
        m_fake->handler = [](const FakeRequest& r) {
            if (r.query(QStringLiteral("q")).startsWith(QLatin1String("'d'")))
                return FakeResponse::json("{\"files\":{}}");
            return FakeResponse::json("{\"files\":[{\"id\":\"d\",\"name\":\"D\",\"mimeType\":\"application/vnd."
                                      "google-apps.folder\"},{\"id\":\"a\",\"name\":\"a\",\"mimeType\":\"x\"}]}");
        };
        const DriveResult<QList<DriveEntry>> result =
            await<QList<DriveEntry>>([&](auto done) { m_client->list(QStringLiteral("r"), {}, std::move(done)); });
        QVERIFY(!result.ok());
        QCOMPARE(result.error.message, QStringLiteral("Drive의 응답을 해석할 수 없습니다"));
    }

    void downloads()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("설정/old.json"));
        QVERIFY(test::writeFile(existing, "old content"));
        m_fake->handler = [](const FakeRequest& r) {
            if (r.path() == "/drive/v3/files/gone")
                return FakeResponse{404, "{\"error\":\"not found\"}", {}};
            // The body repeats the requested path, so the content of the written file proves which
            // id was fetched.
            return FakeResponse{200, "new " + r.path(), {{"Content-Type", "application/octet-stream"}}};
        };
        const auto download = [&](const QString& id, const QString& to) {
            return await<bool>([&](auto done) { m_client->download(id, to, std::move(done)); });
        };
        // Neither folder of this destination exists yet, so the download has to make them.
        QVERIFY(download(QStringLiteral("f1"), dir.filePath(QStringLiteral("곡/주일/a.json"))).ok());
        QCOMPARE(test::readFile(dir.filePath(QStringLiteral("곡/주일/a.json"))), QByteArray("new /drive/v3/files/f1"));
        // Drive sends a file's content only with alt=media; without it the same address returns
        // the metadata.
        QCOMPARE(m_fake->requests.at(0).target, QByteArray("/drive/v3/files/f1?alt=media"));
        QCOMPARE(m_fake->requests.at(0).headers.value("authorization"), QByteArray("Bearer tok-1"));

        // A destination that already exists is replaced by the new content.
        QVERIFY(download(QStringLiteral("f2"), existing).ok());
        QCOMPARE(test::readFile(existing), QByteArray("new /drive/v3/files/f2"));

        const DriveResult<bool> gone = download(QStringLiteral("gone"), existing);
        // The body of a refused download is not quoted, unlike in the other operations: the text
        // ends after the status. The code carries 404, so a caller can tell a missing file from
        // other failures.
        QCOMPARE(gone.error, (DriveError{QStringLiteral("Drive 오류 404 "), 404}));
        // The error page must not land in the file; the content of the previous download stays.
        QCOMPARE(test::readFile(existing), QByteArray("new /drive/v3/files/f2"));

        // Neither an id that would change the path nor a folder in the way.
        QVERIFY(!download(QStringLiteral("../x"), existing).ok());
        QVERIFY(!download(QStringLiteral("f3"), dir.filePath(QStringLiteral("곡"))).ok());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("곡"))).isDir());
        // Only f1, f2 and gone reached the server. The bad id and the blocked destination were
        // both refused before a request was sent.
        QCOMPARE(m_fake->requests.size(), 3);
        // Hidden files are listed too, so a temporary file left by the failed downloads would show
        // up here.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("설정"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("old.json")});
    }

    // A file far larger than the growth allowed is sent without being read whole.
    void aLargeUploadStreamsFromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.mp4"));
        // 256 MiB, four times the growth allowed below, so a client that read the whole file into
        // memory could not stay within the bound.
        constexpr qint64 size = 256LL * 1024 * 1024;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is written from a single 1 MiB block, which keeps the test's own memory use
            // small. The braces close the file, and so flush it, before the upload opens it.
            const QByteArray block(1024 * 1024, 'v');
            for (qint64 written = 0; written < size; written += block.size())
                QCOMPARE(file.write(block), qint64(block.size()));
        }
        const qint64 before = residentBytes();
        qint64 peak = before;
        // Memory is sampled while the body is arriving, because a buffer freed at the end of the
        // upload would not show in a reading taken afterwards.
        m_fake->onBodyChunk = [&] { peak = std::max(peak, residentBytes()); };
        m_fake->handler = [&](const FakeRequest& r) {
            if (r.method == "PUT")
                return FakeResponse::json("{\"id\":\"big\"}");
            return FakeResponse{200, {}, {{"Location", m_fake->url(QStringLiteral("/s")).toEncoded()}}};
        };
        const DriveResult<QString> result = await<QString>([&](auto done) {
            m_client->upload(path, QStringLiteral("large.mp4"), QStringLiteral("f"), {}, std::move(done));
        });
        QCOMPARE(result.error.message, QString());
        QCOMPARE(result.value, std::optional<QString>(QStringLiteral("big")));
        // The full count shows that the low memory use does not come from sending only part of the
        // file.
        QCOMPARE(m_fake->requests.at(1).bodySize, size);
        // The bound is checked only where the resident size is a usable measure. The shift by 20
        // prints the growth in MiB.
        if (test::residentSizeShowsLeaks)
            QVERIFY2(peak - before < 64LL * 1024 * 1024, qPrintable(QString::number((peak - before) >> 20)));
    }

    void trustedHosts_data()
    {
        // Each address is judged twice, by the plain Google hosts and by the same hosts with one
        // local server added. Rows with true in both columns show that adding a host keeps the
        // others.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<bool>("widened"); // with http://127.0.0.1:8080 added
        QTest::newRow("Drive") << "https://www.googleapis.com/drive/v3/files" << true << true;
        QTest::newRow("upload session") << "https://www.googleapis.com/upload/drive/v3/files?upload_id=x" << true
                                        << true;
        QTest::newRow("token") << "https://oauth2.googleapis.com/token" << true << true;
        QTest::newRow("user info") << "https://openidconnect.googleapis.com/oauth2/v3/userinfo" << true << true;
        // Host names do not depend on case, and QUrl lowers the host when it parses the address.
        QTest::newRow("host in capitals") << "https://WWW.GOOGLEAPIS.COM/drive" << true << true;
        QTest::newRow("plain http") << "http://www.googleapis.com/drive/v3/files" << false << false;
        // Scheme, host and port must all match, so neither plain http nor port 8443 passes for the
        // same host.
        QTest::newRow("another port") << "https://www.googleapis.com:8443/drive" << false << false;
        // This host begins with a trusted name and the next one ends with it. Both fail, so the
        // comparison must be of the whole name and not of a prefix or suffix.
        QTest::newRow("a look-alike host") << "https://www.googleapis.com.example.org/drive" << false << false;
        QTest::newRow("a sub-domain") << "https://evil.www.googleapis.com/" << false << false;
        // User information makes an address unacceptable even when host and port are right.
        QTest::newRow("with a user") << "https://user@www.googleapis.com/drive" << false << false;
        QTest::newRow("a local file") << "file:///tmp/backup.json" << false << false;
        QTest::newRow("relative") << "/upload/session" << false << false;
        QTest::newRow("the test's server") << "http://127.0.0.1:8080/drive/v3/files" << false << true;
        // Adding a server admits only its own port: 8080 is allowed and 8081 is not.
        QTest::newRow("another local port") << "http://127.0.0.1:8081/drive/v3/files" << false << false;
        // Hosts are compared as written and not by what they resolve to, so localhost does not
        // stand for 127.0.0.1.
        QTest::newRow("localhost by name") << "http://localhost:8080/" << false << false;
    }

    void trustedHosts()
    {
        QFETCH(QString, url);
        QFETCH(bool, shipped);
        QFETCH(bool, widened);
        const QUrl address(url);
        QCOMPARE(GoogleHosts::google().allows(address), shipped);
        QCOMPARE(GoogleHosts::google().including(QUrl(QStringLiteral("http://127.0.0.1:8080"))).allows(address),
                 widened);
    }

    // The shipped client talks to Google alone: pointed at a local server
    // without widening its hosts, it sends nothing there, token least of all.
    void theShippedClientSendsNothingElsewhere()
    {
        // The third member of Endpoints is left out here, so the client keeps its default hosts,
        // which do not include the fake.
        GoogleDriveClient client(
            m_network,
            [](auto answer) {
                answer(DriveResult<QString>{QStringLiteral("secret"), {}});
            },
            GoogleDriveClient::Endpoints{m_fake->url(QStringLiteral("/drive/v3/files")),
                                         m_fake->url(QStringLiteral("/upload/drive/v3/files"))});
        QTemporaryDir dir;
        QVERIFY(test::writeFile(dir.filePath(QStringLiteral("a")), "old"));
        const DriveResult<QString> folder =
            await<QString>([&](auto done) { client.folder(QStringLiteral("x"), {}, std::move(done)); });
        // The refusal comes from the client itself, so the message names a forbidden address and
        // not an HTTP status.
        QVERIFY(folder.error.message.startsWith(QStringLiteral("Drive 주소가 허용되지 않습니다: ")));
        const DriveResult<bool> download = await<bool>(
            [&](auto done) { client.download(QStringLiteral("f1"), dir.filePath(QStringLiteral("a")), done); });
        QVERIFY(!download.ok());
        const DriveResult<QList<DriveEntry>> listing =
            await<QList<DriveEntry>>([&](auto done) { client.list(QStringLiteral("r"), {}, std::move(done)); });
        QVERIFY(!listing.ok());
        // Folder, download and listing each had a valid token at hand, and still no request
        // arrived.
        QVERIFY(m_fake->requests.isEmpty());
        QCOMPARE(test::readFile(dir.filePath(QStringLiteral("a"))), QByteArray("old"));
    }

    // The session address receives the file: only one on a trusted host will do.
    void anUploadGoesOnlyToASessionOnATrustedHost_data()
    {
        QTest::addColumn<QString>("location"); // "ELSEWHERE": another local server's address
        // The placeholder becomes the temporary folder's path. Qt's network manager can write to
        // file addresses with PUT, so following this one would really create stolen.json there.
        QTest::newRow("a local file") << QStringLiteral("file://%1/stolen.json");
        QTest::newRow("another host") << QStringLiteral("ELSEWHERE");
        QTest::newRow("plain http to Google") << QStringLiteral("http://www.googleapis.com/upload?x=1");
        // A relative address names no host that could be checked, so it is refused and not
        // resolved against the upload address.
        QTest::newRow("relative") << QStringLiteral("/upload/session");
    }

    void anUploadGoesOnlyToASessionOnATrustedHost()
    {
        QFETCH(QString, location);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(test::writeFile(source, "backup bytes"));
        FakeGoogle elsewhere;
        // The other server would answer the PUT with a valid id, so a client that sent the bytes
        // there would report success and fail the test.
        elsewhere.handler = [](const FakeRequest&) { return FakeResponse::json("{\"id\":\"x\"}"); };
        location = location == QLatin1String("ELSEWHERE") ? elsewhere.url(QStringLiteral("/s")).toString()
                                                          : location.replace(QLatin1String("%1"), dir.path());
        m_fake->handler = [&](const FakeRequest&) { return FakeResponse{200, {}, {{"Location", location.toUtf8()}}}; };
        const DriveResult<QString> result = await<QString>([&](auto done) {
            m_client->upload(source, QStringLiteral("a.json"), QStringLiteral("f"), {}, std::move(done));
        });
        // A session address that is not trusted is treated like a missing one, with the same
        // message.
        QCOMPARE(result.error.message, QStringLiteral("업로드 세션을 열지 못했습니다"));
        // The request that opened the session is the only one; the bytes were never sent.
        QCOMPARE(m_fake->requests.size(), 1);
        QVERIFY(elsewhere.requests.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("stolen.json"))));
    }

    // A redirect is followed within the trusted hosts only: the token (or the
    // session address) never reaches another host.
    void redirectsStayOnTrustedHosts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("elsewhere");
        // All five steps are tried, the two requests of an upload each on its own, since one
        // carries the token and the other the session address and the file.
        for (const char* operation : {"folder", "list", "upload start", "upload bytes", "download"})
            QTest::addRow("%s, to another host", operation) << QString::fromLatin1(operation) << true;
        // Qt follows no redirect of a request with a body, whatever the host.
        for (const char* operation : {"folder", "list", "download"})
            QTest::addRow("%s, on the same host", operation) << QString::fromLatin1(operation) << false;
    }

    void redirectsStayOnTrustedHosts()
    {
        QFETCH(QString, operation);
        QFETCH(bool, elsewhere);
        FakeGoogle other;
        // This answer would satisfy a folder search, a listing and an upload alike, so a redirect
        // wrongly followed would not be hidden by a parsing error.
        other.handler = [](const FakeRequest&) { return FakeResponse::json("{\"files\":[],\"id\":\"x\"}"); };
        // The method of the request to be redirected. For "upload bytes" the opening POST is
        // answered normally, so that the client gets as far as the PUT.
        const QByteArray redirected = operation == QLatin1String("upload bytes")   ? "PUT"
                                      : operation == QLatin1String("upload start") ? "POST"
                                                                                   : "GET";
        // The normal answers, used for requests that are not redirected and for those that arrive
        // at /moved on the same host.
        const auto answer = [&](const FakeRequest& r) {
            if (operation == QLatin1String("folder"))
                return FakeResponse::json("{\"files\":[{\"id\":\"x\"}]}");
            if (operation == QLatin1String("list"))
                return FakeResponse::json("{\"files\":[]}");
            if (operation == QLatin1String("download"))
                return FakeResponse{200, "new", {{"Content-Type", "application/octet-stream"}}};
            if (r.method == "PUT")
                return FakeResponse::json("{\"id\":\"x\"}");
            return FakeResponse{200, {}, {{"Location", m_fake->url(QStringLiteral("/session")).toEncoded()}}};
        };
        m_fake->handler = [&](const FakeRequest& r) {
            // Without the check for /moved, the redirected request would itself be redirected
            // again without end. Status 307 keeps the method, so the trace shows the same method
            // at both addresses.
            if (!r.path().startsWith("/moved") && r.method == redirected)
                return FakeResponse::redirect(
                    elsewhere ? other.url(QStringLiteral("/moved")) : m_fake->url(QStringLiteral("/moved")), 307);
            return answer(r);
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(test::writeFile(file, "old"));
        DriveError error;
        if (operation == QLatin1String("folder")) {
            error = await<QString>([&](auto done) { m_client->folder(QStringLiteral("x"), {}, done); }).error;
        } else if (operation == QLatin1String("list")) {
            error = await<QList<DriveEntry>>([&](auto done) { m_client->list(QStringLiteral("r"), {}, done); }).error;
        } else if (operation.startsWith(QLatin1String("upload"))) {
            error = await<QString>([&](auto done) {
                        m_client->upload(file, QStringLiteral("a.json"), QStringLiteral("f"), {}, done);
                    }).error;
        } else {
            error = await<bool>([&](auto done) { m_client->download(QStringLiteral("f1"), file, done); }).error;
        }
        // Checked for every row before looking at the error: whatever the client reports, nothing
        // may have arrived at the other host.
        QVERIFY(other.requests.isEmpty());
        if (elsewhere) {
            QVERIFY2(error.message.startsWith(QStringLiteral("Drive가 허용되지 않은 주소로 넘기려 했습니다: ")),
                     qPrintable(error.message));
            // For a download this is the destination, which must not be emptied by the refused
            // redirect; for an upload it is the source.
            QCOMPARE(test::readFile(file), QByteArray("old"));
            return;
        }
        QCOMPARE(error.message, QString());
        // Success alone could also come from ignoring the redirect, so the trace has to show the
        // second request.
        QVERIFY(m_fake->trace().join(QLatin1Char(',')).contains(QString::fromLatin1(redirected + " /moved")));
        if (operation == QLatin1String("download"))
            QCOMPARE(test::readFile(file), QByteArray("new"));
    }

    // A drive that never ends its listing: a folder inside itself, next
    // pages without end, folders below folders, more files than a backup has.
    void aListingHasBounds_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<GoogleDriveClient::Limits>("limits");
        QTest::addColumn<QString>("error");
        const GoogleDriveClient::Limits shipped;
        // The small limits keep the rows short, while the loop rows use the shipped ones to show
        // that a loop is recognised as such.
        GoogleDriveClient::Limits few = shipped;
        few.mostListingRequests = 40;
        few.deepestFolder = 8;
        few.mostEntries = 30;
        // The folder r lists itself, so the loop is there on the first answer.
        QTest::newRow("a folder inside itself") << "self" << shipped << GoogleDriveClient::kLoop;
        // From r the listing goes to a, then b, then a again, which is already on the way down.
        QTest::newRow("a folder inside its child") << "cycle" << shipped << GoogleDriveClient::kLoop;
        // Each page is empty and names another, so neither depth nor entries grow; only the limit
        // of 40 requests ends this.
        QTest::newRow("next pages without end") << "pages" << few << GoogleDriveClient::kTooLong;
        // Each folder holds one more, with r, rd, rdd and so on as ids. No id comes twice, so the
        // limit of 8 levels has to stop it.
        QTest::newRow("folders below folders") << "deep" << few << GoogleDriveClient::kTooDeep;
        // Four levels are within the depth of 8, but the tree has 3 + 9 + 27 + 81 = 120 folders
        // below r. Listing them all takes 121 requests, and 40 are allowed.
        QTest::newRow("three folders in each, four deep") << "wide" << few << GoogleDriveClient::kTooLong;
        // The drive returns 31 files in one answer against a limit of 30. The last row raises the
        // limit to 31 and succeeds, so the limit itself is still allowed.
        QTest::newRow("too many files") << "files" << few << GoogleDriveClient::kTooLong;
        GoogleDriveClient::Limits enough = few;
        enough.mostEntries = 31;
        QTest::newRow("just enough files") << "files" << enough << QString();
    }

    void aListingHasBounds()
    {
        QFETCH(QString, drive);
        QFETCH(GoogleDriveClient::Limits, limits);
        QFETCH(QString, error);
        const auto folder = [](const QByteArray& id) {
            return "{\"id\":\"" + id + "\",\"name\":\"" + id + "\",\"mimeType\":\"" + kFolderType.toUtf8() + "\"}";
        };
        const auto fileItem = [](int n) {
            return "{\"id\":\"f" + QByteArray::number(n) + "\",\"name\":\"f\",\"mimeType\":\"x\"}";
        };
        m_fake->handler = [&](const FakeRequest& r) {
            // The query has the form 'id' in parents, so the part between the first two
            // apostrophes is the id of the folder being listed.
            const QByteArray parent = r.query(QStringLiteral("q")).section(QLatin1Char('\''), 1, 1).toUtf8();
            if (drive == QLatin1String("self"))
                return FakeResponse::json("{\"files\":[" + fileItem(1) + "," + folder(parent) + "]}");
            if (drive == QLatin1String("cycle"))
                return FakeResponse::json("{\"files\":[" + folder(parent == "a" ? "b" : "a") + "]}");
            if (drive == QLatin1String("pages"))
                return FakeResponse::json("{\"nextPageToken\":\"more\",\"files\":[]}");
            if (drive == QLatin1String("deep"))
                return FakeResponse::json("{\"files\":[" + folder(parent + "d") + "]}");
            // Ids grow by one letter a level. From r with one letter, folders with up to four
            // letters hold three more, and those with five letters are empty.
            if (drive == QLatin1String("wide") && parent.size() < 5)
                return FakeResponse::json("{\"files\":[" + folder(parent + "a") + "," + folder(parent + "b") + "," +
                                          folder(parent + "c") + "]}");
            if (drive == QLatin1String("wide"))
                return FakeResponse::json("{\"files\":[]}");
            QByteArray files;
            for (int n = 0; n < 31; ++n)
                files += (n ? "," : "") + fileItem(n);
            return FakeResponse::json("{\"files\":[" + files + "]}");
        };
        // The limits are read from the client, so they must be set before the listing starts. The
        // next row gets a new client and is not affected.
        m_client->limits = limits;
        const DriveResult<QList<DriveEntry>> result =
            await<QList<DriveEntry>>([&](auto done) { m_client->list(QStringLiteral("r"), {}, std::move(done)); });
        QCOMPARE(result.error.message, error);
        QCOMPARE(result.ok(), error.isEmpty());
        // The request limit must hold in every row, including those that end for another reason.
        QVERIFY(m_fake->requests.size() <= limits.mostListingRequests);
    }

    // A body without end is read no further than an answer can be, and an
    // error page no further than its shown start needs.
    void anEndlessAnswerIsNotHeld_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // A success is given up once it exceeds the largest answer accepted, with an error of its
        // own.
        QTest::newRow("success") << 200 << GoogleDriveClient::kTooLarge;
        // For a refusal the status matters more than the size: the usual message is built from the
        // first 300 characters, which are spaces here.
        QTest::newRow("refusal") << 503 << QStringLiteral("Drive 오류 503 ") + QString(300, QLatin1Char(' '));
    }

    void anEndlessAnswerIsNotHeld()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        SlowHttpServer server;
        QVERIFY(server.listening);
        server.status = status;
        const std::unique_ptr<GoogleDriveClient> client = clientOf(server.url());
        const qint64 before = residentBytes();
        const DriveResult<QString> result =
            await<QString>([&](auto done) { client->folder(QStringLiteral("x"), {}, std::move(done)); });
        QCOMPARE(result.error.message, error);
        // The request is not tried again after being given up.
        QCOMPARE(server.requests, 1);
        // The server counts what it has handed over, which includes bytes still in buffers when
        // the client stops reading. Four times the limit leaves room for that and still rules out
        // reading on.
        QVERIFY2(server.sent < 4 * client->limits.largestAnswerBytes, qPrintable(QString::number(server.sent)));
        if (test::residentSizeShowsLeaks)
            QVERIFY2(residentBytes() - before < 64LL * 1024 * 1024, qPrintable(QString::number(residentBytes())));
    }

    // A disk that fills up: the bytes that came are not all written, the old
    // file stays and the failure says why; nothing is left beside it.
    void aDownloadThatCannotBeWrittenWholeKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("room");
        // The first number is the size of the answer and the second the largest file that may be
        // written.
        QTest::newRow("61440 bytes into 24576") << 61440 << 24576;
        QTest::newRow("a small file into less") << 9000 << 4096;
        // The boundary case: 24576 of 24577 bytes fit, and a file short by a single byte must
        // still count as a failure.
        QTest::newRow("one byte too many") << 24577 << 24576;
    }

    void aDownloadThatCannotBeWrittenWholeKeepsTheOldFile()
    {
        QFETCH(int, size);
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString destination = dir.filePath(QStringLiteral("곡/a.json"));
        QVERIFY(test::writeFile(destination, "old content"));
        m_fake->handler = [&](const FakeRequest&) {
            return FakeResponse{200, QByteArray(size, 'n'), {{"Content-Type", "application/octet-stream"}}};
        };
        DriveResult<bool> result;
        {
            // The limit holds only inside these braces, so the checks and the second download
            // below run without it.
            const test::FileSizeLimit limit{rlim_t(room)};
            QVERIFY(limit.isActive());
            result = await<bool>([&](auto done) { m_client->download(QStringLiteral("f1"), destination, done); });
        }
        QVERIFY(!result.ok());
        // The message has to name the write as the cause, since the transfer itself succeeded with
        // status 200.
        QVERIFY2(result.error.message.startsWith(QStringLiteral("파일을 끝까지 쓰지 못했습니다: ")),
                 qPrintable(result.error.message));
        QCOMPARE(test::readFile(destination), QByteArray("old content"));
        // The partly written data must be gone as well; hidden files are listed so that a leftover
        // cannot escape notice.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("곡"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.json")});
        // With room, the same answer is written whole.
        QVERIFY(await<bool>([&](auto done) { m_client->download(QStringLiteral("f1"), destination, done); }).ok());
        QCOMPARE(test::readFile(destination), QByteArray(size, 'n'));
    }

    // A transfer that breaks off after a good status is no download.
    void aDownloadCutShortKeepsTheOldFile()
    {
        SlowHttpServer server;
        QVERIFY(server.listening);
        // The server promises 4096 bytes, sends them in pieces of 1024 and closes after 2048. The
        // client can see the loss only by comparing what came with the announced length or by the
        // connection's error.
        server.contentLength = 4096;
        server.chunk = 1024;
        server.intervalMs = 10;
        server.closeAfterBytes = 2048;
        const std::unique_ptr<GoogleDriveClient> client = clientOf(server.url());
        QTemporaryDir dir;
        const QString destination = dir.filePath(QStringLiteral("a.json"));
        QVERIFY(test::writeFile(destination, "old content"));
        const DriveResult<bool> result =
            await<bool>([&](auto done) { client->download(QStringLiteral("f1"), destination, done); });
        QVERIFY(!result.ok());
        // Half of the new content must not replace the old file, so it may be put in place only
        // after the transfer has ended well.
        QCOMPARE(test::readFile(destination), QByteArray("old content"));
    }
};

// Runs the tests under a QCoreApplication: the network code needs an event loop but no display.
// The class is declared in a source file, so its generated meta-object code has to be included
// after it.
QTEST_GUILESS_MAIN(tst_DriveClient)
#include "tst_DriveClient.moc"
