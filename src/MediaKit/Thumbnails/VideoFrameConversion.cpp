#include "VideoFrameConversion.h"

#include <QVideoFrame>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesperon::VideoFrameConversion {

namespace {

// Matrix coefficients are fixed point with this many fraction bits: at 16 the
// rounding error stays well under half a level over the whole range (at 6, as
// SIMD converters keep it, limited-range white came out at 253).
constexpr int kFractionBits = 16;
constexpr int kHalf = 1 << (kFractionBits - 1);

// R'G'B' from Y'CbCr: R = s(Y - o) + rv·Cr, G = s(Y - o) - gu·Cb - gv·Cr,
// B = s(Y - o) + bu·Cb, with Cb and Cr centred on zero.
struct Matrix {
    int yOffset = 0;
    int yScale = 0;
    int rv = 0;
    int gu = 0;
    int gv = 0;
    int bu = 0;
};

enum class Range { limited, full };

// From the luma weights of red and blue, which is all a matrix standard fixes.
Matrix makeMatrix(double kr, double kb, Range range)
{
    const double kg = 1 - kr - kb;
    // Limited range puts black at 16, white at 235 and chroma within ±112.
    const double yScale = range == Range::full ? 1.0 : 255.0 / 219.0;
    const double cScale = range == Range::full ? 1.0 : 255.0 / 224.0;
    const auto fixed = [](double value) { return int(std::lround(value * (1 << kFractionBits))); };
    Matrix matrix;
    matrix.yOffset = range == Range::full ? 0 : 16;
    matrix.yScale = fixed(yScale);
    matrix.rv = fixed(2 * (1 - kr) * cScale);
    matrix.gu = fixed(2 * kb * (1 - kb) / kg * cScale);
    matrix.gv = fixed(2 * kr * (1 - kr) / kg * cScale);
    matrix.bu = fixed(2 * (1 - kb) * cScale);
    return matrix;
}

// Frames taller than this are high definition for a frame that names no matrix.
constexpr int kStandardDefinitionHeight = 576;

Matrix matrixFor(const QVideoFrameFormat& format)
{
    static const Matrix bt601[] = {makeMatrix(0.299, 0.114, Range::limited), makeMatrix(0.299, 0.114, Range::full)};
    static const Matrix bt709[] = {makeMatrix(0.2126, 0.0722, Range::limited), makeMatrix(0.2126, 0.0722, Range::full)};
    static const Matrix bt2020[] = {makeMatrix(0.2627, 0.0593, Range::limited),
                                    makeMatrix(0.2627, 0.0593, Range::full)};
    const int full = format.colorRange() == QVideoFrameFormat::ColorRange_Full ? 1 : 0;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        return bt601[full];
    case QVideoFrameFormat::ColorSpace_BT709:
        return bt709[full];
    case QVideoFrameFormat::ColorSpace_BT2020:
        return bt2020[full];
    case QVideoFrameFormat::ColorSpace_AdobeRgb:
        return bt601[1];
    case QVideoFrameFormat::ColorSpace_Undefined:
        break;
    }
    return format.frameHeight() > kStandardDefinitionHeight ? bt709[full] : bt601[full];
}

inline uint32_t clamp8(int value)
{
    return uint32_t(std::clamp(value, 0, 255));
}

// The chroma part of one sample pair, with the rounding of the final shift in it.
struct Chroma {
    int r;
    int g;
    int b;
};

inline Chroma chroma(const Matrix& matrix, int cb, int cr)
{
    cb -= 128;
    cr -= 128;
    return {matrix.rv * cr + kHalf, kHalf - matrix.gu * cb - matrix.gv * cr, matrix.bu * cb + kHalf};
}

inline uint32_t opaquePixel(const Matrix& matrix, const Chroma& c, int y)
{
    const int luma = (y - matrix.yOffset) * matrix.yScale;
    return 0xff000000u | clamp8((luma + c.r) >> kFractionBits) << 16 | clamp8((luma + c.g) >> kFractionBits) << 8 |
           clamp8((luma + c.b) >> kFractionBits);
}

