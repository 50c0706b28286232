/*
 * Turns the values that pass between the program and the output host into bytes and back. Writers
 * and readers come in pairs that visit the same fields in the same order with the same bounds, as
 * the reader takes each field by its position. A value the wire cannot carry makes the writer
 * throw an unencodable error, while a reader reports bad input through its Reader's fail. Slides
 * get gentler treatment: one that cannot be stored or is too large is sent reduced, with a warning
 * in the log, and refused only if that fails too. The slides read last are remembered per thread,
 * so that repeated states need not decode them again.
 */
#include "OutputWire.h"

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SongCodec.h>

#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vesperon::OutputWire {

namespace {

Q_LOGGING_CATEGORY(lcWire, "vesperon.outputhost.wire")

// Far beyond any countdown, well inside what QDateTime holds.
constexpr qint64 maxDateMilliseconds = 8'640'000'000'000'000;

// Being noreturn, it can end a function that has a result, as in cutBytes, without a return after
// it.
[[noreturn]] void unencodable(const QString& what)
{
    throw Error(Error::Kind::unencodable, what);
}

// Finds out by encoding the whole slide and throwing the bytes away, so each question costs a full
// encoding. Only an EncodingError counts as no; anything else thrown goes on to the caller.
bool encodes(const Slide& slide)
{
    try {
        SongCodec::encode(slide);
        return true;
    } catch (const SongCodec::EncodingError&) {
        return false;
    }
}

// The slide with every part the stored form can hold: its texts and identity
// always, its background colour and media when they can be stored, and each
// element that can be stored on its own.
QByteArray standInBytes(const Slide& slide, const QString& why)
{
    // Starts without elements, so that the first two checks concern only the slide's own fields
    // and no element can be blamed on the background.
    Slide standIn(slide.uuid, slide.label, slide.notes, slide.hotKey, slide.isEnabled, slide.backgroundColor,
                  slide.background, {});
    QStringList dropped;
    if (!encodes(standIn)) {
        standIn.backgroundColor = RVColor::black;
        dropped << QStringLiteral("background colour");
    }
    // Asked again with the colour already black, so a failure at this point no longer comes from
    // the colour.
    if (!encodes(standIn)) {
        standIn.background.reset();
        dropped << QStringLiteral("background media");
    }
    // Each element is tried on top of those already kept, so a bad one costs only itself and the
    // rest keep their order: of A, B and C with B not storable, A and C are sent. The slide is
    // encoded once for each element, growing as it goes.
    for (const SlideElement& element : slide.elements) {
        standIn.elements.append(element);
        if (!encodes(standIn)) {
            standIn.elements.removeLast();
            dropped << QStringLiteral("element ") + element.uuid();
        }
    }
    qCWarning(lcWire).noquote() << "Vesperon: slide" << slide.uuid << "cannot be stored (" + why + "); sent without"
                                << dropped.join(QStringLiteral(", "));
    // This can still fail, since the identity, label, notes and hot key are never left out above.
    // The slide is then refused.
    try {
        return SongCodec::encode(standIn);
    } catch (const SongCodec::EncodingError& error) {
        unencodable(QStringLiteral("slide %1: %2").arg(slide.uuid, error.description()));
    }
}

// What a slide is cut to, mildest first: without its shapes and pictures (the
// words stay), then also without its notes, then with nothing but its
// identity and background. A step that would leave out nothing is skipped.
struct StandIn {
    std::shared_ptr<const Slide> slide;
    // Points to a string literal, so it needs no owner and outlives the list. It completes the
    // log's "sent without".
    const char* without;
};
QList<StandIn> standInsOf(const Slide& slide)
{
    QList<SlideElement> textBoxes;
    for (const SlideElement& element : slide.elements)
        if (element.kind() == SlideElement::Kind::text)
            textBoxes.append(element);
    QList<StandIn> standIns;
    if (textBoxes.size() < slide.elements.size())
        standIns.append(
            {std::make_shared<const Slide>(slide.uuid, slide.label, slide.notes, slide.hotKey, slide.isEnabled,
                                           slide.backgroundColor, slide.background, textBoxes),
             "its shapes and pictures"});
    if (!slide.notes.isEmpty())
        standIns.append(
            {std::make_shared<const Slide>(slide.uuid, slide.label, QString(), slide.hotKey, slide.isEnabled,
                                           slide.backgroundColor, slide.background, textBoxes),
             "its shapes, pictures and notes"});
    standIns.append({std::make_shared<const Slide>(slide.uuid, QString(), QString(), QString(), slide.isEnabled,
                                                   slide.backgroundColor, slide.background, QList<SlideElement>{}),
                     "anything but its background"});
    return standIns;
}

// The stored form of a slide beyond the bound, made small enough by leaving
// out what the audience can best do without (standInsOf): each step costs an
// encoding of up to the whole slide.
QByteArray cutBytes(const Slide& slide, qsizetype size)
{
    for (const StandIn& standIn : standInsOf(slide)) {
        QByteArray bytes = slideBytes(*standIn.slide);
        if (bytes.size() > OutputHostProtocol::maxSlideBytes)
            continue;
        qCWarning(lcWire).noquote() << "Vesperon: slide" << slide.uuid << "takes" << size << "bytes, beyond"
                                    << OutputHostProtocol::maxSlideBytes << "; sent without" << standIn.without;
        return bytes;
    }
    unencodable(QStringLiteral("slide %1 of %2 bytes, even without its elements").arg(slide.uuid).arg(size));
}

} // namespace

