/*
 * Keeps an ordered list of named colours in memory and mirrors it to a JSON array on disk. An edit
 * checks its input against m_presets, changes a copy, puts the copy in place with presetsChanged()
 * and then saves, so a throw or an early return leaves list and file alone. load() picks between
 * the file's list and the standard one, and leaves its verdict on the file in m_unreadable, which
 * save() consults before it writes.
 */
#include "GroupPresetStore.h"

#include "KeptAsideFile.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <QDir>

#include <algorithm>

namespace vesperon {

namespace {

const QString kFileName = QStringLiteral("group-presets.json");

bool sameName(const QString& a, const QString& b)
{
    return a.toLower() == b.toLower();
}

} // namespace

QString GroupPresetStore::EditError::description() const
{
    switch (m_kind) {
    case Kind::emptyName:
        return QStringLiteral("이름을 입력하세요");
    case Kind::duplicateName:
        return QStringLiteral("같은 이름의 그룹 종류가 이미 있습니다");
    case Kind::lastOne:
        return QStringLiteral("그룹 종류는 하나 이상 있어야 합니다");
    }
    // Reached only by a value outside the enum, since each of the three kinds returns above.
    return {};
}

GroupPresetStore::GroupPresetStore(QList<GroupPreset> presets, QObject* parent)
    : QObject(parent), m_presets(std::move(presets))
{
}

GroupPresetStore::GroupPresetStore(QList<GroupPreset> presets, QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_presets(std::move(presets))
{
}

QString GroupPresetStore::defaultFilePath()
{
    const QString folder = VesperonStore::support().toLocalFile();
    // A folder that cannot be made shows as a failed read or write later.
    QDir().mkpath(folder);
    return QDir(folder).filePath(kFileName);
}

QString GroupPresetStore::filePath() const
{
    // Without a path of its own the store works the default out on each call, so the folder is
    // also created again if it has gone since.
    return m_filePath ? *m_filePath : defaultFilePath();
}

void GroupPresetStore::setPresets(const QList<GroupPreset>& presets)
{
    // Because of this check, loading a file that equals the current list emits nothing.
    if (m_presets == presets)
        return;
    m_presets = presets;
    emit presetsChanged();
}

void GroupPresetStore::load()
{
    // Entries are gathered here and not in m_presets, so a Failure thrown halfway through the
    // array leaves the shown list whole.
    QList<GroupPreset> read;
    const KeptAsideFile::State state = KeptAsideFile::load(filePath(), [&read](const JsonValue& document) {
        if (document.type() != JsonValue::Type::array)
            return false;
        for (std::size_t i = 0; i < document.array().size(); ++i)
            read.append(GroupPreset::read(JsonReader(document.array()[i], QStringLiteral("[%1]").arg(i))));
        // An empty list is kept aside like a bad one: it is not what anybody made.
        return !read.isEmpty();
    });
    // Set whatever the outcome: isLoaded() tells that load() has run, not that the file was good.
    m_loaded = true;
    if (state == KeptAsideFile::State::read) {
        // Clears the mark of an earlier bad load; left set, it would make the next save() move a
        // good file aside.
        m_unreadable = false;
        setPresets(read);
        return;
    }
    setPresets(GroupPreset::standard());
    m_unreadable = state == KeptAsideFile::State::unreadable;
    // Only a missing file is written at once. A bad one waits, so that starting the program alone
    // never moves it.
    if (!m_unreadable)
        save();
}

void GroupPresetStore::save()
{
    const QString path = filePath();
    if (m_unreadable) {
        if (!KeptAsideFile::setAside(path))
            return;
        // Cleared only after the move succeeded, so a failed move is tried again at the next save.
        m_unreadable = false;
    }
    KeptAsideFile::save(path, QStringLiteral("그룹 종류"), [this](JsonWriter& out) {
        out.beginArray();
        for (const GroupPreset& preset : m_presets)
            preset.write(out);
        out.endArray();
    });
}

GroupPreset GroupPresetStore::add(const QString& name, const RVColor& color)
{
    // Both the check and the stored name use the trimmed text: " Choir " is kept as "Choir", and
    // is refused when "choir" exists.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EditError(EditError::Kind::emptyName);
    for (const GroupPreset& preset : m_presets)
        if (sameName(preset.name, trimmed))
            throw EditError(EditError::Kind::duplicateName);
    const GroupPreset added{trimmed, color};
    // The change is made on a copy because setPresets() compares with m_presets; edited in place,
    // the two would be equal and no signal would go out.
    QList<GroupPreset> changed = m_presets;
    changed.append(added);
    setPresets(changed);
    save();
    return added;
}

void GroupPresetStore::rename(int index, const QString& name)
{
    if (index < 0 || index >= m_presets.size())
        return;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw EditError(EditError::Kind::emptyName);
    // The entry itself is left out of the comparison, so "verse" can become "Verse".
    for (int i = 0; i < m_presets.size(); ++i)
        if (i != index && sameName(m_presets[i].name, trimmed))
            throw EditError(EditError::Kind::duplicateName);
    // Exact, not canonical: a name typed in another Unicode form is still a change.
    if (m_presets[index].name.compare(trimmed) == 0)
        return;
    QList<GroupPreset> changed = m_presets;
    changed[index].name = trimmed;
    setPresets(changed);
    save();
}

void GroupPresetStore::recolor(int index, const RVColor& color)
{
    if (index < 0 || index >= m_presets.size() || m_presets[index].color == color)
        return;
    QList<GroupPreset> changed = m_presets;
    changed[index].color = color;
    setPresets(changed);
    save();
}

void GroupPresetStore::remove(int index)
{
    if (index < 0 || index >= m_presets.size())
        return;
    // Checked after the index: with one entry left, index 0 throws while index 5 is silently
    // ignored.
    if (m_presets.size() < 2)
        throw EditError(EditError::Kind::lastOne);
    QList<GroupPreset> changed = m_presets;
    changed.removeAt(index);
    setPresets(changed);
    save();
}

void GroupPresetStore::move(const QList<int>& from, int to)
{
    // Duplicates are dropped because a row listed twice would be counted twice in `before` and
    // shift the landing place.
    QList<int> rows;
    for (int row : from)
        if (row >= 0 && row < m_presets.size() && !rows.contains(row))
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty())
        return;
    QList<GroupPreset> moving;
    QList<GroupPreset> rest;
    for (int i = 0; i < m_presets.size(); ++i)
        (rows.contains(i) ? moving : rest).append(m_presets[i]);
    // `to` counts positions in the old list, but the rows are inserted into `rest`, so moved rows
    // ahead of the gap are subtracted. With A B C D, rows 0 and 2 and `to` 3: before is 2, at is
    // 1, rest is B D, and the result is B A C D.
    const auto before = std::count_if(rows.begin(), rows.end(), [to](int row) { return row < to; });
    // A gap outside the list lands at the nearest end: -5 gives 0, 99 gives rest.size().
    const qsizetype at = std::clamp<qsizetype>(to - before, 0, rest.size());
    QList<GroupPreset> changed = rest.mid(0, at) + moving + rest.mid(at);
    // Compared exactly: a reorder is a change even where names compare canonically.
    bool differs = false;
    for (int i = 0; i < changed.size(); ++i)
        differs = differs || changed[i].name.compare(m_presets[i].name) != 0 || changed[i].color != m_presets[i].color;
    // Dropping a row beside itself ends here: row 1 with `to` 2 gives position 1 again, so there
    // is no signal and no write.
    if (!differs)
        return;
    // Assigned directly, since setPresets() would put its own == test after the exact comparison
    // above.
    m_presets = changed;
    emit presetsChanged();
    save();
}

} // namespace vesperon

#include "moc_GroupPresetStore.cpp"
