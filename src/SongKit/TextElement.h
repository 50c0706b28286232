#pragma once

#include <SongKit/RVColor.h>
#include <SongKit/RVRect3D.h>
#include <SongKit/RVShadow.h>
#include <SongKit/SongTypes.h>
#include <SongKit/StyledRun.h>
#include <SongKit/TextStyle.h>
#include <SongKit/VerticalAlignment.h>

#include <QList>
#include <QString>

#include <optional>

namespace vesperon {

// A text box on a slide: its text as styled runs, its box, shadow and outline.
// Shared object: every holder sees every change; found by identity.
class TextElement {
public:
    // The text outline.
    struct Stroke {
        double width = 0;
        RVColor color;

        bool operator==(const Stroke&) const = default;
    };

    TextElement(QString uuid, RVRect3D frame, VerticalAlignment verticalAlignment, double opacity,
                bool useAllCaps, bool adjustsHeightToFit, std::optional<RVShadow> shadow,
                std::optional<Stroke> stroke, QList<StyledRun> runs);

    // The texts of all runs, concatenated.
    QString plainText() const;
    // The style of the first run whose text is not blank; else of the first run;
    // else TextStyle::fallback().
    TextStyle style() const;

    bool isPlacedByHand() const { return placedByHand.value_or(false); }
    // Writing false leaves placedByHand absent, never false.
    void setPlacedByHand(bool placed);
    bool keepsItsPlace() const { return isPlacedByHand() || captionScale.has_value(); }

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
};

} // namespace vesperon
