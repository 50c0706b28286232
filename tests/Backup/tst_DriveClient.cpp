// The Drive client against a fake of Drive's REST interface on 127.0.0.1:
// the requests it sends (methods, paths, query items, headers, bodies) and
// how it reads each answer, the failures included.
#include "FakeGoogle.h"

#include <Backup/DriveClient.h>
#include <Platform/JsonValue.h>
#include <Support/ResidentSize.h>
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

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

template <typename T> DriveResult<T> await(const std::function<void(DriveTransport::Done<T>)>& start)
{
    // A plain event loop: QTest::qWaitFor sleeps between its turns, which
    // would slow every hop of a streamed upload.
    std::optional<DriveResult<T>> result;
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    start([&](DriveResult<T> r) {
        result = std::move(r);
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result.value_or(DriveResult<T>::failure({QStringLiteral("no answer"), -1}));
}

// The resident size of this process in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

const QString kFolderType = QStringLiteral("application/vnd.google-apps.folder");

} // namespace

class tst_DriveClient : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeGoogle> m_fake;
    std::unique_ptr<GoogleDriveClient> m_client;
    int m_tokenCalls = 0;
    std::optional<DriveError> m_tokenError;

private Q_SLOTS:
    void init()
    {
        m_fake = std::make_unique<FakeGoogle>();
        QVERIFY(m_fake->listening);
        m_tokenCalls = 0;
        m_tokenError.reset();
        m_client = std::make_unique<GoogleDriveClient>(
            m_network,
            [this](std::function<void(DriveResult<QString>)> answer) {
                ++m_tokenCalls;
                answer(m_tokenError ? DriveResult<QString>::failure(*m_tokenError)
                                    : DriveResult<QString>{QStringLiteral("tok-%1").arg(m_tokenCalls), {}});
            },
            GoogleDriveClient::Endpoints{m_fake->url(QStringLiteral("/drive/v3/files")),
                                         m_fake->url(QStringLiteral("/upload/drive/v3/files"))});
    }

    void findsOrMakesAFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("parent");
        QTest::addColumn<FakeResponse>("search");
        QTest::addColumn<QString>("expectedQ");
        QTest::addColumn<QByteArray>("expectedCreate"); // empty: no folder is made
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<QString>("error");
        const QString type = QStringLiteral("mimeType='application/vnd.google-apps.folder' and name='");
        QTest::newRow("found, the first of two")
            << QStringLiteral("Vesperon 백업") << std::optional<QString>()
            << FakeResponse::json("{\"files\":[{\"id\":\"f1\"},{\"id\":\"f2\"}]}")
            << type + QStringLiteral("Vesperon 백업' and trashed=false and 'root' in parents") << QByteArray()
            << std::optional<QString>(QStringLiteral("f1")) << QString();
        QTest::newRow("apostrophe and backslash, made under a parent")
            << QStringLiteral("Tom's \\ a+b") << std::optional<QString>(QStringLiteral("p-1"))
            << FakeResponse::json("{}")
            << type + QStringLiteral("Tom\\'s \\\\ a+b' and trashed=false and 'p-1' in parents")
            << QByteArray("{\"mimeType\":\"application/vnd.google-apps.folder\",\"name\":\"Tom's \\\\ a+b\","
                          "\"parents\":[\"p-1\"]}")
            << std::optional<QString>(QStringLiteral("new")) << QString();
        QTest::newRow("nothing found at the top")
            << QStringLiteral("곡") << std::optional<QString>() << FakeResponse::json("{\"files\":[]}")
            << type + QStringLiteral("곡' and trashed=false and 'root' in parents")
            << QByteArray("{\"mimeType\":\"application/vnd.google-apps.folder\",\"name\":\"곡\"}")
            << std::optional<QString>(QStringLiteral("new")) << QString();
        QTest::newRow("an answer that cannot be read makes nothing")
            << QStringLiteral("곡") << std::optional<QString>() << FakeResponse::json("<html>")
            << type + QStringLiteral("곡' and trashed=false and 'root' in parents") << QByteArray()
            << std::optional<QString>() << QStringLiteral("Drive의 응답을 해석할 수 없습니다");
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
        m_fake->handler = [&](const FakeRequest& r) {
            return r.method == "GET" ? search : FakeResponse::json("{\"id\":\"new\",\"kind\":\"drive#file\"}");
        };
        const DriveResult<QString> result =
            await<QString>([&](auto done) { m_client->folder(name, parent, std::move(done)); });
        QCOMPARE(result.value, id);
        QCOMPARE(result.error.message, error);
        const FakeRequest& get = m_fake->requests.at(0);
        QCOMPARE(get.query(QStringLiteral("q")), expectedQ);
        QCOMPARE(get.queryKeys(), (QStringList{"q", "fields", "spaces"}));
        QCOMPARE(get.query(QStringLiteral("fields")), QStringLiteral("files(id)"));
        QCOMPARE(get.headers.value("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(m_fake->requests.size(), expectedCreate.isEmpty() ? 1 : 2);
        if (!expectedCreate.isEmpty()) {
            const FakeRequest& post = m_fake->requests.at(1);
            QCOMPARE(post.line(), QStringLiteral("POST /drive/v3/files"));
            QCOMPARE(post.headers.value("content-type"), QByteArray("application/json"));
            QCOMPARE(post.headers.value("authorization"), QByteArray("Bearer tok-2"));
            QCOMPARE(post.body, expectedCreate);
        }
    }

    void uploadsNewAndReplacing_data()
    {
        QTest::addColumn<std::optional<QString>>("replacing");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QByteArray>("metadata");
        QTest::newRow("new") << std::optional<QString>() << QStringLiteral("POST /upload/drive/v3/files")
                             << QByteArray("{\"name\":\"찬양 1.json\",\"parents\":[\"folder-9\"]}");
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
        QCOMPARE(m_fake->trace(), (QStringList{start, QStringLiteral("PUT /session")}));
        const FakeRequest& first = m_fake->requests.at(0);
        QCOMPARE(first.query(QStringLiteral("uploadType")), QStringLiteral("resumable"));
        QCOMPARE(first.headers.value("content-type"), QByteArray("application/json; charset=UTF-8"));
        QCOMPARE(first.headers.value("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(first.body, metadata);
        const FakeRequest& put = m_fake->requests.at(1);
        QCOMPARE(put.target, QByteArray("/session?id=42"));
        QVERIFY(!put.headers.contains("authorization"));
        QVERIFY(!put.headers.contains("content-type"));
        QCOMPARE(put.headers.value("content-length"), QByteArray::number(QFileInfo(file).size()));
        QCOMPARE(put.body, test::readFile(file));
        QCOMPARE(m_tokenCalls, 1);
    }

    void uploadFailures_data()
    {
        QTest::addColumn<FakeResponse>("startAnswer");
        QTest::addColumn<FakeResponse>("putAnswer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        const QByteArray body(1000, 'x');
        QTest::newRow("no Location") << FakeResponse{200, {}, {}} << FakeResponse{} << "업로드 세션을 열지 못했습니다"
                                     << 1;
        QTest::newRow("the file to replace is gone")
            << FakeResponse::json("{\"error\":\"notFound\"}", 404) << FakeResponse{}
            << "Drive 오류 404 {\"error\":\"notFound\"}" << 1;
        QTest::newRow("the bytes refused, 300 characters of the body")
            << FakeResponse{200, {}, {{"Location", "LOCATION"}}} << FakeResponse{500, QByteArray(1000, 'x'), {}}
            << QStringLiteral("Drive 오류 500 ") + QString(300, QLatin1Char('x')) << 2;
        QTest::newRow("a body not UTF-8") << FakeResponse{200, {}, {{"Location", "LOCATION"}}}
                                          << FakeResponse{502, "\xff\xfe", {}} << "Drive 오류 502 " << 2;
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
        for (auto& [name, value] : startAnswer.headers) {
            if (value == "LOCATION")
                value = m_fake->url(QStringLiteral("/session")).toEncoded();
        }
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
        m_tokenError = DriveError{QStringLiteral("구글 계정이 연결되지 않았습니다."), 0};
        const DriveResult<QString> result =
            await<QString>([&](auto done) { m_client->folder(QStringLiteral("x"), {}, std::move(done)); });
        QCOMPARE(result.error, *m_tokenError);
        QVERIFY(m_fake->requests.isEmpty());
    }

    // Two pages at the top, a folder on the first whose files stand at its place.
    void listsATreeAcrossPages()
    {
        m_fake->handler = [](const FakeRequest& r) {
            const QString q = r.query(QStringLiteral("q"));
            if (q == QStringLiteral("'root-1' in parents and trashed=false") && r.query("pageToken").isEmpty())
                return FakeResponse::json(
                    "{\"nextPageToken\":\"p+2\",\"files\":[{\"id\":\"a\",\"name\":\"a.txt\",\"mimeType\":\"text/"
                    "plain\","
                    "\"size\":\"12345\"},{\"id\":\"d\",\"name\":\"Docs\",\"mimeType\":\"application/vnd.google-apps."
                    "folder\"},{\"id\":\"c\",\"name\":\"c\",\"mimeType\":\"x\",\"size\":\"12a\"}]}");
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
        QCOMPARE(*result.value, (QList<DriveEntry>{{"a", "a.txt", "X/a.txt", 12345},
                                                   {"b", "b.txt", "X/Docs/b.txt", 0},
                                                   {"c", "c", "X/c", 0},
                                                   {"e", "e", "X/e", -3}}));
        QCOMPARE(m_fake->requests.size(), 3);
        QCOMPARE(m_fake->requests.at(0).queryKeys(), (QStringList{"q", "fields", "pageSize"}));
        QCOMPARE(m_fake->requests.at(0).query(QStringLiteral("pageSize")), QStringLiteral("1000"));
    }

    void aFailingSubFolderFailsTheListing()
    {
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
            return FakeResponse{200, "new " + r.path(), {{"Content-Type", "application/octet-stream"}}};
        };
        const auto download = [&](const QString& id, const QString& to) {
            return await<bool>([&](auto done) { m_client->download(id, to, std::move(done)); });
        };
        QVERIFY(download(QStringLiteral("f1"), dir.filePath(QStringLiteral("곡/주일/a.json"))).ok());
        QCOMPARE(test::readFile(dir.filePath(QStringLiteral("곡/주일/a.json"))), QByteArray("new /drive/v3/files/f1"));
        QCOMPARE(m_fake->requests.at(0).target, QByteArray("/drive/v3/files/f1?alt=media"));
        QCOMPARE(m_fake->requests.at(0).headers.value("authorization"), QByteArray("Bearer tok-1"));

        QVERIFY(download(QStringLiteral("f2"), existing).ok());
        QCOMPARE(test::readFile(existing), QByteArray("new /drive/v3/files/f2"));

        const DriveResult<bool> gone = download(QStringLiteral("gone"), existing);
        QCOMPARE(gone.error, (DriveError{QStringLiteral("Drive 오류 404 "), 404}));
        QCOMPARE(test::readFile(existing), QByteArray("new /drive/v3/files/f2"));

        // Neither an id that would change the path nor a folder in the way.
        QVERIFY(!download(QStringLiteral("../x"), existing).ok());
        QVERIFY(!download(QStringLiteral("f3"), dir.filePath(QStringLiteral("곡"))).ok());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("곡"))).isDir());
        QCOMPARE(m_fake->requests.size(), 3);
        QCOMPARE(QDir(dir.filePath(QStringLiteral("설정"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("old.json")});
    }

    // A file far larger than the growth allowed is sent without being read whole.
    void aLargeUploadStreamsFromDisk()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.mp4"));
        constexpr qint64 size = 256LL * 1024 * 1024;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1024 * 1024, 'v');
            for (qint64 written = 0; written < size; written += block.size())
                QCOMPARE(file.write(block), qint64(block.size()));
        }
        const qint64 before = residentBytes();
        qint64 peak = before;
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
        QCOMPARE(m_fake->requests.at(1).bodySize, size);
        if (test::residentSizeShowsLeaks)
            QVERIFY2(peak - before < 64LL * 1024 * 1024, qPrintable(QString::number((peak - before) >> 20)));
    }
};

QTEST_GUILESS_MAIN(tst_DriveClient)
#include "tst_DriveClient.moc"
