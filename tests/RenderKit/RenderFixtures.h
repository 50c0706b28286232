#pragma once

// Slides and pictures for the rendering tests.

#include <RenderKit/Slides/SlideRenderer.h>

#include <SongKit/Model/Shape.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/TextElement.h>

#include <Support/InkBounds.h>
#include <Support/LongLyric.h>
#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>

#include <QColor>
#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace vesperon::test {

inline const QString koreanLyric()
{
    return QStringLiteral("새벽 빛이 창을 열면\n우리 함께 노래하리\n어둠 지나 길이 보여\n주의 사랑 따라가리");
}

// The blue behind the lyrics of these tests' slides.
inline const RVColor stageBlue{0.05, 0.1, 0.3, 1};

inline TextStyle lyricStyle(const QString& font = QStringLiteral("Noto Sans CJK KR"), double size = 90,
                            RVColor color = RVColor{1, 1, 1, 1})
{
    return textStyle(font, size, color);
}

// A box of one run of text in one style.
inline TextElementPtr textElement(const QString& text, const RVRect3D& frame, const TextStyle& style = lyricStyle(),
                                  VerticalAlignment alignment = VerticalAlignment::middle)
{
    return textBox(QList<StyledRun>{StyledRun{text, style}}, frame, QStringLiteral("T"), alignment);
}

// How many pixels are close to `color`.
inline qsizetype pixelsNear(const QImage& image, QColor color, int tolerance = 40)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    qsizetype count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = row[x];
            if (std::abs(qRed(p) - color.red()) <= tolerance && std::abs(qGreen(p) - color.green()) <= tolerance &&
                std::abs(qBlue(p) - color.blue()) <= tolerance && std::abs(qAlpha(p) - color.alpha()) <= tolerance)
                ++count;
        }
    }
    return count;
}

// Writes a picture a test made into `folder`, and also into the folder named
// by VESPERON_RENDER_OUTPUT when that is set, for a person to look at.
inline bool savePicture(const QImage& image, const QString& folder, const QString& name)
{
    const bool saved = image.save(folder + u'/' + name);
    const QString shown = QProcessEnvironment::systemEnvironment().value(QStringLiteral("VESPERON_RENDER_OUTPUT"));
    if (!shown.isEmpty())
        image.save(shown + u'/' + name);
    return saved;
}

} // namespace vesperon::test