// Straight alpha to premultiplied, rounded to the nearest level.
inline uint32_t premultiply(uint32_t value, uint32_t alpha)
{
    const uint32_t product = value * alpha + 128;
    return (product + (product >> 8)) >> 8;
}

inline uint32_t premultipliedPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return a << 24 | premultiply(r, a) << 16 | premultiply(g, a) << 8 | premultiply(b, a);
}

// Where the frame's rows go: frames stored bottom to top are turned upright.
struct Target {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int height = 0;
    bool flipped = false;

    uint32_t* row(int y) const
    {
        return reinterpret_cast<uint32_t*>(bits + (flipped ? height - 1 - y : y) * bytesPerLine);
    }
};

// A sample of `Sample` bits reduced to eight; the 16-bit formats (P010, P016,
// Y16) keep their value in the high bits.
template <typename Sample, int DropBits> inline int sampleAt(const uchar* line, int index)
{
    Sample value;
    std::memcpy(&value, line + index * qsizetype(sizeof(Sample)), sizeof(Sample));
    return int(value >> DropBits);
}

#if defined(__SSE2__)
// Sixteen pixels a step of 8-bit 4:2:0 rows, in 16-bit lanes: each sample is
// shifted up by six and multiplied by a coefficient with 13 fraction bits,
// keeping the high half, so every term comes out with 3 fraction bits; three
// terms truncated that way are off by less than half a level together. One
// pass of the scalar loop costs about four times as much, and this is the
// format decoders hand to every output. Returns how many pixels it did (a
// multiple of sixteen); the caller does the rest.
int convert420Row(const Matrix& matrix, const uchar* luma, const uchar* cb, const uchar* cr, int chromaStep, int width,
                  uint32_t* out)
{
    const auto q13 = [](int q16) { return _mm_set1_epi16(short((q16 + 4) >> 3)); };
    const __m128i yScale = q13(matrix.yScale);
    const __m128i rv = q13(matrix.rv);
    const __m128i gu = q13(matrix.gu);
    const __m128i gv = q13(matrix.gv);
    const __m128i bu = q13(matrix.bu);
    const __m128i yOffset = _mm_set1_epi16(short(matrix.yOffset));
    const __m128i centre = _mm_set1_epi16(128);
    const __m128i half = _mm_set1_epi16(4);
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi8(char(0xff));
    const bool interleaved = chromaStep == 2;
    // Where interleaved, one load serves both: Cb and Cr sit in alternate bytes.
    const uchar* const pairs = std::min(cb, cr);
    const bool cbInLowByte = cb < cr;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i u;
        __m128i v;
        if (interleaved) {
            const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs + x));
            const __m128i low = _mm_and_si128(both, lowBytes);
            const __m128i high = _mm_srli_epi16(both, 8);
            u = cbInLowByte ? low : high;
            v = cbInLowByte ? high : low;
        } else {
            u = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)), zero);
            v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)), zero);
        }
        u = _mm_slli_epi16(_mm_sub_epi16(u, centre), 6);
        v = _mm_slli_epi16(_mm_sub_epi16(v, centre), 6);
        // One chroma term per two pixels, doubled to pixel lanes below.
        const __m128i r = _mm_mulhi_epi16(v, rv);
        const __m128i g = _mm_add_epi16(_mm_mulhi_epi16(u, gu), _mm_mulhi_epi16(v, gv));
        const __m128i b = _mm_mulhi_epi16(u, bu);

        const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x));
        const __m128i lumaTerms[2] = {
            _mm_add_epi16(
                _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(ys, zero), yOffset), 6), yScale), half),
            _mm_add_epi16(
                _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(ys, zero), yOffset), 6), yScale), half)};
        const __m128i rs[2] = {_mm_unpacklo_epi16(r, r), _mm_unpackhi_epi16(r, r)};
        const __m128i gs[2] = {_mm_unpacklo_epi16(g, g), _mm_unpackhi_epi16(g, g)};
        const __m128i bs[2] = {_mm_unpacklo_epi16(b, b), _mm_unpackhi_epi16(b, b)};
        // Saturating to 0…255 on the way to bytes.
        const __m128i red = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(lumaTerms[0], rs[0]), 3),
                                             _mm_srai_epi16(_mm_adds_epi16(lumaTerms[1], rs[1]), 3));
        const __m128i green = _mm_packus_epi16(_mm_srai_epi16(_mm_subs_epi16(lumaTerms[0], gs[0]), 3),
                                               _mm_srai_epi16(_mm_subs_epi16(lumaTerms[1], gs[1]), 3));
        const __m128i blue = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(lumaTerms[0], bs[0]), 3),
                                              _mm_srai_epi16(_mm_adds_epi16(lumaTerms[1], bs[1]), 3));
        // Bytes B, G, R, A: QImage's RGB32 in memory.
        const __m128i blueGreen[2] = {_mm_unpacklo_epi8(blue, green), _mm_unpackhi_epi8(blue, green)};
        const __m128i redAlpha[2] = {_mm_unpacklo_epi8(red, opaque), _mm_unpackhi_epi8(red, opaque)};
        auto* const target = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(target, _mm_unpacklo_epi16(blueGreen[0], redAlpha[0]));
        _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(blueGreen[0], redAlpha[0]));
        _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(blueGreen[1], redAlpha[1]));
        _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(blueGreen[1], redAlpha[1]));
    }
    return x;
}
#endif

