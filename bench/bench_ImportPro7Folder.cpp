// Importing ProPresenter 7 songs of realistic length (20 to 40 slides) from a
// folder on disk. The corpus songs are short, so each song here is built from a
// corpus file's own structure: its presentation fields kept, its first cue
// repeated as every slide (with its own identifier and lyric words) and the
// slides dealt into verse groups, each group listing its cues as ProPresenter
// does. Target: 50 µs or less for a 30-slide song.

#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Song.h>
#include <SongKit/ProPresenter/Pro7Importer.h>
#include <SongKit/ProPresenter/ProtoMessage.h>
#include <SongKit/ProPresenter/ProtoView.h>

#include <Platform/Storage/FileIO.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

using namespace vesperon;

namespace {

// Field numbers this builder touches (the importer names them too).
constexpr qint64 presentationCueGroups = 12, presentationCues = 13, presentationArrangements = 11;
constexpr qint64 cueGroupGroup = 1, cueGroupIdentifiers = 2, groupUuid = 1, groupName = 2, identifierString = 1;
constexpr qint64 cueUuid = 1;
// The path from a cue to its first text element's RTF.
const QList<qint64> rtfPath{10, 23, 2, 1, 1, 1, 13, 5};

void appendVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out += char((value & 0x7f) | 0x80);
        value >>= 7;
    }
    out += char(value);
}

void appendField(QByteArray& out, const ProtoMessage::Field& field)
{
    appendVarint(out, (quint64(field.number) << 3) | quint64(field.wireType));
    if (field.wireType == ProtoMessage::wireVarint) {
        appendVarint(out, field.varint);
        return;
    }
    if (field.wireType == ProtoMessage::wireLengthDelimited)
        appendVarint(out, quint64(field.payload.size()));
    out += field.payload.toByteArray();
}

void appendBytes(QByteArray& out, qint64 number, const QByteArray& payload)
{
    appendVarint(out, (quint64(number) << 3) | ProtoMessage::wireLengthDelimited);
    appendVarint(out, quint64(payload.size()));
    out += payload;
}

QByteArray identifier(const QByteArray& uuid)
{
    QByteArray message;
    appendBytes(message, identifierString, uuid);
    return message;
}

// The message with the first length-delimited field along the path replaced
// by what `change` makes of it; every other byte kept.
QByteArray rewritten(const QByteArray& bytes, QList<qint64> path, const std::function<QByteArray(QByteArray)>& change)
{
    if (path.isEmpty())
        return change(bytes);
    const qint64 number = path.takeFirst();
    const ProtoMessage message(bytes);
    QByteArray out;
    bool done = false;
    for (const ProtoMessage::Field& field : message.fields()) {
        if (!done && field.number == number && field.wireType == ProtoMessage::wireLengthDelimited) {
            appendBytes(out, number, rewritten(field.payload.toByteArray(), path, change));
            done = true;
        } else {
            appendField(out, field);
        }
    }
    return out;
}

QByteArray uuidFor(int song, int item)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(song, 8, 16, QLatin1Char('0'))
        .arg(item, 12, 16, QLatin1Char('0'))
        .toUpper()
        .toLatin1();
}

