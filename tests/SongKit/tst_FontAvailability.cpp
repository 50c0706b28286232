// Whether named fonts exist here, and the bounded cache of fonts by name and size.
#include <SongKit/Text/FontAvailability.h>
#include <SongKit/Text/FontCache.h>

#include <Platform/Desktop/InstalledFonts.h>

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace vesperon;

namespace {

// A font service that knows the names given to it and counts its lookups.
struct FakeFonts {
    // Read at each lookup, so a test can add a name after the lookup has been installed.
    QStringList names;
    // Atomic because manyThreadsAskTogether() may reach the lookup from several threads.
    std::atomic<int> lookups = 0;

    FontAvailability::Lookup lookup()
    {
        // Captures this, so the FakeFonts object has to outlive every call made through the
        // returned function.
        return [this](const QString& name) -> std::optional<InstalledFont> {
            ++lookups;
            if (!names.contains(name))
                return std::nullopt;
            // The family is the same whatever name was asked for, which lets a test tell a font
            // built from the found face from one built from the name.
            return InstalledFont{QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Regular"), name, name, 400, false};
        };
    }
};

} // namespace

class tst_FontAvailability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The lookup and the cached fonts are shared by the whole process. Resetting them after each
    // test and row brings back the machine's own fonts and lets the count checks start from zero.
    void cleanup()
    {
        FontAvailability::setLookup({});
        FontCache::clear();
    }

    // The machine's own fonts: fonts-noto-cjk is one of the project's packages.
    void installedFontsByExactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("installed");
        QTest::newRow("family") << "Noto Sans CJK KR" << true;
        QTest::newRow("full name") << "Noto Sans CJK KR Bold" << true;
        QTest::newRow("PostScript name") << "NotoSansCJKkr-Regular" << true;
        QTest::newRow("other case") << "noto sans cjk kr" << false;
        QTest::newRow("a font only a Mac has") << "Helvetica Neue" << false;
        QTest::newRow("prefix of a family") << "Noto Sans CJK" << false;
        QTest::newRow("empty") << "" << false;
    }
    void installedFontsByExactName()
    {
        QFETCH(QString, name);
        QFETCH(bool, installed);
        // The direct search, the remembered answer and the font cache must agree on every name,
        // including the empty one.
        QCOMPARE(InstalledFonts::find(name).has_value(), installed);
        QCOMPARE(FontAvailability::isInstalled(name), installed);
        QCOMPARE(FontCache::font(name, 36).has_value(), installed);
    }

    void familyGivesItsRegularFace()
    {
        // A family name covers several faces; it must lead to the upright one of weight 400, while
        // a PostScript name picks exactly its own face.
        const std::optional<InstalledFont> face = InstalledFonts::find(QStringLiteral("Noto Sans CJK KR"));
        QVERIFY(face);
        QCOMPARE(face->weight, 400);
        QVERIFY(!face->italic);
        QCOMPARE(InstalledFonts::find(QStringLiteral("NotoSansCJKkr-Bold"))->weight, 700);
    }

    void answersAreRememberedForTheProcess()
    {
        FakeFonts fonts;
        FontAvailability::setLookup(fonts.lookup());
        QVERIFY(!FontAvailability::isInstalled(QStringLiteral("Later")));
        QCOMPARE(fonts.lookups.load(), 1);
        // Installed after it was first asked about: still missing, and not asked again.
        fonts.names << QStringLiteral("Later");
        QVERIFY(!FontAvailability::isInstalled(QStringLiteral("Later")));
        // The cache relies on the remembered answer, so a missing font costs no new lookup at any
        // size and leaves no entry behind.
        QVERIFY(!FontCache::font(QStringLiteral("Later"), 72));
        QVERIFY(!FontCache::font(QStringLiteral("Later"), 12));
        QCOMPARE(fonts.lookups.load(), 1);
        QCOMPARE(FontCache::count(), 0);
    }

    void namesDifferingInCaseAreSeparate()
    {
        FakeFonts fonts;
        fonts.names << QStringLiteral("Alpha");
        FontAvailability::setLookup(fonts.lookup());
        QVERIFY(FontAvailability::isInstalled(QStringLiteral("Alpha")));
        QVERIFY(!FontAvailability::isInstalled(QStringLiteral("alpha")));
        // Two lookups show that the spellings are remembered apart, not folded into one.
        QCOMPARE(fonts.lookups.load(), 2);
    }

    void fontsBySizeAndTheBound()
    {
        FakeFonts fonts;
        fonts.names << QStringLiteral("Alpha");
        FontAvailability::setLookup(fonts.lookup());
        const std::optional<QFont> at72 = FontCache::font(QStringLiteral("Alpha"), 72);
        QVERIFY(at72);
        QCOMPARE(at72->pointSizeF(), 72.0);
        QCOMPARE(at72->family(), QStringLiteral("Noto Sans CJK KR"));
        // Half a point makes a separate entry, so sizes are not rounded to whole points; asking
        // for 72 again below adds none.
        QVERIFY(FontCache::font(QStringLiteral("Alpha"), 72.5));
        QCOMPARE(FontCache::count(), 2);
        QVERIFY(FontCache::font(QStringLiteral("Alpha"), 72));
        QCOMPARE(FontCache::count(), 2);

        // The loop adds 1023 new sizes, 102 to 1124. With 72 and 72.5 already there, that makes
        // 1025.
        for (int i = 2; i < 1025; ++i)
            FontCache::font(QStringLiteral("Alpha"), 100 + i);
        QCOMPARE(FontCache::count(), 1025);
        // The 1,026th distinct font empties the cache first.
        FontCache::font(QStringLiteral("Alpha"), 5000);
        QCOMPARE(FontCache::count(), 1);
    }

    void manyThreadsAskTogether()
    {
        FakeFonts fonts;
        fonts.names << QStringLiteral("Alpha") << QStringLiteral("Beta");
        FontAvailability::setLookup(fonts.lookup());
        // The workers only count mismatches; the verdict is given on the main thread after they
        // are joined.
        std::atomic<int> wrong = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&wrong, t] {
                for (int i = 0; i < 300; ++i) {
                    // Adding the thread's number shifts the sequence, so threads at the same step
                    // ask for different names, found and missing ones mixed.
                    const QString name = QStringList{"Alpha", "Beta", "Gamma"}.at((i + t) % 3);
                    const bool expected = name != QLatin1String("Gamma");
                    if (FontAvailability::isInstalled(name) != expected)
                        ++wrong;
                    if (FontCache::font(name, 10 + i % 50).has_value() != expected)
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        // The sizes run from 10 to 59, so two known names give at most 50 × 2 = 100 entries. Gamma
        // is missing and adds none, and a race that stored duplicates could push the count higher.
        QVERIFY(FontCache::count() <= 100);
    }
};

// Fonts need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(tst_FontAvailability)
#include "tst_FontAvailability.moc"
