// The commands waiting for a slow output host: a command that a later one
// makes pointless goes, unless something between them acts on it, and what
// stays keeps the order it was made in. Sequences are written in a compact
// notation, one command per comma ("apply A, pause, apply B").
#include <OutputHost/OutputHostBacklog.h>

#include <QTest>

using namespace vesperon;
using namespace vesperon::OutputHostProtocol;

namespace {

// Only the display and the role are set, the two things wordOf prints of a configuration; the
// other fields keep their defaults.
OutputConfiguration configurationOf(quint32 displayID, OutputRole role)
{
    OutputConfiguration configuration;
    configuration.displayID = displayID;
    configuration.role = role;
    return configuration;
}

// The caption is what identifies a picture here: wordOf reads it back from the state, so "apply A"
// comes out as "apply A". It also names the media file, so two pictures with different captions
// play different media.
OutputState pictureOf(const QString& caption)
{
    OutputState state;
    state.liveCaption = caption;
    // Every picture plays a looping background, so the transport has something to act on.
    state.backgroundMedia = MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/m/%1.webm").arg(caption)));
    return state;
}

BroadcastStyle keyed()
{
    return BroadcastStyle{BroadcastStyle::Key::black, BroadcastStyle::Position::center, BroadcastStyle::Size::large};
}

// "apply A", "configure 2 stage", "volume 0.5", "pause", ...
Command commandOf(const QString& word)
{
    // The split is at every single space, so a word must not begin with one; backlogOf sees to
    // that by splitting at the comma and the space together.
    const QStringList parts = word.split(QLatin1Char(' '));
    const QString& verb = parts.first();
    // A verb without an argument gets an empty string here. A number that is left out therefore
    // reads as 0 and is not reported.
    const QString argument = parts.size() > 1 ? parts.at(1) : QString();
    if (verb == QLatin1String("apply"))
        return ApplyCommand{1, pictureOf(argument), true};
    // The mere presence of a third part makes the display a stage: "configure 2" is an audience
    // display, "configure 2 stage" a stage one.
    if (verb == QLatin1String("configure"))
        return ConfigureCommand{
            configurationOf(argument.toUInt(), parts.size() > 2 ? OutputRole::stage : OutputRole::audience)};
    if (verb == QLatin1String("remove"))
        return RemoveOutputCommand{argument.toUInt()};
    if (verb == QLatin1String("removeAll"))
        return RemoveAllOutputsCommand{};
    if (verb == QLatin1String("pause"))
        return TransportCommand{TransportCommand::Action::pause};
    if (verb == QLatin1String("restart"))
        return TransportCommand{TransportCommand::Action::restart};
    if (verb == QLatin1String("seek"))
        return SeekCommand{argument.toDouble()};
    if (verb == QLatin1String("mute"))
        return MutedCommand{true};
    if (verb == QLatin1String("volume"))
        return VolumeCommand{argument.toDouble()};
    if (verb == QLatin1String("crossfade"))
        return CrossfadeCommand{argument.toDouble()};
    if (verb == QLatin1String("theme"))
        return ThemeCommand{SlideTheme::sanctuary()};
    // Showing and hiding the share window are one command type, told apart by whether it carries a
    // theme. The page commands below work the same way with their address.
    if (verb == QLatin1String("share"))
        return ShareWindowCommand{SlideTheme::sanctuary()};
    if (verb == QLatin1String("unshare"))
        return ShareWindowCommand{};
    if (verb == QLatin1String("startNDI"))
        return StartNDICommand{1, keyed()};
    if (verb == QLatin1String("stopNDI"))
        return StopNDICommand{};
    if (verb == QLatin1String("page"))
        return WebPageCommand{QUrl(QStringLiteral("https://example.org/"))};
    if (verb == QLatin1String("unpage"))
        return WebPageCommand{};
    // The argument becomes a file name under /m/, which wordOf takes off again with fileName():
    // "a.png" is sent as /m/a.png and printed as "a.png".
    if (verb == QLatin1String("prewarm"))
        return PrewarmCommand{QUrl::fromLocalFile(QStringLiteral("/m/") + argument)};
    if (verb == QLatin1String("sizes"))
        return StillViewerSizesCommand{{argument.toDouble()}};
    if (verb == QLatin1String("ping"))
        return PingCommand{argument.toUInt()};
    if (verb == QLatin1String("grab"))
        return GrabCommand{1, 2};
    // A misspelt word ends the whole run, so a typing error in a row can't pass as some other
    // command. As qFatal does not return, no value is needed after it.
    qFatal("no such command in the notation: %s", qPrintable(word));
}

// The inverse of commandOf for the words the tests use, so that results can be compared as text. A
// new verb needs a branch in both functions. Details the notation has no word for, such as the
// theme or the NDI style, are not printed and so not compared by it.
QString wordOf(const Command& command)
{
    return std::visit(
        [](const auto& message) -> QString {
            using T = std::decay_t<decltype(message)>;
            // The branches must be if constexpr: each reads fields that only its own command type
            // has, so the others must not be compiled for that type.
            if constexpr (std::is_same_v<T, ApplyCommand>)
                return QStringLiteral("apply ") + message.state.liveCaption;
            else if constexpr (std::is_same_v<T, ConfigureCommand>)
                return QStringLiteral("configure %1").arg(message.configuration.displayID) +
                       (message.configuration.role == OutputRole::stage ? QStringLiteral(" stage") : QString());
            else if constexpr (std::is_same_v<T, RemoveOutputCommand>)
                return QStringLiteral("remove %1").arg(message.displayID);
            else if constexpr (std::is_same_v<T, RemoveAllOutputsCommand>)
                return QStringLiteral("removeAll");
            else if constexpr (std::is_same_v<T, TransportCommand>)
                return message.action == TransportCommand::Action::pause ? QStringLiteral("pause")
                                                                         : QStringLiteral("restart");
            else if constexpr (std::is_same_v<T, SeekCommand>)
                return QStringLiteral("seek %1").arg(message.seconds);
            else if constexpr (std::is_same_v<T, MutedCommand>)
                return QStringLiteral("mute");
            else if constexpr (std::is_same_v<T, VolumeCommand>)
                return QStringLiteral("volume %1").arg(message.volume);
            else if constexpr (std::is_same_v<T, CrossfadeCommand>)
                return QStringLiteral("crossfade %1").arg(message.seconds);
            else if constexpr (std::is_same_v<T, ThemeCommand>)
                return QStringLiteral("theme");
            else if constexpr (std::is_same_v<T, ShareWindowCommand>)
                return message.theme ? QStringLiteral("share") : QStringLiteral("unshare");
            else if constexpr (std::is_same_v<T, StartNDICommand>)
                return QStringLiteral("startNDI");
            else if constexpr (std::is_same_v<T, StopNDICommand>)
                return QStringLiteral("stopNDI");
            else if constexpr (std::is_same_v<T, WebPageCommand>)
                return message.url ? QStringLiteral("page") : QStringLiteral("unpage");
            else if constexpr (std::is_same_v<T, PrewarmCommand>)
                return QStringLiteral("prewarm ") + message.url.fileName();
            else if constexpr (std::is_same_v<T, StillViewerSizesCommand>)
                return QStringLiteral("sizes %1").arg(message.pixelSizes.value(0));
            else if constexpr (std::is_same_v<T, PingCommand>)
                return QStringLiteral("ping %1").arg(message.serial);
            else if constexpr (std::is_same_v<T, GrabCommand>)
                return QStringLiteral("grab");
            else
                return QString::fromLatin1(name(Command(message)));
        },
        command);
}

// Writes the backlog from the oldest entry to the newest with the separator backlogOf splits at,
// so an expected result can be written like the sequence that made it.
QString remaining(const OutputHostBacklog& backlog)
{
    QStringList words;
    for (const OutputHostBacklog::Entry& entry : backlog.entries())
        words.append(wordOf(entry.command));
    return words.join(QStringLiteral(", "));
}

OutputHostBacklog backlogOf(const QString& sequence)
{
    OutputHostBacklog backlog;
    for (const QString& word : sequence.split(QStringLiteral(", "))) {
        const Command command = commandOf(word);
        // The backlog is handed the encoded bytes together with the command; the tests later
        // encode each kept command again to check that the two still belong together.
        backlog.push(command, encode(command));
    }
    return backlog;
}

} // namespace

