#pragma once

#include <Platform/Storage/StoreFile.h>
#include <RenderKit/Stage/StageLayout.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

// The operator's stage layouts ("stage-layouts.json") and the two choices
// among them (StageLayoutKeys.h): the layout of the stage display and the one
// used instead while a picture is on air. Made, it reads its choices and its file.
//
// Guarantees: after loading the list holds at least one layout, the main
// choice names one of them and the picture choice is none or names one.
// A missing file or an empty list starts from the presets and saves them.
// A file that cannot be read or decoded also shows the presets, but is never
// written over: it is set aside (as "stage-layouts.unreadable.json") just
// before the first save, and until then no repaired choice replaces the
// stored ones, which still name that file's layouts. Write failures leave the
// list in memory as it is. Setting the list never saves; the edits do.
// A choice is read back at once and written to the settings off the GUI
// thread (Settings::setDeferred); one the settings file refuses is taken back,
// and observers hear of that too. Main thread; reads and writes its file
// synchronously.
class StageLayoutStore : public QObject {
    Q_OBJECT

public:
    enum class UsesSettings { no, yes };

    // The program's store: its file in the support folder, its choices in the settings.
    explicit StageLayoutStore(QObject* parent = nullptr);
    // A store on a file of its own, which touches the settings only when asked.
    explicit StageLayoutStore(const QString& filePath, UsesSettings settings = UsesSettings::no,
                              QObject* parent = nullptr);

    static QString defaultFilePath();
    const QString& filePath() const { return m_file.path(); }
    bool usesSettings() const { return m_usesSettings; }
    // The file could not be read and has not been set aside yet.
    bool isUnreadable() const { return m_file.isUnreadable(); }

    const QList<StageLayout>& layouts() const { return m_layouts; }
    // Observers hear of it only when it differs; nothing is saved.
    void setLayouts(const QList<StageLayout>& layouts);
    const std::optional<QUuid>& selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& pictureSelectedID() const { return m_pictureSelectedID; }
    void setPictureSelectedID(const std::optional<QUuid>& id);

    // The chosen layout, else the first; with no layouts the built-in leader
    // layout, the same one (same ids) on every call.
    StageLayout selected() const;
    // The layout chosen for pictures, when it names one of the list.
    std::optional<StageLayout> pictureLayout() const;

    // Replaces the layout with the same id and saves; nothing without one.
    void update(const StageLayout& layout);
    // Appends a copy (same widgets, new id, the given name), saves, returns it.
    StageLayout duplicate(const StageLayout& layout, const QString& name);
    // Removes the layout (never the last one), repairs the choices, saves.
    void remove(const QUuid& id);
    // The presets in place of every layout, the first chosen, no picture layout; saves.
    void resetToPresets();

signals:
    void layoutsChanged();
    void selectionChanged();

private:
    void load();
    void save();
    void persistSelections();
    void takeBackRefusedSelections();
    void assignSelected(const std::optional<QUuid>& id, bool persist);
    void assignPicture(const std::optional<QUuid>& id, bool persist);
    bool contains(const std::optional<QUuid>& id) const;

    StoreFile m_file;
    bool m_usesSettings = false;
    QList<StageLayout> m_layouts;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_pictureSelectedID;
    // What selected() gives for an empty list, made once.
    mutable std::optional<StageLayout> m_fallback;
};

} // namespace vesperon
