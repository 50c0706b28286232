#include "Settings.h"

#include "FileIO.h"
#include "Log.h"
#include "StoreHealth.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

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

} // namespace

QVariant value(const QString& key)
{
    return QSettings().value(key);
}

bool contains(const QString& key)
{
    return QSettings().contains(key);
}

bool set(const QString& key, const QVariant& value)
{
    return apply(key, [&](QSettings& settings) { settings.setValue(key, value); });
}

bool remove(const QString& key)
{
    return apply(key, [&](QSettings& settings) { settings.remove(key); });
}

} // namespace vesperon::Settings
