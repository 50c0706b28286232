// The schema-less Protocol Buffers reader: fields, look-ups, and every way the
// bytes can be wrong.
#include <SongKit/ProPresenter/ProtoMessage.h>
#include "ProtoWriter.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <limits>

using namespace vesperon;
using ErrorCase = ProtoMessage::Error::Case;

// Lets the optional failure travel through a column of test data. The macro has to stand outside
// any namespace, so it comes before the unnamed one.
Q_DECLARE_METATYPE(std::optional<ErrorCase>)

namespace {

using test::ProtoWriter;

// Single fields, for tests that splice bytes together by hand.
QByteArray varint(quint64 value)
{
    return ProtoWriter::encodeVarint(value);
}

QByteArray key(quint64 number, int wireType)
{
    return ProtoWriter::key(number, wireType);
}

QByteArray varintField(quint64 number, quint64 value)
{
    return ProtoWriter().varint(number, value).data();
}

QByteArray bytesField(quint64 number, const QByteArray& payload)
{
    return ProtoWriter().bytes(number, payload).data();
}

QByteArray fixed32Field(quint64 number, quint32 value)
{
    return ProtoWriter().fixed32(number, value).data();
}

QByteArray fixed64Field(quint64 number, quint64 value)
{
    return ProtoWriter().fixed64(number, value).data();
}

// Turns the two results of parse() into one value: nothing when the bytes parse, otherwise the
// case that parse() wrote through the pointer. The failure starts out value-initialised and is
// read only when parse() returned no message.
std::optional<ErrorCase> failureOf(const QByteArray& bytes)
{
    ErrorCase failure{};
    return ProtoMessage::parse(bytes, &failure) ? std::nullopt : std::optional(failure);
}

} // namespace

