#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace vesperon {

// Which slides of the grid's song are selected, and the slide a Shift-click
// range is measured from. `indicesChanged` fires only when the set really
// changes, so drags that keep the same selection redraw nothing. The identity
// of the song the selection belongs to makes sure indices of one song never
// apply to another. Main thread only.
class SlideSelection : public QObject {
    Q_OBJECT

public:
    enum class Click { plain, toggle, extend };

    explicit SlideSelection(QObject* parent = nullptr);

    const QSet<int>& indices() const { return m_indices; }
    void setIndices(const QSet<int>& indices);

    std::optional<int> anchor() const { return m_anchor; }
    void setAnchor(std::optional<int> anchor) { m_anchor = anchor; }

    const std::optional<QString>& songID() const { return m_songID; }
    // False and nothing changed when `id` is the current identity; otherwise
    // stores it, empties the selection, drops the anchor and answers true.
    bool setSongID(const std::optional<QString>& id);

    void toggle(int index);
    void extend(int index);

    // The click rule for modifier keys: the command key toggles whether or not
    // Shift is held, Shift alone extends, a plain click selects just `index`.
    static Click clickKind(bool command, bool shift);
    // Applies a click on slide `index`; a plain click answers true, since it
    // goes on to the live controller.
    bool click(int index, bool command, bool shift);

Q_SIGNALS:
    void indicesChanged();

private:
    QSet<int> m_indices;
    std::optional<int> m_anchor;
    std::optional<QString> m_songID;
};

} // namespace vesperon
