#pragma once

#include <QDialog>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vesperon {

class ControlSheets;
class LibraryStore;
class LiveController;
class TemplateEditorModel;
class TemplatePreview;
class TemplatePropertyForm;
class TemplateStore;

// The template editor sheet: the stored templates on the left (select,
// rename in place, overwrite, delete, add), the property form of the draft in
// the middle, its preview and the apply-to-files block on the right, and the
// save buttons below. Works through TemplateEditorModel; the stored templates
// change only through its commands. Main thread; lives as long as its sheet.
class TemplateEditorView : public QWidget {
    Q_OBJECT

public:
    TemplateEditorView(QDialog* sheet, TemplateStore& templates, LiveController& live, LibraryStore* library);

    TemplateEditorModel& model() const { return *m_model; }
    // The list's rename field while a rename is open.
    QLineEdit* renameField() const { return m_renameField; }
    QListWidget* list() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void showContextMenu(const QPoint& at);
    void confirmPending();
    void startRename(const QUuid& id);

    TemplateEditorModel* m_model;
    QListWidget* m_list;
    QLineEdit* m_renameField = nullptr;
    QLabel* m_renameProblem;
    QToolButton* m_minus;
    TemplatePropertyForm* m_form;
    TemplatePreview* m_preview;
    QComboBox* m_scope;
    QPushButton* m_bake;
    QLabel* m_bakeReport;
    QLabel* m_footer;
    // What the list shows, so that it is rebuilt only when that changes.
    QString m_listSignature;
    bool m_confirming = false;
};

// Gives the control window's template editor sheet its view.
void installTemplateEditorSheet(ControlSheets& sheets, TemplateStore& templates, LiveController& live,
                                LibraryStore& library);

} // namespace vesperon
