/*
 * Holds a draft template and turns the editor's controls into changes of the draft, the
 * TemplateStore or the outputs. Form setters change one field on a copy and pass it through
 * setDraft(); the store sees the draft only through save(), saveAndApply() or confirmOverwrite().
 * Rename, delete and overwrite take two steps: a first call fills an optional member, and a commit
 * or confirm call acts on it. bake() hands the draft to the program's shared run and turns its
 * result into the report text.
 */
#include "TemplateEditorModel.h"

#include "TemplateBakeRun.h"

#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>

#include <LiveKit/LiveController.h>
#include <SongKit/Model/LibraryItem.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/FontCatalog.h>

#include <QPointer>

namespace vesperon {

using TemplateForm::Section;

namespace {

const QString kNewName = QStringLiteral("새 템플릿");

QString quoted(const QString& text)
{
    return QStringLiteral("‘") + text + QStringLiteral("’");
}

} // namespace

TemplateEditorModel::TemplateEditorModel(TemplateStore& templates, LiveController& live, LibraryStore* library,
                                         QObject* parent)
    : QObject(parent), m_templates(templates), m_live(live), m_library(library), m_draft(TextTemplate::empty(kNewName))
{
    // Every source is forwarded to the one changed() signal, because footer(), canBake() and the
    // preview are computed from these objects on each call and are not stored here.
    connect(&m_templates, &TemplateStore::templatesChanged, this, &TemplateEditorModel::changed);
    connect(&m_templates, &TemplateStore::activeIDChanged, this, &TemplateEditorModel::changed);
    connect(&m_live, &LiveController::openSongChanged, this, &TemplateEditorModel::changed);
    connect(&TemplateBakeRun::shared(), &TemplateBakeRun::runningChanged, this, &TemplateEditorModel::changed);
    // The library may be null; then no list is followed, the filtered scope has no files and
    // bake() does nothing.
    if (m_library)
        connect(m_library, &LibraryStore::filteredItemsChanged, this, &TemplateEditorModel::changed);
}

void TemplateEditorModel::reset(std::optional<TextTemplate> to)
{
    if (!to)
        to = m_templates.active();
    if (!to && !m_templates.templates().isEmpty())
        to = m_templates.templates().first();
    // The last fallback exists only as a draft and is not added to the store.
    setDraft(to ? *to : TextTemplate::empty(kNewName));
}

void TemplateEditorModel::show()
{
    reset();
}

void TemplateEditorModel::setDraft(const TextTemplate& draft)
{
    // Stops the echo when a control writes back the value it has just been shown.
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit changed();
}

void TemplateEditorModel::select(const QUuid& id)
{
    // An unknown id leaves the draft as it is; a known one replaces it, unsaved edits included.
    if (const std::optional<TextTemplate> found = m_templates.find(id))
        setDraft(*found);
}

void TemplateEditorModel::add()
{
    // With three templates stored, the new one is named "새 템플릿 4".
    const TextTemplate added =
        TextTemplate::empty(kNewName + QLatin1Char(' ') + QString::number(m_templates.templates().size() + 1));
    m_templates.add(added);
    // The same object goes to the store and into the draft, so both carry one id and later
    // commands on the draft refer to the stored template.
    setDraft(added);
}

QString TemplateEditorModel::footer() const
{
    const std::optional<TextTemplate> active = m_templates.active();
    return QStringLiteral("적용 중: ") + (active ? active->name : QStringLiteral("원본 스타일"));
}

bool TemplateEditorModel::canDelete() const
{
    return m_templates.templates().size() >= 2;
}

void TemplateEditorModel::handActiveToOutputs()
{
    // active() may be none, and that is passed on too.
    m_live.setTextTemplate(m_templates.active());
}

void TemplateEditorModel::startRename(const QUuid& id)
{
    const std::optional<TextTemplate> found = m_templates.find(id);
    if (!found)
        return;
    // Starting a rename replaces one already in progress without committing it. All three members
    // are set before the signal, so a view never sees the new id with the old text.
    m_renameText = found->name;
    m_renameProblem.reset();
    m_renamingID = id;
    emit changed();
}

void TemplateEditorModel::setRenameText(const QString& text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    emit changed();
}

bool TemplateEditorModel::commitRename()
{
    if (!m_renamingID)
        return true;
    const QUuid id = *m_renamingID;
    const std::optional<TextTemplate> before = m_templates.find(id);
    // The store judges the name. On a problem m_renamingID stays set, so the field remains open
    // with the typed text and the message.
    const std::optional<TemplateStore::RenameProblem> problem = m_templates.rename(id, m_renameText);
    if (problem) {
        m_renameProblem = *problem == TemplateStore::RenameProblem::emptyName
                              ? QStringLiteral("이름을 입력하세요.")
                              : QStringLiteral("같은 이름의 템플릿이 이미 있습니다.");
        emit changed();
        return false;
    }
    const std::optional<TextTemplate> after = m_templates.find(id);
    // The name is read back rather than taken from m_renameText, so the draft carries what the
    // store holds. The earlier name serves when the template can no longer be found.
    const QString name = after ? after->name : (before ? before->name : QString());
    // Only the name is replaced, so unsaved form edits in the draft survive the rename. The member
    // is assigned directly because changed() follows below anyway.
    if (m_draft.id == id && m_draft.name != name) {
        TextTemplate renamed = m_draft;
        renamed.name = name;
        m_draft = renamed;
    }
    // The outputs get the stored template under its new name, not the draft with its unsaved
    // edits.
    if (m_templates.activeID() == id)
        handActiveToOutputs();
    m_renamingID.reset();
    m_renameProblem.reset();
    emit changed();
    return true;
}

void TemplateEditorModel::cancelRename()
{
    m_renamingID.reset();
    m_renameProblem.reset();
    emit changed();
}

void TemplateEditorModel::requestDelete(const QUuid& id)
{
    if (!canDelete())
        return;
    // A copy of the whole template is kept, so the title can name it. An unknown id leaves nothing
    // pending.
    m_pendingDelete = m_templates.find(id);
    emit changed();
}

void TemplateEditorModel::requestDeleteOfDraft()
{
    requestDelete(m_draft.id);
}

void TemplateEditorModel::requestOverwrite(const QUuid& id)
{
    // Unlike a delete, this needs no minimum number of templates, as none is removed.
    m_pendingOverwrite = m_templates.find(id);
    emit changed();
}

void TemplateEditorModel::clearPending()
{
    m_pendingDelete.reset();
    m_pendingOverwrite.reset();
    emit changed();
}

void TemplateEditorModel::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    const QUuid id = m_pendingDelete->id;
    // Deleted before reset(), which picks the new draft from the templates that remain.
    m_templates.deleteID(id);
    if (m_draft.id == id)
        reset();
    // Done whichever template was deleted: active() is read after the deletion, so the outputs
    // follow if the store's choice has changed.
    handActiveToOutputs();
    clearPending();
}

