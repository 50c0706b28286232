#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

namespace vesperon {

// The selected rows of the playlist sidebar, by entry id, with the anchor a
// Shift-click extends from. It does not know which playlist the ids belong
// to: ids that name no entry of the shown playlist simply match nothing.
// Shared by the sidebar, the control window's keys and the slide grid. Each
// field signals only on a real change. Main thread only.
class PlaylistSelection : public QObject {
    Q_OBJECT
public:
    explicit PlaylistSelection(QObject* parent = nullptr) : QObject(parent) {}

    const QSet<QUuid>& itemIDs() const { return m_itemIDs; }
    void setItemIDs(const QSet<QUuid>& ids);
    const std::optional<QUuid>& anchor() const { return m_anchor; }
    void setAnchor(const std::optional<QUuid>& anchor);

    void selectOnly(const std::optional<QUuid>& id);
    // A click on a row: Ctrl toggles it, Shift spans from the anchor through it
    // within `order`, anything else selects it alone. True exactly when the
    // click left the row selected alone (the row then opens).
    bool select(const QUuid& id, Qt::KeyboardModifiers modifiers, const QList<QUuid>& order);

signals:
    void itemIDsChanged();
    void anchorChanged();

private:
    QSet<QUuid> m_itemIDs;
    std::optional<QUuid> m_anchor;
};

} // namespace vesperon
