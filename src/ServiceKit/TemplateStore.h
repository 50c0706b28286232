#pragma once

#include <SongKit/Model/TextTemplate.h>

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace vesperon {

// The text templates and the active one. Made empty by the application
// object; the file "templates.json", its format and the built-in templates
// arrive with the templates' own issue (#15), so load() keeps the list empty
// and no template is active until then. Lives on the main thread.
class TemplateStore : public QObject {
    Q_OBJECT

public:
    explicit TemplateStore(QObject* parent = nullptr);

    const QList<TextTemplate>& templates() const { return m_templates; }
    const std::optional<QUuid>& activeID() const { return m_activeID; }
    // Remembered under "activeTemplateID" (removed for none); observers hear only of a change.
    void setActiveID(const std::optional<QUuid>& id);
    // The template whose identifier is the active one, or none.
    std::optional<TextTemplate> active() const;
    bool isLoaded() const { return m_loaded; }

    void load();

signals:
    void templatesChanged();
    void activeIDChanged();

private:
    QList<TextTemplate> m_templates;
    std::optional<QUuid> m_activeID;
    bool m_loaded = false;
};

} // namespace vesperon
