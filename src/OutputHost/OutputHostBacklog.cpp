#include "OutputHostBacklog.h"

#include <QHash>

#include <algorithm>
#include <bitset>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesperon {

using namespace OutputHostProtocol;

namespace {

// The rule.
//
// A command may set a subject: the picture, one display's window, all
// displays at once, the share window, the broadcast window, NDI, the web
// page, a prewarmed address, or one of the settings (crossfade, theme, logo,
// broadcast style, seek position, mute, volume, fit, measuring, sound device,
// snapshotting, page reload, still sizes). An earlier command is dropped for a
// later one of its subject when both hold:
//
// 1. The later one replaces it. A setting replaces a setting. An ending (a
//    display removed, a window hidden, NDI stopped, the page unloaded, all
//    displays removed) replaces a setting and an ending; a setting never
//    replaces an ending: the host skips a configuration, page or window it
//    already has, so a window closed and opened again with its settings
//    unchanged must really close, or it would stay as it was (its medium
//    paused, the share window where it was moved). Removing all displays
//    replaces every earlier command about any display, and only a later
//    removal of all replaces it.
//
// 2. No command between them acts on the subject:
//    - pause, resume, restart, seek, mute, volume and fit act on the media on
//      air, which the picture put there and which play on every audience
//      display and in the share window: they keep the picture, every display
//      command and the share window before them. The picture does not act on
//      mute, volume or fit in turn: a picture that keeps the medium carries
//      the operator's mute, volume and fit in its cue.
//    - a prewarm decodes stills at the sizes the mirror last gave: it keeps
//      the still sizes before it.
//    - step and grab (test mode) look at everything: nothing before them goes.
//    - a command not named here counts as looking at everything, so that a new
//      kind of command keeps the order around it until it is placed here.
//    Pings, quit and the capture picker act on no subject: the watchdog pings
//    a stalled host all along, and must not hold back the pictures meanwhile.
//    Theme, logo, crossfade and the other settings are acted on by nothing:
//    what a picture shows of them lasts only while it fades in.
//
// Commands without a subject (pause, resume, restart, pings, quit, the
// capture picker, step, grab) are never dropped. A dropped picture's media
// never play, as if the operator had moved on before the host looked.

enum class Topic : quint8 {
    picture,
    display,
    allDisplays,
    shareWindow,
    broadcastWindow,
    ndi,
    webPage,
    prewarm,
    crossfade,
    theme,
    logo,
    broadcastStyle,
    seek,
    muted,
    volume,
    fit,
    measuresPlayback,
    audioDevice,
    webPageSnapshotting,
    reloadWebPage,
    stillViewerSizes,
    count,
};

using Topics = std::bitset<std::size_t(Topic::count)>;

// What a later command of the subject does to an earlier one: in this order,
// so that a later effect replaces every earlier one of at most its strength.
enum class Effect : quint8 { sets, ends };

struct Subject {
    Topic topic = Topic::picture;
    quint64 key = 0;
    auto operator<=>(const Subject&) const = default;
};

struct Role {
    std::optional<Subject> subject;
    Effect effect = Effect::sets;
    Topics reads;
};

template <typename T, typename... Ts> constexpr bool isOneOf = (std::is_same_v<T, Ts> || ...);

Topics topics(std::initializer_list<Topic> list)
{
    Topics set;
    for (const Topic topic : list)
        set.set(std::size_t(topic));
    return set;
}

// What the media on air depend on.
Topics mediaOnAir()
{
    return topics({Topic::picture, Topic::display, Topic::allDisplays, Topic::shareWindow});
}

Role setting(Topic topic, quint64 key = 0)
{
    return Role{Subject{topic, key}, Effect::sets, {}};
}

Role ending(Topic topic, quint64 key = 0)
{
    return Role{Subject{topic, key}, Effect::ends, {}};
}

Role roleOf(const Command& command)
{
    return std::visit(
        [](const auto& message) -> Role {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, ApplyCommand>) {
                return setting(Topic::picture);
            } else if constexpr (std::is_same_v<T, ConfigureCommand>) {
                return setting(Topic::display, message.configuration.displayID);
            } else if constexpr (std::is_same_v<T, RemoveOutputCommand>) {
                return ending(Topic::display, message.displayID);
            } else if constexpr (std::is_same_v<T, RemoveAllOutputsCommand>) {
                return ending(Topic::allDisplays);
            } else if constexpr (std::is_same_v<T, ShareWindowCommand>) {
                return message.theme ? setting(Topic::shareWindow) : ending(Topic::shareWindow);
            } else if constexpr (std::is_same_v<T, BroadcastWindowCommand>) {
                return message.style ? setting(Topic::broadcastWindow) : ending(Topic::broadcastWindow);
            } else if constexpr (std::is_same_v<T, StartNDICommand>) {
                return setting(Topic::ndi);
            } else if constexpr (std::is_same_v<T, StopNDICommand>) {
                return ending(Topic::ndi);
            } else if constexpr (std::is_same_v<T, WebPageCommand>) {
                return message.url ? setting(Topic::webPage) : ending(Topic::webPage);
            } else if constexpr (std::is_same_v<T, PrewarmCommand>) {
                Role role = setting(Topic::prewarm, qHash(message.url));
                role.reads = topics({Topic::stillViewerSizes});
                return role;
            } else if constexpr (std::is_same_v<T, CrossfadeCommand>) {
                return setting(Topic::crossfade);
            } else if constexpr (std::is_same_v<T, ThemeCommand>) {
                return setting(Topic::theme);
            } else if constexpr (std::is_same_v<T, LogoCommand>) {
                return setting(Topic::logo);
            } else if constexpr (std::is_same_v<T, BroadcastStyleCommand>) {
                return setting(Topic::broadcastStyle);
            } else if constexpr (isOneOf<T, SeekCommand, MutedCommand, VolumeCommand, FitCommand>) {
                const Topic topic = std::is_same_v<T, SeekCommand>     ? Topic::seek
                                    : std::is_same_v<T, MutedCommand>  ? Topic::muted
                                    : std::is_same_v<T, VolumeCommand> ? Topic::volume
                                                                       : Topic::fit;
                Role role = setting(topic);
                role.reads = mediaOnAir();
                return role;
            } else if constexpr (std::is_same_v<T, TransportCommand>) {
                return Role{std::nullopt, Effect::sets, mediaOnAir()};
            } else if constexpr (std::is_same_v<T, MeasuresPlaybackCommand>) {
                return setting(Topic::measuresPlayback);
            } else if constexpr (std::is_same_v<T, AudioDeviceCommand>) {
                return setting(Topic::audioDevice);
            } else if constexpr (std::is_same_v<T, WebPageSnapshottingCommand>) {
                return setting(Topic::webPageSnapshotting);
            } else if constexpr (std::is_same_v<T, ReloadWebPageCommand>) {
                return setting(Topic::reloadWebPage);
            } else if constexpr (std::is_same_v<T, StillViewerSizesCommand>) {
                return setting(Topic::stillViewerSizes);
            } else if constexpr (isOneOf<T, PingCommand, QuitCommand>) {
                return Role{};
            } else {
                // Step, grab, and whatever is not placed above.
                return Role{std::nullopt, Effect::sets, Topics().set()};
            }
        },
        command);
}

} // namespace

