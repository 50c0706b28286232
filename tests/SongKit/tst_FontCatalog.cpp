// The font lists the menus offer: built once, in code-point order, the
// preferred fonts in their fixed order.
#include <SongKit/Text/FontCatalog.h>

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

InstalledFont face(const QString& family, const QString& postScriptName)
{
    return InstalledFont{family, u"Regular"_s, family, postScriptName, 400, false};
}

} // namespace

class tst_FontCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FontCatalog::setFaceSource({}); }

    void lists_data()
    {
        QTest::addColumn<QList<InstalledFont>>("faces");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QStringList>("others");

        QTest::newRow("preferred in the fixed order, not alphabetical")
            << QList{face(u"Helvetica"_s, u"Helvetica"_s), face(u"Noto Sans"_s, u"NotoSans-Regular"_s),
                     face(u"Apple SD Gothic Neo"_s, u"AppleSDGothicNeo-Bold"_s)}
            << QStringList{u"Apple SD Gothic Neo"_s, u"Helvetica"_s, u"Noto Sans"_s}
            << QStringList{u"AppleSDGothicNeo-Bold"_s, u"Helvetica"_s} << QStringList{u"NotoSans-Regular"_s};
        QTest::newRow("none preferred") << QList{face(u"Noto Sans"_s, u"NotoSans-Regular"_s)}
                                        << QStringList{u"Noto Sans"_s} << QStringList{}
                                        << QStringList{u"NotoSans-Regular"_s};
        // Upper-case before lower-case, Latin before Hangul; a family with
        // several faces, and a face listed twice, are named once; hidden faces
        // and faces without a name are left out.
        QTest::newRow("code-point order, once each")
            << QList{face(u"나눔명조"_s, u"NanumMyeongjo"_s),
                     face(u"abc"_s, u"abc-Regular"_s),
                     face(u"Zeta"_s, u"Zeta-Bold"_s),
                     face(u"Zeta"_s, u"Zeta-Regular"_s),
                     face(u"Zeta"_s, u"Zeta-Bold"_s),
                     face(u".Hidden"_s, u".HiddenUI"_s),
                     face(QString(), QString())}
            << QStringList{u".Hidden"_s, u"Zeta"_s, u"abc"_s, u"나눔명조"_s} << QStringList{}
            << QStringList{u"NanumMyeongjo"_s, u"Zeta-Bold"_s, u"Zeta-Regular"_s, u"abc-Regular"_s};
        // A decomposed name sorts where its composed form does.
        QTest::newRow("composed form decides the order")
            << QList{face(u"\u1100\u1161"_s, u"B"_s), face(u"\uac01"_s, u"A"_s)}
            << QStringList{u"\u1100\u1161"_s, u"\uac01"_s} << QStringList{} << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("exact case for preferred names")
            << QList{face(u"helvetica"_s, u"helvetica"_s)} << QStringList{u"helvetica"_s} << QStringList{}
            << QStringList{u"helvetica"_s};
    }
    void lists()
    {
        QFETCH(QList<InstalledFont>, faces);
        FontCatalog::setFaceSource([faces] { return faces; });
        QTEST(FontCatalog::families(), "families");
        QTEST(FontCatalog::preferred(), "preferred");
        QTEST(FontCatalog::others(), "others");
        for (const QString& name : FontCatalog::others())
            QVERIFY(!FontCatalog::preferred().contains(name));
    }

    // Fonts installed while the program runs are not seen: the faces are read
    // once, however many threads ask first.
    void builtOncePerRun()
    {
        std::atomic<int> reads = 0;
        QList<InstalledFont> faces{face(u"Helvetica"_s, u"Helvetica"_s)};
        FontCatalog::setFaceSource([&reads, &faces] {
            ++reads;
            return faces;
        });
        std::vector<std::thread> askers;
        for (int i = 0; i < 4; ++i)
            askers.emplace_back([] { (void)FontCatalog::others(); });
        for (std::thread& asker : askers)
            asker.join();
        faces.append(face(u"Noto Sans"_s, u"NotoSans-Regular"_s));
        QCOMPARE(FontCatalog::families(), QStringList{u"Helvetica"_s});
        QCOMPARE(FontCatalog::preferred(), QStringList{u"Helvetica"_s});
        QCOMPARE(reads.load(), 1);
    }

    // The machine's own faces: what the font configuration has, with the
    // fonts this project installs among them.
    void machineFaces()
    {
        QVERIFY(!FontCatalog::families().isEmpty());
        QVERIFY(!FontCatalog::others().isEmpty());
        for (const QString& name : FontCatalog::others())
            QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(tst_FontCatalog)
#include "tst_FontCatalog.moc"