void TemplateEditorModel::confirmOverwrite()
{
    if (!m_pendingOverwrite)
        return;
    const QUuid id = m_pendingOverwrite->id;
    m_templates.overwrite(id, m_draft);
    // The draft may come from another template. If A was being edited and B is overwritten, the
    // draft is now the stored B, so the next save() goes to B and A keeps its stored form.
    if (const std::optional<TextTemplate> stored = m_templates.find(id))
        setDraft(*stored);
    if (m_templates.activeID() == id)
        handActiveToOutputs();
    clearPending();
}

QString TemplateEditorModel::deleteTitle() const
{
    return m_pendingDelete ? quoted(m_pendingDelete->name) + QStringLiteral(" 템플릿을 삭제할까요?") : QString();
}

QString TemplateEditorModel::deleteMessage()
{
    return QStringLiteral("되돌릴 수 없습니다. 곡 파일에 이미 적용한 서식은 그대로 남습니다.");
}

QString TemplateEditorModel::overwriteTitle() const
{
    return m_pendingOverwrite ? quoted(m_pendingOverwrite->name) + QStringLiteral("을(를) 현재 설정으로 덮어쓸까요?")
                              : QString();
}

QString TemplateEditorModel::overwriteMessage() const
{
    return QStringLiteral("가운데에서 편집 중인 설정(") + quoted(m_draft.name) +
           QStringLiteral(")으로 바뀝니다. 이름은 그대로입니다. 되돌릴 수 없습니다.");
}