// Planar and semi-planar 4:2:0 Y'CbCr: chroma planes subsampled by two both
// ways; `chromaStep` samples between neighbours of one chroma plane (2 where
// Cb and Cr interleave). YUV422P and YUV420P10 would fit here with little
// change, but Qt 6.4 lays out frames of those two formats with rows too short
// for their samples, so no frame of them can be made to test with: they stay
// with Qt's own conversion.
template <typename Sample, int DropBits>
void convertPlanar(const QVideoFrame& frame, const Matrix& matrix, int cbPlane, int cbFirst, int crPlane, int crFirst,
                   int chromaStep, const Target& target)
{
    const int width = frame.width();
    const uchar* const yBase = frame.bits(0);
    const uchar* const cbBase = frame.bits(cbPlane);
    const uchar* const crBase = frame.bits(crPlane);
    const qsizetype yStride = frame.bytesPerLine(0);
    const qsizetype cbStride = frame.bytesPerLine(cbPlane);
    const qsizetype crStride = frame.bytesPerLine(crPlane);
    for (int y = 0; y < target.height; ++y) {
        const uchar* const luma = yBase + y * yStride;
        const uchar* const cb = cbBase + (y / 2) * cbStride;
        const uchar* const cr = crBase + (y / 2) * crStride;
        uint32_t* const out = target.row(y);
        int x = 0;
#if defined(__SSE2__)
        if constexpr (sizeof(Sample) == 1)
            x = convert420Row(matrix, luma, cb + cbFirst, cr + crFirst, chromaStep, width, out);
#endif
        for (; x + 1 < width; x += 2) {
            const int index = (x / 2) * chromaStep;
            const Chroma c = chroma(matrix, sampleAt<Sample, DropBits>(cb, index + cbFirst),
                                    sampleAt<Sample, DropBits>(cr, index + crFirst));
            out[x] = opaquePixel(matrix, c, sampleAt<Sample, DropBits>(luma, x));
            out[x + 1] = opaquePixel(matrix, c, sampleAt<Sample, DropBits>(luma, x + 1));
        }
        if (x < width) {
            const int index = (x / 2) * chromaStep;
            const Chroma c = chroma(matrix, sampleAt<Sample, DropBits>(cb, index + cbFirst),
                                    sampleAt<Sample, DropBits>(cr, index + crFirst));
            out[x] = opaquePixel(matrix, c, sampleAt<Sample, DropBits>(luma, x));
        }
    }
}

// Packed 4:2:2: four bytes carry two pixels; the offsets say where Y0, Cb, Y1 and Cr are.
void convertPacked422(const QVideoFrame& frame, const Matrix& matrix, int y0, int cb, int y1, int cr,
                      const Target& target)
{
    const int width = frame.width();
    const uchar* const base = frame.bits(0);
    const qsizetype stride = frame.bytesPerLine(0);
    for (int y = 0; y < target.height; ++y) {
        const uchar* in = base + y * stride;
        uint32_t* const out = target.row(y);
        int x = 0;
        for (; x + 1 < width; x += 2, in += 4) {
            const Chroma c = chroma(matrix, in[cb], in[cr]);
            out[x] = opaquePixel(matrix, c, in[y0]);
            out[x + 1] = opaquePixel(matrix, c, in[y1]);
        }
        if (x < width)
            out[x] = opaquePixel(matrix, chroma(matrix, in[cb], in[cr]), in[y0]);
    }
}

