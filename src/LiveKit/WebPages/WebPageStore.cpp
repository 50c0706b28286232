/*
 * Keeps an ordered list of web pages and the current page's id, loaded from QSettings at
 * construction. Operations on the list change a copy, pass it to setPages, which announces a real
 * difference, and then save the list and the id together. New addresses go through validate first.
 * A stored list that cannot be decoded sets a flag that turns save into a no-op for the rest of
 * the run, while changes still work in memory.
 */
#include "WebPageStore.h"

#include "WebPageKeys.h"

#include <Platform/Json/JsonValue.h>
#include <Platform/Json/JsonWriter.h>
#include <Platform/Log/Log.h>

#include <QSettings>

#include <algorithm>

namespace vesperon {
namespace {

QString trimmed(const QString& text)
{
    return text.trimmed();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    // Only the hyphenated form: braces or other spellings are not an id of ours.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // QUuid::fromString gives a null id for text it cannot parse, so a null result counts only
    // when the text spells that id out.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace

QString WebPageStore::Page::displayName() const
{
    // Falls back from the name to the address's host, and to the whole address when no host can be
    // read.
    const QString shown = trimmed(name);
    if (!shown.isEmpty())
        return shown;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid()) {
        const QString host = url.host(QUrl::FullyEncoded);
        if (!host.isEmpty())
            return host;
    }
    return address;
}

WebPageStore::WebPageStore(QSettings* settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    // Without settings from the caller the store creates and owns a default QSettings; m_settings
    // points to whichever is in use.
    if (!m_settings) {
        m_ownSettings = std::make_unique<QSettings>();
        m_settings = m_ownSettings.get();
    }
    load();
}

WebPageStore::~WebPageStore() = default;

std::optional<WebPageStore::Page> WebPageStore::current() const
{
    return m_currentID ? page(*m_currentID) : std::nullopt;
}

std::optional<WebPageStore::Page> WebPageStore::page(const QUuid& id) const
{
    for (const Page& page : m_pages)
        if (page.id == id)
            return page;
    return std::nullopt;
}

QString WebPageStore::idText(const QUuid& id)
{
    // Matches what uuidFromText accepts: 36 characters without braces, read in either case.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// MARK: loading and saving

void WebPageStore::load()
{
    const QVariant stored = m_settings->value(WebPageKeys::pages.name());
    // Only a missing value leads to the old address. An emptied list is stored as "[]", which is
    // valid, so removed pages do not come back.
    if (!stored.isValid()) {
        migrateLegacy();
        return;
    }
    const std::optional<QByteArray> json = WebPageKeys::pages.read(stored);
    const std::optional<QList<Page>> pages = json ? decode(*json) : std::nullopt;
    if (!pages) {
        // Saving would replace the operator's list with whatever this run
        // shows; the value stays for a later, fixed version to read.
        m_isUnreadable = true;
        diagnostic(QStringLiteral("the saved web pages cannot be read; changes to them are not kept in this run"));
        return;
    }
    m_pages = *pages;
    // The stored id is taken only if it names a loaded page; otherwise there is no current page.
    if (const std::optional<QUuid> id = uuidFromText(
            WebPageKeys::currentID.read(m_settings->value(WebPageKeys::currentID.name())).value_or(QString())))
        if (page(*id))
            m_currentID = id;
}

void WebPageStore::migrateLegacy()
{
    const std::optional<QString> legacy = WebPageKeys::legacyURL.read(m_settings->value(WebPageKeys::legacyURL.name()));
    if (!legacy)
        return;
    const auto valid = validate(*legacy);
    if (!std::holds_alternative<QUrl>(valid))
        return;
    const Page page{QUuid::createUuid(), QString(), std::get<QUrl>(valid).toString(QUrl::FullyEncoded)};
    m_pages = {page};
    m_currentID = page.id;
    // This writes the pages key, so the next load finds a list and does not migrate again. The old
    // key stays in the settings.
    save();
}

std::optional<QList<WebPageStore::Page>> WebPageStore::decode(const QByteArray& data)
{
    // All or nothing: one entry of the wrong shape rejects the whole list, since skipping it would
    // lose that page at the next save.
    JsonValue root;
    try {
        root = JsonValue::parse(data);
    } catch (const JsonValue::SyntaxError&) {
        return std::nullopt;
    }
    if (root.type() != JsonValue::Type::array)
        return std::nullopt;
    QList<Page> pages;
    for (const JsonValue& entry : root.array()) {
        if (entry.type() != JsonValue::Type::object)
            return std::nullopt;
        const JsonValue* id = entry.find("id");
        const JsonValue* name = entry.find("name");
        const JsonValue* address = entry.find("address");
        if (!id || !name || !address || id->type() != JsonValue::Type::string ||
            name->type() != JsonValue::Type::string || address->type() != JsonValue::Type::string)
            return std::nullopt;
        const std::optional<QUuid> uuid = uuidFromText(id->string());
        if (!uuid)
            return std::nullopt;
        pages.append(Page{*uuid, name->string(), address->string()});
    }
    return pages;
}

QByteArray WebPageStore::encode(const QList<Page>& pages)
{
    JsonWriter writer;
    // Slashes are written as "\/", which a JSON parser reads back as plain slashes.
    writer.setSlash(JsonWriter::Slash::escaped);
    writer.beginArray();
    for (const Page& page : pages) {
        writer.beginObject();
        writer.key(std::string_view("address"));
        writer.value(page.address);
        writer.key(std::string_view("id"));
        writer.value(idText(page.id));
        writer.key(std::string_view("name"));
        writer.value(page.name);
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

void WebPageStore::save()
{
    if (m_isUnreadable)
        return;
    m_settings->setValue(WebPageKeys::pages.name(), WebPageKeys::pages.toStored(encode(m_pages)));
    // With no current page the key is removed, or the former id would be selected again at the
    // next load.
    if (m_currentID)
        m_settings->setValue(WebPageKeys::currentID.name(), WebPageKeys::currentID.toStored(idText(*m_currentID)));
    else
        m_settings->remove(WebPageKeys::currentID.name());
}

void WebPageStore::setPages(const QList<Page>& pages)
{
    // Changes memory only; the caller saves afterwards. A directly connected slot therefore sees
    // the new list while the settings still hold the old one.
    if (pages == m_pages)
        return;
    m_pages = pages;
    emit pagesChanged();
}

// MARK: operations

void WebPageStore::select(const std::optional<QUuid>& id)
{
    if (id == m_currentID)
        return;
    m_currentID = id;
    save();
    emit currentIDChanged();
}

std::variant<WebPageStore::Page, WebPageStore::AddressProblem> WebPageStore::add(const QString& address,
                                                                                 const QString& name)
{
    const auto valid = validate(address);
    if (const auto* problem = std::get_if<AddressProblem>(&valid))
        return *problem;
    const Page page{QUuid::createUuid(), trimmed(name), std::get<QUrl>(valid).toString(QUrl::FullyEncoded)};
    QList<Page> pages = m_pages;
    pages.append(page);
    setPages(pages);
    save();
    return page;
}

void WebPageStore::rename(const QUuid& id, const QString& name)
{
    QList<Page> pages = m_pages;
    const auto found = std::find_if(pages.begin(), pages.end(), [&](const Page& page) { return page.id == id; });
    // An unknown id changes nothing and writes nothing.
    if (found == pages.end())
        return;
    // A blank name is stored empty, which makes displayName show the host again.
    found->name = trimmed(name);
    setPages(pages);
    save();
}

void WebPageStore::remove(const QUuid& id)
{
    QList<Page> pages = m_pages;
    pages.removeIf([&](const Page& page) { return page.id == id; });
    setPages(pages);
    const bool wasCurrent = m_currentID == id;
    // No other page takes over as current. The reset comes before save, so list and id are written
    // in one go, and observers hear of the id after that.
    if (wasCurrent)
        m_currentID.reset();
    save();
    if (wasCurrent)
        emit currentIDChanged();
}

void WebPageStore::move(const QSet<int>& sources, int destination)
{
    QList<Page> moving;
    QList<Page> staying;
    int insertAt = 0;
    for (int i = 0; i < m_pages.size(); ++i) {
        // The destination is a position in the list before the move, translated here into one
        // among the staying pages. For A B C D, moving index 0 to 3 finds B and C staying before
        // it, so insertAt is 2 and the result is B C A D.
        if (i == destination)
            insertAt = int(staying.size());
        (sources.contains(i) ? moving : staying).append(m_pages.at(i));
    }
    // The loop does not meet a destination outside the list: at or past the end appends, below 0
    // goes to the front.
    if (destination >= m_pages.size())
        insertAt = int(staying.size());
    else if (destination < 0)
        insertAt = 0;
    // Adding i keeps the moved pages in their list order, whatever order the set has.
    for (int i = 0; i < moving.size(); ++i)
        staying.insert(insertAt + i, moving.at(i));
    setPages(staying);
    save();
}

std::variant<QUrl, WebPageStore::AddressProblem> WebPageStore::validate(const QString& address)
{
    QString text = trimmed(address);
    if (text.isEmpty())
        return AddressProblem::empty;
    // Looks for "://" and not just a colon, so a host with a port, such as host:8080, gets the
    // prefix too.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return AddressProblem::notWeb;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return AddressProblem::notWeb;
    // A valid web scheme alone is not enough; without a host there is nothing to open.
    if (url.host(QUrl::FullyEncoded).isEmpty())
        return AddressProblem::notWeb;
    return url;
}

QString WebPageStore::problemText(AddressProblem problem)
{
    switch (problem) {
    case AddressProblem::empty:
        return QStringLiteral("주소를 입력하세요");
    case AddressProblem::notWeb:
        return QStringLiteral("http 또는 https 주소만 됩니다");
    }
    return {};
}

} // namespace vesperon

#include "moc_WebPageStore.cpp"
