#include "BackupPlan.h"

#include "BackupKeys.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Json/JsonValue.h>
#include <Platform/Storage/FolderWalk.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Settings/Settings.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesperon {

namespace {

const QString kSettingsTop = QStringLiteral("설정");

// The components of a path with its links resolved and "." and ".." gone; an
// empty list when the path does not exist.
QStringList resolvedComponents(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool sameName(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

std::optional<QString> relativeBelow(const QStringList& file, const QStringList& folder)
{
    if (folder.isEmpty() || file.size() <= folder.size())
        return std::nullopt;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        if (!sameName(file[i], folder[i]))
            return std::nullopt;
    }
    return file.mid(folder.size()).join(QLatin1Char('/'));
}

template <typename Set, typename Table> void writeWords(JsonWriter& writer, const Set& set, const Table& table)
{
    writer.beginArray();
    for (const auto& c : table.cases()) {
        if (set.contains(c.value))
            writer.value(table.word(c.value));
    }
    writer.endArray();
}

template <typename E, typename Table> std::optional<QSet<E>> readWords(const JsonValue* value, const Table& table)
{
    if (!value || value->type() != JsonValue::Type::array)
        return std::nullopt;
    QSet<E> set;
    for (const JsonValue& item : value->array()) {
        if (item.type() != JsonValue::Type::string)
            return std::nullopt;
        const std::optional<E> e = table.fromWord(item.string());
        if (!e)
            return std::nullopt;
        set.insert(*e);
    }
    return set;
}

} // namespace

QString BackupParts::label(BackupPlan::Part part)
{
    return table.label(part);
}

QString BackupTriggers::label(BackupPlan::Trigger trigger)
{
    return table.label(trigger);
}

QString BackupTriggers::detail(BackupPlan::Trigger trigger)
{
    switch (trigger) {
    case BackupPlan::Trigger::onQuit:
        return QStringLiteral("예배가 끝나고 앱을 닫을 때 바뀐 것만 올립니다.");
    case BackupPlan::Trigger::onSongSave:
        return QStringLiteral("가사를 고쳐 저장할 때마다 올립니다. 촘촘하지만 쓰기가 잦습니다.");
    }
    return {};
}

namespace {

// UTF-16 order differs from code-point order only where a surrogate meets a
// unit of U+E000…U+FFFF: compare the first differing scalar values.
bool codePointLess(const QString& na, const QString& nb)
{
    auto ia = na.cbegin();
    auto ib = nb.cbegin();
    while (ia != na.cend() && ib != nb.cend() && *ia == *ib) {
        ++ia;
        ++ib;
    }
    if (ia == na.cend() || ib == nb.cend())
        return ib != nb.cend();
    const auto rank = [](QChar c) { return c.isSurrogate() ? 0x10000u + c.unicode() : char32_t(c.unicode()); };
    return rank(*ia) < rank(*ib);
}

} // namespace

bool backupPathLess(const QString& a, const QString& b)
{
    return codePointLess(a.normalized(QString::NormalizationForm_C), b.normalized(QString::NormalizationForm_C));
}

std::optional<QString> BackupPlan::folder(Part part)
{
    switch (part) {
    case Part::songs:
        return VesperonStore::songs().toLocalFile();
    case Part::background:
    case Part::video:
    case Part::image:
    case Part::audio: {
        const qsizetype shelf = qsizetype(part) - qsizetype(Part::background);
        return VesperonStore::mediaRoot().toLocalFile() + QLatin1Char('/') +
               VesperonStore::shelfFolderNames().at(shelf);
    }
    case Part::slideImages:
        return VesperonStore::slideImages().toLocalFile();
    case Part::settings:
        return std::nullopt;
    }
    return std::nullopt;
}

QString BackupPlan::topName(Part part)
{
    const std::optional<QString> root = folder(part);
    return root ? QFileInfo(*root).fileName() : kSettingsTop;
}

std::optional<QString> BackupPlan::relativePath(const QString& file, const QString& folder)
{
    return relativeBelow(resolvedComponents(file), resolvedComponents(folder));
}

QList<BackupFile> BackupPlan::files(const QString& settingsFolder) const
{
    struct Keyed {
        QString key;
        BackupFile file;
    };
    std::vector<Keyed> listed;
    for (const Part part : BackupParts::table.values()) {
        if (!parts.contains(part))
            continue;
        const QString root = folder(part).value_or(settingsFolder);
        const QString top = part == Part::settings ? kSettingsTop : QFileInfo(root).fileName();
        const QStringList rootComponents = resolvedComponents(root);
        if (rootComponents.isEmpty())
            continue;
        FolderWalk::files(root, [&](const FolderWalk::File& found) {
            // A file that is no link lies where the walk found it, since the
            // walk enters no linked folder; a link is placed by its target, and
            // only when that lies below the root too.
            const std::optional<QString> below =
                found.isLink ? relativeBelow(resolvedComponents(found.path), rootComponents) : found.relative;
            if (!below)
                return;
            BackupFile file{found.path, top + QLatin1Char('/') + *below, FileStamp{found.size, found.modified}};
            listed.push_back({file.relativePath.normalized(QString::NormalizationForm_C), std::move(file)});
        });
    }
    std::sort(listed.begin(), listed.end(), [](const Keyed& a, const Keyed& b) { return codePointLess(a.key, b.key); });
    QList<BackupFile> result;
    result.reserve(qsizetype(listed.size()));
    for (Keyed& k : listed)
        result.append(std::move(k.file));
    return result;
}

std::optional<BackupPlan> BackupPlan::fromJson(const QByteArray& bytes)
{
    const std::optional<JsonValue> parsed = JsonValue::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    const JsonValue& document = *parsed;
    const auto readParts = readWords<Part>(document.find("parts"), BackupParts::table);
    const auto readTriggers = readWords<Trigger>(document.find("triggers"), BackupTriggers::table);
    const JsonValue* name = document.find("folderName");
    if (!readParts || !readTriggers || !name || name->type() != JsonValue::Type::string)
        return std::nullopt;
    BackupPlan plan;
    plan.parts = *readParts;
    plan.triggers = *readTriggers;
    plan.folderName = name->string();
    return plan;
}

QByteArray BackupPlan::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("folderName");
    writer.value(folderName);
    writer.key("parts");
    writeWords(writer, parts, BackupParts::table);
    writer.key("triggers");
    writeWords(writer, triggers, BackupTriggers::table);
    writer.endObject();
    return writer.take();
}

BackupPlan BackupPlan::stored()
{
    const std::optional<QByteArray> value = Settings::find(BackupKeys::plan);
    if (!value)
        return {};
    return fromJson(*value).value_or(BackupPlan{});
}

} // namespace vesperon