void TemplateEditorModel::save()
{
    m_templates.update(m_draft);
}

void TemplateEditorModel::saveAndApply()
{
    // A refused update ends here, before the active id or the outputs are touched.
    if (!m_templates.update(m_draft))
        return;
    m_templates.setActiveID(m_draft.id);
    m_live.setTextTemplate(m_draft);
}

void TemplateEditorModel::setSection(Section section, bool on)
{
    // A starting box is measured only when the box section is switched and the draft has none;
    // otherwise a plain Box{} is passed along.
    const TextTemplate::Box box = section == Section::box && !m_draft.box ? defaultBox() : TextTemplate::Box{};
    setDraft(TemplateForm::switched(m_draft, section, on, box));
}

void TemplateEditorModel::setName(const QString& name)
{
    TextTemplate changed = m_draft;
    changed.name = name;
    setDraft(changed);
}

void TemplateEditorModel::setFontName(const QString& name)
{
    TextTemplate changed = m_draft;
    changed.fontName = name;
    setDraft(changed);
}

void TemplateEditorModel::setFontSizeFromSlider(double value)
{
    TextTemplate changed = m_draft;
    // Slider and typed values go through separate TemplateForm functions, here and for the line
    // spacing, so each kind of input has its own rule.
    changed.fontSize = TemplateForm::slidFontSize(value);
    setDraft(changed);
}

void TemplateEditorModel::setFontSizeTyped(double value)
{
    TextTemplate changed = m_draft;
    changed.fontSize = TemplateForm::typedFontSize(value);
    setDraft(changed);
}

void TemplateEditorModel::setLineSpacingFromSlider(double value)
{
    TextTemplate changed = m_draft;
    changed.lineSpacing = TemplateForm::slidLineSpacing(value);
    setDraft(changed);
}

void TemplateEditorModel::setLineSpacingCommitted(double value)
{
    TextTemplate changed = m_draft;
    changed.lineSpacing = TemplateForm::typedLineSpacing(value);
    setDraft(changed);
}

void TemplateEditorModel::setTextColor(const RVColor& color)
{
    TextTemplate changed = m_draft;
    changed.textColor = color;
    setDraft(changed);
}

void TemplateEditorModel::setAlignment(TextTemplate::Alignment alignment)
{
    TextTemplate changed = m_draft;
    changed.alignment = alignment;
    setDraft(changed);
}

void TemplateEditorModel::setVerticalAlignment(VerticalAlignment alignment)
{
    TextTemplate changed = m_draft;
    changed.verticalAlignment = alignment;
    setDraft(changed);
}

void TemplateEditorModel::setBoxValue(TemplateForm::BoxField field, double value, bool fromSlider)
{
    // Without a box there is nothing to change, and the dereference below relies on this check.
    // The shadow and stroke setters guard their optionals in the same way.
    if (!m_draft.box)
        return;
    TextTemplate changed = m_draft;
    // The value is first held to what the field accepts, then put into a copy of the present box,
    // so the caller names only one field.
    changed.box = TemplateForm::withBoxValue(*m_draft.box, field, TemplateForm::heldBoxValue(field, value, fromSlider));
    setDraft(changed);
}

void TemplateEditorModel::setShadowRadius(double value)
{
    if (!m_draft.shadow)
        return;
    TextTemplate changed = m_draft;
    // Held to 0 to 80, so 95 becomes 80.
    changed.shadow->radius = std::clamp(value, 0.0, 80.0);
    setDraft(changed);
}

void TemplateEditorModel::setShadowStrength(double value)
{
    if (!m_draft.shadow)
        return;
    TextTemplate changed = m_draft;
    // The strength is the alpha of the shadow's colour; its other components stay as they are.
    changed.shadow->color.alpha = std::clamp(value, 0.0, 1.0);
    setDraft(changed);
}

