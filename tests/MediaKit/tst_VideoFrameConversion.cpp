/*
 * Checks the conversion of video frames into pictures by comparing colours pixel by pixel. Known
 * colours go into a mapped frame, toImage() turns it into a QImage, and the result is held against
 * the same colours. Y'CbCr frames come from a shared builder, which runs a colour pattern through
 * a forward transform and lays out the samples as each format wants them; the RGB and grey tests
 * write their bytes by hand. A shared comparison returns the first wrong pixel as text, so a
 * failure names its place. The tests keep no state between them.
 */
#include <MediaKit/Thumbnails/VideoFrameConversion.h>

#include <QTest>
#include <QVideoFrame>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace vesperon;

// Makes the enums known to Qt's meta-type system, through which addColumn and QFETCH carry the
// values of a data row.
Q_DECLARE_METATYPE(QVideoFrameFormat::PixelFormat)
Q_DECLARE_METATYPE(QVideoFrameFormat::ColorSpace)
Q_DECLARE_METATYPE(QVideoFrameFormat::ColorRange)

namespace {

// Levels a decoded colour may be off: 8-bit Y'CbCr cannot carry every RGB
// colour exactly, and chroma comes from one sample of its block.
constexpr int kTolerance = 3;

// The test's own forward transform, RGB to Y'CbCr as the standards define it;
// the converter goes the other way, so the two agree only when both are right.
struct LumaWeights {
    // Only red and blue are kept, because the three weights add up to 1: for BT.601 green is 1 −
    // 0.299 − 0.114 = 0.587.
    double kr;
    double kb;
};

// Any space without a case of its own, the undefined one included, gets the BT.601 weights.
LumaWeights weightsOf(QVideoFrameFormat::ColorSpace space)
{
    switch (space) {
    case QVideoFrameFormat::ColorSpace_BT709:
        return {0.2126, 0.0722};
    case QVideoFrameFormat::ColorSpace_BT2020:
        return {0.2627, 0.0593};
    default:
        return {0.299, 0.114};
    }
}

struct YCbCr {
    // On a 0…1 scale of the sample's full width.
    double y;
    // Chroma is kept with its offset already added, so a colourless pixel has 0.5 in full range
    // and 128/255 in limited range, not 0.
    double cb;
    double cr;
};

// Turns an RGB colour into the sample values a frame stores. Red (230, 20, 20) in BT.601 limited
// range has a luma of about 0.325, a blue difference of −0.139 and a red difference of 0.412,
// which to8() turns into the bytes 87, 97 and 220.
YCbCr encode(const QColor& colour, LumaWeights weights, bool full)
{
    const double r = colour.redF();
    const double g = colour.greenF();
    const double b = colour.blueF();
    const double y = weights.kr * r + (1 - weights.kr - weights.kb) * g + weights.kb * b;
    // b − y reaches at most 1 − kb either way, so dividing by twice that brings the result into
    // −0.5…0.5. The same holds for red with kr.
    const double cb = (b - y) / (2 * (1 - weights.kb));
    const double cr = (r - y) / (2 * (1 - weights.kr));
    // The cap at 1.0 catches rounding on fully saturated blue or red, where the sum is exactly 0.5
    // + 0.5. A neutral 0.5 becomes 127.5 in to8() and rounds up to the usual 128.
    if (full)
        return {y, std::min(0.5 + cb, 1.0), std::min(0.5 + cr, 1.0)};
    // Limited range puts luma at 16…235 and chroma at 16…240 around 128. Dividing by 255 keeps the
    // result on the same scale as full range, so to8() and to16() need not know the range.
    return {(16 + 219 * y) / 255, (128 + 224 * cb) / 255, (128 + 224 * cr) / 255};
}

// Rounds to the nearest level; a plain cast would cut downwards and use up part of the tolerance.
int to8(double value)
{
    return std::clamp(int(std::lround(value * 255)), 0, 255);
}

// A level of `bits` bits, placed in the high bits of 16 (P010, P016).
quint16 to16(double value, int bits)
{
    // For 10 bits the maximum is 1023. Limited-range black, 16/255, becomes level 64, and the
    // shift by 6 stores it as 4096; with 16 bits the shift is 0.
    const int maximum = (1 << bits) - 1;
    const int level = std::clamp(int(std::lround(value * maximum)), 0, maximum);
    return quint16(level << (16 - bits));
}

// The colour of each pixel of a test frame: uniform in 2×2 blocks, so that
// every kind of chroma subsampling sees one colour per sample.
using Pattern = std::function<QColor(int x, int y)>;

// The index counts 16-bit samples, not bytes. Copying with memcpy stores the value in the
// machine's own byte order and needs no aligned address.
void put16(uchar* line, int index, quint16 value)
{
    std::memcpy(line + index * 2, &value, 2);
}

// Writes the pattern into a new frame of that format, colour space and range.
QVideoFrame makeFrame(QVideoFrameFormat::PixelFormat pixelFormat, QSize size, const Pattern& pattern,
                      QVideoFrameFormat::ColorSpace space = QVideoFrameFormat::ColorSpace_BT601,
                      QVideoFrameFormat::ColorRange range = QVideoFrameFormat::ColorRange_Video,
                      QVideoFrameFormat::Direction direction = QVideoFrameFormat::TopToBottom)
{
    // The builder reads the pattern in memory order: y = 0 is the first stored line. The scan line
    // direction is only noted in the format and flips nothing here.
    QVideoFrameFormat format(size, pixelFormat);
    format.setColorSpace(space);
    format.setColorRange(range);
    format.setScanLineDirection(direction);
    QVideoFrame frame(format);
    // The planes have no addresses until the frame is mapped. An invalid frame is returned on
    // failure, which callers detect with isValid().
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Anything but full, the unknown range included, is written as limited.
    const bool full = range == QVideoFrameFormat::ColorRange_Full;
    const LumaWeights weights = weightsOf(space);
    const auto at = [&](int x, int y) { return encode(pattern(x, y), weights, full); };
    // Steps by bytesPerLine and not by the width, because lines may be padded at the end.
    const auto line = [&](int plane, int y) { return frame.bits(plane) + y * frame.bytesPerLine(plane); };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const YCbCr sample = at(x, y);
            const QColor colour = pattern(x, y);
            // A subsampled chroma value is taken from the even column, and in 4:2:0 formats also
            // the even row, of its block. A width of 7 has even columns 0, 2, 4 and 6, so the
            // unpaired last column gets a chroma sample of its own.
            const bool chromaColumn = x % 2 == 0;
            const bool chromaRow = y % 2 == 0;
            switch (pixelFormat) {
            case QVideoFrameFormat::Format_YUV420P:
            case QVideoFrameFormat::Format_YV12: {
                line(0, y)[x] = uchar(to8(sample.y));
                if (chromaColumn && chromaRow) {
                    // YV12 has the two chroma planes the other way round: Cr in plane 1 and Cb in
                    // plane 2. As the numbers add up to 3, 3 − cbPlane is the plane that is left.
                    const int cbPlane = pixelFormat == QVideoFrameFormat::Format_YV12 ? 2 : 1;
                    line(cbPlane, y / 2)[x / 2] = uchar(to8(sample.cb));
                    line(3 - cbPlane, y / 2)[x / 2] = uchar(to8(sample.cr));
                }
                break;
            }
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_NV21: {
                line(0, y)[x] = uchar(to8(sample.y));
                if (chromaColumn && chromaRow) {
                    // Chroma lies interleaved in plane 1, two bytes for two columns, so the even x
                    // is at once the byte offset of its pair: pixel 6 belongs to pair 3, at bytes
                    // 6 and 7. NV21 puts Cr first.
                    const bool swapped = pixelFormat == QVideoFrameFormat::Format_NV21;
                    line(1, y / 2)[x + (swapped ? 1 : 0)] = uchar(to8(sample.cb));
                    line(1, y / 2)[x + (swapped ? 0 : 1)] = uchar(to8(sample.cr));
                }
                break;
            }
            case QVideoFrameFormat::Format_P010:
            case QVideoFrameFormat::Format_P016: {
                // Both formats have the NV12 layout with 16-bit samples; they differ in how many
                // of the high bits carry the level.
                const int bits = pixelFormat == QVideoFrameFormat::Format_P010 ? 10 : 16;
                put16(line(0, y), x, to16(sample.y, bits));
                if (chromaColumn && chromaRow) {
                    put16(line(1, y / 2), x, to16(sample.cb, bits));
                    put16(line(1, y / 2), x + 1, to16(sample.cr, bits));
                }
                break;
            }
            case QVideoFrameFormat::Format_UYVY:
            case QVideoFrameFormat::Format_YUYV: {
                // Two pixels share four bytes: Cb Y Cr Y for UYVY, Y Cb Y Cr for YUYV. Pixel 5 is
                // the second of the pair that starts at byte 8, so its luma in UYVY goes to byte
                // 11.
                uchar* const pair = line(0, y) + (x / 2) * 4;
                const bool uyvy = pixelFormat == QVideoFrameFormat::Format_UYVY;
                pair[uyvy ? (chromaColumn ? 1 : 3) : (chromaColumn ? 0 : 2)] = uchar(to8(sample.y));
                // No test of the row here: these formats halve chroma across but not down, so each
                // line carries its own.
                if (chromaColumn) {
                    pair[uyvy ? 0 : 1] = uchar(to8(sample.cb));
                    pair[uyvy ? 2 : 3] = uchar(to8(sample.cr));
                }
                break;
            }
            case QVideoFrameFormat::Format_AYUV: {
                // Four bytes for each pixel in the order alpha, Y, Cb, Cr, with no subsampling.
                uchar* const pixel = line(0, y) + x * 4;
                pixel[0] = uchar(colour.alpha());
                pixel[1] = uchar(to8(sample.y));
                pixel[2] = uchar(to8(sample.cb));
                pixel[3] = uchar(to8(sample.cr));
                break;
            }
            default:
                // The frame is still mapped at this point, so it is released before the builder
                // gives up on a format it cannot write.
                frame.unmap();
                return {};
            }
        }
    }
    frame.unmap();
    return frame;
}

