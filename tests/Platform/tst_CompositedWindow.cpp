// The pixels an X server sends of a window, converted from the window's
// visual: every pixel size and byte order a colour visual has, with the
// masks the servers give them. The windows themselves are read on a real X
// server by the window capture's tests.
#include <Platform/Desktop/CompositedWindow.h>

#include <QTest>

#include <cstdint>

using namespace vesperon;
using Layout = CompositedWindow::PixelLayout;

// Feeds CompositedWindow::convert() with pixel data built by hand and compares the picture with
// known colours, so no X server is needed. A row gives a layout and three pixel values; the test
// packs them into two padded scanlines with pixelBytes(), converts them and checks each pixel.
// Further rows describe data that cannot hold the picture or has an unsupported pixel size, for
// which a null image is expected. The last test opens a window on a display that cannot be reached
// and expects a typed error.
Q_DECLARE_METATYPE(CompositedWindow::PixelLayout)

namespace {

// One pixel value in `bytes` bytes, in the layout's byte order.
QByteArray pixelBytes(std::uint32_t pixel, int bytes, bool mostSignificantFirst)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i) {
        // For 0x123456 in three bytes the shifts are 16, 8, 0 with the most significant byte
        // first, giving 12 34 56, and 0, 8, 16 otherwise, giving 56 34 12.
        const int shift = 8 * (mostSignificantFirst ? bytes - 1 - i : i);
        out[i] = char((pixel >> shift) & 0xff);
    }
    return out;
}

// Leaves bytesPerLine alone, as it depends on the picture's width; the test sets it before
// converting.
Layout layoutOf(int bits, bool msb, std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    Layout layout;
    layout.bitsPerPixel = bits;
    layout.mostSignificantFirst = msb;
    layout.redMask = red;
    layout.greenMask = green;
    layout.blueMask = blue;
    return layout;
}

} // namespace

