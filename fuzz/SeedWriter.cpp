// Writes the fuzz targets' seed corpora with the project's own writers, so
// that every seed is a well-formed file of its kind to mutate from.
// Usage: fuzz_seed_writer <fuzz/seeds>
#include <LiveKit/Editor/SlideClipboard.h>
#include <MediaKit/Audio/AudioDetails.h>
#include <MediaKit/MediaBin/MediaPlaylists.h>
#include <MediaKit/MediaBin/MediaSettings.h>
#include <OutputHost/OutputHostProtocol.h>
#include <OutputKit/WebPages/WebPageProtocol.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Json/JsonWriter.h>
#include <RenderKit/Stage/StageLayout.h>
#include <ServiceKit/Session/SessionStore.h>
#include <ServiceKit/Keys/ShortcutStore.h>
#include <SongKit/Authoring/SongBuilder.h>
#include <SongKit/Model/GroupPreset.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>
#include <SongKit/Pro7Fixtures.h>
#include <SongKit/ProPresenter/Pro6Document.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/LyricSplitter.h>
#include <SongKit/Text/RTFCodec.h>

#include <QDir>
#include <QGuiApplication>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace vesperon;

namespace {

// The folder that receives the seeds, without a closing slash, because seed() adds the slash
// itself. It stays empty until main() fills it from the command line, so no seed function may run
// before that.
QString root;

// Each fuzz target has a folder of its own name below root, created here on first use; mkpath()
// also accepts a folder that exists, so many seeds can share a target. The name must be unique
// within its target, or the later seed takes the place of the earlier one. With root "seeds",
// target "RTF" and name "written-1.rtf" the file is seeds/RTF/written-1.rtf.
void seed(const QString& target, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(root + QLatin1Char('/') + target);
    FileIO::writeAtomically(root + QLatin1Char('/') + target + QLatin1Char('/') + name, bytes);
}

// Shared lyrics for the song, document, lyric, clipboard and output host seeds, so a change here
// alters all of them. The four blocks each open with another form of header: a Korean number, a
// Korean word, an English name with a number, and a name in brackets. The last line adds accented
// Latin letters. Line ends are plain \n; the CRLF seed is made by replacing them and would double
// any \r already here.
const QString hymn = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n내 마음 속에 그리어 볼 때\n"
                                    "하늘의 별 울려 퍼지는 뇌성\n주님의 권능 우주에 찼네\n\n"
                                    "후렴\n주님의 높고 위대하심을\n내 영혼이 찬양하네\n\n"
                                    "Verse 2\nO Lord my God, when I in awesome wonder\n"
                                    "Consider all the worlds thy hands have made\n\n[Bridge]\nCafé, naïve, Größe\n");

// One look for every built song and document, so those seeds differ by their lyrics, size and
// splitter rather than by style. The values are given by position and must follow the order that
// Style declares.
Pro6DocumentBuilder::Style style()
{
    return Pro6DocumentBuilder::Style{QStringLiteral("Noto Sans CJK KR"), 72, RVColor{1, 1, 1, 1},
                                      TextTemplate::Alignment::center, true};
}

// Builds a document with fixed title, category, splitter and layout; callers vary just the lyrics
// and the slide size.
Pro6DocumentPtr document(const QString& lyrics, const QSizeF& size)
{
    return Pro6DocumentBuilder::makeDocument(QStringLiteral("주 하나님 지으신 모든 세계"), QStringLiteral("찬송가"),
                                             lyrics, LyricSplitter(4, true), size, style(),
                                             Pro6DocumentBuilder::Layout{0.05, 0.1, VerticalAlignment::middle});
}