const std::vector<QColor>& testColours()
{
    // Black and white reach both ends of the luma range with neutral chroma; the other four push
    // chroma in different directions, so swapped planes or a wrong matrix change them visibly.
    // Built once and returned by reference.
    static const std::vector<QColor> colours = {QColor(0, 0, 0),     QColor(255, 255, 255), QColor(230, 20, 20),
                                                QColor(20, 200, 40), QColor(30, 40, 220),   QColor(180, 120, 60)};
    return colours;
}

// Must stay even, so that a stripe begins on a chroma block and no sample straddles two colours.
// At 4, each stripe covers two samples.
constexpr int kStripe = 4;

// Stripes of the test colours; the lower half shifts them by three, so a
// chroma row taken from the wrong line of the frame shows.
QColor stripes(int x, int y, int height)
{
    // With height 8, the pixel (9, 1) lies in stripe 2 and takes colour 2; at (9, 5) the shift
    // gives (2 + 3) % 6 = 5, another colour. Half the height must be even as well, or a 4:2:0
    // block would span both halves; this holds for the heights used here.
    const std::vector<QColor>& colours = testColours();
    const int stripe = x / kStripe;
    return colours[size_t((stripe + (y >= height / 2 ? 3 : 0)) % int(colours.size()))];
}

QString describe(QRgb rgb)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb)).arg(qAlpha(rgb));
}

