// The stage layout value: grid frames, the editing operations, the presets,
// the kinds and the JSON form of one layout.
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>
#include <RenderKit/Stage/StageLayout.h>

#include <QTest>

#include <limits>

using namespace vesperon;
using Frame = StageLayout::GridFrame;
using Kind = StageLayout::Kind;

// Lets the test tables hold these types as columns. The macro specialises a Qt template, so it
// must stand at global scope and before the first use.
Q_DECLARE_METATYPE(StageLayout::GridFrame)
Q_DECLARE_METATYPE(StageLayout::Kind)

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// "c,r,w,h c,r,w,h …": one clock widget per frame, in order.
StageLayout layoutOf(const QString& frames)
{
    StageLayout layout{QUuid::createUuid(), QStringLiteral("시험"), {}};
    // Skipping empty parts makes "" a layout without widgets and allows the trailing space left by
    // the loops that build full grids.
    for (const QString& text : frames.split(u' ', Qt::SkipEmptyParts)) {
        // Each frame needs all four numbers, since the parts are indexed without a check.
        const QStringList n = text.split(u',');
        // The numbers go in unclamped, so a test can start from a frame that lies outside the
        // grid, such as one 30 wide.
        layout.widgets.append(StageLayout::Widget(QUuid::createUuid(), Kind::clock,
                                                  {n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()}));
    }
    return layout;
}

// The reverse of layoutOf, in widget order and with the frames as stored, so a whole layout can be
// compared as one string. Ids and kinds are left out.
QString framesOf(const StageLayout& layout)
{
    QStringList out;
    for (const StageLayout::Widget& w : layout.widgets)
        out << QStringLiteral("%1,%2,%3,%4")
                   .arg(w.frame.column)
                   .arg(w.frame.row)
                   .arg(w.frame.width)
                   .arg(w.frame.height);
    return out.join(u' ');
}

QByteArray written(const StageLayout& layout)
{
    JsonWriter out;
    layout.write(out);
    return out.take();
}

// Nothing is caught here: a JsonReader::Failure reaches the test, which is what the refusal tests
// wait for.
StageLayout readBack(const QByteArray& bytes)
{
    const JsonValue root = JsonReader::parseObject(bytes);
    return StageLayout::read(JsonReader(root, QString()));
}

// Other tests alter this text by replacing pieces of it, so its spelling and its lack of spaces
// matter. "id" stands before "frame" on purpose of the comparison with the written form, where the
// keys are sorted.
const QByteArray kOneWidget = R"({"id":"0A1B2C3D-0000-4000-8000-000000000001","name":"무대","widgets":[)"
                              R"({"id":"0A1B2C3D-0000-4000-8000-000000000002","frame":)"
                              R"({"column":1,"row":2,"width":3,"height":4},"kind":"slidePreview"}]})";

} // namespace

// Most tests turn a short frame string into a layout, apply one operation and compare the frames
// as a string again. The JSON tests start from kOneWidget and go through readBack and written. The
// grid is 12 columns by 8 rows throughout.
class tst_StageLayout : public QObject {
    Q_OBJECT

private slots:
    // Size is limited first, to 1–12 by 1–8, and the position then moves so that the frame ends
    // inside the grid. Done the other way round, a corrected position could be wrong again once
    // the size changes.
    void clamped_data()
    {
        QTest::addColumn<Frame>("frame");
        QTest::addColumn<Frame>("expected");
        // Width 20 becomes 12, which leaves only column 0; height 0 becomes 1, so row 10 moves to
        // 8 - 1 = 7.
        QTest::newRow("outside on every side") << Frame{-3, 10, 20, 0} << Frame{0, 7, 12, 1};
        // The frame is moved and not cut: width 4 stays, and column 11 goes back to 12 - 4 = 8.
        QTest::newRow("past the right and bottom edges") << Frame{11, 0, 4, 9} << Frame{8, 0, 4, 8};
        QTest::newRow("inside stays") << Frame{3, 2, 4, 2} << Frame{3, 2, 4, 2};
        // The limits of int show that clamping does no arithmetic that overflows before the values
        // are brought into range.
        QTest::newRow("extreme stored numbers") << Frame{kMax, kMin, kMax, kMin} << Frame{0, 0, 12, 1};
    }
    void clamped()
    {
        QFETCH(Frame, frame);
        QFETCH(Frame, expected);
        QCOMPARE(frame.clamped(), expected);
    }