class tst_CompositedWindow : public QObject {
    Q_OBJECT

private slots:
    void convertsEachVisualsPixels_data()
    {
        QTest::addColumn<Layout>("layout");
        // The value of a pixel of magenta (#FF00FF), of dark teal (#008080) and of one other colour.
        QTest::addColumn<std::uint32_t>("magenta");
        QTest::addColumn<std::uint32_t>("teal");
        QTest::addColumn<std::uint32_t>("other");
        QTest::addColumn<QColor>("otherColour");

        const std::uint32_t r8 = 0xff0000, g8 = 0x00ff00, b8 = 0x0000ff;
        QTest::newRow("depth 24, 32 bits, LSB first")
            << layoutOf(32, false, r8, g8, b8) << 0x00ff00ffu << 0x00008080u << 0x00123456u << QColor(0x12, 0x34, 0x56);
        QTest::newRow("depth 24, 32 bits, MSB first")
            << layoutOf(32, true, r8, g8, b8) << 0x00ff00ffu << 0x00008080u << 0x00123456u << QColor(0x12, 0x34, 0x56);
        // The alpha byte of a depth-32 visual: the window over black.
        QTest::newRow("depth 32, alpha set")
            << layoutOf(32, false, r8, g8, b8) << 0xffff00ffu << 0xff008080u << 0x80123456u << QColor(0x12, 0x34, 0x56);
        // Magenta has the same value with red and blue swapped, so only teal and the third colour
        // can show a mix-up of the masks.
        QTest::newRow("blue and red swapped")
            << layoutOf(32, false, b8, g8, r8) << 0x00ff00ffu << 0x00808000u << 0x00563412u << QColor(0x12, 0x34, 0x56);
        QTest::newRow("depth 24, 24 bits a pixel")
            << layoutOf(24, false, r8, g8, b8) << 0xff00ffu << 0x008080u << 0x123456u << QColor(0x12, 0x34, 0x56);
        // Teal is only approximate here: 0x0410 holds green 32 of 63 and blue 16 of 31, about 130
        // and 132 instead of 128.
        QTest::newRow("depth 16, 5-6-5, LSB first")
            << layoutOf(16, false, 0xf800, 0x07e0, 0x001f) << 0xf81fu << 0x0410u << 0x07e0u << QColor(0, 255, 0);
        QTest::newRow("depth 16, 5-6-5, MSB first")
            << layoutOf(16, true, 0xf800, 0x07e0, 0x001f) << 0xf81fu << 0x0410u << 0x001fu << QColor(0, 0, 255);
        // Five bits must be stretched to the full range: 31 has to come out near 255, and a plain
        // shift by three would stop at 248, outside the tolerance of 4.
        QTest::newRow("depth 15, 5-5-5") << layoutOf(16, false, 0x7c00, 0x03e0, 0x001f) << 0x7c1fu << 0x0210u << 0x7c00u
                                         << QColor(255, 0, 0);
        QTest::newRow("depth 30, 10-10-10") << layoutOf(32, false, 0x3ff00000, 0x000ffc00, 0x000003ff) << 0x3ff003ffu
                                            << 0x00080200u << 0x3fffffffu << QColor(255, 255, 255);
    }
    void convertsEachVisualsPixels()
    {
        QFETCH(Layout, layout);
        QFETCH(std::uint32_t, magenta);
        QFETCH(std::uint32_t, teal);
        QFETCH(std::uint32_t, other);
        QFETCH(QColor, otherColour);
        // Three pixels a row, two rows, each row padded to 32 bits but the last.
        const int bytes = layout.bitsPerPixel / 8;
        // Rounds a row up to a multiple of four bytes: three 16-bit pixels take 6 bytes and become
        // 8, 24-bit ones go from 9 to 12, and 32-bit ones stay at 12.
        layout.bytesPerLine = (3 * bytes + 3) / 4 * 4;
        QByteArray data;
        for (const std::uint32_t pixel : {magenta, teal, other})
            data.append(pixelBytes(pixel, bytes, layout.mostSignificantFirst));
        // The filler is not zero, so a conversion that ignored bytesPerLine would read it as the
        // start of the second row. The last row gets none: its data ends with its last pixel, and
        // convert() must accept that.
        data.append(QByteArray(layout.bytesPerLine - data.size(), '\x5a'));
        for (const std::uint32_t pixel : {other, magenta, teal})
            data.append(pixelBytes(pixel, bytes, layout.mostSignificantFirst));
        const QImage picture = CompositedWindow::convert(reinterpret_cast<const uchar*>(data.constData()), data.size(),
                                                         QSize(3, 2), layout);
        QCOMPARE(picture.size(), QSize(3, 2));
        QCOMPARE(picture.format(), QImage::Format_ARGB32_Premultiplied);
        const auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
        };
        // The second row holds the same colours moved on by one, so swapped or repeated rows do
        // not pass.
        const QColor expected[2][3] = {{QColor(255, 0, 255), QColor(0, 128, 128), otherColour},
                                       {otherColour, QColor(255, 0, 255), QColor(0, 128, 128)}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const QColor shown = picture.pixelColor(x, y);
                // Alpha must be 255 in every row of the table, also where the pixel's top byte is
                // 0x00 or 0x80, and the colour must not be scaled by that byte.
                QVERIFY2(near(shown, expected[y][x]) && shown.alpha() == 255,
                         qPrintable(QStringLiteral("(%1,%2): %3, wanted %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(shown.name(QColor::HexArgb), expected[y][x].name())));
            }
    }

    void refusesTooFewBytesAndOddPixelSizes_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<qsizetype>("bytesPerLine");
        QTest::addColumn<qsizetype>("bytes");
        // A 4 by 4 picture at 32 bits needs 64 bytes: three lines of 16 and four last pixels. This
        // row gives 48, the next one 60.
        QTest::newRow("a row short") << 32 << qsizetype(16) << qsizetype(16 * 3);
        QTest::newRow("one pixel short") << 32 << qsizetype(16) << qsizetype(16 * 3 + 12);
        // From here on 1024 bytes are plenty, so the refusal has to come from the line length (12
        // where 16 are needed) or from the pixel size.
        QTest::newRow("rows narrower than the picture") << 32 << qsizetype(12) << qsizetype(1024);
        QTest::newRow("a bit a pixel") << 1 << qsizetype(4) << qsizetype(1024);
        QTest::newRow("four bits a pixel") << 4 << qsizetype(4) << qsizetype(1024);
    }
    void refusesTooFewBytesAndOddPixelSizes()
    {
        QFETCH(int, bits);
        QFETCH(qsizetype, bytesPerLine);
        QFETCH(qsizetype, bytes);
        Layout layout;
        layout.bitsPerPixel = bits;
        layout.bytesPerLine = bytesPerLine;
        const QByteArray data(bytes, '\x7f');
        QVERIFY(CompositedWindow::convert(reinterpret_cast<const uchar*>(data.constData()), data.size(), QSize(4, 4),
                                          layout)
                    .isNull());
    }

    void aMissingDisplayIsAnError()
    {
        try {
            CompositedWindow window(0x00400001u, QStringLiteral(":4321"));
            // Reached only if the constructor did not throw. QFAIL records the failure and
            // returns, so it does not end up in the handler below.
            QFAIL("a window read without a display");
        } catch (const CompositedWindowError& error) {
            QCOMPARE(error.kind(), CompositedWindowError::Kind::noDisplay);
            QCOMPARE(error.description(), QStringLiteral("X 디스플레이에 연결할 수 없습니다"));
        }
    }
};

// QImage and QColor work without a GUI application, so the test also runs where there is no
// display.
QTEST_GUILESS_MAIN(tst_CompositedWindow)
#include "tst_CompositedWindow.moc"