// Each channel is judged by itself, alpha included; the differences are not added up.
bool near(QRgb actual, QRgb expected, int tolerance = kTolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

// Every pixel of the picture against the pattern; the first one off is named.
QString firstMismatch(const QImage& picture, const Pattern& pattern, int tolerance = kTolerance)
{
    // Walks by rows and stops at the first pixel outside the tolerance. An empty string means a
    // match, which is also the answer for a picture without pixels.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb actual = picture.pixel(x, y);
            const QRgb expected = pattern(x, y).rgba();
            if (!near(actual, expected, tolerance))
                return QStringLiteral("pixel %1,%2 is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(describe(actual), describe(expected));
        }
    }
    return {};
}

// Falls back to BT.601 just as weightsOf() does, so the label of a row agrees with the matrix used
// for it.
QString spaceName(QVideoFrameFormat::ColorSpace space)
{
    switch (space) {
    case QVideoFrameFormat::ColorSpace_BT709:
        return QStringLiteral("BT.709");
    case QVideoFrameFormat::ColorSpace_BT2020:
        return QStringLiteral("BT.2020");
    default:
        return QStringLiteral("BT.601");
    }
}

} // namespace

class TestVideoFrameConversion : public QObject {
    Q_OBJECT

private slots:
    void yCbCrFormatsGiveTheirColours_data();
    void yCbCrFormatsGiveTheirColours();
    void frameWithoutMatrixFollowsItsHeight_data();
    void frameWithoutMatrixFollowsItsHeight();
    void packedRgbFormatsKeepTheirColours_data();
    void packedRgbFormatsKeepTheirColours();
    void greyFormatsGiveGreyLevels_data();
    void greyFormatsGiveGreyLevels();
    void oddSizesKeepTheirLastColumnAndRow_data();
    void oddSizesKeepTheirLastColumnAndRow();
    void bottomToTopFrameComesOutUpright();
    void writesIntoThePictureItIsGiven();
    void refusedMemoryGivesNoPicture_data();
    void refusedMemoryGivesNoPicture();
    void invalidFrameGivesNoPicture();
};

