// The start-up choice of the GL shader disk caches: off when the cache folder
// cannot be written or its disk is nearly full, where a driver's mapped cache
// file would end the render thread with SIGBUS.
#include <Platform/Desktop/ShaderDiskCache.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// Typed as quint64 because 40000 * mib is 41,943,040,000, too large for 32 bits, and because a
// data row's value must have exactly the type its column was declared with.
constexpr quint64 mib = 1024 * 1024;

// The environment the choice reads and writes, put back after each test.
class CacheEnvironment {
public:
    // Saves every variable before clearing it, so a setting in the shell that runs the tests
    // cannot decide a result. The attribute belongs to the whole process and is cleared for the
    // same reason.
    CacheEnvironment()
    {
        for (const char* name : names)
            m_saved.append(qgetenv(name));
        for (const char* name : names)
            qunsetenv(name);
        QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, false);
    }
    ~CacheEnvironment()
    {
        for (qsizetype i = 0; i < m_saved.size(); ++i) {
            // Null means the variable was not set; one set to an empty string is read back as
            // empty but not null, and so is put back as empty rather than removed.
            if (m_saved[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], m_saved[i]);
        }
        QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, false);
    }

private:
    // m_saved holds the old values in this order, matched by index. A further variable that the
    // choice reads or writes belongs here too, or it leaks from one test into the next.
    static constexpr const char* names[] = {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE",
                                            "MESA_SHADER_CACHE_DIR", "XDG_CACHE_HOME"};
    QList<QByteArray> m_saved;
};

} // namespace

class tst_ShaderDiskCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decidesByTheFolder_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<quint64>("freeBytes");
        QTest::addColumn<bool>("off");
        QTest::newRow("writable, room to spare") << true << 40000 * mib << false;
        QTest::newRow("writable, just enough") << true << ShaderDiskCache::minimumFreeBytes << false;
        // One byte below the minimum turns the caches off, while exactly the minimum in the row
        // above keeps them on.
        QTest::newRow("writable, nearly full") << true << ShaderDiskCache::minimumFreeBytes - 1 << true;
        QTest::newRow("writable, full") << true << quint64(0) << true;
        QTest::newRow("not writable, room to spare") << false << 40000 * mib << true;
    }

    void decidesByTheFolder()
    {
        QFETCH(bool, writable);
        QFETCH(quint64, freeBytes);
        QFETCH(bool, off);
        // Only the presence of a reason is compared, not what it says.
        QCOMPARE(ShaderDiskCache::reasonToDisable({writable, freeBytes}).has_value(), off);
    }

    void aFolderThatCannotBeMadeIsNotWritable()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("cache")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path below a plain file cannot be made by any user, so this also holds when the tests
        // run as root, where permission bits would not stop a write.
        const ShaderDiskCache::FolderState state =
            ShaderDiskCache::inspect(blocker.fileName() + QStringLiteral("/mesa"));
        QVERIFY(!state.writable);
    }

    void anOrdinaryFolderIsWritableAndLeftAsItWas()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("new/cache"));
        const ShaderDiskCache::FolderState state = ShaderDiskCache::inspect(folder);
        QVERIFY(state.writable);
        QVERIFY(state.freeBytes > 0);
        // Hidden entries are listed too, so a leftover probe file with a dot name would also fail
        // this.
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void startsWithTheCachesOffWhenTheFolderCannotBeWritten()
    {
        CacheEnvironment environment;
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("cache")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CACHE_HOME", blocker.fileName().toUtf8());

        // Must come before the call that warns; the test also fails if the warning never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("shader disk caches off"));
        QVERIFY(ShaderDiskCache::applyAtStartUp());
        QCOMPARE(qgetenv("MESA_SHADER_CACHE_DISABLE"), QByteArray("true"));
        QCOMPARE(qgetenv("MESA_GLSL_CACHE_DISABLE"), QByteArray("true"));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DisableShaderDiskCache));
    }

    void startsWithTheCachesOnInAUsableFolder()
    {
        CacheEnvironment environment;
        QTemporaryDir dir;
        // Twice the minimum leaves a margin for other programs filling the disk between this check
        // and the one at start-up.
        if (quint64(QStorageInfo(dir.path()).bytesAvailable()) < 2 * ShaderDiskCache::minimumFreeBytes)
            QSKIP("the temporary folder's disk is itself nearly full");
        qputenv("XDG_CACHE_HOME", dir.path().toUtf8());

        QVERIFY(!ShaderDiskCache::applyAtStartUp());
        QVERIFY(!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"));
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_DisableShaderDiskCache));
    }

    // A user's own choice stands, whatever the folder.
    void theUsersChoiceStands()
    {
        CacheEnvironment environment;
        // No folder can be made under /proc, so without the variable set below the caches would be
        // turned off.
        qputenv("XDG_CACHE_HOME", "/proc/no-cache-here");
        qputenv("MESA_SHADER_CACHE_DISABLE", "false");
        QVERIFY(!ShaderDiskCache::applyAtStartUp());
        QCOMPARE(qgetenv("MESA_SHADER_CACHE_DISABLE"), QByteArray("false"));
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_DisableShaderDiskCache));
    }
};

QTEST_GUILESS_MAIN(tst_ShaderDiskCache)
#include "tst_ShaderDiskCache.moc"
