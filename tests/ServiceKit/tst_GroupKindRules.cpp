// The group kinds tab's choices for a new kind and the swatch outline.
#include <ServiceKit/Templates/GroupKindRules.h>
#include <SongKit/Model/GroupPalette.h>

#include <QTest>

using namespace vesperon;

// Tests the name and colour proposed for a new group kind, given the kinds that exist, and the
// outline opacity chosen for a swatch colour. The names and colours are worked out from a list of
// presets, the opacity from the colour alone.
Q_DECLARE_METATYPE(vesperon::RVColor)

class tst_GroupKindRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newKind_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("name");
        QTest::newRow("free") << QStringList{QStringLiteral("Verse 1")} << QStringLiteral("새 그룹");
        QTest::newRow("taken in other letters")
            << QStringList{QStringLiteral("새 그룹")} << QStringLiteral("새 그룹 2");
        // Numbering starts at 2 and takes the lowest free number, so an existing 3 does not push
        // the new name to 4.
        QTest::newRow("a gap is filled") << QStringList{QStringLiteral("새 그룹"), QStringLiteral("새 그룹 3")}
                                         << QStringLiteral("새 그룹 2");
        QTest::newRow("counting on") << QStringList{QStringLiteral("새 그룹"), QStringLiteral("새 그룹 2")}
                                     << QStringLiteral("새 그룹 3");
    }
    void newKind()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, name);
        QList<GroupPreset> presets;
        for (const QString& n : names)
            presets.append(GroupPreset{n, GroupPalette::grey});
        QCOMPARE(GroupKindRules::newName(presets), name);
    }

    void newColor()
    {
        // The built-ins leave the sky swatch as the first free one.
        QCOMPARE(GroupKindRules::newColor(GroupPreset::standard()), GroupPalette::sky);
        QList<GroupPreset> every;
        for (const GroupPalette::Swatch& swatch : GroupPalette::swatches())
            every.append(GroupPreset{swatch.name, swatch.color});
        // With each swatch already in use there is no free one, and the choice falls back to the
        // first of the palette.
        QCOMPARE(GroupKindRules::newColor(every), GroupPalette::swatches().first().color);
    }

    void outline_data()
    {
        QTest::addColumn<RVColor>("color");
        QTest::addColumn<double>("opacity");
        // Colours near either end of the brightness range get an outline of 0.6, mid-tones none.
        // Yellow counts with the light end and blue with the dark one.
        QTest::newRow("black") << GroupPalette::black << 0.6;
        QTest::newRow("white") << GroupPalette::white << 0.6;
        QTest::newRow("yellow, light") << GroupPalette::yellow << 0.6;
        QTest::newRow("blue, very dark") << GroupPalette::blue << 0.6;
        QTest::newRow("red") << GroupPalette::red << 0.0;
        QTest::newRow("grey, mid-tone") << GroupPalette::grey << 0.0;
        QTest::newRow("teal") << GroupPalette::teal << 0.0;
    }
    void outline()
    {
        QFETCH(RVColor, color);
        QFETCH(double, opacity);
        // QCOMPARE allows doubles a small relative difference, which leaves no slack at zero: the
        // mid-tones must give exactly 0.0.
        QCOMPARE(GroupKindRules::outlineOpacity(color), opacity);
    }
};

QTEST_GUILESS_MAIN(tst_GroupKindRules)
#include "tst_GroupKindRules.moc"
