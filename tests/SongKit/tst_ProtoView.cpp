// The in-place Protocol Buffers reader must read exactly what the parsed
// message reads: the same fields, the same failures and the same answers to
// every look-up, on good bytes and on bytes cut or corrupted anywhere.
#include <SongKit/ProPresenter/ProtoMessage.h>
#include <SongKit/ProPresenter/ProtoView.h>
#include "ProtoWriter.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vesperon;

namespace {

using test::ProtoWriter;

// A message of every wire type, nested messages, repeated and shadowed numbers.
QByteArray sample()
{
    ProtoWriter inner;
    inner.string(1, QStringLiteral("안녕")).fixed32(2, 7).floatValue(3, 0.5f);
    ProtoWriter writer;
    // The order matters. Field 5 is a message, then a lone ff that does not parse, then a message
    // again; field 7 is two strings and then a varint. So the last field of a number, the last of
    // a wire type and the parseable ones give different answers.
    writer.varint(1, 150)
        .boolean(2, true)
        .fixed64(3, 0x0102030405060708ULL)
        .fixed32(4, 0xdeadbeef)
        .message(5, inner)
        .bytes(5, QByteArray::fromHex("ff"))
        .message(5, inner)
        .varint(6, std::numeric_limits<quint64>::max())
        .string(7, QStringLiteral("first"))
        .string(7, QStringLiteral("last"))
        .varint(7, 3);
    return writer.data();
}

// Keys and lengths of two bytes and more among short fields, as a
// presentation's cues and actions have them.
QByteArray longSample()
{
    ProtoWriter inner;
    inner.fixed64(1, 0x3ff0000000000000ULL).fixed64(2, 0x4000000000000000ULL);
    ProtoWriter writer;
    // Field numbers from 16 up need a key of two bytes: field 23 with wire type 2 is 186, written
    // ba 01. Lengths from 128 up need two bytes as well: 130 is 82 01 and 300 is ac 02. Field 2000
    // pairs a long key with a short length.
    writer.bytes(23, QByteArray(130, 'a'))
        .varint(20, 1)
        .fixed64(21, 7)
        .fixed32(22, 9)
        .message(3, inner)
        .bytes(2, QByteArray(300, 'b'))
        .bytes(2000, QByteArray(20, 'c'))
        .string(4, QStringLiteral("끝"));
    return writer.data();
}

// The two readers have failure types of their own. This overload and the next turn both into the
// same words, which are also those of the failure column, so that they can be compared.
QString describe(const std::optional<ProtoView::Failure>& failure)
{
    if (!failure)
        return QStringLiteral("parses");
    return *failure == ProtoView::Failure::truncated ? QStringLiteral("truncated") : QStringLiteral("malformed");
}

QString describe(const std::optional<ProtoMessage::Error::Case>& failure)
{
    if (!failure)
        return QStringLiteral("parses");
    return *failure == ProtoMessage::Error::Case::truncated ? QStringLiteral("truncated") : QStringLiteral("malformed");
}

// Every observable answer of the view, in one comparable text.
QString readingOf(const ProtoView& view)
{
    // Has to write the same items in the same order and notation as the overload for ProtoMessage
    // below, because the tests compare the two texts as a whole. An answer added here must be
    // added there.
    QStringList out;
    for (const ProtoView::Field& field : view)
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(field.number)
                   .arg(field.wireType)
                   .arg(field.varint)
                   .arg(QString::fromLatin1(field.payload.toByteArray().toHex()));
    // The sample uses the numbers 1 to 7, so 8 asks for a field that it lacks. Numbers above 8
    // appear only in the list of fields.
    for (qint64 number = 1; number <= 8; ++number) {
        // The dash tells a missing field from one whose value is 0.
        out << QStringLiteral("v%1=%2").arg(number).arg(view.varint(number) ? QString::number(*view.varint(number))
                                                                            : QStringLiteral("-"));
        out << QStringLiteral("d%1=%2").arg(number).arg(view.fixed64(number) ? QString::number(*view.fixed64(number))
                                                                             : QStringLiteral("-"));
        out << QStringLiteral("f%1=%2").arg(number).arg(view.fixed32(number) ? QString::number(*view.fixed32(number))
                                                                             : QStringLiteral("-"));
        // The decoded text is put in last: a percent sign and digit inside it would be taken for a
        // place marker by an arg() that came later.
        out << QStringLiteral("s%1=%2").arg(number).arg(view.string(number).value_or(QStringLiteral("-")));
        // An empty nested message has size 0, so a missing one is written as -1.
        out << QStringLiteral("m%1=%2").arg(number).arg(view.message(number) ? view.message(number)->size() : -1);
        int nested = 0;
        view.forEachMessage(number, [&nested](const ProtoView&) { ++nested; });
        out << QStringLiteral("n%1=%2").arg(number).arg(nested);
    }
    return out.join(u' ');
}

// The fields read() visits, in the same notation; absent when it answers that the bytes do not parse.
std::optional<QStringList> visitedBy(const QByteArray& bytes)
{
    QStringList out;
    // The visitor is called while the bytes are still being checked, so it may have seen fields
    // before a failure turns up. What was collected is then dropped and only the failure is
    // reported.
    const auto view = ProtoView::read(bytes, [&out](const ProtoView::Field& field) {
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(field.number)
                   .arg(field.wireType)
                   .arg(field.varint)
                   .arg(QString::fromLatin1(field.payload.toByteArray().toHex()));
    });
    if (!view)
        return std::nullopt;
    // The returned view must cover the very bytes passed in. If it does not, the answer is a
    // sentence that equals no list of fields, so the comparison fails and shows the reason. The
    // address is not compared for empty input.
    if (view->size() != bytes.size() || (!bytes.isEmpty() && view->bytes().data() != bytes.constData()))
        return QStringList{QStringLiteral("the view is not of the bytes read")};
    return out;
}

// Kept apart from readingOf() because the tests also compare this list alone with what visitedBy()
// collects, so the notation must match there too.
QStringList fieldsOf(const ProtoMessage& message)
{
    QStringList out;
    for (const ProtoMessage::Field& field : message.fields())
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(field.number)
                   .arg(field.wireType)
                   .arg(field.varint)
                   .arg(QString::fromLatin1(field.payload.toByteArray().toHex()));
    return out;
}

// The same answers from the parsed message.
QString readingOf(const ProtoMessage& message)
{
    QStringList out = fieldsOf(message);
    for (qint64 number = 1; number <= 8; ++number) {
        out << QStringLiteral("v%1=%2").arg(number).arg(
            message.varint(number) ? QString::number(*message.varint(number)) : QStringLiteral("-"));
        out << QStringLiteral("d%1=%2").arg(number).arg(
            message.fixed64(number) ? QString::number(*message.fixed64(number)) : QStringLiteral("-"));
        out << QStringLiteral("f%1=%2").arg(number).arg(
            message.fixed32(number) ? QString::number(*message.fixed32(number)) : QStringLiteral("-"));
        out << QStringLiteral("s%1=%2").arg(number).arg(message.string(number).value_or(QStringLiteral("-")));
        out << QStringLiteral("m%1=%2").arg(number).arg(message.message(number) ? message.message(number)->size() : -1);
        out << QStringLiteral("n%1=%2").arg(number).arg(message.messages(number).size());
    }
    return out.join(u' ');
}

} // namespace