// Builds each combination of 9 formats, 3 matrices and 2 ranges, 54 rows in all, so a fault
// confined to one pairing shows up under its own name.
void TestVideoFrameConversion::yCbCrFormatsGiveTheirColours_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<QVideoFrameFormat::ColorSpace>("space");
    QTest::addColumn<QVideoFrameFormat::ColorRange>("range");
    const QVideoFrameFormat::PixelFormat formats[] = {
        QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_NV21, QVideoFrameFormat::Format_YUV420P,
        QVideoFrameFormat::Format_YV12, QVideoFrameFormat::Format_UYVY, QVideoFrameFormat::Format_YUYV,
        QVideoFrameFormat::Format_AYUV, QVideoFrameFormat::Format_P010, QVideoFrameFormat::Format_P016};
    const QVideoFrameFormat::ColorSpace spaces[] = {
        QVideoFrameFormat::ColorSpace_BT601, QVideoFrameFormat::ColorSpace_BT709, QVideoFrameFormat::ColorSpace_BT2020};
    for (const QVideoFrameFormat::PixelFormat format : formats) {
        for (const QVideoFrameFormat::ColorSpace space : spaces) {
            for (const QVideoFrameFormat::ColorRange range :
                 {QVideoFrameFormat::ColorRange_Video, QVideoFrameFormat::ColorRange_Full}) {
                const QString name = QStringLiteral("%1 %2 %3")
                                         .arg(QVideoFrameFormat::pixelFormatToString(format), spaceName(space),
                                              range == QVideoFrameFormat::ColorRange_Full ? QStringLiteral("full")
                                                                                          : QStringLiteral("limited"));
                QTest::newRow(qPrintable(name)) << format << space << range;
            }
        }
    }
}

void TestVideoFrameConversion::yCbCrFormatsGiveTheirColours()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(QVideoFrameFormat::ColorSpace, space);
    QFETCH(QVideoFrameFormat::ColorRange, range);
    // Six colours of 4 pixels make 24 columns; the 8 rows split into halves of 4, which keeps the
    // 2×2 blocks whole.
    const QSize size(int(testColours().size()) * kStripe, 8);
    const Pattern pattern = [&](int x, int y) { return stripes(x, y, size.height()); };
    const QVideoFrame frame = makeFrame(format, size, pattern, space, range);
    // Checked before converting, so a frame that could not be built is not mistaken for a fault of
    // the converter.
    QVERIFY(frame.isValid());
    QVERIFY(VideoFrameConversion::supports(format));

    const QImage picture = VideoFrameConversion::toImage(frame);

    QCOMPARE(picture.size(), size);
    // pictureFormat() must announce the same format that toImage() then delivers.
    QCOMPARE(picture.format(), VideoFrameConversion::pictureFormat(format));
    const QString mismatch = firstMismatch(picture, pattern);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A frame that names no colour space is expected to follow BT.709 at 720 lines and more, and
