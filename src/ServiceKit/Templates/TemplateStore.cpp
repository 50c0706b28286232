/*
 * Keeps the text templates in memory, mirrors them to a JSON file and tracks the active one
 * through the settings. The editing methods change a copy of the list, hand it to setTemplates,
 * which signals only a real difference, and then save. load comes before any edit: it fills the
 * list and finds out whether the existing file may be written over, which save relies on. The
 * active id is stored apart from the list and counts only while a template carries it.
 */
#include "TemplateStore.h"

#include "KeptAsideFile.h"
#include <ServiceKit/ServiceKitLog.h>
#include "TemplateKeys.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Settings/Settings.h>

#include <QDir>

#include <cmath>

namespace vesperon {

namespace {

const QString kFileName = QStringLiteral("templates.json");

constexpr RVColor kWhite{1, 1, 1, 1};

TextTemplate::ShadowStyle blackShadow(bool enabled, double radius, double offsetX, double offsetY)
{
    return TextTemplate::ShadowStyle{enabled, radius, RVColor::black, offsetX, offsetY};
}

// An older file sized text by a factor of 60 points.
TextTemplate migrated(TextTemplate textTemplate)
{
    // A factor of 1.5 becomes a size of 90. A fixed size already present wins, and the factor is
    // then left untouched.
    if (textTemplate.fontSizeScale && !textTemplate.fontSize) {
        textTemplate.fontSize = std::round(*textTemplate.fontSizeScale * 60);
        textTemplate.fontSizeScale.reset();
    }
    return textTemplate;
}

} // namespace

TemplateStore::TemplateStore(QObject* parent) : QObject(parent) {}

TemplateStore::TemplateStore(QString filePath, QObject* parent) : QObject(parent), m_filePath(std::move(filePath)) {}

QString TemplateStore::defaultFilePath()
{
    const QString folder = VesperonStore::support().toLocalFile();
    // A folder that cannot be made shows as a failed read or write later.
    QDir().mkpath(folder);
    return QDir(folder).filePath(kFileName);
}

QString TemplateStore::filePath() const
{
    // Without a path of its own, each call works out the support folder again and tries to create
    // it.
    return m_filePath ? *m_filePath : defaultFilePath();
}

QList<TextTemplate> TemplateStore::builtIns()
{
    // The ids are new on each call, so two calls give lists that differ, and an active id stored
    // earlier names none of these templates.
    TextTemplate large = TextTemplate::empty(QStringLiteral("크게 (예배당)"));
    large.fontSize = 100;
    large.textColor = kWhite;
    large.alignment = TextTemplate::Alignment::center;
    large.verticalAlignment = VerticalAlignment::middle;
    large.shadow = blackShadow(true, 30, 2, -2);

    TextTemplate outlined = TextTemplate::empty(QStringLiteral("외곽선 (밝은 배경용)"));
    // Unlike the other two, this one sets no font size.
    outlined.textColor = kWhite;
    outlined.alignment = TextTemplate::Alignment::center;
    outlined.verticalAlignment = VerticalAlignment::middle;
    outlined.shadow = blackShadow(false, 24, 2, -2);
    outlined.stroke = TextTemplate::StrokeStyle{true, 4, RVColor::black};

    TextTemplate broadcast = TextTemplate::empty(QStringLiteral("방송 자막"));
    broadcast.fontSize = 64;
    broadcast.textColor = kWhite;
    broadcast.alignment = TextTemplate::Alignment::center;
    broadcast.verticalAlignment = VerticalAlignment::bottom;
    broadcast.shadow = blackShadow(true, 16, 1, -1);

    return {large, outlined, broadcast};
}

void TemplateStore::setTemplates(const QList<TextTemplate>& templates)
{
    // The active id is not touched here: when the new list lacks its template, active() answers
    // none while activeID() still holds the id.
    if (m_templates == templates)
        return;
    m_templates = templates;
    emit templatesChanged();
}

void TemplateStore::setActiveID(const std::optional<QUuid>& id)
{
    if (m_activeID == id)
        return;
    // Memory changes first and observers hear at once, without waiting for the deferred write.
    m_activeID = id;
    // Chosen in passing, during a service too: the file is written off the GUI
    // thread. A choice it could not keep is taken back, so the store never
    // holds one that the next start would forget.
    const auto notStored = [this] {
        qCWarning(lcServiceKit) << "active template not stored in the settings";
        // Asks the settings again instead of returning to the previous choice, so the store
        // matches what is really kept even after several quick changes.
        const std::optional<QUuid> kept = storedActiveID();
        if (m_activeID != kept) {
            m_activeID = kept;
            emit activeIDChanged();
        }
    };
    if (id)
        Settings::setDeferred(TemplateKeys::activeID, *id, this, notStored);
    else
        Settings::removeDeferred(TemplateKeys::activeID, this, notStored);
    emit activeIDChanged();
}

std::optional<QUuid> TemplateStore::storedActiveID() const
{
    const std::optional<QUuid> stored = Settings::find(TemplateKeys::activeID);
    // Looks the id up in the current list, so the list has to be filled before this is asked.
    return stored && indexOf(*stored) >= 0 ? stored : std::nullopt;
}

int TemplateStore::indexOf(const QUuid& id) const
{
    // When two templates share an id, the first one is found.
    for (int i = 0; i < m_templates.size(); ++i)
        if (m_templates[i].id == id)
            return i;
    return -1;
}

std::optional<TextTemplate> TemplateStore::find(const QUuid& id) const
{
    const int index = indexOf(id);
    // Hands out a copy, which later edits of the list do not reach.
    return index < 0 ? std::nullopt : std::optional<TextTemplate>(m_templates[index]);
}

std::optional<TextTemplate> TemplateStore::active() const
{
    return m_activeID ? find(*m_activeID) : std::nullopt;
}

void TemplateStore::load()
{
    const QString path = filePath();
    QList<TextTemplate> read;
    const KeptAsideFile::State state = KeptAsideFile::load(path, [&read](const JsonValue& document) {
        // The document has to be an array at the top; anything else is refused.
        if (document.type() != JsonValue::Type::array)
            return false;
        // The index becomes the entry's path in the reader, so the third template is read as [2].
        for (std::size_t i = 0; i < document.array().size(); ++i)
            read.append(migrated(TextTemplate::read(JsonReader(document.array()[i], QStringLiteral("[%1]").arg(i)))));
        return true;
    });
    // Set anew by each load, so a later load that succeeds clears it.
    m_unreadable = state == KeptAsideFile::State::unreadable;
    // A readable but empty array takes the other branch, where the built-ins replace it and are
    // saved.
    if (state == KeptAsideFile::State::read && !read.isEmpty()) {
        // A migrated list reaches the file with the next save, not now.
        setTemplates(read);
    } else {
        setTemplates(builtIns());
        if (!m_unreadable)
            save();
    }

    // Restored without writing back: a key naming no template stays until the choice changes.
    const std::optional<QUuid> restored = storedActiveID();
    if (m_activeID != restored) {
        m_activeID = restored;
        emit activeIDChanged();
    }
    m_loaded = true;
}

void TemplateStore::save()
{
    const QString path = filePath();
    // The flag falls only after the move succeeded. If the move fails, the edit lives in memory
    // alone and the next save tries again.
    if (m_unreadable) {
        if (!KeptAsideFile::setAside(path))
            return;
        m_unreadable = false;
    }
    // Writes the whole list each time, whichever template changed.
    KeptAsideFile::save(path, QStringLiteral("텍스트 템플릿"), [this](JsonWriter& out) {
        out.beginArray();
        for (const TextTemplate& textTemplate : m_templates)
            textTemplate.write(out);
        out.endArray();
    });
}

void TemplateStore::add(const TextTemplate& textTemplate)
{
    // Edits work on a copy because setTemplates compares with the list in place; changed directly,
    // the two would be equal and no signal would go out.
    QList<TextTemplate> changed = m_templates;
    changed.append(textTemplate);
    setTemplates(changed);
    // Comes after the list holds the template, so observers of the active id can find it.
    setActiveID(textTemplate.id);
    save();
}

std::optional<TemplateStore::RenameProblem> TemplateStore::rename(const QUuid& id, const QString& name)
{
    const QString trimmed = name.trimmed();
    // Checked before the id, so an empty name is refused even when no template has that id.
    if (trimmed.isEmpty())
        return RenameProblem::emptyName;
    const int index = indexOf(id);
    if (index < 0)
        return std::nullopt;
    // The template itself is skipped, so changing only the case, as from "amen" to "Amen", is
    // allowed.
    for (const TextTemplate& other : m_templates)
        if (other.id != id && other.name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return RenameProblem::duplicateName;
    if (m_templates[index].name == trimmed)
        return std::nullopt;
    QList<TextTemplate> changed = m_templates;
    changed[index].name = trimmed;
    setTemplates(changed);
    save();
    return std::nullopt;
}

void TemplateStore::deleteID(const QUuid& id)
{
    QList<TextTemplate> changed = m_templates;
    changed.removeIf([&id](const TextTemplate& t) { return t.id == id; });
    setTemplates(changed);
    // The list has already changed, so observers of templatesChanged may still see the deleted id
    // as the active one.
    if (m_activeID == id)
        setActiveID(std::nullopt);
    save();
}

void TemplateStore::overwrite(const QUuid& id, const TextTemplate& source)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    TextTemplate copy = source;
    // Id and name are put back before the comparison, so a source that differs only in those
    // counts as no change.
    copy.id = id;
    copy.name = m_templates[index].name;
    if (copy == m_templates[index])
        return;
    QList<TextTemplate> changed = m_templates;
    changed[index] = copy;
    setTemplates(changed);
    save();
}

bool TemplateStore::update(const TextTemplate& textTemplate)
{
    const int index = indexOf(textTemplate.id);
    if (index < 0)
        return false;
    QList<TextTemplate> changed = m_templates;
    // The name is not checked against the others as rename does, and the file is saved even when
    // nothing differs.
    changed[index] = textTemplate;
    setTemplates(changed);
    save();
    return true;
}

} // namespace vesperon

#include "moc_TemplateStore.cpp"