class tst_ProtoView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheParsedMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        const QByteArray full = sample();
        QTest::newRow("every wire type") << full << QStringLiteral("parses");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("parses");
        // The sample ends in 38 03, so dropping one byte leaves the key of field 7 without its
        // value.
        QTest::newRow("cut inside the last varint") << full.left(full.size() - 1) << QStringLiteral("truncated");
        // Fields 1 to 4 take 3, 2, 9 and 5 bytes, 19 in all. The twentieth byte is the key of the
        // first field 5, and its length is cut off.
        QTest::newRow("cut inside a payload") << full.left(20) << QStringLiteral("truncated");
        QTest::newRow("field number 0") << QByteArray::fromHex("0001") << QStringLiteral("malformed");
        QTest::newRow("group wire type") << QByteArray::fromHex("0b") << QStringLiteral("malformed");
        QTest::newRow("wire type 7") << QByteArray::fromHex("0f00") << QStringLiteral("malformed");
        QTest::newRow("varint of 11 bytes")
            << QByteArray::fromHex("08ffffffffffffffffffff01") << QStringLiteral("malformed");
        QTest::newRow("length past the end") << QByteArray::fromHex("0a05616263") << QStringLiteral("truncated");
        // Nine ff and 01 are a valid varint of ten bytes with the value 2^64 - 1. The length
        // itself is well formed but reaches past the end, so the answer is truncated and not
        // malformed.
        QTest::newRow("length above 2^63")
            << QByteArray::fromHex("0affffffffffffffffff01") << QStringLiteral("truncated");
        QTest::newRow("fixed64 cut") << QByteArray::fromHex("0901020304") << QStringLiteral("truncated");
        QTest::newRow("fixed32 cut") << QByteArray::fromHex("0d0102") << QStringLiteral("truncated");
        QTest::newRow("long keys and lengths") << longSample() << QStringLiteral("parses");
        // Lengths of two bytes are read on a shorter way than longer ones: each edge of it.
        const QByteArray twoByteLength = QByteArray::fromHex("0a8201");
        // 82 01 is 2 + 1 * 128 = 130. The varint field 10 01 behind the payload shows that reading
        // goes on at the right byte.
        QTest::newRow("two-byte length, payload whole")
            << twoByteLength + QByteArray(130, 'x') + QByteArray::fromHex("1001") << QStringLiteral("parses");
        QTest::newRow("two-byte length, payload one byte short")
            << twoByteLength + QByteArray(129, 'x') << QStringLiteral("truncated");
        QTest::newRow("two-byte length cut after its first byte")
            << QByteArray::fromHex("0a82") << QStringLiteral("truncated");
        // 81 00 is 1 and 80 00 is 0, each with a needless second byte. Such padding is accepted,
        // so a length of two bytes may be below 128.
        QTest::newRow("one-byte length written in two bytes") << QByteArray::fromHex("0a8100"
                                                                                     "61"
                                                                                     "0a8000")
                                                              << QStringLiteral("parses");
        // 80 80 01 is 1 * 2^14 = 16384, the smallest length that needs three bytes.
        QTest::newRow("three-byte length")
            << QByteArray::fromHex("0a808001") + QByteArray(16384, 'x') << QStringLiteral("parses");
        QTest::newRow("key of two bytes") << QByteArray::fromHex("ba0103616263") << QStringLiteral("parses");
        QTest::newRow("key of two bytes, then nothing") << QByteArray::fromHex("ba01") << QStringLiteral("truncated");
        // b9 01 is 185 = 23 * 8 + 1, field 23 with wire type 1. Seven of the eight value bytes
        // follow.
        QTest::newRow("key of two bytes, fixed64 cut")
            << QByteArray::fromHex("b90101020304050607") << QStringLiteral("truncated");
        QTest::newRow("key of two bytes naming field 0")
            << QByteArray::fromHex("800000") << QStringLiteral("malformed");
        QTest::newRow("varint of two bytes cut") << QByteArray::fromHex("0880") << QStringLiteral("truncated");
    }

    void readsAsTheParsedMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);

        ProtoMessage::Error::Case messageFailure{};
        const auto message = ProtoMessage::parse(bytes, &messageFailure);
        // The expected word is checked against each reader on its own, so a mistake that both
        // share cannot pass as agreement.
        QCOMPARE(describe(ProtoView::check(bytes)), failure);
        QCOMPARE(describe(message ? std::nullopt : std::optional(messageFailure)), failure);
        const auto view = ProtoView::parse(bytes);
        QCOMPARE(view.has_value(), failure == QStringLiteral("parses"));
        // Reading while checking answers as parsing does and visits every field.
        const std::optional<QStringList> visited = visitedBy(bytes);
        QCOMPARE(visited.has_value(), view.has_value());
        if (visited)
            QCOMPARE(*visited, fieldsOf(*message));
        if (view) {
            QCOMPARE(readingOf(*view), readingOf(*message));
            // A view taken from a parsed message has to answer just as one made from the raw
            // bytes.
            QCOMPARE(readingOf(message->view()), readingOf(*message));
        }
    }

    void nestedLookUpsFollowTheLastFieldOfTheirWireType()
    {
        const QByteArray bytes = sample();
        const auto view = ProtoView::parse(bytes);
        QVERIFY(view);
        // Field 7 ends as a varint: the string look-up answers from the last string.
        QCOMPARE(view->string(7), QStringLiteral("last"));
        QCOMPARE(view->varint(7), quint64(3));
        // The last field 5 is a message; the one before it does not parse and is passed over.
        const auto inner = view->message(5);
        QVERIFY(inner);
        QCOMPARE(inner->string(1), QStringLiteral("안녕"));
        QCOMPARE(inner->floatValue(3), 0.5f);
        QList<qsizetype> sizes;
        view->forEachMessage(5, [&sizes](const ProtoView& nested) { sizes << nested.size(); });
        // Two of the three fields numbered 5 are visited; the lone ff between them ends inside a
        // key and is skipped.
        QCOMPARE(sizes.size(), 2);
        // A view's payloads point into the bytes it was made from: nothing was copied.
        const auto name = view->data(7);
        QVERIFY(name);
        // The strict upper bound holds because the payload "last" is not empty; an empty one could
        // begin right at the end.
        QVERIFY(name->data() >= bytes.constData() && name->data() < bytes.constData() + bytes.size());
    }

    // Corrupted bytes of every kind: the two readers never disagree, and the
    // view never reads outside the bytes (the sanitizer build watches that).
    void agreesOnCorruptedBytes_data()
    {
        QTest::addColumn<QByteArray>("full");
        QTest::newRow("every wire type") << sample();
        QTest::newRow("long keys and lengths") << longSample();
    }

    void agreesOnCorruptedBytes()
    {
        QFETCH(QByteArray, full);
        QRandomGenerator random(20261214);
        for (int round = 0; round < 3000; ++round) {
            // The bound is exclusive, so the + 1 lets the whole message through as well as every
            // shorter cut down to nothing. Up to three bytes are then overwritten; with no change
            // the round tests a plain cut, and an empty array has no byte to change.
            QByteArray bytes = full.left(random.bounded(full.size() + 1));
            const int changes = random.bounded(4);
            for (int i = 0; i < changes && !bytes.isEmpty(); ++i)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            // A copy of its own, so that reading one byte past would be noticed.
            const QByteArray exact(bytes.constData(), bytes.size());
            // Declared inside the loop so that no round sees the failure of the one before.
            ProtoMessage::Error::Case messageFailure{};
            const auto message = ProtoMessage::parse(exact, &messageFailure);
            const auto viewFailure = ProtoView::check(exact);
            QCOMPARE(describe(viewFailure), describe(message ? std::nullopt : std::optional(messageFailure)));
            if (message)
                QCOMPARE(readingOf(*ProtoView::parse(exact)), readingOf(*message));
            const std::optional<QStringList> visited = visitedBy(exact);
            // Must come before the lists are compared: it makes sure that message holds a value
            // whenever visited does.
            QCOMPARE(visited.has_value(), message.has_value());
            if (visited)
                QCOMPARE(*visited, fieldsOf(*message));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ProtoView)
#include "tst_ProtoView.moc"
