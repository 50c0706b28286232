// The messages between the program and its web page process: every message
// survives encoding and decoding, and a peer's malformed frame is refused with
// the reason, never read past its end or taken for another message.
#include <OutputKit/WebPages/WebPageProtocol.h>

#include <QTest>
#include <QtEndian>

using namespace vesperon::WebPageProtocol;
using ProtocolError = vesperon::WebPageProtocol::Error;

// Lets the refusal tables carry an error kind as a column: addColumn and QFETCH find a column's
// type through its metatype.
Q_DECLARE_METATYPE(vesperon::WebPageProtocol::Error::Kind)

namespace {

// A frame body: the type byte and the given fields.
QByteArray body(Type type, const QByteArray& fields = {})
{
    // The type is narrowed to one byte and the fields are appended unchecked, so a body can carry
    // a type the protocol does not define, such as Type(99), or fields that do not belong to it.
    // No length goes in front, because the decode functions take the frame without it.
    return char(quint8(type)) + fields;
}

// Big-endian, as the wire wants it: be32(1) gives 00 00 00 01. The rows build their fields with
// these helpers rather than with encode(), so they pin the byte layout itself.
QByteArray be32(quint32 value)
{
    // Leaving the bytes uninitialized is fine because the next line writes all four. The size must
    // match the integer's width, or the write would run over the buffer or leave stray bytes in
    // it.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be64(quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Four 32-bit numbers and one 64-bit number make 24 bytes. Negative coordinates go through
// quint32, which keeps their two's complement bits: -1 is sent as ff ff ff ff.
QByteArray attachFields(qint32 x, qint32 y, qint32 width, qint32 height)
{
    return be32(quint32(x)) + be32(quint32(y)) + be32(quint32(width)) + be32(quint32(height)) + be64(7);
}

// The body of an encoded frame: without its 4-byte length.
QByteArray withoutLength(const QByteArray& frame)
{
    return frame.mid(4);
}

// Neighbouring pixels differ along both axes, so swapped or shifted rows and columns show up in a
// comparison: pixel (300, 10) has red 44, green 10 and blue 54. Alpha stays 255, so premultiplying
// alters no colour.
QImage stripes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255));
    return image;
}

} // namespace

