// The media probe on hostile files: whatever a file named like a video or a
// song holds, the probe answers, opens no other file, and gives facts a slide
// can record (a positive size and duration, a quarter-turn rotation, a
// positive frame rate). The probe's own code runs under the sanitizers here;
// FFmpeg's libraries are the system's.
#include "FuzzSupport.h"

#include <MediaKit/Probe/ContainerProbeModule.h>
#include <MediaKit/Probe/MediaProbe.h>

#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cmath>

#include <sys/inotify.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace vesperon;

namespace {

// FFmpeg guesses a format by the file's name as well as by its bytes: the
// input's first byte chooses the name it goes by.
constexpr std::array names{"clip.mp4", "clip.mov", "clip.m4v", "clip.mkv",  "clip.webm", "clip.avi", "clip.mpg",
                           "song.mp3", "song.m4a", "song.wav", "song.flac", "song.aac",  "song.aif", "song.caf"};

// Opens in the scratch folder, where every input is written: a playlist that
// names its neighbour must not get it opened.
int folderWatch = -1;
QString folder;

// Written in place, without the store's atomic write: its flush to disk
// would cost more than the probe.
QString inputFile(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fuzz::fail("cannot write the input");
    return path;
}

void drainOpens()
{
    alignas(inotify_event) char buffer[4096];
    while (read(folderWatch, buffer, sizeof buffer) > 0) {
    }
}

// Whether a file of the folder other than `own` was opened since the last drain.
bool openedOtherThan(const QString& own)
{
    alignas(inotify_event) char buffer[4096];
    bool other = false;
    for (;;) {
        const ssize_t length = read(folderWatch, buffer, sizeof buffer);
        if (length <= 0)
            return other;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if ((event->mask & IN_OPEN) && event->len > 0 && QString::fromLocal8Bit(event->name) != own)
                other = true;
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The module is found beside this program, which needs the application object.
    fuzz::startQt();
    // Loaded before the first input, so that its code counts as coverage from
    // the start; a run without it would test nothing, so a missing module ends it.
    ContainerProbeModule::shared();
    // FFmpeg's complaints about damaged files would only slow the run down.
    av_log_set_level(AV_LOG_QUIET);
    folder = QFileInfo(fuzz::storeFileWith(QByteArray(), QStringLiteral("first"))).path();
    folderWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch < 0 || inotify_add_watch(folderWatch, QFile::encodeName(folder).constData(), IN_OPEN) < 0)
        fuzz::fail("cannot watch the scratch folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString name = QString::fromLatin1(names[data[0] % names.size()]);
    const QString path = inputFile(data + 1, size - 1, name);
    const QUrl url = QUrl::fromLocalFile(path);

    drainOpens();
    const MediaFacts facts = MediaProbe::probe(url);
    const std::optional<double> duration = MediaProbe::duration(url);
    fuzz::check(!openedOtherThan(name), "the probe opened another file");

    if (facts.durationSeconds)
        fuzz::check(std::isfinite(*facts.durationSeconds) && *facts.durationSeconds > 0, "a duration not above 0");
    if (duration)
        fuzz::check(std::isfinite(*duration) && *duration > 0, "a duration alone not above 0");
    if (facts.pixelSize)
        fuzz::check(facts.pixelSize->width() > 0 && facts.pixelSize->height() > 0, "an empty pixel size");
    fuzz::check(facts.rotationDegrees % 90 == 0 && facts.rotationDegrees >= 0 && facts.rotationDegrees < 360,
                "a rotation that is not a quarter turn");
    fuzz::check(std::isfinite(facts.frameRate) && facts.frameRate > 0, "a frame rate not above 0");
    fuzz::check(facts.format.isEmpty() || facts.format.size() == 6, "a format that is not a four-character code");
    return 0;
}