// Feeds two targets: the song codec gets whole songs and a single slide, the JSON reader gets a
// song and a handwritten list of values.
void songSeeds()
{
    const SongPtr song = SongBuilder::makeSong(QStringLiteral("How Great Thou Art"), std::nullopt, hymn,
                                               LyricSplitter(2, true), QSizeF(1920, 1080), style(), {});
    const QByteArray bytes = SongCodec::encode(*song);
    seed(QStringLiteral("SongCodec"), QStringLiteral("hymn.vesperon"), bytes);
    // Both first() calls need a non-empty list, so hymn must keep yielding at least one group with
    // one slide. The slide goes to the same target as the songs, as a second kind of document that
    // the codec writes.
    const SlidePtr slide = song->groups.first()->slides.first();
    seed(QStringLiteral("SongCodec"), QStringLiteral("slide.json"), SongCodec::encode(*slide));
    // Differs from the hymn in the arguments that song leaves out or sets the other way: a
    // category instead of nullopt, false for the splitter's flag, and a smaller slide size.
    const SongPtr small =
        SongBuilder::makeSong(QStringLiteral("짧은 노래"), QStringLiteral("예배"), QStringLiteral("하나\n둘"),
                              LyricSplitter(1, false), QSizeF(1280, 720), style(), {});
    seed(QStringLiteral("SongCodec"), QStringLiteral("short.vesperon"), SongCodec::encode(*small));
    seed(QStringLiteral("Json"), QStringLiteral("song.json"), SongCodec::encode(*small));
    seed(QStringLiteral("Json"), QStringLiteral("values.json"),
         "[null,true,false,-0,0.1,1e+21,-9223372036854775808,\"\\u00e9\\ud83c\\udfb5\\n\",{\"a\":{\"b\":[]}}]");
}