class tst_WebPageProtocol : public QObject {
    Q_OBJECT

private slots:
    void commandsSurviveTheTrip_data()
    {
        // The column is an index into the commands array of the test below, so a new command needs
        // its row number to match its place there. A number past the array's end would read
        // outside it.
        QTest::addColumn<int>("which");
        QTest::newRow("url") << 0;
        QTest::newRow("url with Korean path") << 1;
        QTest::newRow("no url") << 2;
        QTest::newRow("attach") << 3;
        QTest::newRow("attach at a negative position") << 4;
        QTest::newRow("detach") << 5;
        QTest::newRow("visible with fade") << 6;
        QTest::newRow("hidden at once") << 7;
        QTest::newRow("fast snapshots") << 8;
        QTest::newRow("reload") << 9;
        QTest::newRow("ping") << 10;
    }
    void commandsSurviveTheTrip()
    {
        // The array mixes plain cases with the edges of a field: no address at all, a window id of
        // 0, coordinates below zero and a serial with its top bit set, which a signed reading
        // would turn negative.
        QFETCH(int, which);
        const Command commands[] = {
            URLCommand{QUrl(QStringLiteral("https://example.org/live?x=1"))},
            URLCommand{QUrl(QStringLiteral("http://127.0.0.1:8080/예배/시작"))},
            URLCommand{std::nullopt},
            AttachCommand{QRect(1920, 0, 1920, 1080), 0x3a00007},
            AttachCommand{QRect(-1280, -20, 1280, 720), 0},
            DetachCommand{},
            VisibleCommand{true, 400},
            VisibleCommand{false, 0},
            SnapshottingCommand{true},
            ReloadCommand{},
            PingCommand{0xfffffffe},
        };
        const Command& command = commands[which];
        const QByteArray frame = encode(command);
        // The length counts what follows it and not its own 4 bytes. A ping has one type byte and
        // a 4-byte serial, so its length says 5 and the whole frame is 9 bytes.
        QCOMPARE(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
        QVERIFY(decodeCommand(withoutLength(frame)) == command);
    }

    void eventsSurviveTheTrip()
    {
        const LoadedEvent loaded{3, true};
        QVERIFY(decodeEvent(withoutLength(encode(loaded))) == Event(loaded));
        const PongEvent pong{41};
        QVERIFY(decodeEvent(withoutLength(encode(pong))) == Event(pong));

        // The picture is 640 by 360 at 4 bytes a pixel, 921600 bytes in all, so this covers a
        // large body next to the small ones above.
        const SnapshotEvent snapshot{5, stripes(640, 360)};
        const Event decoded = decodeEvent(withoutLength(encode(snapshot)));
        // The decoded event is held by name because get_if returns a pointer into it; a temporary
        // would be gone before the checks read the picture.
        const auto* picture = std::get_if<SnapshotEvent>(&decoded);
        QVERIFY(picture);
        QCOMPARE(picture->page, 5u);
        QCOMPARE(picture->image, snapshot.image);
    }

    // The kinds separate the causes: emptyFrame when even the type byte is absent, unknownMessage
    // when the type is no command, wrongLength when the fields have the wrong number of bytes, and
    // badValue when the bytes can be read but their content is refused.
    void malformedCommandsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ProtocolError::Kind>("kind");

        using K = ProtocolError::Kind;
        QTest::newRow("no type") << QByteArray() << K::emptyFrame;
        QTest::newRow("unknown type") << body(Type(99)) << K::unknownMessage;
        QTest::newRow("type zero") << body(Type(0)) << K::unknownMessage;
        // The fields are those of a proper loaded event, so the direction alone is the reason: an
        // event's type is as unknown to decodeCommand as an undefined one.
        QTest::newRow("an event sent as a command") << body(Type::loaded, be32(1) + '\1') << K::unknownMessage;
        QTest::newRow("file address") << body(Type::url, "file:///etc/passwd") << K::badValue;
        QTest::newRow("script address") << body(Type::url, "javascript:alert(1)") << K::badValue;
        QTest::newRow("address without scheme") << body(Type::url, "example.org") << K::badValue;
        QTest::newRow("address not UTF-8") << body(Type::url, "http://example.org/\xff\xfe") << K::badValue;
        // The 19 bytes of the base come on top of maxURLBytes letters, so the address is 19 bytes
        // over the cap. It counts as a bad value and not a wrong length, since an address has no
        // fixed length.
        QTest::newRow("address too long")
            << body(Type::url, "http://example.org/" + QByteArray(maxURLBytes, 'a')) << K::badValue;
        // 23 of the 24 field bytes, and in the next row 25: the length has to match exactly, so
        // surplus bytes are refused like missing ones.
        QTest::newRow("attach short") << body(Type::attach, attachFields(0, 0, 10, 10).left(23)) << K::wrongLength;
        QTest::newRow("attach long") << body(Type::attach, attachFields(0, 0, 10, 10) + 'x') << K::wrongLength;
        QTest::newRow("attach empty size") << body(Type::attach, attachFields(0, 0, 0, 1080)) << K::badValue;
        QTest::newRow("attach negative size") << body(Type::attach, attachFields(0, 0, 1920, -1)) << K::badValue;
        QTest::newRow("attach huge size") << body(Type::attach, attachFields(0, 0, 1 << 20, 1080)) << K::badValue;
        QTest::newRow("attach far away") << body(Type::attach, attachFields(-(1 << 30), 0, 1920, 1080)) << K::badValue;
        QTest::newRow("detach with fields") << body(Type::detach, "x") << K::wrongLength;
        // The flag byte and the 4-byte fade are both present, so the length is right and only the
        // value 2 can be the cause. A flag is not read as "anything but zero is true".
        QTest::newRow("visible flag not 0 or 1") << body(Type::visible, '\2' + be32(0)) << K::badValue;
        QTest::newRow("visible without fade") << body(Type::visible, "\1") << K::wrongLength;
        QTest::newRow("fade of an hour") << body(Type::visible, '\1' + be32(3600000)) << K::badValue;
        QTest::newRow("snapshotting empty") << body(Type::snapshotting) << K::wrongLength;
        QTest::newRow("snapshotting flag 255") << body(Type::snapshotting, "\xff") << K::badValue;
        QTest::newRow("reload with fields") << body(Type::reload, "now") << K::wrongLength;
        QTest::newRow("ping short") << body(Type::ping, "\0\0\1") << K::wrongLength;
        QTest::newRow("ping long") << body(Type::ping, be32(1) + 'x') << K::wrongLength;
        QTest::newRow("a pong sent as a command") << body(Type::pong, be32(1)) << K::unknownMessage;
    }
    void malformedCommandsAreRefused()
    {
        QFETCH(QByteArray, frame);
        QFETCH(ProtocolError::Kind, kind);
        try {
            // Returning at all is the failure here, whatever was decoded. Only the protocol's own
            // exception is caught, so another type thrown by the decoder also fails the test.
            decodeCommand(frame);
            QFAIL("decoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), kind);
            QVERIFY(!error.detail().isEmpty());
            QVERIFY(!error.description().isEmpty());
        }
    }

    void malformedEventsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ProtocolError::Kind>("kind");

        using K = ProtocolError::Kind;
        // A 2 by 2 picture needs 16 bytes of pixels. The rows below send 15 and 17, and both must
        // be refused.
        const QByteArray pixels2x2(2 * 2 * 4, '\x7f');
        QTest::newRow("no type") << QByteArray() << K::emptyFrame;
        QTest::newRow("a command sent as an event") << body(Type::reload) << K::unknownMessage;
        QTest::newRow("unknown type") << body(Type(200), "abc") << K::unknownMessage;
        QTest::newRow("loaded short") << body(Type::loaded, be32(1)) << K::wrongLength;
        QTest::newRow("loaded flag 2") << body(Type::loaded, be32(1) + '\2') << K::badValue;
        QTest::newRow("snapshot without size") << body(Type::snapshot, be32(1)) << K::wrongLength;
        // The fields are a 4-byte page, then width and height in 2 bytes each. Without any width
        // the picture would need no pixel bytes, so the length alone could not catch this row; the
        // size itself must be refused.
        QTest::newRow("snapshot of no width") << body(Type::snapshot, be32(1) + be16(0) + be16(2)) << K::badValue;
        // No pixels follow, yet the expected kind is badValue and not wrongLength: the size is
        // held against its bounds before the pixel bytes are counted.
        QTest::newRow("snapshot too wide")
            << body(Type::snapshot, be32(1) + be16(maxSnapshotWidth + 1) + be16(2)) << K::badValue;
        QTest::newRow("snapshot too tall")
            << body(Type::snapshot, be32(1) + be16(2) + be16(maxSnapshotHeight + 1)) << K::badValue;
        QTest::newRow("snapshot missing pixels")
            << body(Type::snapshot, be32(1) + be16(2) + be16(2) + pixels2x2.left(15)) << K::wrongLength;
        QTest::newRow("snapshot extra pixels")
            << body(Type::snapshot, be32(1) + be16(2) + be16(2) + pixels2x2 + 'x') << K::wrongLength;
        QTest::newRow("a ping sent as an event") << body(Type::ping, be32(1)) << K::unknownMessage;
        QTest::newRow("pong without serial") << body(Type::pong) << K::wrongLength;
    }
    // Works like the command test, but checks the kind alone and not the texts.
    void malformedEventsAreRefused()
    {
        QFETCH(QByteArray, frame);
        QFETCH(ProtocolError::Kind, kind);
        try {
            decodeEvent(frame);
            QFAIL("decoded");
        } catch (const ProtocolError& error) {
            QCOMPARE(error.kind(), kind);
        }
    }

