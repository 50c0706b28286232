#include "SlideTextStyling.h"
#include "AttributedTextLayout.h"

#include <cmath>
#include <optional>

namespace vesperon::SlideRenderer {

namespace {

TextShadow textShadow(double radius, const RVColor& color, double offsetX, double offsetY)
{
    // The attribute's offset is y-up, so the downward offsets of element and
    // template change sign.
    return TextShadow{radius * 0.5, color, QSizeF(offsetX, -offsetY)};
}

} // namespace

bool followsTemplate(const TextElement& element, const SlideTheme& theme)
{
    return theme.textTemplate.has_value() && !element.isPlacedByHand() && !element.captionScale.has_value();
}

QRectF resolvedFrame(const TextElement& element, const SlideTheme& theme, const QSizeF& documentSize)
{
    if (followsTemplate(element, theme) && theme.textTemplate->box)
        return theme.textTemplate->box->rect(documentSize);
    return element.frame.rect();
}

AttributedString styledText(const AttributedString& text, const TextElement& element, const SlideTheme& theme,
                            const QSizeF& documentSize)
{
    AttributedString styled = text;
    if (element.useAllCaps && !styled.isEmpty()) {
        const QString upper = styled.string().toUpper();
        // One replacement of the whole text carries the first character's attributes.
        if (upper != styled.string())
            styled = AttributedString(upper, styled.attributes(0));
    }

    const std::optional<TextTemplate>& textTemplate = theme.textTemplate;
    if (textTemplate && !textTemplate->isNoOp()) {
        const double sizeScale =
            followsTemplate(element, theme) ? textTemplate->boxFontScale(element.frame.rect(), documentSize) : 1.0;
        TextTemplate adapted = *textTemplate;
        if (element.captionScale && adapted.fontSize)
            adapted.fontSize = *adapted.fontSize * *element.captionScale;
        styled = adapted.apply(styled, sizeScale);
    }
    if (styled.isEmpty())
        return styled;

    // Shadow: the template's setting wins over the element's own.
    std::optional<TextShadow> shadow;
    bool removeShadow = false;
    if (textTemplate && textTemplate->shadow) {
        const TextTemplate::ShadowStyle& style = *textTemplate->shadow;
        if (style.isEnabled)
            shadow = textShadow(style.radius, style.color, style.offsetX, style.offsetY);
        else
            removeShadow = true;
    } else if (element.shadow) {
        shadow = textShadow(element.shadow->radius, element.shadow->color, element.shadow->offset.width(),
                            element.shadow->offset.height());
    } else {
        removeShadow = true;
    }

    // Outline: negative widths stroke and fill the letters.
    std::optional<std::pair<double, RVColor>> stroke;
    bool removeStroke = false;
    if (textTemplate && textTemplate->stroke) {
        const TextTemplate::StrokeStyle& style = *textTemplate->stroke;
        if (!style.isEnabled)
            removeStroke = true;
        else if (style.width > 0)
            stroke = std::pair(-style.width, style.color);
    } else if (element.stroke && element.stroke->width > 0) {
        stroke = std::pair(-element.stroke->width, element.stroke->color);
    }

    styled.modifyAttributes(0, styled.length(), [&](TextAttributes& attributes) {
        if (shadow)
            attributes.shadow = shadow;
        else if (removeShadow)
            attributes.shadow.reset();
        if (stroke) {
            attributes.strokeWidth = stroke->first;
            attributes.strokeColor = stroke->second;
        } else if (removeStroke) {
            attributes.strokeWidth.reset();
            attributes.strokeColor.reset();
        }
    });
    return styled;
}

AttributedString scaledText(const AttributedString& text, double factor)
{
    return AttributedTextLayout::scaled(text, factor);
}

double textHeight(const AttributedString& text, double width)
{
    return AttributedTextLayout::heightOf(text, width);
}

TextFit fitLayout(const AttributedString& text, const QRectF& frame, double minimumScale, double heightLimit)
{
    // A size fits when its lines end within the frame. Laid out no further
    // than the frame's height, a size that does not fit stops one line past
    // it, and the sizes tried are scaled only that far.
    const auto fits = [&](const AttributedTextLayout& layout) {
        return layout.isComplete() && layout.height() <= frame.height();
    };
    auto layout = std::make_unique<AttributedTextLayout>(text, frame.width(), frame.height());
    if (fits(*layout))
        return TextFit{std::nullopt, std::move(layout)};
    // A minimum that is not a usable factor shrinks to a hundredth at most, or
    // not at all when above 1 or not a number.
    if (std::isnan(minimumScale) || minimumScale > 1)
        minimumScale = 1;
    minimumScale = std::max(minimumScale, 0.01);
    // Every candidate is scaled from the text passed in, so rounding never piles up.
    TextFit best;
    double low = minimumScale;
    double high = 1.0;
    for (int step = 0; step < 8; ++step) {
        const double middle = (low + high) * 0.5;
        auto candidate = std::make_unique<AttributedTextLayout>(text, frame.width(), frame.height(), middle);
        if (fits(*candidate)) {
            best = TextFit{middle, std::move(candidate)};
            low = middle;
        } else {
            high = middle;
        }
    }
    // Nothing fits: the smallest size allowed, overflowing its frame.
    if (!best.layout)
        best = TextFit{minimumScale,
                       std::make_unique<AttributedTextLayout>(text, frame.width(), heightLimit, minimumScale)};
    return best;
}

std::unique_ptr<AttributedTextLayout> fittedLayout(const AttributedString& text, const QRectF& frame,
                                                   double minimumScale, double heightLimit)
{
    return fitLayout(text, frame, minimumScale, heightLimit).layout;
}

AttributedString fitText(const AttributedString& text, const QRectF& frame, double minimumScale)
{
    return fittedLayout(text, frame, minimumScale)->text();
}

} // namespace vesperon::SlideRenderer