// Packed AYUV, bytes A, Y, Cb, Cr: straight alpha.
void convertAyuv(const QVideoFrame& frame, const Matrix& matrix, const Target& target)
{
    const int width = frame.width();
    for (int y = 0; y < target.height; ++y) {
        const uchar* in = frame.bits(0) + y * frame.bytesPerLine(0);
        uint32_t* const out = target.row(y);
        for (int x = 0; x < width; ++x, in += 4) {
            const uint32_t rgb = opaquePixel(matrix, chroma(matrix, in[2], in[3]), in[1]);
            out[x] = premultipliedPixel(rgb >> 16 & 0xff, rgb >> 8 & 0xff, rgb & 0xff, in[0]);
        }
    }
}

// Grey levels as they are, eight bits or the high eight of sixteen.
template <typename Sample, int DropBits> void convertGrey(const QVideoFrame& frame, const Target& target)
{
    const int width = frame.width();
    for (int y = 0; y < target.height; ++y) {
        const uchar* const in = frame.bits(0) + y * frame.bytesPerLine(0);
        uint32_t* const out = target.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = 0xff000000u | 0x010101u * uint32_t(sampleAt<Sample, DropBits>(in, x));
    }
}

// Packed 8-bit RGB in any byte order; `a` < 0: no alpha.
struct ByteOrder {
    int r;
    int g;
    int b;
    int a;
    bool premultiplied;
};

void convertPackedRgb(const QVideoFrame& frame, const ByteOrder& order, const Target& target)
{
    const int width = frame.width();
    // Bytes B, G, R, A are QImage's own ARGB32 on a little-endian machine: rows are copied.
    const bool nativeOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN && order.b == 0 && order.g == 1 && order.r == 2;
    for (int y = 0; y < target.height; ++y) {
        const uchar* const in = frame.bits(0) + y * frame.bytesPerLine(0);
        uint32_t* const out = target.row(y);
        if (nativeOrder && (order.a < 0 || order.premultiplied)) {
            std::memcpy(out, in, size_t(width) * 4);
            if (order.a < 0) {
                for (int x = 0; x < width; ++x)
                    out[x] |= 0xff000000u;
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uchar* const pixel = in + x * 4;
            const uint32_t r = pixel[order.r];
            const uint32_t g = pixel[order.g];
            const uint32_t b = pixel[order.b];
            if (order.a < 0)
                out[x] = 0xff000000u | r << 16 | g << 8 | b;
            else if (order.premultiplied)
                out[x] = uint32_t(pixel[order.a]) << 24 | r << 16 | g << 8 | b;
            else
                out[x] = premultipliedPixel(r, g, b, pixel[order.a]);
        }
    }
}

// Qt names its packed formats by their bytes in memory, first to last.
bool byteOrderOf(QVideoFrameFormat::PixelFormat format, ByteOrder& order)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
        order = {1, 2, 3, 0, false};
        return true;
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
        order = {1, 2, 3, 0, true};
        return true;
    case QVideoFrameFormat::Format_XRGB8888:
        order = {1, 2, 3, -1, false};
        return true;
    case QVideoFrameFormat::Format_BGRA8888:
        order = {2, 1, 0, 3, false};
        return true;
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
        order = {2, 1, 0, 3, true};
        return true;
    case QVideoFrameFormat::Format_BGRX8888:
        order = {2, 1, 0, -1, false};
        return true;
    case QVideoFrameFormat::Format_ABGR8888:
        order = {3, 2, 1, 0, false};
        return true;
    case QVideoFrameFormat::Format_XBGR8888:
        order = {3, 2, 1, -1, false};
        return true;
    case QVideoFrameFormat::Format_RGBA8888:
        order = {0, 1, 2, 3, false};
        return true;
    case QVideoFrameFormat::Format_RGBX8888:
        order = {0, 1, 2, -1, false};
        return true;
    default:
        return false;
    }
}