class TestOutputHostBacklog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows by the name of the test with _data added, and runs the test once for
    // each row. Renaming one means renaming both.
    void keepsWhatLaterCommandsDependOn_data()
    {
        // The column names must match the variable names in QFETCH below.
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("left");

        // The picture and the media it put on air.
        QTest::newRow("a pause between pictures") << "apply A, pause, apply B"
                                                  << "apply A, pause, apply B";
        // Nothing acts on A or B before the next picture comes, so only the last one is left.
        QTest::newRow("pictures alone") << "apply A, apply B, apply C"
                                        << "apply C";
        // A theme does not hold the picture before it, unlike the pause above; it stays itself, as
        // no later theme replaces it.
        QTest::newRow("a setting between pictures") << "apply A, theme, apply B"
                                                    << "theme, apply B";
        // A mute holds A just as a pause does, while the volume in the rows below does not.
        QTest::newRow("a mute between pictures") << "apply A, mute, apply B"
                                                 << "apply A, mute, apply B";
        QTest::newRow("a restart between pictures") << "apply A, restart, apply B, restart"
                                                    << "apply A, restart, apply B, restart";
        QTest::newRow("volume around a picture") << "volume 0.2, apply A, volume 0.5"
                                                 << "apply A, volume 0.5";
        // Neither kind holds the other: each picture replaces the one before it across a volume,
        // and each volume the one before it across a picture.
        QTest::newRow("volume and pictures in turn") << "apply A, volume 0.1, apply B, volume 0.2, apply C, volume 0.3"
                                                     << "apply C, volume 0.3";
        // A seek does not hold its picture either: A and seek 10 both go, whereas a restart in the
        // same place keeps both.
        QTest::newRow("seeks with pictures") << "apply A, seek 10, apply B, seek 20"
                                             << "apply B, seek 20";
        QTest::newRow("a crossfade around a picture") << "crossfade 1, apply A, crossfade 2"
                                                      << "apply A, crossfade 2";

        // Displays: the media play on every audience display.
        QTest::newRow("a pause on a display that changes") << "configure 2, pause, configure 2 stage"
                                                           << "configure 2, pause, configure 2 stage";
        // The removal stays although its configure is gone, since display 2 may have been
        // configured by a command that has already been taken from the backlog.
        QTest::newRow("configured, then removed") << "configure 2, remove 2"
                                                  << "remove 2";
        QTest::newRow("removed, then configured") << "remove 2, configure 2"
                                                  << "remove 2, configure 2";
        // Each configure goes when the next removal comes, and each removal gives way to the next
        // one. The last removal stays in front of the last configure, which does not replace it.
        QTest::newRow("on and off again") << "configure 2, remove 2, configure 2, remove 2, configure 2"
                                          << "remove 2, configure 2";
        // What survives is the later command in its own place, not the new content in the old
        // place: display 2 now comes after display 3.
        QTest::newRow("other displays stay") << "configure 2, configure 3, configure 2 stage"
                                             << "configure 3, configure 2 stage";
        // The configures of 2 and 3 and the single removal all go, whichever display they name.
        // The configure of 3 made afterwards is not touched.
        QTest::newRow("remove all replaces each display")
            << "configure 2, configure 3, remove 2, removeAll, configure 3"
            << "removeAll, configure 3";
        QTest::newRow("remove all twice") << "removeAll, configure 2, removeAll"
                                          << "removeAll";
        // The pause acts on the media of display 2 while it is still there, so the configure
        // before it has to reach the host first.
        QTest::newRow("a pause before remove all") << "configure 2, pause, removeAll"
                                                   << "configure 2, pause, removeAll";
        QTest::newRow("a pause before the share window goes") << "share, pause, unshare"
                                                              << "share, pause, unshare";

        // Windows and pages that close and open again.
        QTest::newRow("share shown twice") << "share, share"
                                           << "share";
        // As with displays, the hiding stays before the last showing, so a window that is already
        // open is closed first and then opened anew.
        QTest::newRow("share shown, hidden, shown") << "share, unshare, share"
                                                    << "unshare, share";
        QTest::newRow("NDI started, stopped, started") << "startNDI, stopNDI, startNDI"
                                                       << "stopNDI, startNDI";
        QTest::newRow("page loaded, unloaded, loaded") << "page, unpage, page"
                                                       << "unpage, page";

        // Commands that act on nothing, or on everything.
        QTest::newRow("pings between pictures") << "apply A, ping 1, apply B, ping 2"
                                                << "ping 1, apply B, ping 2";
        // Both themes and both pictures stay, though without the grab the later ones would replace
        // the earlier.
        QTest::newRow("a grab sees everything before it") << "apply A, theme, grab, apply B, theme"
                                                          << "apply A, theme, grab, apply B, theme";
        // The prewarm depends on the sizes in force when it is reached, so 300 may not give way to
        // 450 across it.
        QTest::newRow("a prewarm keeps the sizes before it") << "sizes 300, prewarm a.png, sizes 450"
                                                             << "sizes 300, prewarm a.png, sizes 450";
        // Only the same address replaces: the first a.png goes, b.png stays, and the second a.png
        // keeps its later place.
        QTest::newRow("one prewarm per address") << "prewarm a.png, prewarm b.png, prewarm a.png"
                                                 << "prewarm b.png, prewarm a.png";
    }
    void keepsWhatLaterCommandsDependOn()
    {
        QFETCH(QString, made);
        QFETCH(QString, left);
        const OutputHostBacklog backlog = backlogOf(made);
        QCOMPARE(remaining(backlog), left);
        // The count of bytes stands for exactly what is left.
        qint64 bytes = 0;
        // Comparing the bytes as well as the words shows that dropping entries never leaves a
        // command with the bytes of another. It relies on encode giving the same bytes for the
        // same command.
        for (const OutputHostBacklog::Entry& entry : backlog.entries()) {
            QCOMPARE(entry.bytes, encode(entry.command));
            bytes += entry.bytes.size();
        }
        QCOMPARE(backlog.bytes(), bytes);
    }

    // A pause after every picture keeps every picture (each pause acts on
    // its own), while the volumes between them, which no later command acts
    // on, leave only the last: the backlog grows only by what must stay.
    void pausesKeepTheirPicturesAndNothingElse()
    {
        OutputHostBacklog backlog;
        for (int i = 0; i < 500; ++i) {
            // Each element is wrapped in Command because the braced list needs one common type to
            // loop over.
            for (const Command& command :
                 {Command(ApplyCommand{quint64(i), pictureOf(QString::number(i)), true}),
                  Command(TransportCommand{TransportCommand::Action::pause}), Command(VolumeCommand{i / 500.0})})
                backlog.push(command, encode(command));
        }
        // 500 pictures, 500 pauses and the one last volume make 1001.
        QCOMPARE(backlog.size(), 1001);
        for (int i = 0; i < 500; ++i) {
            // With the volumes gone, each round leaves two entries, so picture 3 is at index 6 and
            // its pause at index 7.
            QCOMPARE(wordOf(backlog.entries()[std::size_t(2 * i)].command), QStringLiteral("apply %1").arg(i));
            QCOMPARE(wordOf(backlog.entries()[std::size_t(2 * i + 1)].command), QStringLiteral("pause"));
        }
        // The last round has i = 499, and 499 / 500.0 is 0.998.
        QCOMPARE(wordOf(backlog.entries().back().command), QStringLiteral("volume 0.998"));
    }

    // Follows the byte count through each way entries leave other than being replaced: taken from
    // the front, filtered out and cleared.
    void takesInOrderAndKeepsOnlyWhatIsAsked()
    {
        // The pause holds A, so all five commands are still there when the first is taken.
        OutputHostBacklog backlog = backlogOf(QStringLiteral("apply A, ping 1, pause, ping 2, apply B"));
        const OutputHostBacklog::Entry first = backlog.takeFirst();
        QCOMPARE(wordOf(first.command), QStringLiteral("apply A"));
        // The count must fall by the picture taken. Doubling the size of one ping stands for both,
        // which holds as long as serials 1 and 2 encode to the same length.
        QCOMPARE(backlog.bytes(), encode(PingCommand{1}).size() * 2 +
                                      encode(commandOf(QStringLiteral("pause"))).size() +
                                      encode(commandOf(QStringLiteral("apply B"))).size());
        // The predicate names what stays, not what goes; the pings left keep their order although
        // the commands between them are gone.
        backlog.keepOnly([](const Command& command) { return std::holds_alternative<PingCommand>(command); });
        QCOMPARE(remaining(backlog), QStringLiteral("ping 1, ping 2"));
        QCOMPARE(backlog.bytes(), encode(PingCommand{1}).size() * 2);
        backlog.clear();
        QVERIFY(backlog.isEmpty());
        QCOMPARE(backlog.bytes(), qint64(0));
    }
};

// The tests run without a GUI application. As the test class is declared in a source file, its moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestOutputHostBacklog)
#include "tst_OutputHostBacklog.moc"
