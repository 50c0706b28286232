#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace vesperon {

class GroupColorPicker;
class GroupPresetStore;

// The settings window's "그룹" tab: the group kinds in menu order, each with
// its colour swatch, its name field and a delete button; rows dragged into a
// new order; an add button and a way back to the built-in kinds. Every change
// goes to the store at once; a name typed but not submitted with Return stays
// in its field (and nowhere else) while the tab lives. Main thread.
class GroupSettingsView : public QWidget {
    Q_OBJECT

public:
    explicit GroupSettingsView(GroupPresetStore& groups, QWidget* parent = nullptr);

    static QString hint();

    // For tests: the footer's message when an edit was refused.
    const std::optional<QString>& problem() const { return m_problem; }
    const QHash<QString, QString>& drafts() const { return m_drafts; }
    // The popover of the kind being recoloured, while open.
    GroupColorPicker* colorPicker() const;

private:
    void rebuild();
    void refreshFooter();
    void submitName(const QString& name);
    void openColors(const QString& name, QWidget* swatch);
    void removeKind(const QString& name);
    void addKind();
    void resetToStandard();
    int indexOf(const QString& name) const;
    // Runs a store edit and shows its refusal in the footer; true when it ran.
    bool attempt(const std::function<void()>& edit);

    GroupPresetStore& m_groups;
    QHash<QString, QString> m_drafts;
    std::optional<QString> m_coloring;
    std::optional<QString> m_problem;
    QListWidget* m_list;
    QLabel* m_footerText;
    QPushButton* m_reset;
    QPushButton* m_add;
    QPointer<GroupColorPicker> m_picker;
};

} // namespace vesperon