// The planes a mapped frame of that format must have.
int planesNeeded(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
        return 3;
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return 2;
    default:
        return 1;
    }
}

// Unmaps on every way out.
class Mapping {
public:
    explicit Mapping(const QVideoFrame& frame) : m_frame(frame) { m_mapped = m_frame.map(QVideoFrame::ReadOnly); }
    ~Mapping()
    {
        if (m_mapped)
            m_frame.unmap();
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool isMapped() const { return m_mapped; }
    const QVideoFrame& frame() const { return m_frame; }

private:
    QVideoFrame m_frame;
    bool m_mapped = false;
};

void convertMapped(const QVideoFrame& frame, const Target& target)
{
    const Matrix matrix = matrixFor(frame.surfaceFormat());
    ByteOrder order{};
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        convertPlanar<uint8_t, 0>(frame, matrix, 1, 0, 2, 0, 1, target);
        return;
    case QVideoFrameFormat::Format_YV12:
        convertPlanar<uint8_t, 0>(frame, matrix, 2, 0, 1, 0, 1, target);
        return;
    case QVideoFrameFormat::Format_NV12:
        convertPlanar<uint8_t, 0>(frame, matrix, 1, 0, 1, 1, 2, target);
        return;
    case QVideoFrameFormat::Format_NV21:
        convertPlanar<uint8_t, 0>(frame, matrix, 1, 1, 1, 0, 2, target);
        return;
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        convertPlanar<uint16_t, 8>(frame, matrix, 1, 0, 1, 1, 2, target);
        return;
    case QVideoFrameFormat::Format_UYVY:
        convertPacked422(frame, matrix, 1, 0, 3, 2, target);
        return;
    case QVideoFrameFormat::Format_YUYV:
        convertPacked422(frame, matrix, 0, 1, 2, 3, target);
        return;
    case QVideoFrameFormat::Format_AYUV:
        convertAyuv(frame, matrix, target);
        return;
    case QVideoFrameFormat::Format_Y8:
        convertGrey<uint8_t, 0>(frame, target);
        return;
    case QVideoFrameFormat::Format_Y16:
        convertGrey<uint16_t, 8>(frame, target);
        return;
    default:
        if (byteOrderOf(frame.pixelFormat(), order))
            convertPackedRgb(frame, order, target);
        return;
    }
}

} // namespace

bool supports(QVideoFrameFormat::PixelFormat format)
{
    ByteOrder order{};
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_AYUV:
    case QVideoFrameFormat::Format_Y8:
    case QVideoFrameFormat::Format_Y16:
        return true;
    default:
        return byteOrderOf(format, order);
    }
}

QImage::Format pictureFormat(QVideoFrameFormat::PixelFormat format)
{
    ByteOrder order{};
    if (format == QVideoFrameFormat::Format_AYUV || (byteOrderOf(format, order) && order.a >= 0))
        return QImage::Format_ARGB32_Premultiplied;
    return QImage::Format_RGB32;
}

QImage toImage(const QVideoFrame& frame, const Allocate& allocate)
{
    if (!frame.isValid())
        return {};
    if (!supports(frame.pixelFormat()))
        return QVideoFrame(frame).toImage();
    const QSize pixels = frame.size();
    if (pixels.isEmpty())
        return {};
    const Mapping mapping(frame);
    if (!mapping.isMapped() || mapping.frame().planeCount() < planesNeeded(frame.pixelFormat()))
        return {};
    const QImage::Format format = pictureFormat(frame.pixelFormat());
    QImage picture = allocate ? allocate(pixels, format) : QImage(pixels, format);
    if (picture.isNull() || picture.size() != pixels || picture.format() != format)
        return {};
    Target target;
    // bits() would copy a picture someone else holds; the allocator hands out unshared ones.
    target.bits = picture.bits();
    target.bytesPerLine = picture.bytesPerLine();
    target.height = pixels.height();
    target.flipped = frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop;
    convertMapped(mapping.frame(), target);
    return picture;
}

} // namespace vesperon::VideoFrameConversion
