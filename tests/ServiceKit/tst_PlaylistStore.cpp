// The service playlists file is read leniently: what is there is used, what is
// missing or of another type reads as empty, and only a file that is no list at
// all makes the store unreadable.
#include <ServiceKit/PlaylistStore.h>
#include <Support/TestFiles.h>

#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

class tst_PlaylistStore : public QObject {
    Q_OBJECT

private slots:
    void readsWhatIsThere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        const QByteArray bytes =
            "["
            "{\"id\":\"6f1d2c3b-0a4e-4f5d-8c7b-1a2b3c4d5e6f\",\"name\":\"주일 \\\"예배\\\"\",\"items\":["
            "{\"id\":\"11111111-2222-4333-8444-555555555555\",\"kind\":\"media\",\"path\":\"/m/"
            "배경.mp4\",\"title\":\"배경\"},"
            "{\"id\":\"{22222222-2222-4333-8444-555555555555}\",\"kind\":\"video\",\"path\":3,\"title\":\"🎵\"},"
            "\"no object\","
            "{\"kind\":\"media\",\"kind\":\"song\",\"title\":null}]},"
            "{\"name\":\"no id\",\"items\":[]},"
            "{\"id\":\"not a uuid\"},"
            "7,"
            "{\"id\":\"33333333-2222-4333-8444-555555555555\",\"name\":[\"x\"],\"items\":{\"a\":1}}]";
        QVERIFY(test::writeFile(path, bytes));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        store.load();
        QVERIFY(!store.isUnreadable());

        using Kind = PlaylistStore::Item::Kind;
        const QList<PlaylistStore::Playlist> expected{
            {QUuid::fromString(QStringLiteral("6f1d2c3b-0a4e-4f5d-8c7b-1a2b3c4d5e6f")),
             QStringLiteral("주일 \"예배\""),
             {{QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")), Kind::media,
               QStringLiteral("/m/배경.mp4"), QStringLiteral("배경")},
              {QUuid::fromString(QStringLiteral("22222222-2222-4333-8444-555555555555")), Kind::song, QString(),
               QStringLiteral("🎵")},
              {QUuid(), Kind::song, QString(), QString()},
              // A repeated member: the last one counts.
              {QUuid(), Kind::song, QString(), QString()}}},
            {QUuid::fromString(QStringLiteral("33333333-2222-4333-8444-555555555555")), QString(), {}},
        };
        QCOMPARE(store.playlists(), expected);
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        QTest::newRow("an object") << QByteArray("{\"playlists\":[]}");
        QTest::newRow("empty file") << QByteArray("");
    }
    void unreadable()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-playlists.json"));
        QVERIFY(test::writeFile(path, bytes));
        PlaylistStore store(QUrl::fromLocalFile(path), QUrl());
        store.load();
        QVERIFY(store.isUnreadable());
        QVERIFY(store.playlists().isEmpty());
        QCOMPARE(test::readFile(path), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_PlaylistStore)
#include "tst_PlaylistStore.moc"
