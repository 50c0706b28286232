// What every format and store takes as a file's extension, and free names for copies.
#include <Platform/Storage/PathName.h>

#include <QTest>

using namespace vesperon;

// Checks the helpers for plain names against a table and those for URLs against a few paths. The
// table fixes one rule: the last dot separates stem and extension, unless it is the first or last
// character, in which case the whole name is the stem and the extension is empty. Copy numbers go
// between the two parts.
class tst_PathName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("second");
        QTest::newRow("plain") << "Hymn.pro6"
                               << "pro6"
                               << "Hymn"
                               << "Hymn 2.pro6";
        QTest::newRow("several dots") << "Amazing.Grace.vesperon"
                                      << "vesperon"
                                      << "Amazing.Grace"
                                      << "Amazing.Grace 2.vesperon";
        QTest::newRow("none") << "README"
                              << ""
                              << "README"
                              << "README 2";
        QTest::newRow("hidden file") << ".vesperon"
                                     << ""
                                     << ".vesperon"
                                     << ".vesperon 2";
        // The dot stays in the stem, so the number comes after it.
        QTest::newRow("trailing dot") << "이름."
                                      << ""
                                      << "이름."
                                      << "이름. 2";
        // The extension keeps its capitals here; lowerExtension is the one that folds them.
        QTest::newRow("korean") << "주 예수.MP4"
                                << "MP4"
                                << "주 예수"
                                << "주 예수 2.MP4";
    }
    void split()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, stem);
        QFETCH(QString, second);
        QCOMPARE(PathName::extension(name), extension);
        QCOMPARE(PathName::stem(name), stem);
        // Number 1 is the name itself, so the first copy is number 2.
        QCOMPARE(PathName::numbered(name, 1), name);
        QCOMPARE(PathName::numbered(name, 2), second);
    }

    void urls()
    {
        QCOMPARE(PathName::lowerExtension(QUrl::fromLocalFile(QStringLiteral("/a/Hymn.PRO6"))), QStringLiteral("pro6"));
        // The dot belongs to the folder, and the file "f" has no extension.
        QCOMPARE(PathName::lowerExtension(QUrl::fromLocalFile(QStringLiteral("/a.pro/f"))), QString());
        QCOMPARE(PathName::replacingExtension(QUrl::fromLocalFile(QStringLiteral("/a.b/Hymn.pro6")),
                                              QStringLiteral("vesperon")),
                 QUrl::fromLocalFile(QStringLiteral("/a.b/Hymn.vesperon")));
        // With no extension to replace, the new one is appended.
        QCOMPARE(PathName::replacingExtension(QUrl::fromLocalFile(QStringLiteral("/songs/Hymn")),
                                              QStringLiteral("vesperon")),
                 QUrl::fromLocalFile(QStringLiteral("/songs/Hymn.vesperon")));
    }
};

QTEST_GUILESS_MAIN(tst_PathName)
#include "tst_PathName.moc"
