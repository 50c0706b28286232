/*
 * Keeps a layout list in memory and two chosen ids in the settings. The ids are read at
 * construction, while the list is still empty, so they are held unchecked and matched against the
 * list on each lookup. A setter ignores an equal value; otherwise it updates the member, writes an
 * id if it holds one, and signals last, so observers read the new state.
 */
#include "StageLayoutStore.h"

#include <Platform/Settings.h>

namespace vesperon {

namespace {

const QString kSelected = QStringLiteral("stageLayoutSelectedID");
const QString kPictureSelected = QStringLiteral("stageLayoutPictureSelectedID");

std::optional<QUuid> readID(const QString& key)
{
    const QUuid id = QUuid::fromString(Settings::value(key).toString());
    // Text that is no UUID parses to the null id, which counts as no choice.
    if (id.isNull())
        return std::nullopt;
    return id;
}

void writeID(const QString& key, const std::optional<QUuid>& id)
{
    // Upper case without braces is a form that readID() parses back.
    const bool stored = id ? Settings::set(key, id->toString(QUuid::WithoutBraces).toUpper()) : Settings::remove(key);
    Q_UNUSED(stored)
}

} // namespace

StageLayout StageLayout::leader()
{
    return {QUuid::createUuid(), QStringLiteral("인도자")};
}

StageLayoutStore::StageLayoutStore(QObject* parent)
    : QObject(parent), m_selectedID(readID(kSelected)), m_pictureSelectedID(readID(kPictureSelected))
{
}

void StageLayoutStore::setLayouts(const QList<StageLayout>& layouts)
{
    if (m_layouts == layouts)
        return;
    m_layouts = layouts;
    emit layoutsChanged();
}

void StageLayoutStore::setSelectedID(const std::optional<QUuid>& id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    writeID(kSelected, id);
    emit selectionChanged();
}

void StageLayoutStore::setPictureSelectedID(const std::optional<QUuid>& id)
{
    if (m_pictureSelectedID == id)
        return;
    m_pictureSelectedID = id;
    writeID(kPictureSelected, id);
    emit selectionChanged();
}

StageLayout StageLayoutStore::selected() const
{
    // No choice and an id that names no layout end alike: the loop finds nothing and the first
    // layout is used.
    for (const StageLayout& layout : m_layouts)
        if (m_selectedID && layout.id == *m_selectedID)
            return layout;
    if (!m_layouts.isEmpty())
        return m_layouts.first();
    return StageLayout::leader();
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

} // namespace vesperon

#include "moc_StageLayoutStore.cpp"
