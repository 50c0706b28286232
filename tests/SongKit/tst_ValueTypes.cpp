/*
 * Checks the small value types of a song, such as colours, frames, shadows, enum codes,
 * arrangements and slide resizing, together with the JSON reader and writer that store them.
 * Values go out through the encoder onto a writer, and colours come back through the parser and a
 * reader that knows its path, so errors can name the member at fault. Much of the care goes into
 * numbers: negative zero, NaN, infinity and values beyond a double's range each have a fixed
 * outcome. The tests share no state, and the table-driven ones take their rows from the matching
 * _data slot.
 */
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>
#include <SongKit/ProPresenter/PlaybackBehavior.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>
#include <SongKit/Values/SlideResize.h>
#include <SongKit/Values/SongArrangement.h>
#include <SongKit/ProPresenter/ScaleBehavior.h>
#include <SongKit/Model/SongDecoder.h>
#include <SongKit/Model/SongEncoder.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QTest>

#include <cmath>
#include <limits>

using namespace vesperon;

Q_DECLARE_METATYPE(vesperon::RVColor)
Q_DECLARE_METATYPE(vesperon::RVRect3D)

namespace {

// Overload resolution picks the SongEncoder::write() for the type, so one helper serves colours,
// frames and shadows.
template <typename Value> QByteArray encoded(const Value& value)
{
    JsonWriter out;
    SongEncoder::write(out, value);
    return out.take();
}

// The name given to the reader becomes the first part of the path in error messages, as in
// "color.alpha", which colorJsonFailures() compares.
RVColor decodeColor(const QByteArray& bytes)
{
    const JsonValue root = JsonReader::parseObject(bytes);
    return SongDecoder::color(JsonReader(root, QStringLiteral("color")));
}

} // namespace

class TestValueTypes : public QObject {
    Q_OBJECT

private slots:
    // Components outside 0 to 1 are neither clamped nor refused, in either direction.
    void colorJson()
    {
        const RVColor outOfRange{1.5, 0, 0.25, -1};
        const QByteArray bytes = encoded(outOfRange);
        QCOMPARE(bytes, QByteArray("{\"alpha\":-1,\"blue\":0.25,\"green\":0,\"red\":1.5}"));
        QVERIFY(decodeColor(bytes) == outOfRange);
        // The members may come in any order, and the unknown key is ignored.
        QVERIFY(decodeColor("{\"red\":1,\"green\":0.5,\"blue\":0,\"alpha\":1,\"space\":\"sRGB\"}") ==
                (RVColor{1, 0.5, 0, 1}));
    }