// BT.601 at 576 and fewer; where between the two the change happens is not pinned down. The 720p
// row also leaves the range unknown, which the builder writes as limited, so the converter must
// read it that way.
void TestVideoFrameConversion::frameWithoutMatrixFollowsItsHeight_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVideoFrameFormat::ColorSpace>("encodedAs");
    QTest::addColumn<QVideoFrameFormat::ColorRange>("range");
    QTest::newRow("1080p is BT.709") << QSize(1920, 1080) << QVideoFrameFormat::ColorSpace_BT709
                                     << QVideoFrameFormat::ColorRange_Video;
    QTest::newRow("720p is BT.709") << QSize(1280, 720) << QVideoFrameFormat::ColorSpace_BT709
                                    << QVideoFrameFormat::ColorRange_Unknown;
    QTest::newRow("576p is BT.601") << QSize(720, 576) << QVideoFrameFormat::ColorSpace_BT601
                                    << QVideoFrameFormat::ColorRange_Video;
    QTest::newRow("360p full range is BT.601")
        << QSize(640, 360) << QVideoFrameFormat::ColorSpace_BT601 << QVideoFrameFormat::ColorRange_Full;
}

void TestVideoFrameConversion::frameWithoutMatrixFollowsItsHeight()
{
    QFETCH(QSize, size);
    QFETCH(QVideoFrameFormat::ColorSpace, encodedAs);
    QFETCH(QVideoFrameFormat::ColorRange, range);
    // Saturated colours, where the two matrices differ by far more than the tolerance.
    // Six stripes across, each starting on an even column like a chroma block.
    const Pattern pattern = [&](int x, int y) {
        // Clearing the lowest bit moves each stripe's start to an even column. At width 640 the
        // second stripe would begin at 107, because 107 × 6 / 640 is 1, and would split the chroma
        // pair 106/107; with the bit cleared it begins at 108. Multiplying by kStripe undoes the
        // division inside stripes().
        return stripes((x & ~1) * 6 / size.width() * kStripe, y, size.height());
    };
    QVideoFrame frame = makeFrame(QVideoFrameFormat::Format_NV12, size, pattern, encodedAs, range);
    QVERIFY(frame.isValid());
    // Written with the matrix, then stripped of its name, as a stream without colorimetry arrives.
    QVideoFrameFormat unnamed = frame.surfaceFormat();
    // Only the label changes. The samples keep the encoding of the named matrix, so the colours
    // come out right only if the converter picks that matrix by itself.
    unnamed.setColorSpace(QVideoFrameFormat::ColorSpace_Undefined);
    QVERIFY(frame.map(QVideoFrame::ReadOnly));
    QVideoFrame copy(unnamed);
    QVERIFY(copy.map(QVideoFrame::WriteOnly));
    // Copies whole planes, padding included. This works because both frames share size and pixel
    // format and so the same plane layout.
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memcpy(copy.bits(plane), frame.bits(plane), size_t(frame.mappedBytes(plane)));
    // A frame mapped for writing cannot be mapped a second time, so the copy has to be released
    // before the converter can read it.
    copy.unmap();
    frame.unmap();

    const QImage picture = VideoFrameConversion::toImage(copy);

    const QString mismatch = firstMismatch(picture, pattern);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestVideoFrameConversion::packedRgbFormatsKeepTheirColours_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    // Where red, green, blue and alpha lie in each pixel's four bytes; -1: no alpha.
    QTest::addColumn<QList<int>>("byteOrder");
    QTest::addColumn<bool>("premultiplied");
    // The positions are byte addresses in memory, not shifts within a 32-bit number: for ARGB8888
    // alpha is byte 0 and red is byte 1, on any machine.
    QTest::newRow("ARGB8888") << QVideoFrameFormat::Format_ARGB8888 << QList<int>{1, 2, 3, 0} << false;
    QTest::newRow("ARGB8888 premultiplied")
        << QVideoFrameFormat::Format_ARGB8888_Premultiplied << QList<int>{1, 2, 3, 0} << true;
    QTest::newRow("XRGB8888") << QVideoFrameFormat::Format_XRGB8888 << QList<int>{1, 2, 3, -1} << false;
    QTest::newRow("BGRA8888") << QVideoFrameFormat::Format_BGRA8888 << QList<int>{2, 1, 0, 3} << false;
    QTest::newRow("BGRA8888 premultiplied")
        << QVideoFrameFormat::Format_BGRA8888_Premultiplied << QList<int>{2, 1, 0, 3} << true;
    QTest::newRow("BGRX8888") << QVideoFrameFormat::Format_BGRX8888 << QList<int>{2, 1, 0, -1} << false;
    QTest::newRow("ABGR8888") << QVideoFrameFormat::Format_ABGR8888 << QList<int>{3, 2, 1, 0} << false;
    QTest::newRow("XBGR8888") << QVideoFrameFormat::Format_XBGR8888 << QList<int>{3, 2, 1, -1} << false;
    QTest::newRow("RGBA8888") << QVideoFrameFormat::Format_RGBA8888 << QList<int>{0, 1, 2, 3} << false;
    QTest::newRow("RGBX8888") << QVideoFrameFormat::Format_RGBX8888 << QList<int>{0, 1, 2, -1} << false;
}