    // Whatever the shape of the output window, the page's still picture is
    // one the program accepts: a tall window's picture is narrowed, not made
    // taller than the bound.
    void snapshotsAreBoundedOnBothSides_data()
    {
        // A picture is 640 wide and as tall as the page's shape asks, unless that exceeds 2560;
        // then the height is 2560 and the width shrinks. For 1080 by 7680, a width of 640 would
        // need a height of 4551, so the width becomes 2560 * 1080 / 7680 = 360.
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QSize>("picture");

        QTest::newRow("full HD") << QSize(1920, 1080) << QSize(640, 360);
        QTest::newRow("smaller than the picture") << QSize(320, 180) << QSize(640, 360);
        // 640 * 1920 / 1080 is 1137.8, so the height is rounded and not cut off.
        QTest::newRow("portrait display") << QSize(1080, 1920) << QSize(640, 1138);
        QTest::newRow("exactly four times as tall") << QSize(500, 2000) << QSize(640, 2560);
        QTest::newRow("tall output window") << QSize(1080, 7680) << QSize(360, 2560);
        // The scaled width would be under a tenth of a pixel; a side is kept at 1 at least, or the
        // picture would be empty and refused. The next row does the same for the height.
        QTest::newRow("one pixel wide") << QSize(1, 32768) << QSize(1, 2560);
        QTest::newRow("one pixel tall") << QSize(32768, 1) << QSize(640, 1);
        QTest::newRow("empty") << QSize(0, 1080) << QSize();
    }
    void snapshotsAreBoundedOnBothSides()
    {
        QFETCH(QSize, page);
        QFETCH(QSize, picture);
        QCOMPARE(snapshotSize(page), picture);
        // Ties the two functions together: a size computed from a page with an area must pass the
        // bound check, and the invalid size given for an empty page must not.
        QCOMPARE(fitsInSnapshot(snapshotSize(page)), !page.isEmpty());
    }

