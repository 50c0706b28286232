// The inspector's text-style rules: the missing-font test over injected
// font sets, the font menu's entries and what the outline switches store.
#include <Support/SongFixtures.h>

#include <ServiceKit/Editor/TextStyleRules.h>
#include <SongKit/Text/FontAvailability.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::TextStyleRules;

// Feeds plain values to the text-style functions and compares what they return, mostly from data
// tables. The metatype declarations let optional outlines and menu entries travel through the
// table columns, and the toString() specialisation makes a failed menu comparison readable. The
// only shared state is the font lookup, which is replaced before each run and cleared after it, so
// results do not depend on the fonts of the machine.
Q_DECLARE_METATYPE(std::optional<TextStroke>)
Q_DECLARE_METATYPE(QList<vesperon::TextStyleRules::FontMenuEntry>)

namespace QTest {
// QCOMPARE calls this for its failure message and frees the result with delete[], hence qstrdup().
// A disabled, checked entry with a separator prints as "Pretendard-Bold (off) ✓ —". The arg() call
// with several strings fills all places at once, so a percent sign in a title is not taken for a
// place.
template <> char* toString(const QList<FontMenuEntry>& entries)
{
    QStringList parts;
    for (const FontMenuEntry& entry : entries)
        parts << QStringLiteral("%1%2%3%4")
                     .arg(entry.title, entry.enabled ? QString() : QStringLiteral(" (off)"),
                          entry.checked ? QStringLiteral(" ✓") : QString(),
                          entry.separatorAfter ? QStringLiteral(" —") : QString());
    return qstrdup(parts.join(QStringLiteral(", ")).toUtf8().constData());
}
} // namespace QTest

class tst_TextStyleRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        FontAvailability::setLookup(test::installedFonts(
            {QStringLiteral("NanumGothic"), QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Pretendard-Bold")}));
    }
    // An empty lookup takes the injected one out again, so it does not outlast the test.
    void cleanup() { FontAvailability::setLookup({}); }

    void missingFontTest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("missing");
        QTest::newRow("installed") << "Noto Sans CJK KR" << false;
        // The lookup knows only "NanumGothic", so the name must also be tried with its spaces
        // removed.
        QTest::newRow("installed without its spaces") << "Nanum Gothic" << false;
        QTest::newRow("a family lower-cased") << "MALGUN GOTHIC" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("missing") << "Helvetica Neue" << true;
        // Only the family comparison ignores case. This name is in no family, and the lookup has
        // it only as "NanumGothic", so it counts as missing.
        QTest::newRow("case differs, no family") << "nanumgothic" << true;
    }
    void missingFontTest()
    {
        QFETCH(QString, name);
        QFETCH(bool, missing);
        // Families are given in lower case, which is why "MALGUN GOTHIC" is found although the
        // lookup does not have it.
        const QSet<QString> families{QStringLiteral("malgun gothic"), QStringLiteral("noto sans cjk kr")};
        QCOMPARE(isFontMissing(name, families), missing);
    }

    void fontMenu_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QList<FontMenuEntry>>("entries");
        const QStringList families{QStringLiteral("NanumGothic"), QStringLiteral("Pretendard")};
        QTest::newRow("a family") << "Pretendard" << families
                                  << QList<FontMenuEntry>{{QStringLiteral("NanumGothic"), true, false, false},
                                                          {QStringLiteral("Pretendard"), true, true, false}};
        // A current font that is not among the families is put on top, checked but not selectable,
        // with a separator below it. No family is checked then.
        QTest::newRow("a face name") << "Pretendard-Bold" << families
                                     << QList<FontMenuEntry>{{QStringLiteral("Pretendard-Bold"), false, true, true},
                                                             {QStringLiteral("NanumGothic"), true, false, false},
                                                             {QStringLiteral("Pretendard"), true, false, false}};
        // The separator flag stays set even when no family follows.
        QTest::newRow("no families") << "Pretendard" << QStringList()
                                     << QList<FontMenuEntry>{{QStringLiteral("Pretendard"), false, true, true}};
    }
    void fontMenu()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, families);
        QFETCH(QList<FontMenuEntry>, entries);
        // The namespace is needed here: inside the class the plain name finds this test slot,
        // which hides the function under test.
        QCOMPARE(TextStyleRules::fontMenu(current, families), entries);
    }

    void strokeSwitch_data()
    {
        QTest::addColumn<std::optional<TextStroke>>("before");
        QTest::addColumn<bool>("on");
        QTest::addColumn<std::optional<TextStroke>>("after");
        const RVColor red{1, 0, 0, 1};
        // Without an earlier outline, switching on starts with width 4 in black.
        QTest::newRow("on without outline")
            << std::optional<TextStroke>() << true << std::optional<TextStroke>(TextStroke{4, RVColor::black});
        QTest::newRow("on keeps a width") << std::optional<TextStroke>(TextStroke{2.5, red}) << true
                                          << std::optional<TextStroke>(TextStroke{2.5, red});
        // A width of 0 would draw nothing, so it becomes 4, but the colour is kept.
        QTest::newRow("on with width 0") << std::optional<TextStroke>(TextStroke{0, red}) << true
                                         << std::optional<TextStroke>(TextStroke{4, red});
        // Ordered comparisons with NaN are false, so a plain check for a width of 0 or less would
        // let it through.
        QTest::newRow("on with no number") << std::optional<TextStroke>(TextStroke{qQNaN(), red}) << true
                                           << std::optional<TextStroke>(TextStroke{4, red});
        // Off drops the whole outline, width and colour included; switching on again from that
        // result gives 4 and black, not 2.5 and red.
        QTest::newRow("off") << std::optional<TextStroke>(TextStroke{2.5, red}) << false << std::optional<TextStroke>();
    }
    void strokeSwitch()
    {
        QFETCH(std::optional<TextStroke>, before);
        QFETCH(bool, on);
        QFETCH(std::optional<TextStroke>, after);
        QCOMPARE(switchedStroke(before, on), after);
    }

    // Choosing a colour raises the width to at least 1: 0.5 becomes 1 and 3 stays 3. With no
    // outline it creates one of width 1, not the 4 that the switch uses.
    void strokeColourNeverThinnerThanOne()
    {
        const RVColor blue{0, 0, 1, 1};
        QCOMPARE(recolouredStroke(TextStroke{0.5, RVColor::black}, blue), (TextStroke{1, blue}));
        QCOMPARE(recolouredStroke(std::nullopt, blue), (TextStroke{1, blue}));
        QCOMPARE(recolouredStroke(TextStroke{3, RVColor::black}, blue), (TextStroke{3, blue}));
    }
};

QTEST_GUILESS_MAIN(tst_TextStyleRules)
#include "tst_TextStyleRules.moc"
