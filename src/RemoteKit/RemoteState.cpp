/*
 * Turns the live controller's state into the snapshots a remote client draws, and writes them as
 * JSON. RemoteState::make reads the controller without changing it, collects texts, indices and
 * flags, and gives each slide and output picture a token hashed from the inputs listed for it. The
 * token functions share revisionHash, so equal inputs give equal tokens and a changed input gives
 * a different one, barring a hash collision. The two toJson methods work from the filled structs
 * alone and need no controller.
 */
#include "RemoteState.h"

#include <LiveKit/LiveController.h>
#include <Platform/Json/JsonWriter.h>
#include <ServiceKit/Control/MonitorRules.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>

namespace vesperon {
namespace {

// Used by make when no document is open, so a size is there to hash in either case.
const QSizeF defaultDocumentSize(1920, 1080);

// Order counts: the same pictures in another sequence give another string, and so another token. A
// slide without pictures gives an empty string.
QString picturePaths(const Slide& slide)
{
    QStringList paths;
    for (const PicturePtr& picture : slide.pictures())
        paths.append(picture->url.toLocalFile());
    return paths.join(u',');
}

// An absent text leaves out the key as well as the value, so a reader tests for the key and not
// for null. A text that is present but empty is still written.
void optionalText(JsonWriter& writer, std::string_view key, const std::optional<QString>& text)
{
    if (!text)
        return;
    writer.key(key);
    writer.value(*text);
}

// A panel with neither image nor text still becomes an empty object, so its key in the stage JSON
// has a value to go with it.
void writePanel(JsonWriter& writer, const RemoteStage::Panel& panel)
{
    writer.beginObject();
    optionalText(writer, "image", panel.image);
    optionalText(writer, "text", panel.text);
    writer.endObject();
}

} // namespace

QString RemoteState::revisionHash(const QStringList& texts)
{
    quint64 hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    // The multiplication wraps modulo 2^64, which is well defined for an unsigned type and part of
    // the hash.
    for (const QString& text : texts) {
        for (char byte : text.toUtf8())
            mix(static_cast<unsigned char>(byte));
        // 0xFF never occurs in UTF-8, so it marks where a text ends: {"ab", "c"} and {"a", "bc"}
        // hash differently. An empty text still adds this byte and so keeps its place in the list.
        mix(0xff);
    }
    return QString::number(hash, 16);
}

QString RemoteState::sizeText(const QSizeF& size)
{
    auto number = [](double value) {
        std::string text;
        if (!JsonWriter::appendNumber(text, value))
            return QStringLiteral("nan");
        // A whole number gets a fraction, 1920 becoming "1920.0"; text that already has a point or
        // an exponent stays as it is.
        if (text.find_first_of(".eE") == std::string::npos)
            text += ".0";
        return QString::fromStdString(text);
    };
    return number(size.width()) + u'x' + number(size.height());
}

// The leading l keeps these tokens apart from the p tokens of screenRevision, even for equal
// hashes. A slide missing from edits counts as 0, and going from 0 to 1 changes the token even if
// text and pictures read the same.
QString RemoteState::slideRevision(const Slide& slide, const QString& itemPath, quint64 generation,
                                   const SlideEdits& edits, const QSizeF& documentSize)
{
    const QString background = slide.background ? slide.background->url.toLocalFile() : QString();
    return u'l' +
           revisionHash({itemPath, slide.uuid, QString::number(edits.value(slide.uuid)), QString::number(generation),
                         sizeText(documentSize), slide.combinedText(), background, picturePaths(slide)});
}

QString RemoteState::screenRevision(const OutputState& state, quint64 generation, const SlideEdits& edits)
{
    QStringList texts{QString::number(generation), sizeText(state.documentSize)};
    // Black ends the list early, so a slide or media change beneath it leaves the token alone. The
    // generation and the document size still count.
    if (state.isBlack) {
        texts.append(QStringLiteral("black"));
        return u'p' + revisionHash(texts);
    }
    // A missing cue adds "-" rather than nothing, so a file used as background does not hash like
    // the same file used as foreground.
    for (const std::optional<MediaCue>& cue : {state.backgroundMedia, state.foregroundMedia})
        texts.append(cue ? cue->url.toLocalFile() + u'|' + Fits::table.word(cue->fit) : QStringLiteral("-"));
    // Clearing drops the slide from the token but not the media cues added above.
    if (!state.isCleared && state.slide) {
        const Slide& slide = *state.slide;
        texts << slide.uuid << QString::number(edits.value(slide.uuid)) << slide.combinedText() << picturePaths(slide);
    }
    return u'p' + revisionHash(texts);
}

std::optional<OutputState> RemoteState::previewOutput(const LiveController& live)
{
    if (live.outputMode() == LiveController::OutputMode::direct) {
        const SlidePtr next = live.nextSlide();
        if (!next)
            return std::nullopt;
        // Starts from a copy of the live state, so the background media and document size carry
        // over to the next slide. Black and cleared must be reset, or screenRevision would leave
        // that slide out of the token.
        OutputState state = live.state();
        state.slide = next;
        state.nextSlide = nullptr;
        state.isBlack = false;
        state.isCleared = false;
        state.foregroundMedia = std::nullopt;
        state.showsCapture = false;
        state.showsWebPage = false;
        return state;
    }
    OutputState state = live.previewState();
    if (const std::optional<ClockState>& staged = live.stagedClock()) {
        state.clock = *staged;
        // A staged countdown takes the place of the slides; a staged clock without one leaves the
        // previewed slide standing.
        if (staged->showsCountdown) {
            state.slide = nullptr;
            state.nextSlide = nullptr;
        }
    }
    return state;
}

RemoteState RemoteState::make(const LiveController& live, const SlideEdits& edits)
{
    RemoteState remote;
    const LibraryItemPtr item = live.openItem();
    QString itemPath;
    if (item) {
        remote.title = item->info.title;
        itemPath = item->info.url.toLocalFile();
    }
    const SongPtr song = live.openDocument();
    const QSizeF documentSize = song ? song->authoredSize : defaultDocumentSize;
    const quint64 generation = live.thumbnailGeneration();
    const QList<LiveController::OpenSlide>& slides = live.openSlides();
    remote.slides.reserve(slides.size());
    // The index sent out is the position in openSlides(). Each entry must hold a slide, as it is
    // dereferenced unchecked, while a missing group becomes an empty name.
    for (int index = 0; index < slides.size(); ++index) {
        const LiveController::OpenSlide& entry = slides[index];
        remote.slides.append({index, entry.group ? entry.group->name : QString(), entry.slide->combinedText(),
                              slideRevision(*entry.slide, itemPath, generation, edits, documentSize)});
    }
    const bool previewProgram = live.outputMode() == LiveController::OutputMode::previewProgram;
    remote.live = live.liveIndex();
    // Stays unset in direct mode, so toJson leaves the key out.
    if (previewProgram)
        remote.preview = live.previewIndex();
    // Taken whether or not the output is black or cleared; those states travel as flags of their
    // own.
    if (live.state().slide)
        remote.current = live.state().slide->combinedText();
    const SlidePtr next = live.nextSlide();
    if (next)
        remote.next = next->combinedText();
    remote.black = live.isBlack();
    remote.cleared = live.isCleared();
    remote.locked = live.isOutputLocked();
    remote.mode = previewProgram ? QStringLiteral("previewProgram") : QStringLiteral("direct");
    remote.programImage = screenRevision(live.state(), generation, edits);
    if (const std::optional<OutputState> preview = previewOutput(live))
        remote.previewImage = screenRevision(*preview, generation, edits);
    remote.previewLabel = previewProgram ? QStringLiteral("프리뷰") : QStringLiteral("다음");
    // In direct mode the second pane is active as long as a next slide exists; in the other mode
    // it takes something staged.
    remote.previewActive = previewProgram ? live.hasStaged() : bool(next);
    remote.webPageFailure = MonitorRules::webPageFailureText(live.webPageFailure());
    return remote;
}

// Keys go out in the order of these calls, so a new field belongs at its alphabetical place to
// keep them sorted.
QByteArray RemoteState::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("black");
    writer.value(black);
    writer.key("cleared");
    writer.value(cleared);
    optionalText(writer, "current", current);
    // Tests whether an index is set, not its value, so slide 0 is written too.
    if (live) {
        writer.key("live");
        writer.value(*live);
    }
    writer.key("locked");
    writer.value(locked);
    writer.key("mode");
    writer.value(mode);
    optionalText(writer, "next", next);
    if (preview) {
        writer.key("preview");
        writer.value(*preview);
    }
    writer.key("previewActive");
    writer.value(previewActive);
    optionalText(writer, "previewImage", previewImage);
    writer.key("previewLabel");
    writer.value(previewLabel);
    writer.key("programImage");
    writer.value(programImage);
    writer.key("slides");
    writer.beginArray();
    for (const SlideEntry& slide : slides) {
        writer.beginObject();
        writer.key("group");
        writer.value(slide.group);
        writer.key("image");
        writer.value(slide.image);
        writer.key("index");
        writer.value(slide.index);
        writer.key("text");
        writer.value(slide.text);
        writer.endObject();
    }
    writer.endArray();
    optionalText(writer, "title", title);
    optionalText(writer, "webPageFailure", webPageFailure);
    writer.endObject();
    return writer.take();
}

// Follows the same sorted order, down to h, kind, w, x, y within a widget. Of the top-level keys,
// countdown alone can be missing.
QByteArray RemoteStage::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("clock");
    writer.value(clock);
    writer.key("columns");
    writer.value(columns);
    optionalText(writer, "countdown", countdown);
    writer.key("current");
    writePanel(writer, current);
    writer.key("layout");
    writer.value(layout);
    writer.key("message");
    writer.value(message);
    writer.key("next");
    writePanel(writer, next);
    writer.key("notes");
    writer.value(notes);
    writer.key("rows");
    writer.value(rows);
    writer.key("tone");
    writer.value(tone);
    writer.key("widgets");
    writer.beginArray();
    for (const Widget& widget : widgets) {
        writer.beginObject();
        writer.key("h");
        writer.value(widget.h);
        writer.key("kind");
        writer.value(widget.kind);
        writer.key("w");
        writer.value(widget.w);
        writer.key("x");
        writer.value(widget.x);
        writer.key("y");
        writer.value(widget.y);
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    return writer.take();
}

} // namespace vesperon
