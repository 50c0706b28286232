#pragma once

#include <Platform/Core/Error.h>
#include <SongKit/Model/GroupPreset.h>

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vesperon {

// The group kinds offered when a run of slides becomes a group, in menu order
// ("group-presets.json"). Made with the built-in kinds; load() reads the file
// once at start-up. Changing a kind never changes groups already in songs.
//
// Guarantees: the list never becomes empty through an edit, names are trimmed
// and unique ignoring letter case. A missing file is written with the
// built-ins; a file that gives no usable list (unreadable, not decodable,
// empty) shows the built-ins and stays untouched until the next save, which
// first moves it aside as "group-presets.unreadable.json" (the next free name
// when that one is taken); when the move fails nothing is written over it.
// Every successful edit saves at once; write failures leave the list in memory.
// Main thread; reads and writes its file synchronously.
class GroupPresetStore : public QObject {
    Q_OBJECT

public:
    // An edit refused; the store and its file are unchanged.
    class EditError : public Error {
    public:
        enum class Kind { emptyName, duplicateName, lastOne };

        explicit EditError(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        // The settings tab's message for it.
        QString description() const override;

    private:
        Kind m_kind;
    };

    // The program's store: its file in the support folder.
    explicit GroupPresetStore(QList<GroupPreset> presets = GroupPreset::standard(), QObject* parent = nullptr);
    // A store on a file of its own.
    GroupPresetStore(QList<GroupPreset> presets, QString filePath, QObject* parent = nullptr);

    static QString defaultFilePath();
    QString filePath() const;

    const QList<GroupPreset>& presets() const { return m_presets; }
    // Observers hear of it only when it differs; nothing is saved.
    void setPresets(const QList<GroupPreset>& presets);
    // The last load met a bad file that the next save sets aside.
    bool isUnreadable() const { return m_unreadable; }
    bool isLoaded() const { return m_loaded; }

    void load();
    void save();

    // Throws EditError (emptyName, duplicateName).
    GroupPreset add(const QString& name, const RVColor& color);
    // An index out of range does nothing. Throws EditError (emptyName, duplicateName).
    void rename(int index, const QString& name);
    // An index out of range or the same colour does nothing.
    void recolor(int index, const RVColor& color);
    // An index out of range does nothing. Throws EditError (lastOne).
    void remove(int index);
    // Moves the rows `from` (old positions) together, in their order, to the gap
    // before old position `to`. Positions out of range are ignored.
    void move(const QList<int>& from, int to);

signals:
    void presetsChanged();

private:
    std::optional<QString> m_filePath;
    QList<GroupPreset> m_presets;
    bool m_unreadable = false;
    bool m_loaded = false;
};

} // namespace vesperon
