/*
 * Keeps the Google sign-in (refresh token, client ID and address) either in the system's secret
 * store or in memory. The keychain variant packs the three values into one JSON entry, so they are
 * written and removed together, and reads that entry anew for each question. The in-memory variant
 * holds the same payload behind a mutex. In both, save answers nothing on success and otherwise
 * the text the user reads.
 */
#include "CredentialStore.h"

#include "BackupLog.h"

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Settings/SecretStore.h>

#include <QMutexLocker>

namespace vesperon {

namespace {

const QString kNotKept = QStringLiteral("로그인 정보를 키체인에 저장하지 못했습니다: %1");

// Turns an empty text into none, so callers asking for the address need to test for one case only.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// The keys are written in a fixed order and an empty address is written too, since fromJson
// requires all three.
QByteArray CredentialPayload::toJson() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("clientID");
    writer.value(clientID);
    writer.key("email");
    writer.value(email);
    writer.key("refreshToken");
    writer.value(refreshToken);
    writer.endObject();
    return writer.take();
}

std::optional<CredentialPayload> CredentialPayload::fromJson(const QByteArray& bytes)
{
    const std::optional<JsonValue> parsed = JsonValue::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    const JsonValue& document = *parsed;
    // A missing key and a value of another type are treated alike: both give none.
    const auto text = [&](std::string_view key) -> std::optional<QString> {
        const JsonValue* value = document.find(key);
        if (!value || value->type() != JsonValue::Type::string)
            return std::nullopt;
        return value->string();
    };
    const std::optional<QString> token = text("refreshToken");
    const std::optional<QString> client = text("clientID");
    const std::optional<QString> email = text("email");
    // A partial entry counts as no sign-in at all. Empty strings pass, which matters for the
    // address, as it may be unknown.
    if (!token || !client || !email)
        return std::nullopt;
    return CredentialPayload{*token, *client, *email};
}

KeychainCredentialStore::KeychainCredentialStore(SecretStore& secrets, QString service)
    : m_secrets(secrets), m_service(std::move(service))
{
}

// Writes the entry and reads it back, and reports success only when the very same bytes return. A
// store that accepts the write but yields something else is thus noticed now and not at the next
// start.
std::optional<QString> KeychainCredentialStore::save(const QString& refreshToken, const QString& clientID,
                                                     const QString& email)
{
    const QByteArray bytes = CredentialPayload{refreshToken, clientID, email}.toJson();
    const SecretStore::Outcome written = m_secrets.write(m_service, kAccount, bytes);
    if (!written.ok) {
        qCWarning(lcBackup) << "sign-in not kept:" << written.error;
        return kNotKept.arg(written.error);
    }
    const SecretStore::Read back = m_secrets.read(m_service, kAccount);
    if (back.status != SecretStore::Read::Status::found || back.bytes != bytes) {
        qCWarning(lcBackup) << "sign-in did not read back:" << back.error;
        // When the read succeeds but the bytes differ, the store may have no error text, so a
        // general reason is put in its place.
        return kNotKept.arg(back.error.isEmpty() ? QStringLiteral("저장한 값을 다시 읽을 수 없습니다") : back.error);
    }
    return std::nullopt;
}

// Only a failed read is logged. An absent entry is the normal signed-out case, and the caller sees
// none in both cases.
std::optional<CredentialPayload> KeychainCredentialStore::readPayload()
{
    const SecretStore::Read read = m_secrets.read(m_service, kAccount);
    if (read.status == SecretStore::Read::Status::failed)
        qCWarning(lcBackup) << "sign-in unreadable:" << read.error;
    if (read.status != SecretStore::Read::Status::found)
        return std::nullopt;
    return CredentialPayload::fromJson(read.bytes);
}

// Each getter reads the store again, so values fetched by separate calls need not come from the
// same sign-in if a save falls between them.
std::optional<QString> KeychainCredentialStore::refreshToken()
{
    const std::optional<CredentialPayload> payload = readPayload();
    return payload ? std::optional<QString>(payload->refreshToken) : std::nullopt;
}

std::optional<QString> KeychainCredentialStore::clientID()
{
    const std::optional<CredentialPayload> payload = readPayload();
    return payload ? std::optional<QString>(payload->clientID) : std::nullopt;
}

std::optional<QString> KeychainCredentialStore::accountEmail()
{
    const std::optional<CredentialPayload> payload = readPayload();
    return payload ? nonEmpty(payload->email) : std::nullopt;
}

// A failed removal is only logged; the caller is not told, and the entry may still be found by the
// next read.
void KeychainCredentialStore::clear()
{
    const SecretStore::Outcome removed = m_secrets.remove(m_service, kAccount);
    if (!removed.ok)
        qCWarning(lcBackup) << "sign-in not removed:" << removed.error;
}

// Cannot fail, hence no message; a second save replaces the first as a whole.
std::optional<QString> InMemoryCredentialStore::save(const QString& refreshToken, const QString& clientID,
                                                     const QString& email)
{
    const QMutexLocker lock(&m_mutex);
    m_payload = CredentialPayload{refreshToken, clientID, email};
    return std::nullopt;
}

std::optional<QString> InMemoryCredentialStore::refreshToken()
{
    // The lock is held until the returned copy is made, so a clear or save on another thread
    // cannot change the payload halfway through.
    const QMutexLocker lock(&m_mutex);
    return m_payload ? std::optional<QString>(m_payload->refreshToken) : std::nullopt;
}

std::optional<QString> InMemoryCredentialStore::clientID()
{
    const QMutexLocker lock(&m_mutex);
    return m_payload ? std::optional<QString>(m_payload->clientID) : std::nullopt;
}

std::optional<QString> InMemoryCredentialStore::accountEmail()
{
    const QMutexLocker lock(&m_mutex);
    return m_payload ? nonEmpty(m_payload->email) : std::nullopt;
}

void InMemoryCredentialStore::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_payload.reset();
}

} // namespace vesperon
