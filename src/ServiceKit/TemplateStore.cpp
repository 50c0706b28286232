#include "TemplateStore.h"

namespace vesperon {

TemplateStore::TemplateStore(QObject* parent) : QObject(parent) {}

std::optional<TextTemplate> TemplateStore::active() const
{
    if (!m_activeID)
        return std::nullopt;
    for (const TextTemplate& t : m_templates)
        if (t.id == *m_activeID)
            return t;
    return std::nullopt;
}

void TemplateStore::load()
{
    // TODO: read "templates.json" and fall back to the built-in templates.
    m_loaded = true;
    emit templatesChanged();
}

} // namespace vesperon

#include "moc_TemplateStore.cpp"
