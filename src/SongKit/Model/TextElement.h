#pragma once

#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>
#include <SongKit/Model/SongTypes.h>
#include <SongKit/Text/StyledRun.h>
#include <SongKit/Text/TextStroke.h>
#include <SongKit/Text/TextStyle.h>
#include <SongKit/Values/VerticalAlignment.h>

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

class AttributedString;
struct TextTemplate;

// A text box on a slide: its text as styled runs, its box, shadow and outline.
// Shared object: every holder sees every change; found by identity.
class TextElement {
public:
    // The text outline.
    using Stroke = TextStroke;

    TextElement(QString uuid, RVRect3D frame, VerticalAlignment verticalAlignment, double opacity, bool useAllCaps,
                bool adjustsHeightToFit, std::optional<RVShadow> shadow, std::optional<Stroke> stroke,
                QList<StyledRun> runs);

    // The texts of all runs, concatenated.
    QString plainText() const;
    // The style of the first run whose text is not blank; else of the first run;
    // else TextStyle::fallback().
    TextStyle style() const;

    bool isPlacedByHand() const { return placedByHand.value_or(false); }
    // Writing false leaves placedByHand absent, never false.
    void setPlacedByHand(bool placed);
    bool keepsItsPlace() const { return isPlacedByHand() || captionScale.has_value(); }
    // The template as this box follows it: with a captionScale and a template
    // fontSize, a copy whose fontSize is multiplied by the scale; otherwise the
    // template unchanged.
    TextTemplate templateAdapting(const TextTemplate& textTemplate) const;

    // The runs become exactly one run of the given text, in the box's style.
    void setPlainText(const QString& text);

    QString uuid;
    RVRect3D frame;
    VerticalAlignment verticalAlignment = VerticalAlignment::middle;
    double opacity = 1;
    bool useAllCaps = false;
    bool adjustsHeightToFit = false;
    std::optional<RVShadow> shadow;
    std::optional<Stroke> stroke;
    QList<StyledRun> runs;
    std::optional<bool> placedByHand;
    std::optional<double> captionScale;

    // Every field, uuid included; the frame's z too, though the song file
    // does not keep it.
    bool operator==(const TextElement&) const = default;

    // ---- Styling: shadow and outline switches, whole-box style setters, the
    // text as attributed string and the font queries. Each setter writes the
    // same value into the style of every run; a box without runs gets none.

    // True when the box has a shadow. Switching on gives RVShadow::standard
    // unless a shadow is already there; switching off removes it.
    bool drawsShadow() const { return shadow.has_value(); }
    void setDrawsShadow(bool on);
    // True when the box has an outline. Switching on gives width 2 in opaque
    // black unless an outline is already there.
    bool drawsStroke() const { return stroke.has_value(); }
    void setDrawsStroke(bool on);
    // The outline's colour; none without outline. Setting a colour makes an
    // outline (width 2 when there was none); setting none changes nothing.
    std::optional<RVColor> strokeColor() const;
    void setStrokeColor(const std::optional<RVColor>& color);
    // The outline's width; 0 without outline. Setting any width makes an
    // outline (opaque black when there was none).
    double strokeWidth() const { return stroke ? stroke->width : 0; }
    void setStrokeWidth(double width);
    void setShadow(bool enabled, double radius, const RVColor& color, const QSizeF& offset);
    void setStroke(bool enabled, double width, const RVColor& colour);

    // False, and nothing changed, for the empty name; the font need not be installed.
    bool setFontName(const QString& name);
    // Only sizes above 0 are taken.
    void setPointSize(double size);
    void setTextColor(const RVColor& color);
    void setAlignment(int alignment);
    void setLineHeightMultiple(double multiple);
    void setLineSpacing(double spacing);
    void setTracking(double tracking);
    // Multiplies size, line spacing and tracking of every run, for factors
    // above 0 that differ from 1 by more than 0.001; others change nothing.
    void scaleFontSizes(double factor);

    // The runs as attributed text, each run's text with its style's
    // attributes; built anew on every call. Shadow and outline are not part of it.
    AttributedString attributedText() const;
    void setAttributedText(const AttributedString& text);
    // The styled runs of attributed text, neighbouring stretches of equal style merged.
    static QList<StyledRun> runsOf(const AttributedString& text);

    TextStyle visibleStyle() const { return style(); }
    // The font of the first run that is not blank (else of the first run);
    // none without runs.
    std::optional<QString> primaryFontName() const;
    QSet<QString> declaredFontNames() const;
};

} // namespace vesperon
