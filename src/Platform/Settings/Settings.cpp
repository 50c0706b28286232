#include "Settings.h"

#include <Platform/Storage/BackgroundWriter.h>
#include <Platform/Storage/FileIO.h>
#include <Platform/Log/Log.h>
#include <Platform/Storage/StoreHealth.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <unistd.h>

namespace vesperon::Settings {
namespace {

// The same value as far as the settings file can tell: a value read back
// from the file has lost its type (a number comes back as text), so values
// are compared as the file writes them.
bool sameStored(const QVariant& inMemory, const QVariant& onDisk)
{
    if (inMemory.userType() == QMetaType::QStringList)
        return inMemory.toStringList() == onDisk.toStringList();
    return inMemory.toString() == onDisk.toString();
}

// Whether the settings file on disk holds everything `settings` holds.
// QSettings writes through QSaveFile, which commits a file the system cut
// short (full disk, file size limit) and reports no error, and its
// process-wide cache of the file answers every later QSettings of the same
// path. So the file is read again under a name of its own, a hard link made
// for the purpose (no data is written, so it works on a full disk), and must
// hold the same keys with the same values. Where no link can be made the
// file cannot be checked, and the write counts as stored, as QSettings said.
bool reachedDisk(QSettings& settings)
{
    // Only the user's own file is written; system-wide defaults stay out of the comparison.
    settings.setFallbacksEnabled(false);
    const QString path = settings.fileName();
    const QFileInfo file(path);
    const QStringList keys = settings.allKeys();
    if (!file.exists())
        return keys.isEmpty();
    // Named as the program's temporary files, so that a link left by a run that
    // was killed here is removed at the next start.
    const QString check = FileIO::temporaryPath(file.absolutePath());
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(check).constData()) != 0) {
        qCWarning(lcPlatform) << "settings not checked on disk: no link" << check << std::strerror(errno);
        return true;
    }
    bool same = true;
    {
        QSettings onDisk(check, QSettings::IniFormat);
        same = onDisk.status() == QSettings::NoError && onDisk.allKeys() == keys;
        for (qsizetype i = 0; same && i < keys.size(); ++i)
            same = sameStored(settings.value(keys.at(i)), onDisk.value(keys.at(i)));
    }
    ::unlink(QFile::encodeName(check).constData());
    return same;
}

// Deferred changes waiting for the writer thread. Reads look here first, so
// a change is seen at once; an entry leaves when its write is done, so the
// file answers again. Never destroyed: the writer may still run at the end.
struct Listener {
    QPointer<QObject> context;
    bool hasContext = false;
    NotStored notStored;
};
struct Pending {
    std::optional<QVariant> value; // none: removed
    quint64 generation = 0;
    QList<Listener> listeners;
};
struct Deferred {
    std::mutex mutex; // guards the fields below
    QHash<QString, Pending> pending;
    quint64 generation = 0;
    bool scheduled = false;
    // One writer of the file at a time: a batch on the writer thread, or a
    // set()/remove() that waits on the disk anyway. Taken before `mutex`.
    std::mutex disk;
};

Deferred& deferred()
{
    static auto* made = new Deferred;
    return *made;
}

// Writes the change and checks that it reached the file. QSettings keeps a
// change it could not write in memory and would go on answering with it, so a
// failed change is undone to what was stored before.
bool apply(const QString& key, const std::function<void(QSettings&)>& change)
{
    QSettings settings;
    std::optional<QVariant> before;
    if (settings.contains(key))
        before = settings.value(key);
    change(settings);
    settings.sync();
    const bool written = settings.status() == QSettings::NoError;
    if (written && reachedDisk(settings))
        return true;
    if (written)
        qCWarning(lcPlatform) << "setting" << key << "not stored: the settings file" << settings.fileName()
                              << "on disk is not what was written (cut short?)";
    else
        qCWarning(lcPlatform) << "setting" << key << "not stored in" << settings.fileName() << "status"
                              << settings.status();
    if (before)
        settings.setValue(key, *before);
    else
        settings.remove(key);
    // How the operator hears of it: the control window names the settings.
    StoreHealth::shared().report(QStringLiteral("설정"), QStringLiteral("key ") + key);
    return false;
}

// A set() or remove() that writes now: it waits for a batch being written,
// and a deferred change of the key still waiting is superseded by it.
bool applyNow(const QString& key, const std::function<void(QSettings&)>& change)
{
    Deferred& state = deferred();
    const std::lock_guard disk(state.disk);
    {
        const std::lock_guard lock(state.mutex);
        state.pending.remove(key);
    }
    return apply(key, change);
}