void TestVideoFrameConversion::packedRgbFormatsKeepTheirColours()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(QList<int>, byteOrder);
    QFETCH(bool, premultiplied);
    const bool hasAlpha = byteOrder[3] >= 0;
    // Half-transparent stripes where the format has alpha; its filler byte is garbage where it has none.
    const std::vector<QColor>& colours = testColours();
    // One alpha for each row of the frame: opaque, half and fully transparent. The height of 3
    // below has to match the number of entries, as y is the index.
    const int alphas[] = {255, 128, 0};
    const QSize size(int(colours.size()) * 2, 3);
    QVideoFrame frame(QVideoFrameFormat(size, format));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor colour = colours[size_t(x / 2)];
            const int alpha = hasAlpha ? alphas[y] : 255;
            // Adding 127 before the division rounds to the nearest level: 230 at alpha 128 gives
            // (29440 + 127) / 255 = 115. Formats that are not premultiplied store the level as it
            // is.
            const auto stored = [&](int level) { return premultiplied ? (level * alpha + 127) / 255 : level; };
            uchar* const pixel = frame.bits(0) + y * frame.bytesPerLine(0) + x * 4;
            pixel[byteOrder[0]] = uchar(stored(colour.red()));
            pixel[byteOrder[1]] = uchar(stored(colour.green()));
            pixel[byteOrder[2]] = uchar(stored(colour.blue()));
            // The four byte positions 0 to 3 add up to 6, so subtracting the three colour
            // positions leaves the unused one: 6 − 1 − 2 − 3 = 0 for XRGB8888. A converter that
            // took this byte for alpha would not give opaque pixels.
            if (hasAlpha)
                pixel[byteOrder[3]] = uchar(alpha);
            else
                pixel[6 - byteOrder[0] - byteOrder[1] - byteOrder[2]] = uchar(0x5a);
        }
    }
    frame.unmap();

    const QImage picture = VideoFrameConversion::toImage(frame);

    // Formats with alpha come out premultiplied, whether or not the frame was; the others become
    // opaque RGB32.
    QCOMPARE(picture.format(), hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const Pattern expected = [&](int x, int y) {
        QColor colour = colours[size_t(x / 2)];
        colour.setAlpha(hasAlpha ? alphas[y] : 255);
        return colour;
    };
    // Premultiplying rounds: a level either way at half alpha; nothing is left at none.
    for (int y = 0; y < size.height(); ++y) {
        // Alpha depends on the row alone, so the first column speaks for all of it.
        const int alpha = qAlpha(expected(0, y).rgba());
        for (int x = 0; x < size.width(); ++x) {
            const QRgb actual = picture.pixel(x, y);
            if (alpha == 0) {
                // At alpha 0 the frame may still hold colour in its other bytes; a premultiplied
                // picture must have zero in all four channels.
                QCOMPARE(actual, QRgb(0));
                continue;
            }
            // pixel() gives a premultiplied picture's stored value as it is.
            const QRgb wanted = qPremultiply(expected(x, y).rgba());
            // Opaque pixels must match exactly, as nothing is rounded for them.
            QVERIFY2(
                near(actual, wanted, alpha == 255 ? 0 : 1),
                qPrintable(
                    QStringLiteral("pixel %1,%2 is %3, not %4").arg(x).arg(y).arg(describe(actual), describe(wanted))));
        }
    }
}