    // Frames that only touch share no cell: columns 0 to 5 and 6 to 11 lie side by side without
    // overlapping.
    void overlaps_data()
    {
        QTest::addColumn<Frame>("a");
        QTest::addColumn<Frame>("b");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("side by side") << Frame{0, 0, 6, 4} << Frame{6, 0, 6, 4} << false;
        // The first covers columns 0 to 5 and rows 0 to 3, so cell (5, 3) is the one they share.
        QTest::newRow("one shared cell") << Frame{0, 0, 6, 4} << Frame{5, 3, 2, 2} << true;
        QTest::newRow("one above the other") << Frame{0, 0, 12, 5} << Frame{0, 5, 8, 3} << false;
        // In 32 bits column + width would wrap below zero and report an overlap.
        QTest::newRow("far right, no wrap") << Frame{kMax - 1, 0, kMax, 1} << Frame{0, 0, 1, 1} << false;
    }
    // Asked both ways round, since the answer must not depend on which frame is the caller.
    void overlaps()
    {
        QFETCH(Frame, a);
        QFETCH(Frame, b);
        QFETCH(bool, overlap);
        QCOMPARE(a.overlaps(b), overlap);
        QCOMPARE(b.overlaps(a), overlap);
    }

    // A cell is 1200 / 12 = 100 wide and 800 / 8 = 100 high, so column 3 starts 300 and row 2
    // starts 200 from the area's own corner.
    void rectHasNoGaps()
    {
        const QRectF r = Frame{3, 2, 6, 4}.rect(QRectF(10, 20, 1200, 800));
        QCOMPARE(r, QRectF(10 + 300, 20 + 200, 600, 400));
    }

    // The candidates are the four 6 × 4 quadrants, with the top-left first, then the top-right and
    // the lower-left.
    void freeSpace_data()
    {
        QTest::addColumn<QString>("frames");
        QTest::addColumn<Frame>("expected");
        QTest::newRow("empty") << "" << Frame{0, 0, 6, 4};
        QTest::newRow("left half taken") << "0,0,6,8" << Frame{6, 0, 6, 4};
        QTest::newRow("top taken") << "0,0,12,4" << Frame{0, 4, 6, 4};
        // With every quadrant touched, the top-left one is returned although it is taken, so the
        // result alone does not tell a caller that the space is free.
        QTest::newRow("all four covered") << "0,0,12,5 0,5,8,3 8,5,4,3" << Frame{0, 0, 6, 4};
    }
    void freeSpace()
    {
        QFETCH(QString, frames);
        QFETCH(Frame, expected);
        QCOMPARE(layoutOf(frames).freeSpace(), expected);
    }