    // The messages are compared word for word, so a change of wording or of the dotted path has to
    // be made here as well.
    void colorJsonFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no alpha") << QByteArray("{\"red\":1,\"green\":1,\"blue\":1}")
                                  << QStringLiteral("\"color.alpha\": 필수 키가 없습니다");
        QTest::newRow("no red") << QByteArray("{\"green\":1,\"blue\":1,\"alpha\":1}")
                                << QStringLiteral("\"color.red\": 필수 키가 없습니다");
        QTest::newRow("text component") << QByteArray("{\"red\":1,\"green\":\"1\",\"blue\":1,\"alpha\":1}")
                                        << QStringLiteral(
                                               "\"color.green\": 형식이 맞지 않습니다 (기대: 숫자, 실제: 문자열)");
    }

    void colorJsonFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        // The message itself is under test, so the exception is caught by hand instead of with
        // QVERIFY_THROWS_EXCEPTION. Another exception type is not caught and fails the test.
        try {
            decodeColor(bytes);
            QFAIL("decoding did not fail");
        } catch (const JsonReader::Failure& failure) {
            QCOMPARE(failure.description(), problem);
        }
    }

    void colorRoundTrip_data()
    {
        QTest::addColumn<RVColor>("color");
        QTest::newRow("opaque black") << RVColor::black;
        // One third and 254/255 have no short decimal form, so they come back unchanged only if
        // the writer gives enough digits.
        QTest::newRow("fractions") << RVColor{0.2, 1.0 / 3, 254 / 255.0, 0.5};
        QTest::newRow("outside 0 to 1") << RVColor{1.5, -0.25, 0, -1};
        QTest::newRow("negative zero") << RVColor{-0.0, 0, 0, 1};
    }

    // What the writer writes reads back as the same four numbers.
    void colorRoundTrip()
    {
        QFETCH(RVColor, color);
        const RVColor back = decodeColor(encoded(color));
        QVERIFY(back == color);
        // Zero and negative zero compare equal, so a lost sign would pass the comparison above and
        // has to be checked separately.
        QCOMPARE(std::signbit(back.red), std::signbit(color.red));
    }

    // A component JSON cannot hold is never stored, and a stored number too
    // large for a double never comes back as infinity.
    void colorNonFinite()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY_THROWS_EXCEPTION(JsonWriter::NonFiniteNumber, encoded(RVColor{0, nan, 0, 1}));
        QVERIFY_THROWS_EXCEPTION(JsonWriter::NonFiniteNumber,
                                 encoded(RVColor{0, 0, 0, std::numeric_limits<double>::infinity()}));
        // 1e400 is beyond the largest double, about 1.8e308. Here it surfaces as
        // JsonReader::Failure, while JsonValue::parse() called directly reports such a number as a
        // SyntaxError.
        QVERIFY_THROWS_EXCEPTION(JsonReader::Failure,
                                 decodeColor("{\"red\":1e400,\"green\":0,\"blue\":0,\"alpha\":1}"));
    }

    void colorEqualityAndHash()
    {
        QVERIFY((RVColor{0, 0, 0, 1}) == (RVColor{-0.0, 0, 0, 1}));
        // Equal colours must hash alike. The two zeros have different bits, so hashing the raw
        // bytes would break lookups in sets and hashes.
        QCOMPARE(qHash(RVColor{0, 0, 0, 1}), qHash(RVColor{-0.0, -0.0, 0, 1}));
        // A colour with a NaN component is not equal even to itself, so a search by equality would
        // not find it.
        const RVColor nan{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1};
        QVERIFY(!(nan == nan));
        QVERIFY(RVColor::clear == (RVColor{0, 0, 0, 0}));
        QVERIFY(RVColor::black == (RVColor{0, 0, 0, 1}));
    }

    void platformColor()
    {
        const RVColor color{0.2, 0.4, 0.6, 0.8};
        // The platform colour keeps 16 bits per component.
        const RVColor back = RVColor::fromQColor(color.qColor());
        // With 16 bits a step is 1/65535, about 1.5e-5, and rounding is off by at most half of
        // that, about 7.6e-6. The tolerance of 1e-5 lies just above this.
        QVERIFY(std::abs(back.red - 0.2) < 1e-5 && std::abs(back.green - 0.4) < 1e-5);
        QVERIFY(std::abs(back.blue - 0.6) < 1e-5 && std::abs(back.alpha - 0.8) < 1e-5);

        // Another colour model converts to its sRGB components; no colour at all is opaque black.
        const RVColor grey = RVColor::fromQColor(QColor::fromHslF(0, 0, 0.5));
        // Without saturation the three channels must agree exactly, not just within the tolerance.
        QVERIFY(std::abs(grey.red - 0.5) < 1e-5 && grey.red == grey.green && grey.green == grey.blue);
        QVERIFY(RVColor::fromQColor(QColor()) == RVColor::black);
    }

    // The depth z is 5 here, yet neither rect() nor the JSON carries it, though equality does
    // count it. A frame with a non-zero z therefore loses it when written.
    void frame()
    {
        const RVRect3D frame{10, 20, 5, 300, 40};
        QCOMPARE(frame.rect(), QRectF(10, 20, 300, 40));
        QCOMPARE(encoded(frame), QByteArray("{\"height\":40,\"width\":300,\"x\":10,\"y\":20}"));
        QVERIFY(!(frame == RVRect3D{10, 20, 0, 300, 40}));
    }

    void shadow()
    {
        const RVShadow& standard = RVShadow::standard;
        QCOMPARE(standard.radius, 5.0);
        QVERIFY(standard.color == RVColor::black);
        QCOMPARE(standard.offset, QSizeF(2, -2));
        // The offset is stored flat: its width becomes offsetX and its height offsetY, and there
        // is no nested size object.
        QCOMPARE(encoded(standard),
                 QByteArray("{\"color\":{\"alpha\":1,\"blue\":0,\"green\":0,\"red\":0},\"offsetX\":2,\"offsetY\":-2,"
                            "\"radius\":5}"));

        // A zero offset and a negative zero offset count as the same shadow, while a change of
        // height alone makes a difference.
        RVShadow a{5, RVColor::black, QSizeF(0, 2)};
        RVShadow b{5, RVColor::black, QSizeF(-0.0, 2)};
        QVERIFY(a == b);
        b.offset.setHeight(3);
        QVERIFY(!(a == b));
    }

    // The order of allCases() is also the order of the raw values 0, 1 and 2, and a number outside
    // them gives no alignment.
    void verticalAlignment()
    {
        QCOMPARE(
            VerticalAlignments::allCases(),
            (QList<VerticalAlignment>{VerticalAlignment::top, VerticalAlignment::middle, VerticalAlignment::bottom}));
        QStringList labels;
        for (VerticalAlignment alignment : VerticalAlignments::allCases())
            labels << VerticalAlignments::label(alignment);
        QCOMPARE(labels, (QStringList{"위", "가운데", "아래"}));
        QVERIFY(VerticalAlignments::fromRawValue(2) == VerticalAlignment::bottom);
        QVERIFY(!VerticalAlignments::fromRawValue(3));
        QVERIFY(!VerticalAlignments::fromRawValue(-1));
        QCOMPARE(VerticalAlignments::rawValue(VerticalAlignment::middle), 1);
    }

    void mediaElementBehaviours()
    {
        // The raw values have a gap: 0 is fit, 1 is stretch, 3 is fill, and 2 means nothing. A
        // stored number therefore has to go through fromRawValue() and cannot simply be cast.
        QVERIFY(!ScaleBehaviors::fromRawValue(2));
        QVERIFY(ScaleBehaviors::fromRawValue(3) == ScaleBehavior::fill);
        QVERIFY(ScaleBehaviors::fromRawValue(1) == ScaleBehavior::stretch);
        QVERIFY(ScaleBehaviors::fromRawValue(0) == ScaleBehavior::fit);
        QCOMPARE(ScaleBehaviors::rawValue(ScaleBehavior::stretch), 1);
        QVERIFY(PlaybackBehaviors::fromRawValue(1) == PlaybackBehavior::loop);
        QVERIFY(!PlaybackBehaviors::fromRawValue(3));
    }

    // Beyond a double's range: too large is an error, too small is zero. The
    // magnitude decides, not the sign of the written exponent.
    void readerNumbersOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");
        // Compared only for readable rows; the 0.0 in the others is just a filler.
        QTest::addColumn<double>("value");
        QTest::newRow("huge") << QByteArray("1e999") << false << 0.0;
        // A 1 with 400 zeros times 1e-1 is 1e399, still far too large although the exponent is
        // negative.
        QTest::newRow("huge with a negative exponent")
            << QByteArray("1" + QByteArray(400, '0') + "e-1") << false << 0.0;
        QTest::newRow("tiny") << QByteArray("1e-999") << true << 0.0;
        // The digit 1 stands in decimal place 401, so with e5 the value is 1e-396. That is below
        // the smallest subnormal, about 5e-324, and becomes zero although the exponent is
        // positive.
        QTest::newRow("tiny with a positive exponent")
            << QByteArray("0." + QByteArray(400, '0') + "1e5") << true << 0.0;
        QTest::newRow("negative tiny") << QByteArray("-2.5e-400") << true << -0.0;
    }
    void readerNumbersOutOfRange()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        QFETCH(double, value);
        try {
            const JsonValue parsed = JsonValue::parse("[" + text + "]");
            // Reaching this line means the number was accepted, so a row marked unreadable fails
            // here.
            QVERIFY(readable);
            const double read = parsed.array().front().number().value;
            QCOMPARE(read, value);
            QCOMPARE(std::signbit(read), std::signbit(value));
        } catch (const JsonValue::SyntaxError&) {
            QVERIFY(!readable);
        }
    }

    // The expected texts are the shortest digits that still identify the double: 0.1 needs one,
    // 57.333333333333336 all seventeen. Exponents carry a sign and at least two digits, as in
    // 1e-07.
    void writerNumbersAndStrings_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("whole") << 1920.0 << QByteArray("1920");
        QTest::newRow("negative zero") << -0.0 << QByteArray("-0");
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("thirds") << 57.333333333333336 << QByteArray("57.333333333333336");
        QTest::newRow("large") << 1e21 << QByteArray("1e+21");
        QTest::newRow("small") << 1e-7 << QByteArray("1e-07");
        QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
    }

    void writerNumbersAndStrings()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        QByteArray out;
        // The result tells whether the number could be written. It is appended to the buffer,
        // which starts empty here so that the comparison sees this number alone.
        QVERIFY(JsonWriter::appendNumber(out, number));
        QCOMPARE(out, text);
        // The reader gives back the very same double, sign of zero included.
        const JsonValue value = JsonValue::parse(text);
        QCOMPARE(value.number().value, number);
        QCOMPARE(std::signbit(value.number().value), std::signbit(number));
    }

    // Quotes, backslashes and characters below 0x20 are escaped, with the short form where JSON
    // has one and lower-case hex otherwise. The slash, 0x7f, Korean, the emoji and U+2028 pass
    // through unchanged.
    void writerEscapes()
    {
        QByteArray out;
        JsonWriter::appendString(out, QString::fromUtf8("a/b \"q\" \\ \x01\x1f\x7f\t\n\r\b\f 가🙏\u2028"));
        QCOMPARE(out, QByteArray("\"a/b \\\"q\\\" \\\\ \\u0001\\u001f\x7f\\t\\n\\r\\b\\f 가🙏\u2028\""));
    }

    // Indices are positions in the group order, looked up for each played id. In the repeats row
    // A, B, A, C, C gives 0, 1, 0, 2, 2: a group may play more than once.
    void arrangementGroups_data()
    {
        QTest::addColumn<QStringList>("groupOrder");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<QList<qsizetype>>("indices");
        QTest::addColumn<bool>("meaningful");

        const QStringList abc{"A", "B", "C"};
        QTest::newRow("own order") << abc << abc << QList<qsizetype>{0, 1, 2} << false;
        QTest::newRow("repeats") << abc << QStringList{"A", "B", "A", "C", "C"} << QList<qsizetype>{0, 1, 0, 2, 2}
                                 << true;
        QTest::newRow("unknown ids skipped") << abc << QStringList{"X", "C", "Y"} << QList<qsizetype>{2} << true;
        // The third group shares the id A with the first, so a lookup by id cannot reach it.
        // Playing A, B thus leaves out a group and differs from the song's own order.
        QTest::newRow("shared id plays the first")
            << QStringList{"A", "B", "A"} << QStringList{"A", "B"} << QList<qsizetype>{0, 1} << true;
        QTest::newRow("empty") << abc << QStringList{} << QList<qsizetype>{} << false;
        // Meaningful although nothing can be played: the played ids are compared with the group
        // order as lists, without first dropping unknown ids. Only an empty list or the song's own
        // order counts as not meaningful.
        QTest::newRow("no groups") << QStringList{} << QStringList{"A"} << QList<qsizetype>{} << true;
    }

    void arrangementGroups()
    {
        QFETCH(QStringList, groupOrder);
        QFETCH(QStringList, played);
        QFETCH(QList<qsizetype>, indices);
        QFETCH(bool, meaningful);

        const SongArrangement arrangement{QStringLiteral("순서"), QStringLiteral("R"), played};
        QCOMPARE(arrangement.groupIndices(groupOrder), indices);
        QCOMPARE(arrangement.isMeaningful(groupOrder), meaningful);
        // The list version keeps the meaningful arrangements, so a list of one comes back with one
        // entry or none.
        QCOMPARE(SongArrangement::meaningful({arrangement}, groupOrder).size(), meaningful ? 1 : 0);
    }

    void slideResize_data()
    {
        QTest::addColumn<QSizeF>("from");
        QTest::addColumn<SlideResolution>("to");
        QTest::addColumn<RVRect3D>("frame");
        QTest::addColumn<RVRect3D>("moved");

        // 4:3 to 16:9 at the same height: the layout is centred, a box across
        // the whole width spans the new width.
        QTest::newRow("centred") << QSizeF(1024, 768) << SlideResolution{1366, 768} << RVRect3D{100, 50, 7, 200, 100}
                                 << RVRect3D{271, 50, 7, 200, 100};
        QTest::newRow("spanning") << QSizeF(1024, 768) << SlideResolution{1366, 768} << RVRect3D{0, 10, 0, 1024, 100}
                                  << RVRect3D{0, 10, 0, 1366, 100};
        // The box runs from 1 to 1023 of 1024, one unit short on either side. It still counts as
        // spanning and is stretched to the full 1366, whereas the centred box above keeps its size
        // and moves by (1366 - 1024) / 2 = 171, from 100 to 271.
        QTest::newRow("nearly spanning") << QSizeF(1024, 768) << SlideResolution{1366, 768}
                                         << RVRect3D{1, 10, 0, 1022, 100} << RVRect3D{0, 10, 0, 1366, 100};
        // The proportions match, so there is no centring offset and each coordinate and size is
        // simply multiplied by 0.5.
        QTest::newRow("halved") << QSizeF(1920, 1080) << SlideResolution{960, 540} << RVRect3D{100, 200, 0, 400, 300}
                                << RVRect3D{50, 100, 0, 200, 150};
    }

    void slideResize()
    {
        QFETCH(QSizeF, from);
        QFETCH(SlideResolution, to);
        QFETCH(RVRect3D, frame);
        QFETCH(RVRect3D, moved);

        const std::optional<SlideResize> resize = SlideResize::between(from, to);
        // The result is an optional, so it has to be checked before the lines below dereference
        // it.
        QVERIFY(resize);
        QCOMPARE(resize->newSize, to.size());
        const RVRect3D result = resize->frame(frame);
        QCOMPARE(result.x, moved.x);
        QCOMPARE(result.y, moved.y);
        // Depth is not a length on the slide, so resizing passes it through: the 7 in the centred
        // row stays 7.
        QCOMPARE(result.z, moved.z);
        QCOMPARE(result.width, moved.width);
        QCOMPARE(result.height, moved.height);
    }
};

// Runs with a core application only, which is enough because QColor is a plain value that needs no
// GUI application. The moc output is included since the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(TestValueTypes)
#include "tst_ValueTypes.moc"
