#include "GroupPresetStore.h"

namespace vesperon {

GroupPresetStore::GroupPresetStore(QList<GroupPreset> presets, QObject* parent)
    : QObject(parent), m_presets(std::move(presets))
{
}

void GroupPresetStore::load()
{
    // TODO: read "group-presets.json"; until then the built-in kinds stand.
    m_loaded = true;
}

} // namespace vesperon

#include "moc_GroupPresetStore.cpp"