    // The rows follow the order in which room is looked for: a free quadrant, a 6 × 4 spot
    // anywhere, smaller free spots, and last a share of the largest widget. Only that last step
    // changes a frame that was already there.
    void add_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty: the top-left quadrant") << ""
                                                      << "0,0,6,4";
        QTest::newRow("left half taken: the top-right quadrant") << "0,0,6,8"
                                                                 << "0,0,6,8 6,0,6,4";
        QTest::newRow("top taken: the lower-left quadrant") << "0,0,12,4"
                                                            << "0,0,12,4 0,4,6,4";
        // Columns 3 to 8 are free, but each quadrant is cut by one of the side strips, so the spot
        // starts at column 3.
        QTest::newRow("no quadrant free: a 6 × 4 spot between them") << "0,0,3,8 9,0,3,8"
                                                                     << "0,0,3,8 9,0,3,8 3,0,6,4";
        QTest::newRow("no quadrant free: a 6 × 2 strip") << "0,0,12,6"
                                                         << "0,0,12,6 0,6,6,2";
        QTest::newRow("a free 3 × 2 spot only") << "0,0,12,6 0,6,9,2"
                                                << "0,0,12,6 0,6,9,2 9,6,3,2";
        // These frames fill all 96 cells. The largest is 12 × 5 = 60 cells; halving its five rows
        // leaves it 2 and gives the new widget 3.
        QTest::newRow("인도자: the current lyric gives up its lower half") << "0,0,12,5 0,5,8,3 8,5,4,3"
                                                                           << "0,0,12,2 0,5,8,3 8,5,4,3 0,2,12,3";
        // A single row cannot be halved in height, so the width is split. All strips are equally
        // large, and the first in the list is the one that gives way.
        QTest::newRow("full one-row strips: the first gives up its right half")
            << "0,0,12,1 0,1,12,1 0,2,12,1 0,3,12,1 0,4,12,1 0,5,12,1 0,6,12,1 0,7,12,1"
            << "0,0,6,1 0,1,12,1 0,2,12,1 0,3,12,1 0,4,12,1 0,5,12,1 0,6,12,1 0,7,12,1 6,0,6,1";
    }
    void add()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        StageLayout layout = layoutOf(before);
        // Taken before the call, so the new id can be checked against each earlier one.
        const QList<StageLayout::Widget> earlier = layout.widgets;
        layout.add(Kind::countdown);
        QCOMPARE(framesOf(layout), after);
        const StageLayout::Widget& added = layout.widgets.last();
        QCOMPARE(added.kind(), Kind::countdown);
        QVERIFY(!added.id.isNull());
        for (const StageLayout::Widget& w : earlier)
            QVERIFY(w.id != added.id);
        // Every row ends without overlaps, including those where an existing widget had to shrink.
        QCOMPARE(layout.overlapping(), QSet<QUuid>());
    }

    // The first countdown takes 12 × 3 = 36 cells, more than any other widget then has. Halving
    // its three rows leaves it 1 and gives the message 2.
    void twoAddedInARowOverlapNothing()
    {
        StageLayout layout = StageLayout::leader();
        layout.add(Kind::countdown);
        layout.add(Kind::message);
        // The first added widget is now the largest and gives up its lower half.
        QCOMPARE(framesOf(layout), QStringLiteral("0,0,12,2 0,5,8,3 8,5,4,3 0,2,12,1 0,3,12,2"));
        QCOMPARE(layout.overlapping(), QSet<QUuid>());
    }

    void addingOverAndOverKeepsEveryPresetTidy()
    {
        for (const StageLayout& preset : StageLayout::presets()) {
            StageLayout layout = preset;
            for (int i = 0; i < 10; ++i) {
                // The remainder starts the list of kinds again when the ten additions outrun it.
                layout.add(StageLayoutKinds::choosable().at(i % StageLayoutKinds::choosable().size()));
                // Checked after each addition and not only at the end, so a failure names the
                // preset and the frames at the step that broke.
                QVERIFY2(layout.overlapping().isEmpty(), qPrintable(preset.name + u' ' + framesOf(layout)));
                for (const StageLayout::Widget& w : layout.widgets)
                    QCOMPARE(w.frame.clamped(), w.frame);
            }
        }
    }

    // Where tidy cannot avoid an overlap (every widget a single cell), add
    // cannot either: the new widget lies in the top-left quadrant.
    void addOnAGridOfSingleCellsOverlaps()
    {
        QString frames;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 12; ++c)
                frames += QStringLiteral("%1,%2,1,1 ").arg(c).arg(r);
        StageLayout layout = layoutOf(frames);
        layout.add(Kind::clock);
        QCOMPARE(layout.widgets.last().frame, (Frame{0, 0, 6, 4}));
        // The new 6 × 4 widget covers 24 single cells; those and the widget itself make 25 ids.
        QCOMPARE(layout.overlapping().size(), 6 * 4 + 1);
    }

    void setFrameClampsAndIgnoresUnknownIds()
    {
        StageLayout layout = layoutOf(QStringLiteral("0,0,2,2 4,4,2,2"));
        // A full copy, so the comparison below covers ids and kinds as well as frames.
        const StageLayout before = layout;
        layout.setFrame({10, 7, 4, 3}, QUuid::createUuid());
        QCOMPARE(layout, before);
        // The frame is clamped on its way in: column 10 becomes 12 - 4 = 8 and row 7 becomes 8 - 3
        // = 5.
        layout.setFrame({10, 7, 4, 3}, layout.widgets[1].id);
        QCOMPARE(framesOf(layout), QStringLiteral("0,0,2,2 8,5,4,3"));
        layout.remove(layout.widgets[0].id);
        QCOMPARE(framesOf(layout), QStringLiteral("8,5,4,3"));
    }

    // Earlier widgets hold their place and a later one that overlaps them moves: first to a free
    // spot of its own size, and if there is none, into half of the largest widget.
    void tidy_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("no overlap: unchanged") << "0,0,12,5 0,5,8,3 8,5,4,3"
                                               << "0,0,12,5 0,5,8,3 8,5,4,3";
        QTest::newRow("two full screens: the second takes the lower half of its height") << "0,0,12,8 0,0,12,8"
                                                                                         << "0,0,12,4 0,4,12,4";
        // The second frame meets the first in row 4 only; the first free 4 × 2 spot lies one row
        // lower.
        QTest::newRow("first free spot of its own size") << "0,0,12,5 0,4,4,2"
                                                         << "0,0,12,5 0,5,4,2";
        // The second widget takes rows 4 to 7 from the first. Both then have 48 cells, so the
        // earlier one is halved again and the third gets rows 2 and 3.
        QTest::newRow("no room: the largest gives up its lower half") << "0,0,12,8 0,0,12,8 0,0,12,8"
                                                                      << "0,0,12,2 0,4,12,4 0,2,12,2";
        // The displaced widget takes the whole half it is given, so it grows from 2 to 6 columns.
        QTest::newRow("no room, one row high: the largest gives up its right half")
            << "0,0,12,1 0,1,12,1 0,2,12,1 0,3,12,1 0,4,12,1 0,5,12,1 0,6,12,1 0,7,12,1 0,0,2,1"
            << "0,0,6,1 0,1,12,1 0,2,12,1 0,3,12,1 0,4,12,1 0,5,12,1 0,6,12,1 0,7,12,1 6,0,6,1";
        // A 30-wide frame could never find a spot, so its width is limited to the grid before the
        // search.
        QTest::newRow("wider than the grid is searched 12 wide") << "0,0,12,4 0,0,30,2"
                                                                 << "0,0,12,4 0,4,12,2";
    }
    void tidy()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        StageLayout layout = layoutOf(before);
        const QList<QUuid> ids = [&] {
            QList<QUuid> list;
            for (const auto& w : layout.widgets)
                list << w.id;
            return list;
        }();
        layout.tidy();
        QCOMPARE(framesOf(layout), after);
        // Widgets keep their ids and order.
        for (qsizetype i = 0; i < ids.size(); ++i)
            QCOMPARE(layout.widgets[i].id, ids[i]);
    }

    void tidyLeavesASingleCellOverlapping()
    {
        QString frames;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 12; ++c)
                frames += QStringLiteral("%1,%2,1,1 ").arg(c).arg(r);
        // All 96 cells are taken and no widget is large enough to halve, so the 97th stays on top
        // of the one at (5, 5); those two are the overlapping pair.
        StageLayout layout = layoutOf(frames + QStringLiteral("5,5,1,1"));
        layout.tidy();
        QCOMPARE(layout.widgets.last().frame, (Frame{5, 5, 1, 1}));
        QCOMPARE(layout.overlapping().size(), 2);
    }

    // Two calls must give the same frames in layouts that still compare unequal, so a preset taken
    // twice makes two distinct layouts.
    void presets()
    {
        const QList<StageLayout> first = StageLayout::presets();
        const QList<StageLayout> second = StageLayout::presets();
        QStringList names;
        for (const StageLayout& l : first)
            names << l.name;
        QCOMPARE(names, (QStringList{QStringLiteral("인도자"), QStringLiteral("설교자"), QStringLiteral("덱"),
                                     QStringLiteral("단순"), QStringLiteral("영상 모니터")}));
        for (qsizetype i = 0; i < first.size(); ++i) {
            QCOMPARE(framesOf(first[i]), framesOf(second[i]));
            QVERIFY(first[i] != second[i]);
            QVERIFY(first[i].overlapping().isEmpty());
        }
        // Index 2 is the third name above, "덱". Its frames fill the grid without a gap: 54 + 18 +
        // 4 × 6 = 96 cells.
        QCOMPARE(framesOf(first[2]), QStringLiteral("0,0,9,6 0,6,9,2 9,0,3,2 9,2,3,2 9,4,3,2 9,6,3,2"));
    }

    // The stored word is matched exactly, capitals included. "slidePreview" is an older word for
    // currentLyric, and whatever is not recognised reads as unsupported instead of failing.
    void kinds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("known") << "nextLyric" << Kind::nextLyric;
        QTest::newRow("legacy alias") << "slidePreview" << Kind::currentLyric;
        QTest::newRow("other capitals") << "CurrentLyric" << Kind::unsupported;
        QTest::newRow("unknown word") << "weather" << Kind::unsupported;
        QTest::newRow("the word unsupported") << "unsupported" << Kind::unsupported;
    }
    void kinds()
    {
        QFETCH(QString, stored);
        QFETCH(Kind, kind);
        StageLayout layout{QUuid::createUuid(), QStringLiteral("k"), {}};
        StageLayout::Widget w;
        w.id = QUuid::createUuid();
        // The word is set directly, because a widget built from a Kind could not hold one that
        // names no kind.
        w.storedKind = stored;
        layout.widgets.append(w);
        QCOMPARE(layout.widgets[0].kind(), kind);
        // The stored word survives a round trip, whatever it names.
        const StageLayout again = readBack(written(layout));
        QCOMPARE(again.widgets[0].storedKind, stored);
        QCOMPARE(again, layout);
    }

    // The order of the list is checked along with its contents.
    void choosableKinds()
    {
        QStringList labels;
        for (Kind k : StageLayoutKinds::choosable())
            labels << StageLayoutKinds::label(k);
        QCOMPARE(labels, (QStringList{"현재", "다음", "시계", "카운트다운", "슬라이드 노트", "공지"}));
    }

    void jsonRoundTrip()
    {
        const StageLayout read = readBack(kOneWidget);
        QCOMPARE(read.name, QStringLiteral("무대"));
        // Hex digits are read in either case, so the lower-case form here is the same id as the
        // upper-case one in the text.
        QCOMPARE(read.id, QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-000000000001")));
        QCOMPARE(read.widgets[0].frame, (Frame{1, 2, 3, 4}));
        const QByteArray bytes = written(read);
        // Ids are written in upper case without braces, unlike QUuid::toString, whose default is
        // lower case with braces.
        QVERIFY(bytes.contains(R"("id":"0A1B2C3D-0000-4000-8000-000000000001")"));
        QCOMPARE(readBack(bytes), read);
        for (const StageLayout& preset : StageLayout::presets())
            QCOMPARE(readBack(written(preset)), preset);
    }

    // The file as it is stored: every key in ascending order, the frame's too.
    void writtenBytesAreFixed()
    {
        // The frame now comes before the id, and "slidePreview" is written back as it was read,
        // not as the kind it stands for.
        QCOMPARE(written(readBack(kOneWidget)),
                 QByteArray(R"({"id":"0A1B2C3D-0000-4000-8000-000000000001","name":"무대","widgets":[)"
                            R"({"frame":{"column":1,"height":4,"row":2,"width":3},)"
                            R"("id":"0A1B2C3D-0000-4000-8000-000000000002","kind":"slidePreview"}]})"));
    }

    // Each row damages kOneWidget in one place by replacing "from" with "to"; an empty "to"
    // removes the piece.
    void unreadableLayoutsAreRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("no name") << QByteArray(R"("name":"무대",)") << QByteArray();
        // Renaming the key hides the list from the reader while the text stays valid JSON.
        QTest::newRow("no widgets") << QByteArray(R"(,"widgets":[)") << QByteArray(R"(,"x":[)");
        QTest::newRow("no widget kind") << QByteArray(R"(,"kind":"slidePreview")") << QByteArray();
        QTest::newRow("no frame height") << QByteArray(R"(,"height":4)") << QByteArray();
        QTest::newRow("name not a string") << QByteArray(R"("무대")") << QByteArray("7");
        QTest::newRow("width not a whole number") << QByteArray(R"("width":3)") << QByteArray(R"("width":3.5)");
        // 4294967296 is 2 to the power of 32 and would become 0 if it were cut to 32 bits, so the
        // range has to be checked before narrowing.
        QTest::newRow("width beyond 32 bits") << QByteArray(R"("width":3)") << QByteArray(R"("width":4294967296)");
        // QUuid itself accepts braces, so refusing them takes a stricter check of the text.
        QTest::newRow("id in braces") << QByteArray(R"("0A1B2C3D-0000-4000-8000-000000000001")")
                                      << QByteArray(R"("{0A1B2C3D-0000-4000-8000-000000000001}")");
        QTest::newRow("widget id not hex") << QByteArray(R"(000000000002")") << QByteArray(R"(00000000000Z")");
    }
    void unreadableLayoutsAreRefusedWhole()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray bytes = kOneWidget;
        // Without this, a "from" that no longer matches would leave the text intact, and the
        // missing exception would point at the reader instead of the row.
        QVERIFY(bytes.contains(from));
        bytes.replace(from, to);
        QVERIFY_THROWS_EXCEPTION(JsonReader::Failure, readBack(bytes));
    }

    // Reading keeps any number that fits into an int and leaves clamping to the caller: column
    // 2147483647 is stored as it is, and only clamped() brings it to 12 - 3 = 9.
    void extremeFramesAreKeptAsRead()
    {
        QByteArray bytes = kOneWidget;
        bytes.replace(R"("column":1)", R"("column":2147483647)");
        const StageLayout read = readBack(bytes);
        QCOMPARE(read.widgets[0].frame.column, kMax);
        QCOMPARE(read.widgets[0].frame.clamped(), (Frame{9, 2, 3, 4}));
    }
};

// Runs without an application object, which layout values and their JSON do not need.
QTEST_APPLESS_MAIN(tst_StageLayout)
#include "tst_StageLayout.moc"
