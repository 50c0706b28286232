#pragma once

#include <SongKit/Model/GroupPreset.h>

#include <QList>
#include <QObject>

namespace vesperon {

// The group kinds offered when a slide group is named. Made with the
// built-in kinds; reading and writing "group-presets.json" arrives with the
// group styles' own issue (#15). Lives on the main thread.
class GroupPresetStore : public QObject {
    Q_OBJECT

public:
    explicit GroupPresetStore(QList<GroupPreset> presets = GroupPreset::standard(), QObject* parent = nullptr);

    const QList<GroupPreset>& presets() const { return m_presets; }
    bool isUnreadable() const { return m_unreadable; }
    bool isLoaded() const { return m_loaded; }

    void load();

signals:
    void presetsChanged();

private:
    QList<GroupPreset> m_presets;
    bool m_unreadable = false;
    bool m_loaded = false;
};

} // namespace vesperon
