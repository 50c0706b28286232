#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

class QSettings;

namespace vesperon {

// The operator's saved web pages and the current one, the page the outputs
// show when a web page is sent out. Kept in the user defaults as JSON, with
// the current id beside it (WebPageKeys.h); a first start with only the old
// single address turns it into one page.
//
// Guarantees: every changing operation writes both keys, and nothing else
// does; a stored list that cannot be read is never overwritten in this run
// (isUnreadable), so a damaged value is still there for the next start; an
// assignment of the value held notifies nobody. Main thread only.
class WebPageStore : public QObject {
    Q_OBJECT

public:
    struct Page {
        QUuid id;
        QString name;
        // The absolute form of an http or https URL, as the address rule gives it.
        QString address;

        bool operator==(const Page&) const = default;
        // The name, else the address's host, else the address as stored.
        QString displayName() const;
    };

    enum class AddressProblem { empty, notWeb };

    // Loads from `settings` (the program's QSettings when none); nothing is
    // written while loading except the one-time migration of the old address.
    explicit WebPageStore(QSettings* settings = nullptr, QObject* parent = nullptr);
    ~WebPageStore() override;

    const QList<Page>& pages() const { return m_pages; }
    const std::optional<QUuid>& currentID() const { return m_currentID; }
    std::optional<Page> current() const;
    std::optional<Page> page(const QUuid& id) const;
    bool isUnreadable() const { return m_isUnreadable; }

    // The id is not checked against the list; the same id again writes nothing.
    void select(const std::optional<QUuid>& id);
    std::variant<Page, AddressProblem> add(const QString& address, const QString& name);
    void rename(const QUuid& id, const QString& name);
    void remove(const QUuid& id);
    // Takes the pages at `sources` out and puts them, in their order, before
    // the page that stood at `destination` (the end when it is the count).
    void move(const QSet<int>& sources, int destination);

    // Trim, "https://" in front of a text without "://", then an http or
    // https URL with a host; touches nothing.
    static std::variant<QUrl, AddressProblem> validate(const QString& address);
    // The tile's text for a problem.
    static QString problemText(AddressProblem problem);
    // The stored list, or nothing when it is not an array of complete pages.
    static std::optional<QList<Page>> decode(const QByteArray& data);
    static QByteArray encode(const QList<Page>& pages);
    // The 36-character form with upper-case hex digits.
    static QString idText(const QUuid& id);

signals:
    void pagesChanged();
    void currentIDChanged();

private:
    void load();
    void migrateLegacy();
    void save();
    void setPages(const QList<Page>& pages);

    QSettings* m_settings;
    std::unique_ptr<QSettings> m_ownSettings;
    QList<Page> m_pages;
    std::optional<QUuid> m_currentID;
    bool m_isUnreadable = false;
};

} // namespace vesperon