struct Change {
    QString key;
    std::optional<QVariant> value;
    quint64 generation = 0;
};

// What one batch wrote, for the main thread's answer.
struct Batch {
    bool stored = true;
    QStringList keys;
    QList<Listener> listeners;
};

// On the writer thread: every change waiting now, in one write of the file.
BackgroundWriter::Outcome writeBatch(const std::shared_ptr<Batch>& batch)
{
    Deferred& state = deferred();
    const std::lock_guard disk(state.disk);
    QList<Change> changes;
    {
        const std::lock_guard lock(state.mutex);
        // A change asked from here on needs a batch of its own.
        state.scheduled = false;
        for (auto entry = state.pending.begin(); entry != state.pending.end(); ++entry) {
            changes.append(Change{entry.key(), entry->value, entry->generation});
            batch->listeners.append(std::exchange(entry->listeners, {}));
        }
    }
    if (changes.isEmpty())
        return std::nullopt;

    QSettings settings;
    QHash<QString, std::optional<QVariant>> before;
    for (const Change& change : std::as_const(changes)) {
        before.insert(change.key, settings.contains(change.key) ? std::optional<QVariant>(settings.value(change.key))
                                                                : std::nullopt);
        if (change.value)
            settings.setValue(change.key, *change.value);
        else
            settings.remove(change.key);
    }
    settings.sync();
    const bool written = settings.status() == QSettings::NoError;
    batch->stored = written && reachedDisk(settings);
    for (const Change& change : std::as_const(changes))
        batch->keys.append(change.key);
    if (!batch->stored) {
        qCWarning(lcPlatform) << "settings" << batch->keys << "not stored in" << settings.fileName()
                              << (written ? "(the file on disk is not what was written)" : "(not written)");
        for (auto old = before.cbegin(); old != before.cend(); ++old) {
            if (*old)
                settings.setValue(old.key(), **old);
            else
                settings.remove(old.key());
        }
    }
    {
        // Written or taken back, the file answers for these keys again,
        // unless they were changed meanwhile.
        const std::lock_guard lock(state.mutex);
        for (const Change& change : std::as_const(changes)) {
            const auto entry = state.pending.constFind(change.key);
            if (entry != state.pending.cend() && entry->generation == change.generation)
                state.pending.erase(entry);
        }
    }
    return std::nullopt;
}

void defer(const QString& key, std::optional<QVariant> value, QObject* context, NotStored notStored)
{
    Deferred& state = deferred();
    bool schedule = false;
    {
        const std::lock_guard lock(state.mutex);
        Pending& entry = state.pending[key];
        entry.value = std::move(value);
        entry.generation = ++state.generation;
        if (notStored)
            entry.listeners.append(Listener{QPointer<QObject>(context), context != nullptr, std::move(notStored)});
        schedule = !std::exchange(state.scheduled, true);
    }
    if (!schedule)
        return;
    auto batch = std::make_shared<Batch>();
    BackgroundWriter::shared().run([batch] { return writeBatch(batch); }, nullptr,
                                   [batch](const BackgroundWriter::Outcome&) {
                                       if (batch->stored)
                                           return;
                                       StoreHealth::shared().report(QStringLiteral("설정"),
                                                                    QStringLiteral("keys ") + batch->keys.join(u','));
                                       for (const Listener& listener : std::as_const(batch->listeners))
                                           if (!listener.hasContext || listener.context)
                                               listener.notStored();
                                   });
}

} // namespace

QVariant value(const QString& key)
{
    {
        Deferred& state = deferred();
        const std::lock_guard lock(state.mutex);
        if (const auto entry = state.pending.constFind(key); entry != state.pending.cend())
            return entry->value.value_or(QVariant());
    }
    return QSettings().value(key);
}

bool contains(const QString& key)
{
    {
        Deferred& state = deferred();
        const std::lock_guard lock(state.mutex);
        if (const auto entry = state.pending.constFind(key); entry != state.pending.cend())
            return entry->value.has_value();
    }
    return QSettings().contains(key);
}

bool set(const QString& key, const QVariant& value)
{
    return applyNow(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

bool remove(const QString& key)
{
    return applyNow(key, [&](QSettings& settings) { settings.remove(key); });
}

void setDeferred(const QString& key, const QVariant& value, QObject* context, NotStored notStored)
{
    defer(key, value, context, std::move(notStored));
}

void removeDeferred(const QString& key, QObject* context, NotStored notStored)
{
    defer(key, std::nullopt, context, std::move(notStored));
}

void flush()
{
    BackgroundWriter::shared().flush();
}

} // namespace vesperon::Settings