void TestVideoFrameConversion::greyFormatsGiveGreyLevels_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::newRow("Y8") << QVideoFrameFormat::Format_Y8;
    QTest::newRow("Y16") << QVideoFrameFormat::Format_Y16;
}

void TestVideoFrameConversion::greyFormatsGiveGreyLevels()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    const bool wide = format == QVideoFrameFormat::Format_Y16;
    // One column for each of the 256 grey levels, so the whole scale is checked in a single line.
    const QSize size(256, 2);
    QVideoFrame frame(QVideoFrameFormat(size, format));
    QVERIFY(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < size.height(); ++y) {
        uchar* const line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < size.width(); ++x) {
            // The low byte is filled to show that the level is the high byte, not a rounded one.
            // For x = 100 the sample is 25855; scaled to 0…255 it is about 100.6 and would round
            // to 101, while 100 is expected.
            if (wide)
                put16(line, x, quint16(x << 8 | 0xff));
            else
                line[x] = uchar(x);
        }
    }
    frame.unmap();

    const QImage picture = VideoFrameConversion::toImage(frame);

    // No tolerance: grey levels are taken over unchanged, with no stretching from 16…235.
    const QString mismatch = firstMismatch(
        picture, [](int x, int) { return QColor(x, x, x); }, 0);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// The odd heights belong to the packed formats, which do not share chroma between rows; the 4:2:0
// formats get odd widths with even heights.
void TestVideoFrameConversion::oddSizesKeepTheirLastColumnAndRow_data()
{
    QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("NV12 7x4") << QVideoFrameFormat::Format_NV12 << QSize(7, 4);
    QTest::newRow("YUV420P 7x4") << QVideoFrameFormat::Format_YUV420P << QSize(7, 4);
    QTest::newRow("YV12 9x2") << QVideoFrameFormat::Format_YV12 << QSize(9, 2);
    QTest::newRow("UYVY 9x3") << QVideoFrameFormat::Format_UYVY << QSize(9, 3);
    QTest::newRow("YUYV 5x1") << QVideoFrameFormat::Format_YUYV << QSize(5, 1);
}