// A song of `slideCount` slides in groups of four, built on the corpus file.
QByteArray buildSong(const QByteArray& corpus, int song, int slideCount)
{
    const ProtoMessage presentation(corpus);
    const auto templateCue = presentation.data(presentationCues);
    const auto templateCueGroup = presentation.data(presentationCueGroups);
    if (!templateCue || !templateCueGroup)
        return {};
    const auto templateGroup = ProtoMessage(*templateCueGroup).data(cueGroupGroup);

    QByteArray out;
    for (const ProtoMessage::Field& field : presentation.fields()) {
        if (field.number != presentationCues && field.number != presentationCueGroups &&
            field.number != presentationArrangements)
            appendField(out, field);
    }
    QByteArray cues;
    QByteArray cueGroup;
    for (int i = 0; i < slideCount; ++i) {
        const QByteArray id = uuidFor(song, i + 1);
        QByteArray cue = rewritten(*templateCue, {cueUuid}, [&](const QByteArray&) { return identifier(id); });
        cue = rewritten(cue, rtfPath, [&](QByteArray rtf) {
            return rtf.replace("grace", "grace " + QByteArray::number(song) + " " + QByteArray::number(i));
        });
        appendBytes(cues, presentationCues, cue);
        if (i % 4 == 0) {
            QByteArray group = templateGroup.value_or(QByteArray());
            group =
                rewritten(group, {groupUuid}, [&](const QByteArray&) { return identifier(uuidFor(song, 1000 + i)); });
            group = rewritten(group, {groupName},
                              [&](const QByteArray&) { return "Verse " + QByteArray::number(i / 4 + 1); });
            appendBytes(cueGroup, cueGroupGroup, group);
        }
        appendBytes(cueGroup, cueGroupIdentifiers, identifier(id));
        if (i % 4 == 3 || i + 1 == slideCount) {
            appendBytes(out, presentationCueGroups, cueGroup);
            cueGroup.clear();
        }
    }
    return out + cues;
}

class Pro7Folder {
public:
    static constexpr int songCount = 200;

    Pro7Folder()
    {
        const QByteArray corpus = FileIO::readAll(QStringLiteral(VESPERON_CORPUS_DIR "/pro7/Amazing Grace.pro"));
        for (int i = 0; i < songCount; ++i) {
            // 20 to 40 slides, 30 on average.
            const int slides = 20 + i % 21;
            const QByteArray bytes = buildSong(corpus, i, slides);
            if (bytes.isEmpty())
                return;
            const QString path = m_dir.filePath(QStringLiteral("Song %1.pro").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0)
                return;
            m_urls.append(QUrl::fromLocalFile(path));
            m_slides += slides;
            if (slides == 30 && m_thirty.isEmpty())
                m_thirty = bytes;
        }
    }

    const QList<QUrl>& urls() const { return m_urls; }
    int slides() const { return m_slides; }
    const QByteArray& thirtySlideSong() const { return m_thirty; }

private:
    QTemporaryDir m_dir;
    QList<QUrl> m_urls;
    int m_slides = 0;
    QByteArray m_thirty;
};

const Pro7Folder& folder()
{
    static const Pro7Folder made;
    return made;
}

// Every song of the folder, read from disk (warm page cache). The time per
// iteration divided by the song count is the time per song of 30 slides on
// average.
void BM_ImportPro7Folder(benchmark::State& state)
{
    const QList<QUrl>& urls = folder().urls();
    if (urls.size() != Pro7Folder::songCount) {
        state.SkipWithError("the corpus song is not beside the project, or the folder could not be written");
        return;
    }
    for (auto _ : state) {
        qsizetype groups = 0;
        for (const QUrl& url : urls)
            groups += SongLoader::load(url)->groups.size();
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
    state.counters["slides"] = folder().slides();
    state.SetLabel("200 songs of 20-40 slides");
}
BENCHMARK(BM_ImportPro7Folder)->Unit(benchmark::kMillisecond);

// One 30-slide song from bytes already in memory: the importer's own cost.
void BM_ImportPro7ThirtySlides(benchmark::State& state)
{
    const QByteArray& bytes = folder().thirtySlideSong();
    if (bytes.isEmpty()) {
        state.SkipWithError("the corpus song is not beside the project");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/songs/Thirty.pro"));
    for (auto _ : state) {
        // Read in place, as a song file is.
        SongPtr song = Pro7Importer::parse(ProtoView::parse(bytes).value_or(ProtoView()), url);
        benchmark::DoNotOptimize(song);
    }
    state.SetLabel("30 slides");
}
BENCHMARK(BM_ImportPro7ThirtySlides)->Unit(benchmark::kMicrosecond);

} // namespace