void OutputHostBacklog::push(Command command, QByteArray bytes)
{
    const bool hasSubject = roleOf(command).subject.has_value();
    m_bytes += bytes.size();
    m_entries.push_back({std::move(command), std::move(bytes)});
    // A command without a subject replaces nothing and frees nothing.
    if (hasSubject && m_entries.size() > 1)
        coalesce();
}

OutputHostBacklog::Entry OutputHostBacklog::takeFirst()
{
    Entry first = std::move(m_entries.front());
    m_entries.pop_front();
    m_bytes -= first.bytes.size();
    return first;
}

void OutputHostBacklog::keepOnly(const std::function<bool(const Command&)>& keep)
{
    std::deque<Entry> kept;
    m_bytes = 0;
    for (Entry& entry : m_entries) {
        if (!keep(entry.command))
            continue;
        m_bytes += entry.bytes.size();
        kept.push_back(std::move(entry));
    }
    m_entries = std::move(kept);
}

void OutputHostBacklog::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

void OutputHostBacklog::coalesce()
{
    // From the newest back: for each subject, the strongest effect of a kept
    // later command with nothing acting on the subject since. A dropped
    // command acts on nothing, so what it held back may go too, in the same
    // pass: the backlog never holds a command this rule would drop.
    std::map<Subject, Effect> replaced;
    const auto replacedBy = [&replaced](const Subject& subject) -> std::optional<Effect> {
        std::optional<Effect> strongest;
        if (const auto found = replaced.find(subject); found != replaced.end())
            strongest = found->second;
        if (subject.topic == Topic::display && replaced.contains(Subject{Topic::allDisplays, 0}))
            strongest = Effect::ends;
        return strongest;
    };
    std::vector<bool> drop(m_entries.size(), false);
    for (std::size_t index = m_entries.size(); index-- > 0;) {
        const Role role = roleOf(m_entries[index].command);
        if (role.subject) {
            const std::optional<Effect> later = replacedBy(*role.subject);
            if (later && role.effect <= *later) {
                drop[index] = true;
                continue;
            }
            Effect& strongest = replaced.try_emplace(*role.subject, role.effect).first->second;
            strongest = std::max(strongest, role.effect);
        }
        if (role.reads.any())
            std::erase_if(replaced,
                          [&role](const auto& entry) { return role.reads.test(std::size_t(entry.first.topic)); });
    }
    std::deque<Entry> kept;
    m_bytes = 0;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (drop[index])
            continue;
        m_bytes += m_entries[index].bytes.size();
        kept.push_back(std::move(m_entries[index]));
    }
    m_entries = std::move(kept);
}

} // namespace vesperon
