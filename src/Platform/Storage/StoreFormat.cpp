#include "StoreFormat.h"

#include <Platform/Log/Assert.h>
#include <Platform/Json/JsonReader.h>
#include <Platform/Json/JsonWriter.h>

#include <algorithm>

namespace vesperon {

StoreFormat::NewerVersion::NewerVersion(QString storeName, qint64 found, qint64 supported)
    : m_storeName(std::move(storeName)), m_found(found), m_supported(supported)
{
}

QString StoreFormat::NewerVersion::description() const
{
    return m_storeName + QStringLiteral(" 파일은 형식 ") + QString::number(m_found) +
           QStringLiteral("으로 저장되어 있습니다. 이 버전은 ") + QString::number(m_supported) +
           QStringLiteral("까지 읽습니다 — 앱을 업데이트하세요.");
}

StoreFormat::StoreFormat(qint64 currentVersion, Step step) : m_currentVersion(currentVersion), m_step(std::move(step))
{
    VESPERON_ASSERT(m_currentVersion >= 1 && (m_currentVersion == 1 || m_step));
}

JsonValue StoreFormat::upToDate(const JsonValue& document, const QString& storeName) const
{
    if (document.type() != JsonValue::Type::object)
        return document;
    const JsonValue* stored = document.find(versionKey);
    if (!stored && m_currentVersion == 1)
        return document;
    const qint64 found =
        stored ? JsonReader::integer(*stored, QString::fromLatin1(versionKey.data(), qsizetype(versionKey.size()))) : 1;
    if (found > m_currentVersion)
        throw NewerVersion(storeName, found, m_currentVersion);

    JsonValue::Object members;
    members.reserve(document.object().size() - 1);
    for (const JsonValue::Member& member : document.object()) {
        if (member.key != versionKey)
            members.push_back(member);
    }
    JsonValue current(std::move(members));
    for (qint64 version = std::max<qint64>(found, 1); version < m_currentVersion; ++version) {
        if (!VESPERON_ASSERT(m_step))
            break;
        current = m_step(current, version);
    }
    return current;
}

void StoreFormat::mark(JsonWriter& writer) const
{
    writer.setTopLevelMember(versionKey, m_currentVersion);
}

} // namespace vesperon
