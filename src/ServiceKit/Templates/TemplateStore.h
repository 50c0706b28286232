#pragma once

#include <SongKit/Model/TextTemplate.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

// The operator's text templates ("templates.json") and the active one
// ("activeTemplateID" in the settings). Made empty by the application object;
// load() fills it once at start-up.
//
// Guarantees: after load() the list is never empty unless an edit emptied it.
// A missing file or an empty list installs the three built-in templates and
// saves them at once. A file that cannot be read or decoded shows the
// built-ins too, but is never written over: the first save sets it aside
// (as "templates.unreadable.json", the next free name when that one is
// taken), and when that move fails nothing is written at all. Write failures
// leave the list in memory as it is. Setting the list never saves; the edits do.
// Main thread; reads and writes its file synchronously, reads the settings,
// and writes the active id there off the GUI thread (Settings::setDeferred).
class TemplateStore : public QObject {
    Q_OBJECT

public:
    // Why a rename was refused; the view that asked chooses the message.
    enum class RenameProblem { emptyName, duplicateName };

    // The program's store: its file in the support folder.
    explicit TemplateStore(QObject* parent = nullptr);
    // A store on a file of its own (the active id still lives in the settings).
    explicit TemplateStore(QString filePath, QObject* parent = nullptr);

    static QString defaultFilePath();
    // The file read and written: the one given, else the support folder's.
    QString filePath() const;
    // The file at the last load could not be used and has not been set aside yet.
    bool isUnreadable() const { return m_unreadable; }
    bool isLoaded() const { return m_loaded; }

    const QList<TextTemplate>& templates() const { return m_templates; }
    // Observers hear of it only when it differs; nothing is saved.
    void setTemplates(const QList<TextTemplate>& templates);

    const std::optional<QUuid>& activeID() const { return m_activeID; }
    // Remembered under "activeTemplateID" (removed for none); observers hear only of a change.
    // Read back at once; a change the settings file refuses is taken back
    // (and observers hear of that too).
    void setActiveID(const std::optional<QUuid>& id);
    // The template whose identifier is the active one, or none.
    std::optional<TextTemplate> active() const;
    std::optional<TextTemplate> find(const QUuid& id) const;

    // The three built-ins, each with a fresh id: "크게 (예배당)",
    // "외곽선 (밝은 배경용)", "방송 자막".
    static QList<TextTemplate> builtIns();

    void load();
    void save();

    // Appends the template unchecked, makes it the active one, saves.
    void add(const TextTemplate& textTemplate);
    // None when the name was taken (or there was nothing to do).
    std::optional<RenameProblem> rename(const QUuid& id, const QString& name);
    // Removes every template with that id; clears the active id when it named
    // it; saves, also when nothing was removed.
    void deleteID(const QUuid& id);
    // The stored template takes every style property of `source` and keeps its
    // own id and name; saves only when that changed something.
    void overwrite(const QUuid& id, const TextTemplate& source);
    // Replaces the stored template with that id, name included, and saves.
    // False, with nothing changed, when no template has the id.
    bool update(const TextTemplate& textTemplate);

signals:
    void templatesChanged();
    void activeIDChanged();

private:
    int indexOf(const QUuid& id) const;
    // What the settings name, when it is one of the templates.
    std::optional<QUuid> storedActiveID() const;

    std::optional<QString> m_filePath;
    QList<TextTemplate> m_templates;
    std::optional<QUuid> m_activeID;
    bool m_unreadable = false;
    bool m_loaded = false;
};

} // namespace vesperon
