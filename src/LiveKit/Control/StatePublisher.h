#pragma once

#include <RenderKit/Outputs/OutputState.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesperon {

class CaptureAndPage;
class ClockAndNotice;
class LiveCaptionSink;
class LiveChanges;
class MediaOnAir;
class OutputStateSink;
struct SlideTheme;

// Builds the on-air record from the live controller's fields and the parts it
// composes, and sends it: to the outputs' picture port first, then to every
// subscriber, all holding the very same record.
//
// Guarantees: each publish makes a fresh record that is never changed
// afterwards, so a holder may keep it, or hand it to another thread, as long
// as it likes; a subscriber whose context object has gone is told nothing.
// The picture port's look (crossfade, theme, logo) goes through here too, so
// that a new logo reaches views that draw from the record alone.
// A part of the live controller, on the main thread.
class StatePublisher {
public:
    // What the live controller itself holds on air besides the slides.
    struct OnAir {
        bool isBlack = false;
        bool isCleared = false;
        bool showsLogo = false;
    };
    // The parts whose fields the record carries.
    struct Parts {
        const MediaOnAir& media;
        const CaptureAndPage& captureAndPage;
        const ClockAndNotice& clockAndNotice;
        const LiveCaptionSink& caption;
    };
    using Subscriber = std::function<void(const std::shared_ptr<const OutputState>& state, bool animated)>;

    StatePublisher(OutputStateSink& picture, LiveChanges& changes, Parts parts);
    ~StatePublisher();
    StatePublisher(const StatePublisher&) = delete;
    StatePublisher& operator=(const StatePublisher&) = delete;

    // The picture last handed to the outputs, with the slides set since.
    const OutputState& state() const { return m_state; }
    // The record every subscriber received last.
    const std::shared_ptr<const OutputState>& published() const { return m_published; }
    // What the outputs said they cannot show of the pictures sent (the
    // picture port's onPictureRefused); empty while they show them whole.
    // A change is a change of the state group.
    const QString& pictureRefusal() const { return m_pictureRefusal; }
    // Told after the outputs at every publish, with the published record.
    // The subscription ends when the context object goes away.
    void subscribe(QObject* context, Subscriber subscriber);

    // The slide on air and the one after it; sent with the next publish.
    void setSlides(std::shared_ptr<const Slide> slide, std::shared_ptr<const Slide> next);
    void setDocumentSize(const QSizeF& size);

    // Copies the fields on air into the state and sends a fresh record.
    void publish(const OnAir& onAir, bool animated);

    void setCrossfadeDuration(double seconds);
    void setTheme(const SlideTheme& theme);
    // The picture goes to the outputs now; the record names a new logo
    // generation from the next publish on.
    void setLogo(const std::optional<QImage>& image);

private:
    struct Subscription {
        QPointer<QObject> context;
        Subscriber subscriber;
    };

    OutputStateSink& m_picture;
    LiveChanges& m_changes;
    Parts m_parts;
    OutputState m_state;
    std::shared_ptr<const OutputState> m_published;
    std::vector<Subscription> m_subscriptions;
    quint64 m_logoGeneration = 0;
    QString m_pictureRefusal;
};

} // namespace vesperon
