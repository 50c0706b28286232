// File names of new songs: the rules that keep a name one visible entry of the
// songs folder, the shortening of long names at character boundaries and the
// free " n" names of a folder that holds the name already.
#include <SongKit/Authoring/SongFileName.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

class tst_SongFileName : public QObject {
    Q_OBJECT

private slots:
    void baseName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("base");
        QTest::newRow("slash and colon") << u"주 은혜 / Grace: Live"_s << u"주 은혜 - Grace- Live"_s;
        QTest::newRow("plain Korean") << u"은혜로 날 보듬으시고"_s << u"은혜로 날 보듬으시고"_s;
        QTest::newRow("hidden file") << u".hidden"_s << u"-hidden"_s;
        QTest::newRow("parent folder") << u".."_s << u"--"_s;
        QTest::newRow("climbing out") << u"../../etc/passwd"_s << u"---..-etc-passwd"_s;
        QTest::newRow("dots inside stay") << u"a.b..c."_s << u"a.b..c."_s;
        QTest::newRow("control characters dropped") << u"1절\t\u0001후렴\n\u007f\u0085"_s << u"1절후렴"_s;
        QTest::newRow("dot after a control character") << u"\u0001.x"_s << u"-x"_s;
        QTest::newRow("nothing left") << u"\u0001\u0002"_s << u"Untitled"_s;
    }
    void baseName()
    {
        QFETCH(QString, title);
        QFETCH(QString, base);
        QCOMPARE(SongFileName::baseName(title), base);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        // 100 syllables of three UTF-8 bytes: 300 bytes, beyond 255.
        const QString longKorean = QString(100, QChar(0xC740));
        QTest::newRow("first") << u"Hymn"_s << 1 << u"Hymn.vesperon"_s;
        QTest::newRow("second") << u"Hymn"_s << 2 << u"Hymn 2.vesperon"_s;
        // 255 − ".vesperon" (9) = 246 bytes: 82 syllables.
        QTest::newRow("long, first") << longKorean << 1 << QString(82, QChar(0xC740)) + u".vesperon"_s;
        // 255 − " 12.vesperon" (12) = 243 bytes: 81 syllables.
        QTest::newRow("long, twelfth") << longKorean << 12 << QString(81, QChar(0xC740)) + u" 12.vesperon"_s;
        // Decomposed Hangul: 은 is three jamo of three bytes each; a cut never splits the syllable.
        QString jamo;
        for (int i = 0; i < 40; ++i)
            jamo += u"\u110B\u1173\u11AB"_s;
        QTest::newRow("decomposed") << jamo << 1 << jamo.left(27 * 3) + u".vesperon"_s;
        // A flag is two surrogate pairs (eight bytes) that stay together.
        QString flags = QString(240, u'a');
        for (int i = 0; i < 4; ++i)
            flags += u"\U0001F1F0\U0001F1F7"_s;
        QTest::newRow("emoji") << flags << 1 << QString(240, u'a') + u".vesperon"_s;
    }
    void fileName()
    {
        QFETCH(QString, base);
        QFETCH(int, number);
        QFETCH(QString, expected);
        const QString name = SongFileName::fileName(base, number, u"vesperon"_s);
        QCOMPARE(name, expected);
        QVERIFY(name.toUtf8().size() <= SongFileName::maximumNameBytes);
    }

    // The shortened names are ones the file system takes, and a full folder gives " 2", " 3".
    void freePath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString title = QString(200, QChar(0xC740));
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            const QString path = SongFileName::freePath(dir.path(), title, u"vesperon"_s);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::NewOnly), qPrintable(file.errorString()));
            written.append(QFileInfo(path).fileName());
            QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        }
        QVERIFY(!written.at(0).contains(u' '));
        QVERIFY(written.at(1).endsWith(u" 2.vesperon"_s));
        QVERIFY(written.at(2).endsWith(u" 3.vesperon"_s));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // A dangling link holds its name: writing through it would land elsewhere.
    void danglingLinkIsTaken()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), dir.filePath(u"Hymn.vesperon"_s)));
        QCOMPARE(SongFileName::freePath(dir.path(), u"Hymn"_s, u"vesperon"_s), dir.filePath(u"Hymn 2.vesperon"_s));
    }
};

QTEST_GUILESS_MAIN(tst_SongFileName)
#include "tst_SongFileName.moc"
