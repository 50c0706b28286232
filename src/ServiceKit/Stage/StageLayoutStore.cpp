/*
 * Holds the layout list in memory, mirrors it to a JSON file and keeps two chosen ids beside it.
 * Construction reads the ids before the file, because load() checks them against the list. An edit
 * changes the list, then the choices where needed, and saves last. The file's unreadable state
 * links the two kinds of storage: while it lasts, choices change in memory only, and the save that
 * sets the file aside writes them out afterwards.
 */
#include "StageLayoutStore.h"

#include <ServiceKit/ServiceKitLog.h>
#include "StageLayoutKeys.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Settings/Settings.h>

#include <QDir>

#include <algorithm>

namespace vesperon {

namespace {

const QString kFileName = QStringLiteral("stage-layouts.json");

std::optional<QUuid> readID(const SettingKey<QUuid>& key)
{
    return Settings::find(key);
}

// Chosen in passing, during a service too: the file is written off the GUI
// thread, and `notStored` runs on it when the file refused the choice.
void writeID(const SettingKey<QUuid>& key, const std::optional<QUuid>& id, QObject* context,
             const Settings::NotStored& notStored)
{
    // Captured by value, because a deferred write can report its refusal after writeID() has
    // returned.
    const auto refused = [name = key.name(), notStored] {
        qCWarning(lcServiceKit) << "stage layout choice not stored:" << name;
        notStored();
    };
    if (id)
        Settings::setDeferred(key, *id, context, refused);
    else
        Settings::removeDeferred(key, context, refused);
}

} // namespace

QString StageLayoutStore::defaultFilePath()
{
    const QString folder = VesperonStore::support().toLocalFile();
    // A folder that cannot be made shows as a failed save later, which is silent.
    QDir().mkpath(folder);
    return QDir(folder).filePath(kFileName);
}

StageLayoutStore::StageLayoutStore(QObject* parent) : StageLayoutStore(defaultFilePath(), UsesSettings::yes, parent) {}

StageLayoutStore::StageLayoutStore(const QString& filePath, UsesSettings settings, QObject* parent)
    : QObject(parent)
    , m_file(filePath, QStringLiteral("스테이지 레이아웃"))
    , m_usesSettings(settings == UsesSettings::yes)
{
    if (m_usesSettings) {
        // Held as read: writing them back unchanged would change nothing.
        m_selectedID = readID(StageLayoutKeys::selectedID);
        m_pictureSelectedID = readID(StageLayoutKeys::pictureSelectedID);
    }
    load();
}

void StageLayoutStore::load()
{
    QList<StageLayout> read;
    const StoreFile::State state = m_file.load([&read](const JsonValue& document) {
        if (document.type() != JsonValue::Type::array)
            return false;
        // Each reader is given its position as text; the third element gets "[2]".
        for (std::size_t i = 0; i < document.array().size(); ++i)
            read.append(StageLayout::read(JsonReader(document.array()[i], QStringLiteral("[%1]").arg(i))));
        return true;
    });
    const bool unreadable = state == StoreFile::State::unreadable;
    if (state == StoreFile::State::present && !read.isEmpty()) {
        setLayouts(read);
    } else {
        // A present file with an empty array comes here too, and is then saved over with the
        // presets. An unreadable one is not saved, since save() would set it aside merely because
        // it was loaded.
        setLayouts(StageLayout::presets());
        if (!unreadable)
            save();
    }
    // The stored choices name layouts of the unreadable file: they stay
    // stored until that file is set aside, and only this run chooses anew.
    if (!contains(m_selectedID))
        assignSelected(m_layouts.isEmpty() ? std::nullopt : std::optional<QUuid>(m_layouts.first().id), !unreadable);
    // None is a valid picture choice, unlike for the main one, so only an id that names no layout
    // is dropped.
    if (m_pictureSelectedID && !contains(m_pictureSelectedID))
        assignPicture(std::nullopt, !unreadable);
}

void StageLayoutStore::save()
{
    // Remembered before setAside() ends the unreadable state; otherwise the test at the end could
    // not tell this save from later ones.
    const bool wasUnreadable = m_file.isUnreadable();
    // If the file cannot be set aside, nothing is written over it. The edit stays in memory and a
    // later save tries again.
    if (wasUnreadable && !m_file.setAside())
        return;
    const bool saved = m_file.save([this](JsonWriter& out) {
        out.beginArray();
        for (const StageLayout& layout : m_layouts)
            layout.write(out);
        out.endArray();
    });
    // The stored choices were kept for the file now set aside; from here on
    // they follow this file.
    if (saved && wasUnreadable)
        persistSelections();
}

void StageLayoutStore::persistSelections()
{
    if (!m_usesSettings)
        return;
    // Both ids are written even if one changed, and a refusal of either leads to the same step,
    // which reads both again.
    const auto takeBack = [this] { takeBackRefusedSelections(); };
    writeID(StageLayoutKeys::selectedID, m_selectedID, this, takeBack);
    writeID(StageLayoutKeys::pictureSelectedID, m_pictureSelectedID, this, takeBack);
}

void StageLayoutStore::takeBackRefusedSelections()
{
    // The choices the settings keep, as the next start would repair them; no
    // write back, which the file would refuse again.
    const std::optional<QUuid> selected = readID(StageLayoutKeys::selectedID);
    const std::optional<QUuid> picture = readID(StageLayoutKeys::pictureSelectedID);
    // With layouts A and B, a refused switch from A to B finds A in the settings and selects it
    // again. If A has been removed meanwhile, the first layout of the list is taken.
    assignSelected(contains(selected)    ? selected
                   : m_layouts.isEmpty() ? std::nullopt
                                         : std::optional<QUuid>(m_layouts.first().id),
                   false);
    assignPicture(contains(picture) ? picture : std::nullopt, false);
}

bool StageLayoutStore::contains(const std::optional<QUuid>& id) const
{
    // No id counts as not contained, so load() also fills in a main choice that was never made.
    return id && std::any_of(m_layouts.begin(), m_layouts.end(), [&](const StageLayout& l) { return l.id == *id; });
}

void StageLayoutStore::setLayouts(const QList<StageLayout>& layouts)
{
    if (m_layouts == layouts)
        return;
    m_layouts = layouts;
    emit layoutsChanged();
}

void StageLayoutStore::assignSelected(const std::optional<QUuid>& id, bool persist)
{
    if (m_selectedID == id)
        return;
    // The member changes first, because persistSelections() writes the members and observers of
    // the signal read them.
    m_selectedID = id;
    if (persist)
        persistSelections();
    emit selectionChanged();
}

void StageLayoutStore::assignPicture(const std::optional<QUuid>& id, bool persist)
{
    if (m_pictureSelectedID == id)
        return;
    // Same order as in assignSelected(): member, settings, signal.
    m_pictureSelectedID = id;
    if (persist)
        persistSelections();
    emit selectionChanged();
}

void StageLayoutStore::setSelectedID(const std::optional<QUuid>& id)
{
    assignSelected(id, !m_file.isUnreadable());
}

void StageLayoutStore::setPictureSelectedID(const std::optional<QUuid>& id)
{
    assignPicture(id, !m_file.isUnreadable());
}

StageLayout StageLayoutStore::selected() const
{
    for (const StageLayout& layout : m_layouts)
        if (m_selectedID && layout.id == *m_selectedID)
            return layout;
    if (!m_layouts.isEmpty())
        return m_layouts.first();
    // Fresh ids on every call would read as a new layout each time and redraw the stage.
    if (!m_fallback)
        m_fallback = StageLayout::leader();
    return *m_fallback;
}

std::optional<StageLayout> StageLayoutStore::pictureLayout() const
{
    if (!m_pictureSelectedID)
        return std::nullopt;
    for (const StageLayout& layout : m_layouts)
        if (layout.id == *m_pictureSelectedID)
            return layout;
    return std::nullopt;
}

void StageLayoutStore::update(const StageLayout& layout)
{
    const auto found =
        std::find_if(m_layouts.cbegin(), m_layouts.cend(), [&](const StageLayout& l) { return l.id == layout.id; });
    if (found == m_layouts.cend())
        return;
    // The edit goes into a copy so that setLayouts() can compare old with new. Changed in place,
    // the two lists would be equal and no signal would be sent.
    QList<StageLayout> changed = m_layouts;
    changed[found - m_layouts.cbegin()] = layout;
    setLayouts(changed);
    save();
}

StageLayout StageLayoutStore::duplicate(const StageLayout& layout, const QString& name)
{
    StageLayout copy = layout;
    // The copy needs an id of its own, because the choices and update() find a layout by id and
    // stop at the first match.
    copy.id = QUuid::createUuid();
    copy.name = name;
    QList<StageLayout> changed = m_layouts;
    changed.append(copy);
    setLayouts(changed);
    save();
    return copy;
}

void StageLayoutStore::remove(const QUuid& id)
{
    if (m_layouts.size() < 2)
        return;
    QList<StageLayout> changed = m_layouts;
    changed.removeIf([&](const StageLayout& l) { return l.id == id; });
    // Observers of layoutsChanged can run before the choices below are repaired. At that moment
    // selected() already falls back to the first layout and pictureLayout() to none, the same
    // results the repair then makes lasting.
    setLayouts(changed);
    if (m_selectedID == id)
        setSelectedID(m_layouts.isEmpty() ? std::nullopt : std::optional<QUuid>(m_layouts.first().id));
    if (m_pictureSelectedID == id)
        setPictureSelectedID(std::nullopt);
    // Saved after the repair, so that a save which sets an unreadable file aside writes the
    // repaired ids and not the removed one.
    save();
}

void StageLayoutStore::resetToPresets()
{
    setLayouts(StageLayout::presets());
    // first() needs a list that is not empty, so presets() must supply at least one layout.
    setSelectedID(m_layouts.first().id);
    setPictureSelectedID(std::nullopt);
    save();
}

} // namespace vesperon

#include "moc_StageLayoutStore.cpp"
