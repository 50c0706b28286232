#include "Settings.h"

#include "FailureNotices.h"
#include "Log.h"

#include <QSettings>

#include <functional>
#include <optional>

namespace vesperon::Settings {
namespace {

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
    if (settings.status() == QSettings::NoError)
        return true;
    qCWarning(lcPlatform) << "setting" << key << "not stored in" << settings.fileName() << "status"
                          << settings.status();
    FailureNotices::report(FailureNotices::Kind::settingsNotStored);
    if (before)
        settings.setValue(key, *before);
    else
        settings.remove(key);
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