class tst_ProtoMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void varintFieldOf150()
    {
        // 08 is the key of field 1 with wire type 0. The value follows in groups of seven bits,
        // lowest first: 96 gives 22 and 01 gives 1 * 128, together 150.
        const ProtoMessage message(QByteArray::fromHex("089601"));
        QCOMPARE(message.fields().size(), 1);
        const ProtoMessage::Field& field = message.fields().first();
        QCOMPARE(field.number, 1);
        QCOMPARE(field.wireType, 0);
        QCOMPARE(field.varint, quint64(150));
        QVERIFY(field.payload.isEmpty());
    }

    void emptyRangeHasNoFields()
    {
        QVERIFY(ProtoMessage(QByteArray()).fields().isEmpty());
        const QByteArray bytes = QByteArray::fromHex("089601");
        // An offset equal to the size is still valid as long as the length is 0: the range lies
        // just behind the last byte.
        QVERIFY(ProtoMessage(bytes, 3, 0).fields().isEmpty());
    }

    // What a range of bytes parses to: nothing wrong (no failure), or the failure.
    void parseOutcome_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<ErrorCase>>("failure");
        const auto ok = std::optional<ErrorCase>();
        const auto truncated = std::optional(ErrorCase::truncated);
        const auto malformed = std::optional(ErrorCase::malformed);

        QTest::newRow("key of field 0, wire type 0") << QByteArray::fromHex("0001") << malformed;
        QTest::newRow("key of field 0, wire type 2") << QByteArray::fromHex("0200") << malformed;
        // 80 00 is the value 0 written in two bytes, so the field number has to be judged on the
        // decoded key and not on its first byte.
        QTest::newRow("field 0 in a two-byte key") << QByteArray::fromHex("8000") << malformed;
        QTest::newRow("wire type 3 (group start)") << QByteArray::fromHex("0b") << malformed;
        QTest::newRow("wire type 4 (group end)") << QByteArray::fromHex("0c") << malformed;
        QTest::newRow("wire type 6") << QByteArray::fromHex("0e00") << malformed;
        QTest::newRow("wire type 7") << QByteArray::fromHex("0f00") << malformed;
        // H (48) is field 9 with wire type 0 and takes e as its value. The first l (6c) is then
        // read as a key: 108 = 13 * 8 + 4, the end of a group.
        QTest::newRow("ascii text: third byte is wire type 4") << QByteArray("Hello") << malformed;
        // One bad field fails the whole range: the good field before it is not handed out.
        QTest::newRow("malformed after good fields") << QByteArray::fromHex("0801"
                                                                            "0b")
                                                     << malformed;

        QTest::newRow("ends after a varint key") << QByteArray::fromHex("08") << truncated;
        QTest::newRow("ends inside the value varint") << QByteArray::fromHex("0896") << truncated;
        QTest::newRow("ends inside the key") << QByteArray::fromHex("88") << truncated;
        QTest::newRow("ends after a length-delimited key") << QByteArray::fromHex("0a") << truncated;
        QTest::newRow("ends inside the length") << QByteArray::fromHex("0a80") << truncated;
        QTest::newRow("length past the end") << QByteArray::fromHex("0a05010203") << truncated;
        // As a signed 64-bit number this length would be negative and pass a plain test against
        // the bytes left. It has to be compared unsigned, and adding it to a position first could
        // overflow.
        QTest::newRow("length of 2^63 + 1") << key(1, 2) + varint((quint64(1) << 63) + 1) + "abc" << truncated;
        QTest::newRow("length of 2^64 - 1") << key(1, 2) + varint(std::numeric_limits<quint64>::max()) << truncated;
        QTest::newRow("3 bytes after a 32-bit key") << QByteArray::fromHex("0d010203") << truncated;
        QTest::newRow("7 bytes after a 64-bit key") << QByteArray::fromHex("0901020304050607") << truncated;

        QTest::newRow("length 0 at the very end") << QByteArray::fromHex("0801"
                                                                         "1200")
                                                  << ok;
        QTest::newRow("4 bytes after a 32-bit key") << QByteArray::fromHex("0d01020304") << ok;
        QTest::newRow("8 bytes after a 64-bit key") << QByteArray::fromHex("090102030405060708") << ok;
        // Nine continuation bytes and a last one make ten, the longest varint accepted. The next
        // row has one byte more and is malformed, even though it does end.
        QTest::newRow("10-byte varint") << key(1, 0) + QByteArray(9, char(0x80)) + '\x01' << ok;
        QTest::newRow("11-byte varint") << key(1, 0) + QByteArray(10, char(0x80)) + '\x00' << malformed;
        // After ten continuation bytes no further byte could complete the varint, so this is
        // malformed although the input ends here. With nine, as in the next row, a tenth byte
        // could still end it, and the answer is truncated.
        QTest::newRow("10 continuation bytes at the end") << key(1, 0) + QByteArray(10, char(0xff)) << malformed;
        QTest::newRow("9 continuation bytes at the end") << key(1, 0) + QByteArray(9, char(0xff)) << truncated;
        QTest::newRow("11-byte key") << QByteArray(10, char(0x88)) + '\x00' << malformed;
        // The key is 2^63, which gives field number 2^63 / 8 = 2^60 and wire type 0. The top bit
        // is set, so the key has to be shifted as an unsigned number, or the field number would
        // come out negative.
        QTest::newRow("largest field number") << varint((quint64(1) << 63) | 0) + '\x00' << ok;
    }
    void parseOutcome()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<ErrorCase>, failure);
        QCOMPARE(failureOf(bytes), failure);
        if (failure) {
            try {
                // The constructor reports by throwing what parse() reports through its pointer,
                // and both have to name the same case. Rows that parse skip this part.
                ProtoMessage message(bytes);
                QFAIL("the constructor did not throw");
            } catch (const ProtoMessage::Error& error) {
                QCOMPARE(error.errorCase(), *failure);
            }
        }
    }

    void tenthVarintByteKeepsOnlyItsLowestBit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint64>("value");
        // Nine bytes of seven bits fill bits 0 to 62, which leaves only bit 63 for the tenth. Its
        // lowest bit lands there; the 02 of the next row would be bit 64 and is dropped without an
        // error.
        QTest::newRow("last byte 01 sets bit 63") << QByteArray(9, char(0x80)) + '\x01' << (quint64(1) << 63);
        QTest::newRow("last byte 02 adds nothing") << QByteArray(9, char(0x80)) + '\x02' << quint64(0);
        QTest::newRow("all ones") << QByteArray(9, char(0xff)) + '\x7f' << std::numeric_limits<quint64>::max();
        QTest::newRow("redundant zero continuation") << QByteArray::fromHex("808000") << quint64(0);
    }
    void tenthVarintByteKeepsOnlyItsLowestBit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint64, value);
        const ProtoMessage message(key(4, 0) + bytes);
        QCOMPARE(message.varint(4), std::optional(value));
    }

    void emptyPayloadAtTheEnd()
    {
        const ProtoMessage message(QByteArray::fromHex("0801"
                                                       "1200"));
        QCOMPARE(message.fields().size(), 2);
        QCOMPARE(message.fields().last().wireType, 2);
        QVERIFY(message.fields().last().payload.isEmpty());
        // A field that is there with no bytes differs from a missing one: the look-ups answer with
        // an empty value, not with an empty optional.
        QCOMPARE(message.string(2), std::optional(QString()));
        QCOMPARE(message.data(2), std::optional(QByteArray()));
        // An empty payload is an empty message.
        QVERIFY(message.message(2));
        QVERIFY(message.message(2)->fields().isEmpty());
    }

    void subRangeIsParsedAlone()
    {
        const QByteArray buffer = QByteArray::fromHex("ff"
                                                      "0805"
                                                      "ff");
        // The second number is an offset and the third a length, so only 08 05 is read. The ff on
        // both sides has its continuation bit set and would spoil the reading if the range were
        // off by one at either end.
        const ProtoMessage message(buffer, 1, 2);
        QCOMPARE(message.varint(1), std::optional(quint64(5)));
        QCOMPARE(message.fields().size(), 1);
    }

    void lastOccurrenceOfTheExpectedWireTypeWins()
    {
        // Field 3 comes twice as bytes and then as a varint. Each look-up considers only fields of
        // its own wire type, so the later varint does not hide "second", and fixed32(3) finds
        // nothing although the number is present.
        const ProtoMessage message(bytesField(3, "first") + bytesField(3, "second") + varintField(3, 7));
        QCOMPARE(message.fields().size(), 3);
        QCOMPARE(message.string(3), std::optional(QStringLiteral("second")));
        QCOMPARE(message.varint(3), std::optional(quint64(7)));
        QCOMPARE(message.field(3, 2)->payload, QByteArrayView("second"));
        QCOMPARE(message.field(3, 0)->varint, quint64(7));
        QVERIFY(!message.fixed32(3));
        QVERIFY(!message.fixed64(3));
        QVERIFY(!message.string(4));
        QVERIFY(!message.field(4, 2));
        QVERIFY(!message.message(4));
        QVERIFY(message.messages(4).isEmpty());
    }

    void fixedWidthValuesAreLittleEndian()
    {
        double pi = 3.141592653589793;
        quint64 piBits = 0;
        // Copying the bytes gives the bit pattern of the number, which is what the field carries;
        // a cast would convert the value to 3.
        std::memcpy(&piBits, &pi, sizeof pi);
        float half = -0.5f;
        quint32 halfBits = 0;
        std::memcpy(&halfBits, &half, sizeof half);

        const ProtoMessage message(fixed64Field(1, 0x0102030405060708ULL) + fixed32Field(2, 0xA1B2C3D4u) +
                                   fixed64Field(3, piBits) + fixed32Field(4, halfBits));
        // The payload of a fixed field holds its bytes in the order of the wire, lowest first,
        // while fixed64() puts them together into the number.
        QCOMPARE(message.field(1, 1)->payload, QByteArrayView(QByteArray::fromHex("0807060504030201")));
        QCOMPARE(message.fixed64(1), std::optional(quint64(0x0102030405060708ULL)));
        QCOMPARE(message.fixed32(2), std::optional(quint32(0xA1B2C3D4u)));
        QCOMPARE(message.doubleValue(3), std::optional(pi));
        QCOMPARE(message.floatValue(4), std::optional(half));
        // A double is not a float: the wire type decides.
        QVERIFY(!message.floatValue(3));
        QVERIFY(!message.doubleValue(4));
    }

    void booleans()
    {
        // 256 has a lowest byte of 0. Cutting the value down to a byte before testing it would
        // make field 3 false, but any value other than 0 counts as true.
        const ProtoMessage message(varintField(1, 0) + varintField(2, 1) + varintField(3, 256));
        QCOMPARE(message.boolValue(1), std::optional(false));
        QCOMPARE(message.boolValue(2), std::optional(true));
        QCOMPARE(message.boolValue(3), std::optional(true));
        QVERIFY(!message.boolValue(4));
    }

    void stringsDecodeUTF8AndReplaceInvalidSequences()
    {
        // The literal is split after \xff because a hexadecimal escape takes every hex digit that
        // follows, and the b would become part of it. string() replaces the bad byte, while data()
        // gives the bytes back unchanged.
        const ProtoMessage message(bytesField(1, QStringLiteral("주 하나님 Über").toUtf8()) +
                                   bytesField(2, QByteArray("a\xff"
                                                            "b")));
        QCOMPARE(message.string(1), std::optional(QStringLiteral("주 하나님 Über")));
        QCOMPARE(message.string(2), std::optional(QStringLiteral("a\uFFFDb")));
        QCOMPARE(message.data(2), std::optional(QByteArray("a\xff"
                                                           "b")));
    }

    void messagesKeepTheParseableOnes()
    {
        const QByteArray good1 = varintField(1, 1);
        const QByteArray bad = QByteArray::fromHex("0b");
        const QByteArray good3 = varintField(1, 3);
        // Of four fields numbered 5, the second does not parse as a message and the third is a
        // varint. Both are passed over, and the other two come back in the order of the bytes.
        const ProtoMessage message(bytesField(5, good1) + bytesField(5, bad) + varintField(5, 9) +
                                   bytesField(5, good3));
        const QList<ProtoMessage> found = message.messages(5);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].varint(1), std::optional(quint64(1)));
        QCOMPARE(found[1].varint(1), std::optional(quint64(3)));
    }

    void singleMessageThatDoesNotParseIsAbsent()
    {
        // The last field 5 of wire type 2 decides, even when an earlier one would parse.
        const ProtoMessage message(bytesField(5, varintField(1, 1)) + bytesField(5, QByteArray::fromHex("08")));
        QVERIFY(!message.message(5));
        // The bytes remain readable as data even though they end after a key and so make no
        // message.
        QCOMPARE(message.data(5), std::optional(QByteArray::fromHex("08")));
    }

    void nestedMessagesShareTheBuffer()
    {
        const QByteArray inner = bytesField(2, "lyric");
        const QByteArray bytes = bytesField(1, inner);
        const ProtoMessage outer(bytes);
        const auto nested = outer.message(1);
        QVERIFY(nested);
        const auto payload = nested->field(2, 2)->payload;
        QCOMPARE(payload, QByteArrayView("lyric"));
        // The inner payload has to lie within the outer one, which shows that taking a nested
        // message copies no bytes.
        QVERIFY(payload.data() >= outer.field(1, 2)->payload.data());
        QVERIFY(payload.data() + payload.size() <=
                outer.field(1, 2)->payload.data() + outer.field(1, 2)->payload.size());
    }

    void nestedMessageOutlivesItsParentAndTheCallersBytes()
    {
        std::optional<ProtoMessage> nested;
        {
            QByteArray bytes = bytesField(1, bytesField(2, "kept"));
            const ProtoMessage outer(bytes);
            // Both the parent and the caller's array are gone after this block, so the nested
            // message has to keep the bytes alive by itself.
            nested = outer.message(1);
            bytes.fill('\0'); // the caller reuses its array: the parsed copy must not change
        }
        QVERIFY(nested);
        QCOMPARE(nested->string(2), std::optional(QStringLiteral("kept")));
    }

    // Nesting costs nothing at parse time, because each level is parsed only when
    // asked for; walking 20 000 levels must neither recurse nor fail.
    void deepNestingIsWalkedLevelByLevel()
    {
        const int depth = 20000;
        QByteArray bytes = varintField(1, 42);
        for (int i = 0; i < depth; ++i)
            bytes = bytesField(1, bytes);
        std::optional<ProtoMessage> level = ProtoMessage(bytes);
        int walked = 0;
        // The innermost level holds field 1 as a varint, so message(1) finds nothing there and the
        // loop ends after exactly depth steps. Each step replaces the parent by its child, so the
        // child must not depend on the parent staying alive.
        while (level && level->message(1)) {
            level = level->message(1);
            ++walked;
        }
        QCOMPARE(walked, depth);
        QCOMPARE(level->varint(1), std::optional(quint64(42)));
    }

    // Cutting a valid message anywhere gives a message exactly at field boundaries
    // and truncated everywhere else.
    void everyPrefixOfAValidMessage()
    {
        QList<QByteArray> parts{varintField(1, 300), bytesField(2, "text"),       fixed32Field(3, 7),
                                fixed64Field(4, 9),  bytesField(5, QByteArray()), varintField(100000, 1)};
        QByteArray whole;
        // The empty prefix is a valid message too, hence the 0. The parts take 3, 6, 5, 9, 2 and 4
        // bytes, so the boundaries are 0, 3, 9, 14, 23, 25 and 29, and the other 23 cuts are
        // truncated. Field 100000 adds cuts inside a key of three bytes.
        QList<qsizetype> boundaries{0};
        for (const QByteArray& part : parts) {
            whole += part;
            boundaries.append(whole.size());
        }
        for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
            const auto failure = failureOf(whole.left(cut));
            if (boundaries.contains(cut))
                QVERIFY2(!failure, qPrintable(QString::number(cut)));
            else
                QVERIFY2(failure == ErrorCase::truncated, qPrintable(QString::number(cut)));
        }
    }

    // Random bytes never crash, hang or over-read; whatever parses is walked to the bottom.
    void randomBytesAreHandled()
    {
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(20261213);
        int parsed = 0;
        for (int round = 0; round < 20000; ++round) {
            // The upper bound is exclusive: 1 to 63 bytes. They start uninitialised and are all
            // written by the loop before anything reads them.
            QByteArray bytes(random.bounded(1, 64), Qt::Uninitialized);
            for (char& byte : bytes)
                byte = char(random.bounded(256));
            const auto message = ProtoMessage::parse(bytes);
            if (!message)
                continue;
            ++parsed;
            // An explicit stack takes the place of recursion. It runs empty because a nested
            // message is shorter than its parent by at least the key and the length.
            QList<ProtoMessage> pending{*message};
            while (!pending.isEmpty()) {
                const ProtoMessage current = pending.takeLast();
                QList<qint64> numbers;
                for (const ProtoMessage::Field& field : current.fields()) {
                    QVERIFY(field.number >= 1);
                    QVERIFY(field.wireType == 0 || field.wireType == 1 || field.wireType == 2 || field.wireType == 5);
                    QVERIFY(field.payload.data() >= bytes.constData() || field.payload.isEmpty());
                    QVERIFY(field.payload.size() <= bytes.size());
                    // The answers are dropped on purpose: what matters is that these calls cope
                    // with a field of any wire type and any content.
                    current.string(field.number);
                    current.doubleValue(field.number);
                    current.floatValue(field.number);
                    // messages() returns the children of all fields with this number at once.
                    // Asking again for a repeated number would push the same children again, and
                    // the work would multiply with each level.
                    if (!numbers.contains(field.number)) {
                        numbers.append(field.number);
                        pending += current.messages(field.number);
                    }
                }
            }
        }
        // Without this, a parser that refused everything would pass, since the checks above run
        // only on messages that parse.
        QVERIFY(parsed > 0);
    }
};

QTEST_GUILESS_MAIN(tst_ProtoMessage)
#include "tst_ProtoMessage.moc"