void TestVideoFrameConversion::oddSizesKeepTheirLastColumnAndRow()
{
    QFETCH(QVideoFrameFormat::PixelFormat, format);
    QFETCH(QSize, size);
    // The last, unpaired column has a colour of its own.
    const Pattern pattern = [&](int x, int) {
        // With an odd width the last column has an even index, such as 6 of 7, and so its own
        // chroma sample. A converter that rounded the chroma width down, 7 / 2 = 3, would not
        // reach it, and blue would come out wrong.
        return x >= size.width() - 1 ? QColor(30, 40, 220) : QColor(230, 20, 20);
    };
    const QVideoFrame frame = makeFrame(format, size, pattern);
    QVERIFY(frame.isValid());

    const QImage picture = VideoFrameConversion::toImage(frame);

    QCOMPARE(picture.size(), size);
    const QString mismatch = firstMismatch(picture, pattern);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestVideoFrameConversion::bottomToTopFrameComesOutUpright()
{
    const QSize size(8, 8);
    const QColor top(230, 20, 20);
    const QColor bottom(30, 40, 220);
    // Stored as the decoder leaves it: the first row in memory is the bottom of the picture.
    const QVideoFrame frame = makeFrame(
        QVideoFrameFormat::Format_NV12, size, [&](int, int y) { return y < 4 ? bottom : top; },
        QVideoFrameFormat::ColorSpace_BT601, QVideoFrameFormat::ColorRange_Video, QVideoFrameFormat::BottomToTop);

    const QImage picture = VideoFrameConversion::toImage(frame);

    // The two colours swap places against the pattern used for the frame, because y now counts
    // from the top of the picture instead of from the start of memory.
    const QString mismatch = firstMismatch(picture, [&](int, int y) { return y < 4 ? top : bottom; });
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestVideoFrameConversion::writesIntoThePictureItIsGiven()
{
    const QSize size(64, 32);
    const QColor colour(20, 200, 40);
    const QVideoFrame frame = makeFrame(QVideoFrameFormat::Format_YUV420P, size, [&](int, int) { return colour; });
    // Memory used before, with stale pixels and padded rows, as a recycled buffer has.
    QImage given(size + QSize(8, 0), QImage::Format_RGB32);
    // Magenta is far from the green of the frame, so a pixel the converter failed to overwrite is
    // reported as a mismatch.
    given.fill(Qt::magenta);
    given = given.copy(QRect(QPoint(0, 0), size));
    // constBits() does not detach, so this is the address of the memory itself and can be compared
    // after the conversion.
    const uchar* const memory = given.constBits();
    QSize askedSize;
    // Stays invalid if the callback is never asked, which the comparison below would then show.
    QImage::Format askedFormat = QImage::Format_Invalid;

    const QImage picture = VideoFrameConversion::toImage(frame, [&](const QSize& pixels, QImage::Format format) {
        askedSize = pixels;
        askedFormat = format;
        // Hands over the sole reference and leaves a null image behind. If the test kept a second
        // one, the first write would detach into new memory and the address check would fail.
        return std::exchange(given, QImage());
    });

    QCOMPARE(askedSize, size);
    QCOMPARE(askedFormat, QImage::Format_RGB32);
    // The same address proves that the pixels were written in place, without a copy or an
    // allocation of the converter's own.
    QCOMPARE(picture.constBits(), memory);
    const QString mismatch = firstMismatch(picture, [&](int, int) { return colour; });
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Three answers that do not fit a 32×16 frame wanting RGB32: no image, too few columns, and
// another pixel format.
void TestVideoFrameConversion::refusedMemoryGivesNoPicture_data()
{
    QTest::addColumn<QImage>("given");
    QTest::newRow("none") << QImage();
    QTest::newRow("another size") << QImage(QSize(16, 16), QImage::Format_RGB32);
    QTest::newRow("another format") << QImage(QSize(32, 16), QImage::Format_RGB888);
}

void TestVideoFrameConversion::refusedMemoryGivesNoPicture()
{
    QFETCH(QImage, given);
    const QVideoFrame frame =
        makeFrame(QVideoFrameFormat::Format_NV12, QSize(32, 16), [](int, int) { return QColor(Qt::white); });

    // The callback returns the unsuitable image however often it is asked. The converter must then
    // give up with a null picture and not fall back on memory of its own.
    const QImage picture = VideoFrameConversion::toImage(frame, [&](const QSize&, QImage::Format) { return given; });

    QVERIFY(picture.isNull());
}

// A default-constructed frame has no pixels to map, and the answer is a null picture. Planar 4:2:2
// is unsupported even though the packed 4:2:2 formats above are.
void TestVideoFrameConversion::invalidFrameGivesNoPicture()
{
    QVERIFY(VideoFrameConversion::toImage(QVideoFrame()).isNull());
    QVERIFY(!VideoFrameConversion::supports(QVideoFrameFormat::Format_Invalid));
    QVERIFY(!VideoFrameConversion::supports(QVideoFrameFormat::Format_Jpeg));
    QVERIFY(!VideoFrameConversion::supports(QVideoFrameFormat::Format_YUV422P));
}

// Starts without a GUI application, so the tests need no display; frames and pictures here live in
// ordinary memory.
QTEST_GUILESS_MAIN(TestVideoFrameConversion)
#include "tst_VideoFrameConversion.moc"