void rtfSeeds()
{
    // A hand-made document in the shapes ProPresenter writes, read and then
    // written by our own writer: the seeds are the writer's form.
    const QList<QByteArray> inputs = {
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf1671{\\fonttbl\\f0\\fnil\\fcharset0 HelveticaNeue;"
        "\\f1\\fnil\\fcharset129 AppleSDGothicNeo-Regular;}{\\colortbl;\\red255\\green255\\blue255;"
        "\\red255\\green0\\blue0;}{\\*\\expandedcolortbl;;\\csgenericrgb\\c100000\\c100000\\c100000;}"
        "\\pard\\tx560\\pardirnatural\\qc\\partightenfactor0\\f0\\fs120\\cf1 \\outl0\\strokewidth-40 "
        "\\strokec2 Caf\\'e9 \\b bold\\b0 \\i it\\i0 \\ul under\\ulnone\\par\\pard\\li200\\fi-100\\sl-360\\slmult0"
        "\\ql\\f1 \\uc0\\u51452 \\u54616 \\u45208 \\u45784 }",
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs48\\expnd20\\expndtw100\\kerning1 "
        "\\shad\\shadx40\\shady-40\\shadr60\\shadc1 words\\line more\\par\\qr right\\par\\strike x\\strike0}",
    };
    // Counts up before each use, so the names are written-1.rtf and written-2.rtf. New inputs
    // belong at the end of the list, since one put in front would rename the seeds after it.
    int number = 0;
    for (const QByteArray& input : inputs) {
        const QByteArray written = RTFCodec::write(RTFCodec::read(input));
        seed(QStringLiteral("RTF"), QStringLiteral("written-%1.rtf").arg(++number), written);
    }
}

// The same three files go to both targets, one for the document itself and one for the importer.
void pro6Seeds()
{
    const QByteArray big = document(hymn, QSizeF(1920, 1080))->xmlData();
    const QByteArray small = document(QStringLiteral("하나\n\n둘"), QSizeF(1024, 768))->xmlData();
    // The spaced variant is made from a copy, because replace() changes its array in place and
    // small is needed again in the next round. The search text ends in a space, so it matches an
    // opening tag with attributes and leaves the closing tag alone. XML allows white space between
    // attributes and after the root element, so the result is still well formed.
    for (const QString& target : {QStringLiteral("Pro6Document"), QStringLiteral("Pro6Importer")}) {
        seed(target, QStringLiteral("hymn.pro6"), big);
        seed(target, QStringLiteral("short.pro6"), small);
        // Laid out by hand: white space inside the root's tag and line ends after it.
        seed(target, QStringLiteral("spaced.pro6"),
             QByteArray(small).replace("<RVPresentationDocument ", "<RVPresentationDocument \t\r\n ") + "\r\n\r\n");
    }
}

// Builds the file field by field from protobuf field numbers. Nested messages carry their length
// in front, so the inner ones are complete before the outer one takes them: element goes into
// base, base into the cues, and the cues into the document.
void pro7Seeds()
{
    using namespace vesperon::test;
    ProtoWriter element;
    // The numbers fit the 1920 by 1080 size given to base below: 96 + 1728 + 96 = 1920 and 86 +
    // 908 + 86 = 1080, so the text area has equal margins on opposite sides.
    element.message(1, ProtoWriter()
                           .message(1, identifier(QStringLiteral("E1")))
                           .message(3, ProtoWriter()
                                           .message(1, ProtoWriter().doubleValue(1, 96).doubleValue(2, 86))
                                           .message(2, size(1728, 908)))
                           .doubleValue(5, 1)
                           .message(13, ProtoWriter()
                                            .message(4, ProtoWriter()
                                                            .doubleValue(2, 315)
                                                            .doubleValue(3, 5)
                                                            .doubleValue(4, 4)
                                                            .message(5, colour(0, 0, 0))
                                                            .doubleValue(6, 0.75)
                                                            .boolean(7, true))
                                            .bytes(5, rtf("\\f0\\fs120 \\cf1 Caf\\'e9 \\uc0\\u51452 "))
                                            .varint(6, 1)
                                            .varint(7, 1)));
    // Both cues below are made from this one base, so they show the same text element.
    ProtoWriter base;
    base.message(1, element).boolean(4, true).message(5, colour(0, 0, 0)).message(6, size(1920, 1080));
    // Repeating a field number adds another entry to a repeated field, in the order written. The
    // references are crossed on purpose of coverage: the field 11 message lists G2 before G1,
    // although the groups are stored G1 first, and cue C1 is used by both groups. The local name
    // hides the document() helper inside this function.
    ProtoWriter document = presentation();
    document.message(2, identifier(QStringLiteral("P1")))
        .string(3, QStringLiteral("주 하나님 지으신 모든 세계"))
        .string(6, QStringLiteral("찬송가"))
        .message(11, ProtoWriter()
                         .message(1, identifier(QStringLiteral("A1")))
                         .string(2, QStringLiteral("Main"))
                         .message(3, identifier(QStringLiteral("G2")))
                         .message(3, identifier(QStringLiteral("G1"))))
        .message(12, cueGroup(QStringLiteral("G1"), QStringLiteral("Verse 1"), {QStringLiteral("C1")}))
        .message(12,
                 cueGroup(QStringLiteral("G2"), QStringLiteral("Chorus"), {QStringLiteral("C2"), QStringLiteral("C1")}))
        .message(13, cue(QStringLiteral("C1"), base, QStringLiteral("first")))
        .message(13, cue(QStringLiteral("C2"), base))
        .message(14, ProtoWriter()
                         .string(1, QStringLiteral("Carl Boberg"))
                         .string(3, QStringLiteral("How Great Thou Art"))
                         .varint(5, 1885)
                         .varint(6, 14181));
    for (const QString& target : {QStringLiteral("ProtoMessage"), QStringLiteral("Pro7Importer")})
        seed(target, QStringLiteral("hymn.pro"), document.data());
}

// One template with many settings changed, and one that keeps what empty() gives except for two.
// The pair also splits the ways to set a size: full has an absolute fontSize, scaled has a
// fontSizeScale.
void templateSeeds()
{
    TextTemplate full = TextTemplate::empty(QStringLiteral("주일 예배"));
    full.fontName = QStringLiteral("Noto Sans CJK KR");
    full.fontSize = 64;
    full.textColor = RVColor{1, 0.9, 0.2, 1};
    full.alignment = TextTemplate::Alignment::left;
    full.verticalAlignment = VerticalAlignment::bottom;
    full.lineSpacingScale = 1.2;
    full.lineSpacing = 4;
    full.allCaps = true;
    // Shadow, stroke and box are filled by position, so a member inserted in the middle of one of
    // these types would shift the values after it. The shadow's last two numbers have opposite
    // signs, which makes a mix-up of the two visible.
    full.shadow = TextTemplate::ShadowStyle{true, 6, RVColor{0, 0, 0, 0.8}, 3, -3};
    full.stroke = TextTemplate::StrokeStyle{true, 2, RVColor{0, 0, 0, 1}};
    full.box = TextTemplate::Box{0, 300, 1600, 300};
    seed(QStringLiteral("TextTemplate"), QStringLiteral("full.json"), full.toJson());
    TextTemplate scaled = TextTemplate::empty(QStringLiteral("Scaled"));
    scaled.fontSizeScale = 0.8;
    scaled.alignment = TextTemplate::Alignment::right;
    seed(QStringLiteral("TextTemplate"), QStringLiteral("scaled.json"), scaled.toJson());
}

// Both targets take a settings byte before the text. It is added as QByteArray(1, c), since a zero
// byte in a plain string literal would end the array right there and leave it empty.
void lyricSeeds()
{
    // The first byte holds the splitter's settings: 4 lines, long slides split.
    seed(QStringLiteral("LyricSplitter"), QStringLiteral("hymn.txt"), QByteArray(1, char(0x14)) + hymn.toUtf8());
    // The settings byte 0x02 has 2 where the one above has 4, and leaves the 0x10 bit clear. The
    // text mixes \r\n with \n and uses two further header forms, a number in parentheses and a
    // name with a colon.
    seed(QStringLiteral("LyricSplitter"), QStringLiteral("headers.txt"),
         QByteArray(1, char(0x02)) + QStringLiteral("(3절)\r\n가\r\n나\r\n\r\nChorus:\n다\n라\n마\n").toUtf8());
    // The first byte says whether the file is named as RTF.
    seed(QStringLiteral("LyricsFile"), QStringLiteral("hymn-crlf.txt"),
         QByteArray(1, '\0') + QString(hymn).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8());
    // Runs the hymn with default attributes through the project's RTF writer, so the flag byte 1
    // is followed by real RTF.
    seed(QStringLiteral("LyricsFile"), QStringLiteral("hymn.rtf"),
         QByteArray(1, '\1') + RTFCodec::write(AttributedString(hymn, TextAttributes{})));
    // "은혜\n주님" in the Korean Windows code page, which no writer here produces.
    seed(QStringLiteral("LyricsFile"), QStringLiteral("cp949.txt"),
         QByteArray(1, '\0') + QByteArray("\xc0\xba\xc7\xfd\n\xc1\xd6\xb4\xd4"));
    // The wide encodings with their byte-order marks, a pair of surrogates in each.
    const QString wide = QStringLiteral("1절\n주 하나님 지으신 모든 세계\n🎵 할렐루야\n");
    // Names each file beside its encoding, so a further encoding needs just one more row.
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
    } wideForms[] = {{"hymn-utf16le.txt", QStringConverter::Utf16LE},
                     {"hymn-utf16be.txt", QStringConverter::Utf16BE},
                     {"hymn-utf32le.txt", QStringConverter::Utf32LE},
                     {"hymn-utf32be.txt", QStringConverter::Utf32BE}};
    for (const auto& form : wideForms) {
        // The encoder writes its byte-order mark at the start of its output, so each form needs a
        // fresh one; a shared encoder would leave the mark out after the first text. The mark
        // lands behind the flag byte. UTF-32LE begins with FF FE 00 00 and UTF-16LE with FF FE, so
        // a reader can't tell these two apart by the first two bytes.
        QStringEncoder encoder(form.encoding, QStringConverter::Flag::WriteBom);
        seed(QStringLiteral("LyricsFile"), QString::fromLatin1(form.name), QByteArray(1, '\0') + encoder.encode(wide));
    }
}

