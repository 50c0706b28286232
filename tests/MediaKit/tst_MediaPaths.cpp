// How MediaKit spells and compares locations: the spellings a path may take
// on its way in all come out as one, and a folder asked about many paths
// answers as the one-off check does.
#include <MediaKit/MediaBin/MediaPaths.h>

#include <QDir>
#include <QTest>

using namespace vesperon;

// Checks path cleaning and folder containment from two tables of plain text paths; no file is
// created and none has to exist. Qt Test runs each _data slot first, then calls the slot of the
// same name once per row, where QFETCH finds the columns by name and type, so the two must agree.
// The containment slot puts each row to the one-off check and to a prepared folder, and expects
// the same answer from both.
class tst_MediaPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalized_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Serves as the expected result of both decomposed rows, so this literal has to stay in
        // composed form in the source.
        const QString nfc = QStringLiteral("/m/찬양/배경.mp4");
        QTest::newRow("already clean") << "/m/a/b.mp4"
                                       << "/m/a/b.mp4";
        QTest::newRow("the root") << "/"
                                  << "/";
        QTest::newRow("doubled separator") << "/m//a/b.mp4"
                                           << "/m/a/b.mp4";
        QTest::newRow("trailing separator") << "/m/a/"
                                            << "/m/a";
        QTest::newRow("dot segment") << "/m/./a"
                                     << "/m/a";
        QTest::newRow("trailing dot") << "/m/a/."
                                      << "/m/a";
        QTest::newRow("dot-dot segment") << "/m/x/../a"
                                         << "/m/a";
        QTest::newRow("trailing dot-dot") << "/m/a/.."
                                          << "/m";
        QTest::newRow("hidden file is a name") << "/m/.a"
                                               << "/m/.a";
        // Only a segment that is exactly one or two dots is resolved; "..a", "b.." and "..." are
        // ordinary names.
        QTest::newRow("dots within names") << "/m/..a/b../.../c"
                                           << "/m/..a/b../.../c";
        QTest::newRow("decomposed Hangul") << nfc.normalized(QString::NormalizationForm_D) << nfc;
        QTest::newRow("decomposed and unclean")
            << QStringLiteral("/m//찬양/./배경.mp4").normalized(QString::NormalizationForm_D) << nfc;
        // A relative path resolves against the working directory of the run, so the expected value
        // is worked out here: a/../b becomes b under that directory.
        QTest::newRow("relative") << "a/../b" << QDir::current().absoluteFilePath("b");
        // Empty stays empty instead of turning into the working directory.
        QTest::newRow("empty") << ""
                               << "";
    }

    void normalized()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(MediaPaths::normalized(path), expected);
    }

    void inside_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        QTest::newRow("child") << "/m/a/b.mp4"
                               << "/m/a" << true;
        QTest::newRow("grandchild through a trailing separator") << "/m/a/x/b.mp4"
                                                                 << "/m/a/" << true;
        QTest::newRow("the folder itself") << "/m/a"
                                           << "/m/a" << false;
        QTest::newRow("the folder with a separator") << "/m/a/"
                                                     << "/m/a" << false;
        // The text /m/ab/c.mp4 starts with /m/a, so a match counts only when it ends at a
        // separator.
        QTest::newRow("a sibling sharing the prefix") << "/m/ab/c.mp4"
                                                      << "/m/a" << false;
        QTest::newRow("climbing out") << "/m/a/../b/c.mp4"
                                      << "/m/a" << false;
        QTest::newRow("climbing out and back") << "/m/b/../a/c.mp4"
                                               << "/m/a" << true;
        QTest::newRow("unclean folder") << "/m/a/c.mp4"
                                        << "/m//x/../a/." << true;
        QTest::newRow("decomposed folder")
            << QStringLiteral("/m/찬양/c.mp4") << QStringLiteral("/m/찬양").normalized(QString::NormalizationForm_D)
            << true;
        // The root already ends in its separator; adding another would give //, which /m does not
        // start with.
        QTest::newRow("everything is below the root") << "/m"
                                                      << "/" << true;
        QTest::newRow("no folder") << "/m/a"
                                   << "" << false;
        QTest::newRow("no path") << ""
                                 << "/m" << false;
    }

    void inside()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QCOMPARE(MediaPaths::isInside(path, folder), inside);
        const MediaPaths::Folder prepared(folder);
        QCOMPARE(prepared.holds(path), inside);
        // Unlike the two checks above, holdsNormalized is handed a path that was cleaned
        // beforehand.
        QCOMPARE(prepared.holdsNormalized(MediaPaths::normalized(path)), inside);
    }
};

QTEST_GUILESS_MAIN(tst_MediaPaths)
#include "tst_MediaPaths.moc"
