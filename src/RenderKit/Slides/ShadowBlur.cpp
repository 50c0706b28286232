/*
 * Turns a layer's alpha into a soft shadow of one colour. The alpha is averaged down to a smaller
 * 16-bit grid, blurred there by up to three pairs of row and column passes, and multiplied by the
 * colour into a premultiplied image. The passes alternate between two buffers, and each pair
 * leaves its result where the next one reads it. The reduction is the caller's choice; shadowOf
 * does not consult reductionFor.
 */
#include "ShadowBlur.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesperon::ShadowBlur {

namespace {

// Box widths whose three passes together have the given standard deviation.
std::array<int, 3> boxRadii(double sigma)
{
    constexpr int passes = 3;
    // The width one box would need if all three were equal. For a sigma of 2 it is 4.12, so widths
    // 3 and 5 are mixed; m is 1.5, rounded to two narrow boxes, and the radii are 1, 1 and 2.
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    // Widths are kept odd so that each box is centred on its pixel and the shadow does not drift.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m =
        (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) / (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur along the rows; pixels beyond the edges count as transparent.
void blurRows(const std::vector<uint16_t>& in, std::vector<uint16_t>& out, int width, int height, int radius)
{
    // A 32-bit fixed-point reciprocal replaces a division per pixel. The added 1 keeps exact
    // multiples from falling one short: a sum of 500 over 5 pixels gives 100, where the bare
    // quotient would give 99.
    const uint64_t inverse = (uint64_t(1) << 32) / uint64_t(2 * radius + 1) + 1;
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = in.data() + size_t(y) * width;
        uint16_t* target = out.data() + size_t(y) * width;
        uint32_t sum = 0;
        // Loads all but the last pixel of the first window; the loop below adds that one at x = 0.
        // The input must be a separate buffer, because pixels leaving the window are read again
        // after their place in the output was written.
        for (int x = 0; x < std::min(radius, width); ++x)
            sum += row[x];
        for (int x = 0; x < width; ++x) {
            const int entering = x + radius;
            const int leaving = x - radius - 1;
            if (entering < width)
                sum += row[entering];
            if (leaving >= 0)
                sum -= row[leaving];
            target[x] = uint16_t((sum * inverse) >> 32);
        }
    }
}

// One box blur along the columns, walking rows so memory is read in order.
void blurColumns(const std::vector<uint16_t>& in, std::vector<uint16_t>& out, int width, int height, int radius)
{
    const uint64_t inverse = (uint64_t(1) << 32) / uint64_t(2 * radius + 1) + 1;
    // One running sum per column, so a whole row enters or leaves all windows at once.
    std::vector<uint32_t> sums(size_t(width), 0);
    for (int y = 0; y < std::min(radius, height); ++y) {
        const uint16_t* row = in.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        const int entering = y + radius;
        const int leaving = y - radius - 1;
        if (entering < height) {
            const uint16_t* row = in.data() + size_t(entering) * width;
            for (int x = 0; x < width; ++x)
                sums[x] += row[x];
        }
        if (leaving >= 0) {
            const uint16_t* row = in.data() + size_t(leaving) * width;
            for (int x = 0; x < width; ++x)
                sums[x] -= row[x];
        }
        uint16_t* target = out.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = uint16_t((sums[x] * inverse) >> 32);
    }
}

} // namespace

int reductionFor(double sigma)
{
    // Written as a negation so that NaN also gives 1.
    if (!(sigma >= 2))
        return 1;
    return sigma >= 4 ? 4 : 2;
}

QImage shadowOf(const QImage& layer, double sigma, const QColor& color, int reduction)
{
    if (layer.isNull())
        return {};
    const QImage source = layer.format() == QImage::Format_ARGB32_Premultiplied
                              ? layer
                              : layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = std::max(reduction, 1);
    // Rounded up so that a partial block at the edge gets its own pixel: 10 pixels reduced by 4
    // give 3.
    const int width = (source.width() + r - 1) / r;
    const int height = (source.height() + r - 1) / r;

    // Alpha kept with 8 extra bits of precision so repeated passes do not band;
    // each reduced pixel is the mean of its r by r block.
    std::vector<uint16_t> alpha(size_t(width) * height, 0);
    std::vector<uint32_t> rowSums(static_cast<size_t>(width));
    const int sourceWidth = source.width();
    const int sourceHeight = source.height();
    for (int y = 0; y < height; ++y) {
        std::fill(rowSums.begin(), rowSums.end(), 0);
        for (int sy = y * r; sy < std::min((y + 1) * r, sourceHeight); ++sy) {
            const QRgb* row = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
            int sx = 0;
            for (int x = 0; x < width; ++x) {
                uint32_t block = 0;
                // sx runs on from block to block. In a block cut short by the edge, the absent
                // pixels count as transparent, since the sum is still divided by the full r * r.
                for (int k = 0; k < r && sx < sourceWidth; ++k, ++sx)
                    block += qAlpha(row[sx]);
                rowSums[x] += block;
            }
        }
        uint16_t* target = alpha.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = uint16_t((rowSums[x] << 8) / uint32_t(r * r));
    }
    const double reducedSigma = sigma / r;
    // Keeps NaN and infinity away from the integer conversions in boxRadii; such a sigma gives an
    // unblurred shadow.
    if (std::isfinite(reducedSigma) && reducedSigma >= 0.5) {
        std::vector<uint16_t> scratch(alpha.size());
        for (int radius : boxRadii(reducedSigma)) {
            // A box one pixel wide changes nothing. At a reduced sigma of 0.5 all three radii are
            // 0.
            if (radius <= 0)
                continue;
            blurRows(alpha, scratch, width, height, radius);
            blurColumns(scratch, alpha, width, height, radius);
        }
    }

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor rgb = color.toRgb();
    const uint32_t a = uint32_t(std::lround(rgb.alphaF() * 255));
    const uint32_t red = uint32_t(rgb.red()), green = uint32_t(rgb.green()), blue = uint32_t(rgb.blue());
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        const uint16_t* coverage = alpha.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            // Coverage (0..65280) times colour alpha, as an 8-bit alpha.
            const uint32_t pa = (uint32_t(coverage[x]) * a + (255u << 7)) / (255u << 8);
            // The colour is multiplied by the final alpha here because the format is
            // premultiplied; qRgba only packs the bytes.
            row[x] = qRgba((red * pa + 127) / 255, (green * pa + 127) / 255, (blue * pa + 127) / 255, pa);
        }
    }
    return shadow;
}

} // namespace vesperon::ShadowBlur
