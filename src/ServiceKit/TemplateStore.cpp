/*
 * Holds the templates and an active id that is kept in the settings. active() looks the id up on
 * each call, so an id without a matching template gives none but stays set.
 */
#include "TemplateStore.h"

#include <QSettings>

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

void TemplateStore::setActiveID(const std::optional<QUuid>& id)
{
    if (m_activeID == id)
        return;
    m_activeID = id;
    // A QSettings made without arguments relies on the application's organization and name being
    // set beforehand.
    QSettings settings;
    if (id)
        settings.setValue(QStringLiteral("activeTemplateID"), id->toString(QUuid::WithoutBraces).toUpper());
    else
        settings.remove(QStringLiteral("activeTemplateID"));
    emit activeIDChanged();
}

void TemplateStore::load()
{
    const QUuid stored(QSettings().value(QStringLiteral("activeTemplateID")).toString());
    // A missing or malformed entry parses to the null id and becomes none.
    m_activeID = stored.isNull() ? std::nullopt : std::optional<QUuid>(stored);
    // TODO: read "templates.json" and fall back to the built-in templates.
    m_loaded = true;
    emit templatesChanged();
}

} // namespace vesperon

#include "moc_TemplateStore.cpp"