// ---- Qt values ----

void write(Writer& out, const QUrl& url)
{
    // An empty address is let through and travels as empty text, although QUrl calls it invalid
    // too; only one that has content and is invalid is refused.
    if (!url.isEmpty() && !url.isValid())
        unencodable(QStringLiteral("an invalid address"));
    // Fully encoded, a space goes as %20, which the strict parsing in readURL accepts where a bare
    // space would be refused.
    out.text(url.toString(QUrl::FullyEncoded), OutputHostProtocol::maxURLBytes, "an address");
}

QUrl readURL(Reader& in)
{
    const QString text = in.text(OutputHostProtocol::maxURLBytes, "an address");
    // Must come before the validity check: an empty QUrl is not valid, so the absence of an
    // address would otherwise be taken for a broken one.
    if (text.isEmpty())
        return QUrl();
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        in.fail(QStringLiteral("an invalid address"));
    return url;
}

// Layout: width and height in 16 bits each, a format byte, then the rows from the top without
// gaps. A picture of 2 x 3 takes 5 bytes of header and 24 of pixels; a null picture is the header
// alone, 0 x 0 with Format_Invalid.
void write(Writer& out, const QImage& image)
{
    if (image.isNull()) {
        out.u16(0);
        out.u16(0);
        out.u8(quint8(QImage::Format_Invalid));
        return;
    }
    // Checked before the casts to 16 bits below, which would wrap: a width of 65,540 would go out
    // as 4.
    if (image.width() > OutputHostProtocol::maxImageWidth || image.height() > OutputHostProtocol::maxImageHeight)
        unencodable(QStringLiteral("a picture of %1 x %2").arg(image.width()).arg(image.height()));
    // One format on the wire, whatever the picture came in, gives every pixel 4 bytes and leaves
    // the reader a single case to handle.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.u16(quint16(pixels.width()));
    out.u16(quint16(pixels.height()));
    out.u8(quint8(QImage::Format_ARGB32_Premultiplied));
    const qsizetype row = qsizetype(pixels.width()) * 4;
    out.bytes().reserve(out.bytes().size() + row * pixels.height());
    // Goes line by line and takes only the pixel bytes of each, so the stride of the QImage does
    // not matter to the wire.
    for (int y = 0; y < pixels.height(); ++y)
        out.raw(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
}

QImage readImage(Reader& in)
{
    const int width = in.u16();
    const int height = in.u16();
    const quint8 format = in.u8();
    // All three values must agree for a null picture. A header of 0 x 5, or 0 x 0 with the pixel
    // format, falls through to the checks below and fails.
    if (width == 0 && height == 0 && format == quint8(QImage::Format_Invalid))
        return QImage();
    if (format != quint8(QImage::Format_ARGB32_Premultiplied))
        in.fail(QStringLiteral("a picture in format %1").arg(format));
    // Has to come before the sizes are multiplied and the bytes taken, as it keeps the product
    // within the picture bounds. At 640 x 2 a row is 2,560 bytes and 5,120 are taken.
    if (width < 1 || height < 1 || width > OutputHostProtocol::maxImageWidth ||
        height > OutputHostProtocol::maxImageHeight)
        in.fail(QStringLiteral("a picture of %1 x %2").arg(width).arg(height));
    const qsizetype row = qsizetype(width) * 4;
    // Taken before the picture is made, so a short frame allocates nothing.
    const char* pixels = in.take(row * height);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        in.fail(QStringLiteral("no memory for a picture of %1 x %2").arg(width).arg(height));
    // The rows arrive packed, but the new picture may have a stride of its own, so each is copied
    // to where its scan line begins.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + row * y, size_t(row));
    return image;
}

// The RFC 4122 form is 16 bytes in a fixed order, the same on every machine. A null identifier
// goes as 16 zeros and reads back as null.
void write(Writer& out, const QUuid& id)
{
    out.raw(id.toRfc4122().constData(), 16);
}

QUuid readUuid(Reader& in)
{
    return QUuid::fromRfc4122(QByteArrayView(in.take(16), 16));
}

// Both sides must be set: a default QSizeF is -1 by -1, which lies outside the range given here.
void write(Writer& out, const QSizeF& size)
{
    out.real(size.width(), 0, maxMagnitude, "a width");
    out.real(size.height(), 0, maxMagnitude, "a height");
}

QSizeF readSize(Reader& in)
{
    // The width is read in a statement of its own because C++ leaves the order of constructor
    // arguments open; with both reads inside the call, width and height could change places.
    const double width = in.real(0, maxMagnitude, "a width");
    return QSizeF(width, in.real(0, maxMagnitude, "a height"));
}

// Only the instant travels, not the time zone: noon at two hours ahead of UTC comes back as 10:00
// UTC. An invalid date has no instant and is refused, so a date that may be missing goes through
// writeOptional.
void write(Writer& out, const QDateTime& date)
{
    if (!date.isValid())
        unencodable(QStringLiteral("an invalid date"));
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    if (milliseconds < -maxDateMilliseconds || milliseconds > maxDateMilliseconds)
        unencodable(QStringLiteral("a date of %1 ms").arg(milliseconds));
    out.i64(milliseconds);
}

QDateTime readDate(Reader& in)
{
    const qint64 milliseconds = in.i64();
    // The same limits as on the writing side, both ends included, so whatever the writer lets
    // through is accepted here.
    if (milliseconds < -maxDateMilliseconds || milliseconds > maxDateMilliseconds)
        in.fail(QStringLiteral("a date of %1 ms").arg(milliseconds));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// ---- The program's values ----

void write(Writer& out, const RVColor& color)
{
    out.number(color.red, "red");
    out.number(color.green, "green");
    out.number(color.blue, "blue");
    out.number(color.alpha, "alpha");
}

RVColor readColor(Reader& in)
{
    RVColor color;
    color.red = in.number("red");
    color.green = in.number("green");
    color.blue = in.number("blue");
    color.alpha = in.number("alpha");
    return color;
}

void write(Writer& out, const MediaCue& cue)
{
    write(out, cue.url);
    out.enumeration(cue.kind);
    out.flag(cue.isMuted);
    out.number(cue.volume, "a volume");
    out.enumeration(cue.endBehavior);
    out.enumeration(cue.fit);
}

// Each enumeration is read against a named enumerator, so a value added to Kind, EndBehavior or
// Fit has to be considered here as well as in its type.
MediaCue readMediaCue(Reader& in)
{
    MediaCue cue;
    cue.url = readURL(in);
    cue.kind = in.enumeration(MediaCue::Kind::audio, "a media kind");
    cue.isMuted = in.flag();
    cue.volume = in.number("a volume");
    cue.endBehavior = in.enumeration(MediaCue::EndBehavior::black, "an end behaviour");
    cue.fit = in.enumeration(MediaCue::Fit::actualSize, "a fit");
    return cue;
}

void write(Writer& out, const ClockState& clock)
{
    out.flag(clock.showsClock);
    out.flag(clock.uses24Hour);
    out.flag(clock.showsSeconds);
    out.enumeration(clock.clockCorner);
    out.flag(clock.showsCountdown);
    writeOptional(out, clock.countdownTarget);
    // Written out by hand as a flag and then the value, the form readOptional takes apart, because
    // the value has to be adjusted on its way.
    out.flag(clock.pausedRemaining.has_value());
    if (clock.pausedRemaining) {
        // The clock shows a remainder that is not a number as 0, so 0 draws the same.
        const double remaining = std::isnan(*clock.pausedRemaining) ? 0.0 : *clock.pausedRemaining;
        out.number(remaining, "a paused remainder");
    }
    out.enumeration(clock.countdownCorner);
    out.enumeration(clock.zeroBehavior);
    // Also by hand, since the text needs its bound and its name for errors.
    out.flag(clock.countdownLabel.has_value());
    if (clock.countdownLabel)
        out.text(*clock.countdownLabel, OutputHostProtocol::maxTextBytes, "a countdown label");
    out.number(clock.scale, "a clock scale");
    write(out, clock.color);
    out.flag(clock.drawsShadow);
}

ClockState readClockState(Reader& in)
{
    ClockState clock;
    clock.showsClock = in.flag();
    clock.uses24Hour = in.flag();
    clock.showsSeconds = in.flag();
    clock.clockCorner = in.enumeration(ClockState::Corner::bottomRight, "a clock corner");
    clock.showsCountdown = in.flag();
    clock.countdownTarget = readOptional(in, readDate);
    // readOptional calls what it is given with the reader alone, so the lambda supplies the name
    // that number wants; the label below does likewise with its bound.
    clock.pausedRemaining = readOptional(in, [](Reader& fields) { return fields.number("a paused remainder"); });
    clock.countdownCorner = in.enumeration(ClockState::Corner::bottomRight, "a countdown corner");
    clock.zeroBehavior = in.enumeration(ClockState::ZeroBehavior::countUp, "a zero behaviour");
    clock.countdownLabel = readOptional(
        in, [](Reader& fields) { return fields.text(OutputHostProtocol::maxTextBytes, "a countdown label"); });
    clock.scale = in.number("a clock scale");
    clock.color = readColor(in);
    clock.drawsShadow = in.flag();
    return clock;
}

void write(Writer& out, const MessageState& message)
{
    // The text goes even when the notice is not visible, so a hidden notice arrives complete.
    out.text(message.text, OutputHostProtocol::maxTextBytes, "a notice");
    out.enumeration(message.style);
    out.flag(message.isVisible);
    out.enumeration(message.destination);
}

MessageState readMessageState(Reader& in)
{
    MessageState message;
    message.text = in.text(OutputHostProtocol::maxTextBytes, "a notice");
    message.style = in.enumeration(MessageState::Style::lowerThird, "a notice style");
    message.isVisible = in.flag();
    message.destination = in.enumeration(MessageState::Destination::both, "a notice destination");
    return message;
}

void write(Writer& out, const TextTemplate& textTemplate)
{
    QByteArray json;
    // A template travels as its own JSON. If that cannot be made, the failure becomes an
    // unencodable error naming the template, so callers see the same error as for other values.
    try {
        json = textTemplate.toJson();
    } catch (const vesperon::Error& error) {
        unencodable(QStringLiteral("text template %1: %2").arg(textTemplate.name, error.description()));
    }
    out.blob(json, OutputHostProtocol::maxTextBytes, "a text template");
}

TextTemplate readTextTemplate(Reader& in)
{
    const QByteArray json = in.blob(OutputHostProtocol::maxTextBytes, "a text template");
    try {
        return TextTemplate::fromJson(json);
    } catch (const vesperon::Error& error) {
        // Nothing is returned after this, so the function depends on fail not returning. readSlide
        // counts on it too, or it would remember a null slide.
        in.fail(QStringLiteral("a text template that does not read: ") + error.description());
    }
}

void write(Writer& out, const SlideTheme& theme)
{
    out.flag(theme.showsBackground);
    out.flag(theme.autoFit);
    out.number(theme.minimumAutoFitScale, "a minimum fitting scale");
    out.number(theme.safeAreaInset, "a safe area inset");
    writeOptional(out, theme.textTemplate);
    write(out, theme.fallbackBackgroundColor);
}

SlideTheme readSlideTheme(Reader& in)
{
    // Just a starting point: the fields read below replace its values, and a member of SlideTheme
    // that is not read here would keep sanctuary's.
    SlideTheme theme = SlideTheme::sanctuary();
    theme.showsBackground = in.flag();
    theme.autoFit = in.flag();
    theme.minimumAutoFitScale = in.number("a minimum fitting scale");
    theme.safeAreaInset = in.number("a safe area inset");
    theme.textTemplate = readOptional(in, readTextTemplate);
    theme.fallbackBackgroundColor = readColor(in);
    return theme;
}

void write(Writer& out, const BroadcastStyle& style)
{
    out.enumeration(style.key);
    out.enumeration(style.position);
    out.enumeration(style.size);
}

BroadcastStyle readBroadcastStyle(Reader& in)
{
    BroadcastStyle style;
    style.key = in.enumeration(BroadcastStyle::Key::transparent, "a broadcast key");
    style.position = in.enumeration(BroadcastStyle::Position::center, "a broadcast position");
    style.size = in.enumeration(BroadcastStyle::Size::large, "a broadcast size");
    return style;
}

void write(Writer& out, const StageLayout& layout)
{
    write(out, layout.id);
    out.text(layout.name, OutputHostProtocol::maxTextBytes, "a stage layout name");
    // Refused before anything of the list is written, and before the count is cast to 32 bits.
    if (layout.widgets.size() > OutputHostProtocol::maxListCount)
        unencodable(QStringLiteral("a stage layout of %1 widgets").arg(layout.widgets.size()));
    out.u32(quint32(layout.widgets.size()));
    for (const StageLayout::Widget& widget : layout.widgets) {
        write(out, widget.id);
        // Frames travel as they are: every computation on them is done in 64 bits.
        out.i32(widget.frame.column);
        out.i32(widget.frame.row);
        out.i32(widget.frame.width);
        out.i32(widget.frame.height);
        // The kind goes as its stored text and not as an enumeration, so one that the reading side
        // does not know still arrives unchanged.
        out.text(widget.storedKind, maxNameBytes, "a stage widget kind");
    }
}

StageLayout readStageLayout(Reader& in)
{
    StageLayout layout;
    layout.id = readUuid(in);
    layout.name = in.text(OutputHostProtocol::maxTextBytes, "a stage layout name");
    // The sum is the least a widget takes, 36 bytes: 16 for its identifier, four frame numbers of
    // 4, and 4 for a kind with empty text. It has to follow any change to the widget's fields. The
    // count is checked before it is used to reserve memory.
    const qsizetype widgets = in.count(OutputHostProtocol::maxListCount, 16 + 4 * 4 + 4, "a stage layout");
    layout.widgets.reserve(widgets);
    for (qsizetype index = 0; index < widgets; ++index) {
        StageLayout::Widget widget;
        widget.id = readUuid(in);
        widget.frame.column = in.i32();
        widget.frame.row = in.i32();
        widget.frame.width = in.i32();
        widget.frame.height = in.i32();
        widget.storedKind = in.text(maxNameBytes, "a stage widget kind");
        layout.widgets.append(widget);
    }
    return layout;
}

// Nested values are written in place, so a field added to the theme, say, moves everything behind
// it, from isEnabled to the picture layout. Writer and reader have to change together, in both
// processes.
void write(Writer& out, const OutputConfiguration& configuration)
{
    out.u32(configuration.displayID);
    write(out, configuration.theme);
    out.flag(configuration.isEnabled);
    out.enumeration(configuration.role);
    write(out, configuration.broadcastStyle);
    write(out, configuration.stageLayout);
    writeOptional(out, configuration.stagePictureLayout);
}

OutputConfiguration readOutputConfiguration(Reader& in)
{
    OutputConfiguration configuration;
    // Display identifiers are hashes of the screen's names: every 32-bit value is one.
    configuration.displayID = in.u32();
    configuration.theme = readSlideTheme(in);
    configuration.isEnabled = in.flag();
    configuration.role = in.enumeration(OutputRole::broadcast, "an output role");
    configuration.broadcastStyle = readBroadcastStyle(in);
    configuration.stageLayout = readStageLayout(in);
    configuration.stagePictureLayout = readOptional(in, readStageLayout);
    return configuration;
}

void write(Writer& out, const AvailableScreen& screen)
{
    out.u32(screen.id);
    out.text(screen.name, OutputHostProtocol::maxTextBytes, "a screen name");
    write(out, screen.size);
}

AvailableScreen readAvailableScreen(Reader& in)
{
    AvailableScreen screen;
    screen.id = in.u32();
    screen.name = in.text(OutputHostProtocol::maxTextBytes, "a screen name");
    screen.size = readSize(in);
    return screen;
}

void write(Writer& out, const NDIError& error)
{
    out.enumeration(error.kind());
    out.text(error.detail(), OutputHostProtocol::maxTextBytes, "an NDI error's detail");
}

// An NDIError is rebuilt through its named functions, one for each kind, and only one of them
// takes a detail.
NDIError readNDIError(Reader& in)
{
    const NDIError::Kind kind = in.enumeration(NDIError::Kind::senderFailed, "an NDI error");
    QString detail = in.text(OutputHostProtocol::maxTextBytes, "an NDI error's detail");
    // Without a default case, compilers can warn here when a kind is added. The two kinds that
    // break out share the check below.
    switch (kind) {
    case NDIError::Kind::runtimeUnusable:
        return NDIError::runtimeUnusable(std::move(detail));
    case NDIError::Kind::runtimeMissing:
    case NDIError::Kind::senderFailed:
        break;
    }
    // Only an unusable runtime says why.
    if (!detail.isEmpty())
        in.fail(QStringLiteral("an NDI error with a detail it does not carry"));
    // runtimeUnusable has returned above, so only two kinds are left to tell apart.
    return kind == NDIError::Kind::runtimeMissing ? NDIError::runtimeMissing() : NDIError::senderFailed();
}

void write(Writer& out, const PlaybackReading& reading)
{
    out.real(reading.framesPerSecond, 0, maxMagnitude, "frames per second");
    out.real(reading.displayPerSecond, 0, maxMagnitude, "refreshes per second");
    out.real(reading.nominalFrameRate, 0, maxMagnitude, "a frame rate");
    out.flag(reading.isPlaying);
}

PlaybackReading readPlaybackReading(Reader& in)
{
    PlaybackReading reading;
    reading.framesPerSecond = in.real(0, maxMagnitude, "frames per second");
    reading.displayPerSecond = in.real(0, maxMagnitude, "refreshes per second");
    reading.nominalFrameRate = in.real(0, maxMagnitude, "a frame rate");
    reading.isPlaying = in.flag();
    return reading;
}

// Each value is bounded on its own; nothing here asks that the time lie within the duration.
void write(Writer& out, const OutputTransport::PlaybackPosition& position)
{
    out.real(position.currentSeconds, 0, OutputHostProtocol::maxSeconds, "a playback time");
    out.real(position.durationSeconds, 0, OutputHostProtocol::maxSeconds, "a duration");
}

OutputTransport::PlaybackPosition readPlaybackPosition(Reader& in)
{
    OutputTransport::PlaybackPosition position;
    position.currentSeconds = in.real(0, OutputHostProtocol::maxSeconds, "a playback time");
    position.durationSeconds = in.real(0, OutputHostProtocol::maxSeconds, "a duration");
    return position;
}

QByteArray slideBytes(const Slide& slide)
{
    try {
        return SongCodec::encode(slide);
    } catch (const SongCodec::EncodingError& error) {
        return standInBytes(slide, error.path());
    }
}

std::shared_ptr<const Slide> cutSlide(const Slide& slide, int steps)
{
    const QList<StandIn> standIns = standInsOf(slide);
    const StandIn& standIn = standIns.at(std::clamp<qsizetype>(steps, 1, standIns.size()) - 1);
    qCWarning(lcWire).noquote() << "Vesperon: slide" << slide.uuid << "sent without" << standIn.without;
    return standIn.slide;
}

// A missing slide is a single false flag. Otherwise the flag is followed by the stored form, cut
// first if it is beyond the bound.
void write(Writer& out, const std::shared_ptr<const Slide>& slide)
{
    out.flag(slide != nullptr);
    if (!slide)
        return;
    QByteArray bytes = slideBytes(*slide);
    if (bytes.size() > OutputHostProtocol::maxSlideBytes) {
        bytes = cutBytes(*slide, bytes.size());
        // Noted only after cutBytes has succeeded, and only for a cut made for size; a slide
        // reduced because parts could not be stored is not noted.
        out.noteCutSlide(slide->uuid);
    }
    out.blob(bytes, OutputHostProtocol::maxSlideBytes, "a slide");
}

std::shared_ptr<const Slide> readSlide(Reader& in)
{
    if (!in.flag())
        return nullptr;
    const QByteArray bytes = in.blob(OutputHostProtocol::maxSlideBytes, "a slide");
    // The slides read last on this thread, the latest first, with the stored
    // form each was read from. Every state carries the slide on air and the
    // next one: black, clear, a notice and each word of a caption carry the
    // same two, and the slide that goes on air was the next one before. A
    // large slide, read once, does not hold up the host's thread again with
    // every one of them; its object is shared as the states' slides are,
    // never changed.
    struct Remembered {
        QByteArray bytes;
        std::shared_ptr<const Slide> slide;
    };
    // One pair for each thread, shared by every Reader used on it, so no lock is needed.
    thread_local std::array<Remembered, 2> remembered;
    // Compares the whole stored form, so an edited slide with the same identifier is decoded anew.
    // Unused slots are ruled out by their null slide; their empty bytes would otherwise match an
    // empty blob.
    const auto found = std::find_if(remembered.begin(), remembered.end(),
                                    [&bytes](const Remembered& slide) { return slide.slide && slide.bytes == bytes; });
    if (found != remembered.end()) {
        // Brings the hit to the front and keeps the order of the others: with A and B remembered,
        // a hit on B gives B, A.
        std::rotate(remembered.begin(), found, found + 1);
        return remembered.front().slide;
    }
    std::shared_ptr<const Slide> slide;
    try {
        slide = SongCodec::decodeSlide(bytes);
    } catch (const vesperon::Error& error) {
        in.fail(QStringLiteral("a slide that does not read: ") + error.description());
    }
    // The slot used longest ago comes to the front and is overwritten: with A and B remembered,
    // reading C gives first B, A and then C, A. This happens only after decoding, so a slide that
    // fails to read pushes nothing out.
    std::rotate(remembered.begin(), remembered.end() - 1, remembered.end());
    remembered.front() = Remembered{bytes, slide};
    return slide;
}

void write(Writer& out, const OutputState& state)
{
    write(out, state.slide);
    write(out, state.documentSize);
    write(out, state.nextSlide);
    writeOptional(out, state.backgroundMedia);
    writeOptional(out, state.foregroundMedia);
    out.flag(state.showsCapture);
    out.flag(state.showsWebPage);
    out.flag(state.isBlack);
    out.flag(state.isCleared);
    out.flag(state.showsLogo);
    write(out, state.clock);
    write(out, state.message);
    out.text(state.liveCaption, OutputHostProtocol::maxTextBytes, "a caption");
    out.enumeration(state.captionPriority);
    out.flag(state.captionsOnAudience);
    out.u64(state.logoGeneration);
}

// The slide on air is read before the next one, which suits the two remembered slots. After a
// state with A and B they hold B, A; when B goes on air with C next, B is found at once and only C
// is decoded.
OutputState readOutputState(Reader& in)
{
    OutputState state;
    state.slide = readSlide(in);
    state.documentSize = readSize(in);
    state.nextSlide = readSlide(in);
    state.backgroundMedia = readOptional(in, readMediaCue);
    state.foregroundMedia = readOptional(in, readMediaCue);
    state.showsCapture = in.flag();
    state.showsWebPage = in.flag();
    state.isBlack = in.flag();
    state.isCleared = in.flag();
    state.showsLogo = in.flag();
    state.clock = readClockState(in);
    state.message = readMessageState(in);
    state.liveCaption = in.text(OutputHostProtocol::maxTextBytes, "a caption");
    state.captionPriority = in.enumeration(CaptionPriority::caption, "a caption priority");
    state.captionsOnAudience = in.flag();
    state.logoGeneration = in.u64();
    return state;
}

} // namespace vesperon::OutputWire