void TemplateEditorModel::setStrokeWidth(double value)
{
    if (!m_draft.stroke)
        return;
    TextTemplate changed = m_draft;
    // The lower bound is 1, so a width of 0 becomes 1; removing the stroke is left to
    // setSection().
    changed.stroke->width = std::clamp(value, 1.0, 12.0);
    setDraft(changed);
}

QList<TemplateForm::FontMenuEntry> TemplateEditorModel::fontMenuEntries() const
{
    return TemplateForm::fontMenuEntries(TemplateForm::currentFont(m_draft), FontCatalog::preferred(),
                                         FontCatalog::others());
}

SlidePtr TemplateEditorModel::previewSlide() const
{
    if (!m_live.openDocument())
        return nullptr;
    // Null slides and slides without text are passed over; a song with no text at all gives null,
    // as does having no open song.
    for (const LiveController::OpenSlide& open : m_live.openSlides())
        if (open.slide && !open.slide->combinedText().isEmpty())
            return open.slide;
    return nullptr;
}

QSizeF TemplateEditorModel::documentSize() const
{
    const SongPtr song = m_live.openDocument();
    return song ? song->authoredSize : TextTemplate::Box::canvas();
}

TextTemplate::Box TemplateEditorModel::defaultBox() const
{
    const SlidePtr slide = previewSlide();
    if (!slide || slide->textElements().isEmpty())
        return TextTemplate::Box::defaultBox();
    // The slide has text somewhere, but its first text element need not be the one that holds it;
    // only the frame is used.
    const RVRect3D& frame = slide->textElements().first()->frame;
    // A preview slide exists only with an open song, so frame and documentSize() belong to the
    // same song and share its units.
    return TextTemplate::Box::of(QRectF(frame.x, frame.y, frame.width, frame.height), documentSize());
}

void TemplateEditorModel::setBakeScope(TemplateBake::Scope scope)
{
    if (m_bakeScope == scope)
        return;
    m_bakeScope = scope;
    emit changed();
}

QList<QUrl> TemplateEditorModel::bakeTargets() const
{
    std::optional<QUrl> open;
    // Without an open item `open` stays empty, and targets() then answers an empty list for the
    // open-document scope.
    if (const LibraryItemPtr item = m_live.openItem())
        open = item->info.url;
    QList<QUrl> shown;
    if (m_library)
        for (const LibraryItemPtr& item : m_library->filteredItems())
            shown.append(item->info.url);
    return TemplateBake::targets(m_bakeScope, open, shown);
}

bool TemplateEditorModel::canBake() const
{
    // Computed afresh on each call, so a run started from another editor disables this one too.
    return !bakeTargets().isEmpty() && !m_draft.isNoOp() && !TemplateBakeRun::shared().isRunning();
}

void TemplateEditorModel::bake()
{
    if (!canBake() || !m_library)
        return;
    // The list is fixed here; a later change of scope or filter does not affect the run.
    const QList<QUrl> files = bakeTargets();
    const QUrl backup = TemplateBake::backupFolder(m_library->folderURL());
    // The reloads outlive the sheet; the report goes to it only while it is open.
    LiveController* live = &m_live;
    LibraryStore* library = m_library;
    // Turns null when the model is destroyed, which the callback tests. `live` and `library` are
    // plain pointers, so both objects must still exist when the run ends.
    QPointer<TemplateEditorModel> self(this);
    const bool started = TemplateBakeRun::shared().start(
        m_draft, files, backup, [self, live, library, backup](const TemplateApplier::Result& result) {
            if (self) {
                self->m_bakeReport = TemplateBake::report(result, backup);
                emit self->changed();
            }
            // Done with or without the sheet, and also after partial failures, because some files
            // may have changed on disk.
            live->reloadOpenSong();
            library->reload();
        });
    if (!started)
        return;
    // Set only once the run has really started; the callback later replaces it with the report.
    m_bakeReport = TemplateBake::progressText(files.size());
    emit changed();
}

} // namespace vesperon

#include "moc_TemplateEditorModel.cpp"
