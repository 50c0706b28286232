#pragma once

#include "TemplateBake.h"
#include "TemplateForm.h"

#include <SongKit/Model/SongTypes.h>
#include <SongKit/Model/TextTemplate.h>

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesperon {

class LibraryStore;
class LiveController;
class TemplateStore;

// What the template editor sheet holds while it is open and the commands of
// its list, footer, form and apply-to-files block, without widgets: the draft
// (a copy of a stored template that only the commands store), the rename in
// progress, the pending confirmations and the status of a run. Everything the
// view shows is read here, and every control calls one method. Lives on the
// main thread as long as the sheet.
class TemplateEditorModel : public QObject {
    Q_OBJECT

public:
    TemplateEditorModel(TemplateStore& templates, LiveController& live, LibraryStore* library,
                        QObject* parent = nullptr);

    TemplateStore& templates() const { return m_templates; }

    // The draft: the active template, else the first, else a new "새 템플릿".
    void show();
    const TextTemplate& draft() const { return m_draft; }
    void setDraft(const TextTemplate& draft);
    void select(const QUuid& id);
    // "새 템플릿 N" (N the number of templates after it), active, the draft.
    void add();

    // "적용 중: " and the active template's name, or "원본 스타일".
    QString footer() const;
    bool canDelete() const;

    // Rename in the list.
    const std::optional<QUuid>& renamingID() const { return m_renamingID; }
    const QString& renameText() const { return m_renameText; }
    const std::optional<QString>& renameProblem() const { return m_renameProblem; }
    void startRename(const QUuid& id);
    void setRenameText(const QString& text);
    // True when the rename ended (taken, or nothing to rename).
    bool commitRename();
    void cancelRename();

    // Delete and overwrite, each after its confirmation.
    const std::optional<TextTemplate>& pendingDelete() const { return m_pendingDelete; }
    const std::optional<TextTemplate>& pendingOverwrite() const { return m_pendingOverwrite; }
    void requestDelete(const QUuid& id);
    // The "minus" button: the stored template the draft edits.
    void requestDeleteOfDraft();
    void requestOverwrite(const QUuid& id);
    void confirmDelete();
    void confirmOverwrite();
    void clearPending();
    QString deleteTitle() const;
    static QString deleteMessage();
    QString overwriteTitle() const;
    QString overwriteMessage() const;

    // "저장": the stored template takes the draft; the outputs stay.
    void save();
    // "저장하고 화면에 적용": also active and on the outputs, when the draft
    // is a stored template (a draft the store does not hold is not made active).
    void saveAndApply();

    // The form: each control writes into the draft at once.
    void setSection(TemplateForm::Section section, bool on);
    void setFontName(const QString& name);
    void setFontSizeFromSlider(double value);
    void setFontSizeTyped(double value);
    void setLineSpacingFromSlider(double value);
    void setLineSpacingCommitted(double value);
    void setTextColor(const RVColor& color);
    void setAlignment(TextTemplate::Alignment alignment);
    void setVerticalAlignment(VerticalAlignment alignment);
    void setBoxValue(TemplateForm::BoxField field, double value, bool fromSlider);
    void setShadowRadius(double value);
    void setShadowStrength(double value);
    void setStrokeWidth(double value);
    void setName(const QString& name);
    QList<TemplateForm::FontMenuEntry> fontMenuEntries() const;

    // The open song's first slide with text, in showing order, and its size.
    SlidePtr previewSlide() const;
    // The open song's size, else 1920 × 1080.
    QSizeF documentSize() const;
    // The box the box section starts from: the first text box of the preview
    // slide, else the centred default box.
    TextTemplate::Box defaultBox() const;

    // Apply to files.
    TemplateBake::Scope bakeScope() const { return m_bakeScope; }
    void setBakeScope(TemplateBake::Scope scope);
    QList<QUrl> bakeTargets() const;
    // Files to take, a template that sets something, and no run anywhere.
    bool canBake() const;
    const std::optional<QString>& bakeReport() const { return m_bakeReport; }
    // Starts the run over the targets of now with the draft of now.
    void bake();

signals:
    // Any of the above changed.
    void changed();

private:
    void reset(std::optional<TextTemplate> to = std::nullopt);
    void handActiveToOutputs();

    TemplateStore& m_templates;
    LiveController& m_live;
    LibraryStore* m_library;
    TextTemplate m_draft;
    std::optional<QUuid> m_renamingID;
    QString m_renameText;
    std::optional<QString> m_renameProblem;
    std::optional<TextTemplate> m_pendingDelete;
    std::optional<TextTemplate> m_pendingOverwrite;
    TemplateBake::Scope m_bakeScope = TemplateBake::Scope::openDocument;
    std::optional<QString> m_bakeReport;
};

} // namespace vesperon