// These stores write their own files, so each seed comes from filling a store in a scratch folder
// and reading its file back. The media paths are fixed names and don't point into the scratch
// folder.
void storeSeeds()
{
    // Declared first and so destroyed last: the folder is still there when the stores below are
    // destroyed.
    QTemporaryDir scratch;
    const QUrl settingsURL = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("media-settings.json")));
    MediaSettings settings(settingsURL);
    const QUrl video = QUrl::fromLocalFile(QStringLiteral("/home/교회/영상/Dawn.mp4"));
    settings.setFit(MediaCue::Fit::fill, video);
    settings.setEndBehavior(MediaCue::EndBehavior::holdLastFrame, video);
    settings.setMuted(true, QUrl::fromLocalFile(QStringLiteral("/home/교회/음악/Hymn.mp3")));
    // Read while the store is still alive, so this relies on the setters having written the file
    // already. The same holds for the playlists below, but not for the audio details, which need
    // the store closed first.
    seed(QStringLiteral("MediaSettings"), QStringLiteral("settings.json"), FileIO::readAll(settingsURL.toLocalFile()));

    const QUrl playlistsURL = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("media-playlists.json")));
    MediaPlaylists playlists(playlistsURL);
    const MediaPlaylists::Playlist sunday = playlists.create(QStringLiteral("주일 예배"));
    for (const QString& path :
         {QStringLiteral("/home/교회/영상/Dawn.mp4"), QStringLiteral("/home/교회/이미지/Cross.png")})
        playlists.add(MediaItem{path, QUrl::fromLocalFile(path), QFileInfo(path).completeBaseName(),
                                MediaCue::Kind::video, 0, QDateTime()},
                      sunday.id);
    // A list without items, so the seed holds both a filled and an empty playlist.
    playlists.create(QStringLiteral("Empty"));
    seed(QStringLiteral("MediaPlaylists"), QStringLiteral("playlists.json"),
         FileIO::readAll(playlistsURL.toLocalFile()));

    const QUrl detailsURL = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("audio-details.json")));
    {
        // The callback answers title and artist directly, without opening the audio file it is
        // asked about.
        AudioDetails details(detailsURL, [](const QUrl&, const QString& title) {
            return AudioDetails::TitleAndArtist{title, QStringLiteral("찬양팀")};
        });
        const QString song = QStringLiteral("/home/교회/음악/Hymn.mp3");
        details.setNote(QStringLiteral("봉헌 때"), MediaItem{song, QUrl::fromLocalFile(song), QStringLiteral("Hymn"),
                                                             MediaCue::Kind::audio, 0, QDateTime()});
    } // closing the store writes the note
    seed(QStringLiteral("AudioDetails"), QStringLiteral("details.json"), FileIO::readAll(detailsURL.toLocalFile()));

    // The writer builds one JSON array, and each preset appends its own value to it. The array
    // must be closed before take() hands over the bytes, or the seed would be cut off. The stage
    // layouts below follow the same steps.
    JsonWriter presets;
    presets.beginArray();
    for (const GroupPreset& preset : GroupPreset::standard())
        preset.write(presets);
    presets.endArray();
    seed(QStringLiteral("GroupPreset"), QStringLiteral("standard.json"), presets.take());

    JsonWriter stageLayouts;
    stageLayouts.beginArray();
    for (const StageLayout& layout : StageLayout::presets())
        layout.write(stageLayouts);
    stageLayouts.endArray();
    seed(QStringLiteral("StageLayouts"), QStringLiteral("presets.json"), stageLayouts.take());

    const QString backups = scratch.filePath(QStringLiteral("backups"));
    // Two files with the same name from different folders go into one backup folder, so the index
    // has to keep a/Hymn.vesperon and b/Hymn.vesperon apart. Their contents are just the folder's
    // letter, not a song.
    for (const QString& folder : {QStringLiteral("a"), QStringLiteral("b")}) {
        QDir().mkpath(scratch.filePath(folder));
        const QString song = scratch.filePath(folder + QStringLiteral("/Hymn.vesperon"));
        FileIO::writeAtomically(song, folder.toUtf8());
        SongBackup::backUp(song, backups);
    }
    // Not const, because the folder name is replaced in place. The search uses the canonical path,
    // with symbolic links resolved, since a temporary folder reached through a link has another
    // spelling. A recorded <scratch>/a/Hymn.vesperon becomes /home/교회/songs/a/Hymn.vesperon.
    QByteArray index = FileIO::readAll(backups + QLatin1Char('/') + SongBackup::indexFileName());
    // The index names the scratch folder; the seed names a fixed one instead.
    index.replace(QDir(scratch.path()).canonicalPath().toUtf8(), "/home/교회/songs");
    seed(QStringLiteral("SongBackup"), QStringLiteral("index.json"), index);
}