    void addressesAboveTheCapDoNotFitACommand()
    {
        const QString base = QStringLiteral("http://example.org/");
        // The base is part of the count, so this address is exactly maxURLBytes long and still
        // fits, while one more letter does not.
        QVERIFY(fitsInCommand(QUrl(base + QString(maxURLBytes - base.size(), QLatin1Char('a')))));
        QVERIFY(!fitsInCommand(QUrl(base + QString(maxURLBytes - base.size() + 1, QLatin1Char('a')))));
        // Counted as sent: each Korean letter goes out as nine bytes.
        QVERIFY(!fitsInCommand(QUrl(base + QString(maxURLBytes / 9, QChar(0xc608)))));
    }

    void framesArriveInAnyPieces()
    {
        const QByteArray stream = encode(URLCommand{QUrl(QStringLiteral("https://example.org/"))}) +
                                  encode(VisibleCommand{true, 400}) + encode(ReloadCommand{});
        FrameReader reader(maxCommandFrame);
        QList<Command> commands;
        // One byte at a time: no frame appears before its last byte.
        for (char byte : stream) {
            reader.append(QByteArray(1, byte));
            // A loop and not a single test, because one append can complete several frames in
            // general; it runs until the reader has no whole frame left.
            while (const std::optional<QByteArray> frame = reader.next())
                commands.append(decodeCommand(*frame));
        }
        QCOMPARE(commands.size(), 3);
        QVERIFY(commands[1] == Command(VisibleCommand{true, 400}));
        QVERIFY(commands[2] == Command(ReloadCommand{}));
        // No byte may stay behind after the last frame, or it would be taken for the start of the
        // next length.
        QCOMPARE(reader.pending(), 0);
    }

    void framesAboveTheirDirectionsLimitAreRefusedAtTheirLength_data()
    {
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<quint32>("length");
        QTest::addColumn<bool>("refused");

        // The limit itself is allowed and one byte more is not. Commands and events have separate
        // limits, so a length that would suit a snapshot is refused on the command side.
        QTest::newRow("command at its limit") << maxCommandFrame << quint32(maxCommandFrame) << false;
        QTest::newRow("command above") << maxCommandFrame << quint32(maxCommandFrame + 1) << true;
        QTest::newRow("a snapshot's size as a command") << maxCommandFrame << quint32(640 * 360 * 4) << true;
        QTest::newRow("event at its limit") << maxEventFrame << quint32(maxEventFrame) << false;
        // The largest 32-bit length must stay a large number; read as signed it would be -1 and
        // slip under the limit.
        QTest::newRow("event of 4 GB") << maxEventFrame << quint32(0xffffffff) << true;
        QTest::newRow("frame of no bytes") << maxEventFrame << quint32(0) << true;
    }
    void framesAboveTheirDirectionsLimitAreRefusedAtTheirLength()
    {
        QFETCH(qsizetype, limit);
        QFETCH(quint32, length);
        QFETCH(bool, refused);

        FrameReader reader(limit);
        // Only the length has arrived: a refusal does not wait for the rest.
        reader.append(be32(length));
        try {
            // A permitted length gives no frame yet, as its body has not come. A refused one
            // throws inside next(), so reaching the line below with refused set is a failure.
            QCOMPARE(reader.next(), std::optional<QByteArray>());
            QVERIFY(!refused);
        } catch (const ProtocolError& error) {
            QVERIFY(refused);
            QVERIFY(error.kind() == ProtocolError::Kind::frameTooLarge ||
                    error.kind() == ProtocolError::Kind::emptyFrame);
        }
    }
};

// The pictures are plain QImages, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_WebPageProtocol)
#include "tst_WebPageProtocol.moc"
