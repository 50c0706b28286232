#include "FontAvailability.h"

#include <QHash>
#include <QMutex>

namespace vesperon::FontAvailability {

namespace {

struct State {
    QMutex mutex;
    QHash<QString, bool> answers;
    Lookup lookup;
};

State& state()
{
    static State s; // built once, safely, by the first caller
    return s;
}

Lookup currentLookup()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.lookup)
        return s.lookup;
    return &InstalledFonts::find;
}

} // namespace

bool isInstalled(const QString& name)
{
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        auto it = s.answers.constFind(name);
        if (it != s.answers.cend())
            return *it;
    }
    // Asked outside the lock: two threads that miss together both look it up
    // and store the same answer.
    const bool installed = currentLookup()(name).has_value();
    QMutexLocker lock(&s.mutex);
    s.answers.insert(name, installed);
    return installed;
}

std::optional<InstalledFont> installedFont(const QString& name)
{
    if (!isInstalled(name))
        return std::nullopt;
    return currentLookup()(name);
}

void setLookup(Lookup lookup)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.lookup = std::move(lookup);
    s.answers.clear();
}

} // namespace vesperon::FontAvailability