void webPageSeeds()
{
    using namespace WebPageProtocol;
    // A conversation in each direction, as the program and the process hold one.
    const QByteArray commands = encode(SnapshottingCommand{true}) + encode(VisibleCommand{true, 0}) +
                                encode(URLCommand{QUrl(QStringLiteral("https://example.org/예배/시작?주일=1#live"))}) +
                                encode(AttachCommand{QRect(1920, 0, 1920, 1080), 0x3a00007}) + encode(PingCommand{1}) +
                                encode(VisibleCommand{false, 400}) + encode(PingCommand{2}) + encode(DetachCommand{}) +
                                encode(ReloadCommand{}) + encode(URLCommand{std::nullopt}) + encode(PingCommand{3});
    // The encoded messages are simply joined, so the reader must find where each one ends. The
    // address has non-ASCII letters, a query and a fragment, and a later command carries no
    // address at all.
    seed(QStringLiteral("WebPageCommands"), QStringLiteral("session.bin"), commands);
    seed(QStringLiteral("WebPageCommands"), QStringLiteral("url.bin"),
         encode(URLCommand{QUrl(QStringLiteral("http://127.0.0.1:8080/"))}));
    // A gradient in which no two pixels are equal. The largest values are 15 * 16 = 240 and 63 * 4
    // = 252, so neither channel overflows a byte. setPixel() stores the value as given, and at
    // alpha 255 premultiplied and plain colours are the same.
    QImage picture(16, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 16, y * 4, 128, 255));
    // The leading bytes double as a page size for the picture size check: keep them a plausible one.
    seed(QStringLiteral("WebPageEvents"), QStringLiteral("session.bin"),
         encode(LoadedEvent{1, true}) + encode(PongEvent{1}) + encode(SnapshotEvent{1, picture}) +
             encode(LoadedEvent{2, false}) + encode(PongEvent{2}));
    seed(QStringLiteral("WebPageEvents"), QStringLiteral("snapshot.bin"), encode(SnapshotEvent{3, picture}));
}

