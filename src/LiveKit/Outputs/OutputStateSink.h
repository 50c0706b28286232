#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace vesperon {

struct OutputState;
struct SlideTheme;

// Where the on-air picture goes: every output view takes the state the live
// controller hands out, drawn with its theme and crossfade. The live
// controller is the only caller. Main thread only.
class OutputStateSink {
public:
    virtual ~OutputStateSink() = default;

    // The one path of the on-air picture: every open output takes it.
    // animated: audience views, share view and mirror crossfade to it.
    virtual void apply(const OutputState& state, bool animated) = 0;
    // The pictures applied from now on are the operator's choice. Until this
    // is said, outputs that still show a picture an earlier run of the program
    // left on them (a restarted program adopted them) keep it up through
    // every picture the program applies while it puts back what it had (a
    // recovered session, a display change); the operator's first one replaces
    // it. Outputs that kept nothing ignore it.
    virtual void operatorTakesOver() {}
    // The outputs show such a picture now (and keep it until the operator's
    // first one). Outputs that never adopt one answer false.
    virtual bool showsEarlierPicture() const { return false; }
    // Crossfade length of the audience outputs, in seconds.
    virtual void setCrossfadeDuration(double seconds) = 0;
    // How every audience output and the share view draw slides from now on.
    virtual void setTheme(const SlideTheme& theme) = 0;
    // The picture the audience views show while the state asks for the logo;
    // none keeps the logo hidden.
    virtual void setLogo(const std::optional<QImage>& image) = 0;

    // What the outputs cannot show of the pictures applied, as a line for the
    // operator (a slide too large to hand over, shown without some of its
    // parts); an empty text once a picture reaches them whole again. Every
    // other part of such a picture, and every picture after it, still reaches
    // them. Raised during apply(); outputs that show every picture whole never raise it.
    std::function<void(const QString& message)> onPictureRefused;
    // The outputs have begun to show a picture an earlier run left
    // (showsEarlierPicture() turned true). Main thread.
    std::function<void()> onEarlierPictureShown;
};

} // namespace vesperon
