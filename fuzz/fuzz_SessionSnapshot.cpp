// The session snapshot, read at start-up from "session.json". A snapshot that
// decodes is written again and must decode to the very same snapshot; the
// store reads the file without failing whatever it holds, restores only a
// usable recent snapshot, and a media move rewrites only a file it could read.
#include "FuzzSupport.h"

#include <ServiceKit/Session/SessionStore.h>

using namespace vesperon;

namespace {

// A fixed "now" near the seeds' times, so that recent snapshots are restored.
QDateTime fixedNow()
{
    return SessionStore::referenceDate().addSecs(820000000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<SessionStore::Snapshot> snapshot = SessionStore::decode(input);
    if (snapshot) {
        const QByteArray written = SessionStore::encode(*snapshot);
        const std::optional<SessionStore::Snapshot> again = SessionStore::decode(written);
        fuzz::check(again.has_value(), "a written snapshot does not decode");
        fuzz::check(*again == *snapshot, "a written snapshot reads back different");
        fuzz::check(SessionStore::encode(*again) == written, "a snapshot is written two ways");
    }

    const QString path = fuzz::storeFileWith(input, QStringLiteral("session.json"));
    SessionStore store(QUrl::fromLocalFile(path));
    store.setTimeSource(fixedNow);
    store.load();
    if (const std::optional<SessionStore::Snapshot>& recovered = store.recovered()) {
        fuzz::check(snapshot && *recovered == *snapshot, "a restored snapshot is not the one decoded");
        fuzz::check(recovered->recordsSomething(), "a snapshot that records nothing was restored");
        fuzz::check(recovered->savedAt.secsTo(fixedNow()) < qint64(SessionStore::kMaximumAgeSeconds),
                    "an old snapshot was restored");
    }

    // Every background moves to /moved: a file that did not decode stays as it was.
    const bool relocated = store.relocate([](const QString& old) -> std::optional<QString> {
        return QStringLiteral("/moved/") + old.section(QLatin1Char('/'), -1);
    });
    const QByteArray stored = fuzz::storedBytes(path);
    if (!snapshot) {
        fuzz::check(!relocated, "a file that holds no snapshot was reported relocated");
        fuzz::check(stored == input, "a snapshot that did not decode was rewritten");
        return 0;
    }
    fuzz::check(relocated, "a readable snapshot could not be relocated");
    const std::optional<SessionStore::Snapshot> moved = SessionStore::decode(stored);
    fuzz::check(moved.has_value(), "a relocated snapshot does not decode");
    fuzz::check(moved->savedAt == snapshot->savedAt, "a relocation changed the snapshot's time");
    fuzz::check(moved->backgroundPath.has_value() == snapshot->backgroundPath.has_value(),
                "a relocation added or dropped the background");
    return 0;
}