// The session snapshot, the slide clipboard's payload and the shortcut bindings.
void liveSeeds()
{
    // The first snapshot fills many fields, the second just the song and the time, so the seeds
    // cover present and absent values.
    SessionStore::Snapshot full;
    full.songPath = QStringLiteral("/home/교회/Videos/Vesperon 미디어/곡/주 하나님 지으신 모든 세계.vesperon");
    full.liveIndex = 3;
    full.backgroundPath = QStringLiteral("/home/교회/Videos/Vesperon 미디어/배경/Dawn.mp4");
    // A fixed ID instead of a new random one keeps this field the same on every run.
    full.playlistID = QUuid(QStringLiteral("{6F1C3C52-0A4B-4E55-9E0C-2B9D7A1F4C11}"));
    // Larger than 2147483647, so it fits an unsigned 32-bit number but not a signed one.
    full.audienceDisplayID = 2166136261u;
    full.stageDisplayID = 16777619u;
    // Milliseconds give a time with a fraction, 819999000.123 seconds after the reference date;
    // the second snapshot uses whole seconds.
    full.savedAt = SessionStore::referenceDate().addMSecs(819999000123);
    seed(QStringLiteral("SessionSnapshot"), QStringLiteral("full.json"), SessionStore::encode(full));
    SessionStore::Snapshot songOnly;
    songOnly.songPath = full.songPath;
    songOnly.savedAt = SessionStore::referenceDate().addSecs(819990000);
    seed(QStringLiteral("SessionSnapshot"), QStringLiteral("song.json"), SessionStore::encode(songOnly));

    const SongPtr song = SongBuilder::makeSong(QStringLiteral("How Great Thou Art"), std::nullopt, hymn,
                                               LyricSplitter(2, true), QSizeF(1920, 1080), style(), {});
    // Flattens the groups into one list in song order. std::as_const keeps the loop from
    // detaching, and so copying, the group's shared list.
    QList<SlidePtr> slides;
    for (const SlideGroupPtr& group : song->groups)
        for (const SlidePtr& slide : std::as_const(group->slides))
            slides.append(slide);
    seed(QStringLiteral("SlideClipboard"), QStringLiteral("slides.bin"), SlideClipboard::payload(slides));
    // Made by the same payload() call as the seed above, whatever the file endings suggest.
    // first() needs a non-empty list, which hymn provides.
    seed(QStringLiteral("SlideClipboard"), QStringLiteral("slide.json"), SlideClipboard::payload({slides.first()}));

    // The bindings cover combined modifiers, no modifier at all and the caps lock flag; the seed
    // after them has no bindings.
    ShortcutStore::Bindings bindings;
    bindings[ShortcutAction::advance] = KeyBinding{KeyCode::a, ModifierFlag::command | ModifierFlag::shift};
    bindings[ShortcutAction::blackout] = KeyBinding{11, 0};
    bindings[ShortcutAction::pasteSlides] = KeyBinding{9, ModifierFlag::option | ModifierFlag::capsLock};
    seed(QStringLiteral("ShortcutBindings"), QStringLiteral("bindings.json"), ShortcutStore::encode(bindings));
    seed(QStringLiteral("ShortcutBindings"), QStringLiteral("empty.json"), ShortcutStore::encode({}));
}

