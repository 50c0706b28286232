#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

// A stage layout as the application shell sees it: its identifier and name.
// The widgets of a layout arrive with the stage display's own issue (#16).
struct StageLayout {
    QUuid id;
    QString name;
    bool operator==(const StageLayout&) const = default;

    // The built-in layout for the worship leader, with a fresh identifier on every call.
    static StageLayout leader();
};

// The stage layouts and the two choices among them: the main layout of the
// stage display ("stageLayoutSelectedID") and the one used while a picture is
// on air ("stageLayoutPictureSelectedID"). Reads its choices when made; the
// file "stage-layouts.json" arrives with the stage display's issue (#16).
// Lives on the main thread.
class StageLayoutStore : public QObject {
    Q_OBJECT

public:
    explicit StageLayoutStore(QObject* parent = nullptr);

    const QList<StageLayout>& layouts() const { return m_layouts; }
    // Replaces the list (the layout editor's edits); observers hear of it only when it differs.
    void setLayouts(const QList<StageLayout>& layouts);
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& pictureSelectedID() const { return m_pictureSelectedID; }
    void setPictureSelectedID(const std::optional<QUuid>& id);

    // The chosen layout, else the first, else the built-in leader layout.
    StageLayout selected() const;
    // The layout chosen for pictures, when it names one of the list.
    std::optional<StageLayout> pictureLayout() const;

signals:
    void layoutsChanged();
    void selectionChanged();

private:
    QList<StageLayout> m_layouts;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_pictureSelectedID;
};

} // namespace vesperon