// A conversation in each direction between the program and its output host:
// the whole picture a (re)connecting program sends, then a live change, and
// what the host answers.
void outputHostSeeds()
{
    using namespace OutputHostProtocol;
    const SongPtr song = SongBuilder::makeSong(QStringLiteral("How Great Thou Art"), std::nullopt, hymn,
                                               LyricSplitter(2, true), QSizeF(1920, 1080), style(), {});
    // One state used twice: inside the long conversation and alone in apply.bin, there with the
    // other value of the last flag.
    OutputState state;
    // The first verse has four lines and the splitter is set to two, so front() and back() are
    // different slides.
    state.slide = song->groups.front()->slides.front();
    state.nextSlide = song->groups.front()->slides.back();
    state.backgroundMedia =
        MediaCue::background(QUrl::fromLocalFile(QStringLiteral("/home/교회/Videos/배경/새벽.mp4")));
    state.clock.showsClock = true;
    // Given in UTC, so the seed doesn't depend on the time zone of the machine that writes it.
    state.clock.countdownTarget = QDateTime(QDate(2026, 12, 20), QTime(11, 0), Qt::UTC);
    state.clock.countdownLabel = QStringLiteral("예배 시작까지 ");
    state.message.text = QStringLiteral("주차장 차량 번호 12가 3456");
    state.message.isVisible = true;
    state.liveCaption = QStringLiteral("오늘 본문은 시편 23편입니다");
    // Completed before audience takes its copy; a change made after that would reach the theme
    // commands but not the configuration.
    SlideTheme theme = SlideTheme::sanctuary();
    TextTemplate boxed = TextTemplate::empty(QStringLiteral("상자"));
    boxed.box = TextTemplate::Box::defaultBox();
    boxed.fontSize = 64;
    theme.textTemplate = boxed;
    OutputConfiguration audience;
    audience.displayID = 2166136261u;
    audience.theme = theme;
    OutputConfiguration stage;
    stage.displayID = 16777619u;
    stage.role = OutputRole::stage;
    stage.stageLayout = StageLayout::leader();
    // fill() takes the pixel value as it is stored. With alpha 255 that value is also correctly
    // premultiplied; a translucent colour would have to be multiplied first.
    QImage logo(8, 4, QImage::Format_ARGB32_Premultiplied);
    logo.fill(qRgba(40, 80, 120, 255));
    const BroadcastStyle keyed{BroadcastStyle::Key::black, BroadcastStyle::Position::center,
                               BroadcastStyle::Size::large};

    // The order matters as in a live session: the greeting comes first, the outputs are configured
    // before a state is applied to them, and quitting comes last. The grab names the display ID of
    // the audience output.
    const QByteArray commands =
        encode(HelloCommand{version, 4242}) + encode(ConfigureCommand{audience}) + encode(ConfigureCommand{stage}) +
        encode(ThemeCommand{theme}) + encode(LogoCommand{logo}) + encode(CrossfadeCommand{0.4}) +
        encode(BroadcastStyleCommand{keyed}) + encode(ShareWindowCommand{theme}) +
        encode(BroadcastWindowCommand{std::nullopt}) +
        encode(WebPageCommand{QUrl(QStringLiteral("https://example.org/"))}) + encode(MeasuresPlaybackCommand{true}) +
        encode(AudioDeviceCommand{std::nullopt}) + encode(ApplyCommand{1, state, false}) + encode(PingCommand{1}) +
        encode(TransportCommand{TransportCommand::Action::pause}) + encode(SeekCommand{12.5}) +
        encode(VolumeCommand{0.5}) + encode(StillViewerSizesCommand{{320, 640}}) + encode(StepCommand{16}) +
        encode(GrabCommand{2, 2166136261u}) + encode(QuitCommand{});
    seed(QStringLiteral("OutputHostProtocol"), QStringLiteral("commands.bin"), commands);
    seed(QStringLiteral("OutputHostProtocol"), QStringLiteral("apply.bin"), encode(ApplyCommand{3, state, true}));

    // Agrees with the commands above: the position is the 12.5 of the seek, and the screen has the
    // audience's display ID.
    HostStatus status;
    status.position = OutputTransport::PlaybackPosition{12.5, 300};
    status.isPlaying = true;
    status.hasOpenOutputs = true;
    status.screens = {AvailableScreen{2166136261u, QStringLiteral("HDMI-1"), QSizeF(1920, 1080)}};
    // The numbers answer those in the commands: pong 1 to ping 1, presented 1 to apply 1, and
    // grabbed 2 to grab 2. The welcome carries both configurations that the commands set.
    const QByteArray events =
        encode(WelcomeEvent{version, 4343, true, {audience, stage}}) + encode(StatusEvent{status}) +
        encode(PongEvent{1}) + encode(PresentedEvent{1}) +
        encode(PlaybackReadingEvent{PlaybackReading{29.5, 60, 30, true}}) +
        encode(NDIStartedEvent{1, NDIError::runtimeMissing()}) +
        encode(MediaRefusedEvent{QStringLiteral("재생할 수 없습니다")}) + encode(GrabbedEvent{2, logo}) +
        encode(SharedFramesEvent{QStringLiteral("/vesperon-frames"), 1}) + encode(RequestStopEvent{2166136261u}) +
        encode(EarlierPictureEvent{logo}) + encode(RefusedEvent{4444});
    seed(QStringLiteral("OutputHostProtocol"), QStringLiteral("events.bin"), events);

    // Window capture in the host, and the pictures it sends the control window's cards.
    seed(QStringLiteral("OutputHostProtocol"), QStringLiteral("capture.bin"),
         encode(CaptureWindowCommand{1, 0x00400007, QSize(1280, 720)}) + encode(StopCaptureCommand{}) +
             encode(CaptureWindowCommand{2, maxWindowID, QSize(maxWindowExtent, 1)}));
    // Small pictures of different sizes and colours, so a mix-up of the two shows. The seed also
    // holds a capture start with a message text and one without, and a page snapshot with a
    // picture and one without.
    QImage preview(4, 2, QImage::Format_ARGB32_Premultiplied);
    preview.fill(qRgba(30, 200, 90, 255));
    QImage snapshot(8, 4, QImage::Format_ARGB32_Premultiplied);
    snapshot.fill(qRgba(255, 128, 0, 255));
    seed(QStringLiteral("OutputHostProtocol"), QStringLiteral("cards.bin"),
         encode(CaptureStartedEvent{1, QString()}) + encode(CapturePreviewEvent{1, preview}) +
             encode(CaptureStartedEvent{2, QStringLiteral("창이 닫혔습니다")}) +
             encode(WebPageSnapshotEvent{snapshot}) + encode(WebPageSnapshotEvent{}) +
             encode(WebPageFailedEvent{QUrl(QStringLiteral("https://example.org/")),
                                       QStringLiteral("웹 페이지 프로세스가 끝났습니다")}));
}

} // namespace

// Each seed function builds its own data and writes to targets that no other one uses, so their
// order is free as long as root is set first.
int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform when it is constructed;
    // this lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Checked after the application is made, because Qt removes the options it knows from argc and
    // argv. What remains must be the program name and one folder; otherwise nothing is written and
    // the exit code is 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <seeds folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    songSeeds();
    rtfSeeds();
    pro6Seeds();
    pro7Seeds();
    templateSeeds();
    lyricSeeds();
    storeSeeds();
    webPageSeeds();
    outputHostSeeds();
    liveSeeds();
    return 0;
}
