/*
 * Lays out the sheet for editing text templates: the list on the left, the property form in the
 * middle, the preview and the apply-to-files block on the right. The state lives in
 * TemplateEditorModel. Controls call the model, its changed signal runs refresh(), and refresh()
 * reads the model again for the widgets, so handlers here don't update widgets themselves.
 * Deleting and overwriting take two steps: a request marks the template as pending in the model,
 * then confirmPending() asks and either confirms or drops it. Renaming happens in a text field
 * placed over the template's row, whose keys and focus are watched by eventFilter().
 */
#include "TemplateEditorView.h"

#include "TemplatePreview.h"
#include "TemplatePropertyForm.h"

#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/Widgets/AppKitMenu.h>
#include <Vesperon/Widgets/Hairline.h>

#include <ServiceKit/Templates/TemplateStore.h>
#include <ServiceKit/Templates/TemplateBake.h>
#include <ServiceKit/Templates/TemplateEditorModel.h>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// Wraps a layout in a widget of its own, because only a widget can be given a fixed width or be
// placed with a margin of its own here. The inset replaces margins set on the layout earlier. The
// holder has no parent until the caller adds it to a layout.
QWidget* padded(QLayout* layout, int inset)
{
    auto* holder = new QWidget;
    layout->setContentsMargins(inset, inset, inset, inset);
    holder->setLayout(layout);
    return holder;
}

} // namespace

TemplateEditorView::TemplateEditorView(QDialog* sheet, TemplateStore& templates, LiveController& live,
                                       LibraryStore* library)
    : QWidget(sheet), m_model(new TemplateEditorModel(templates, live, library, this))
{
    setObjectName(QStringLiteral("templateEditor"));
    setFixedWidth(890);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("텍스트 템플릿"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setWeight(QFont::DemiBold);
    title->setFont(big);
    header->addWidget(title);
    header->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("완료"));
    done->setObjectName(QStringLiteral("templateDone"));
    // Return anywhere in the sheet that doesn't consume the key presses this button and closes the
    // sheet. The rename field therefore has to stop Return itself.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [sheet] {
        if (sheet)
            sheet->accept();
    });
    header->addWidget(done);
    column->addWidget(padded(header, 14));
    column->addWidget(new Hairline());

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->setContentsMargins(0, 0, 0, 0);

    // The template list.
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("templateList"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: rgba(0, 0, 0, 56); }"));
    // itemClicked comes from the mouse and not from setCurrentRow() or setCurrentItem(), so
    // rebuildList() can move the highlight without selecting in the model again.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_model->select(QUuid::fromString(item->data(Qt::UserRole).toString())); });
    connect(m_list, &QListWidget::customContextMenuRequested, this, &TemplateEditorView::showContextMenu);
    listColumn->addWidget(m_list, 1);
    m_renameProblem = SettingsForm::caption(QString(), SettingsForm::Tone::warning);
    m_renameProblem->setObjectName(QStringLiteral("templateRenameProblem"));
    m_renameProblem->setContentsMargins(8, 4, 8, 0);
    listColumn->addWidget(m_renameProblem);
    listColumn->addWidget(new Hairline());
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    auto* plus = new QToolButton;
    plus->setObjectName(QStringLiteral("templateAdd"));
    plus->setText(QStringLiteral("+"));
    plus->setAutoRaise(true);
    connect(plus, &QToolButton::clicked, this, [this] { m_model->add(); });
    m_minus = new QToolButton;
    m_minus->setObjectName(QStringLiteral("templateRemove"));
    m_minus->setText(QStringLiteral("−"));
    m_minus->setAutoRaise(true);
    connect(m_minus, &QToolButton::clicked, this, [this] {
        // Only marks the edited template for deletion. If the model leaves nothing pending,
        // confirmPending() returns without asking.
        m_model->requestDeleteOfDraft();
        confirmPending();
    });
    bar->addWidget(plus);
    bar->addWidget(m_minus);
    bar->addStretch(1);
    listColumn->addWidget(padded(bar, 6));
    auto* listHolder = new QWidget;
    listHolder->setLayout(listColumn);
    listHolder->setFixedWidth(190);
    body->addWidget(listHolder);
    body->addWidget(new Hairline(Hairline::Orientation::vertical));

    // The property form.
    m_form = new TemplatePropertyForm(*m_model);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_form);
    scroll->setWidgetResizable(true);
    // The fixed widths leave enough for this: 890 less 190 for the list and 330 for the right
    // column is 370, minus the two vertical hairlines.
    scroll->setMinimumWidth(330);
    scroll->setFrameShape(QFrame::NoFrame);
    body->addWidget(scroll, 1);
    body->addWidget(new Hairline(Hairline::Orientation::vertical));

    // The preview and the apply-to-files block.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    auto* previewTitle = new QLabel(QStringLiteral("미리보기"));
    QFont headline = previewTitle->font();
    headline.setWeight(QFont::DemiBold);
    previewTitle->setFont(headline);
    right->addWidget(previewTitle);
    m_preview = new TemplatePreview(*m_model);
    m_preview->setFixedHeight(170);
    right->addWidget(m_preview);
    right->addWidget(new Hairline());
    auto* bakeTitle = new QLabel(QStringLiteral("파일에 적용"));
    bakeTitle->setFont(headline);
    right->addWidget(bakeTitle);
    m_scope = new QComboBox;
    m_scope->setObjectName(QStringLiteral("templateBakeScope"));
    for (TemplateBake::Scope scope : TemplateBake::allScopes())
        m_scope->addItem(TemplateBake::label(scope));
    // activated fires for a choice made by the user, not for the setCurrentIndex() in refresh(),
    // so showing the model's scope doesn't write it back. The index stands for a scope only
    // because the items were added in the order of allScopes().
    connect(m_scope, &QComboBox::activated, this,
            [this](int index) { m_model->setBakeScope(TemplateBake::allScopes().value(index)); });
    right->addWidget(m_scope);
    m_bake = new QPushButton;
    m_bake->setObjectName(QStringLiteral("templateBake"));
    connect(m_bake, &QPushButton::clicked, this, [this] {
        const qsizetype count = m_model->bakeTargets().size();
        auto* box = new QMessageBox(QMessageBox::Warning, TemplateBake::confirmationTitle(),
                                    TemplateBake::confirmationMessage(count), QMessageBox::NoButton, this);
        box->setObjectName(QStringLiteral("templateBakeConfirmation"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
        QPushButton* apply = box->addButton(QStringLiteral("적용"), QMessageBox::DestructiveRole);
        // The pressed button is compared because the result code of a box with custom buttons
        // doesn't name a role. Escape counts as the cancel button, the box's single RejectRole
        // button, so it applies nothing.
        connect(box, &QMessageBox::finished, this, [this, box, apply] {
            if (box->clickedButton() == apply)
                m_model->bake();
        });
        // open() returns at once and leaves the event loop running, so the answer has to be
        // handled in finished. The box deletes itself when closed.
        box->open();
    });
    right->addWidget(m_bake);
    m_bakeReport = SettingsForm::caption(QString());
    m_bakeReport->setObjectName(QStringLiteral("templateBakeReport"));
    right->addWidget(m_bakeReport);
    right->addStretch(1);
    auto* rightHolder = padded(right, 14);
    rightHolder->setFixedWidth(330);
    body->addWidget(rightHolder);

    auto* bodyHolder = new QWidget;
    bodyHolder->setLayout(body);
    bodyHolder->setFixedHeight(470);
    column->addWidget(bodyHolder);
    column->addWidget(new Hairline());

    auto* footer = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("저장"));
    save->setObjectName(QStringLiteral("templateSave"));
    // Push buttons in a dialog are auto-default: with focus, this one would take Return over from
    // the done button. The same holds for the button after it.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] { m_model->save(); });
    auto* apply = new QPushButton(QStringLiteral("저장하고 화면에 적용"));
    apply->setObjectName(QStringLiteral("templateSaveAndApply"));
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] { m_model->saveAndApply(); });
    footer->addWidget(save);
    footer->addWidget(apply);
    footer->addStretch(1);
    m_footer = SettingsForm::caption(QString());
    m_footer->setObjectName(QStringLiteral("templateFooter"));
    footer->addWidget(m_footer);
    column->addWidget(padded(footer, 14));

    // Connected before show(), so a change the model signals from there is not missed. The
    // refresh() after it fills the widgets even if show() signals nothing, and it must follow the
    // whole layout because it touches widgets from every column.
    connect(m_model, &TemplateEditorModel::changed, this, &TemplateEditorView::refresh);
    m_model->show();
    refresh();
}

// Runs for every change of the model and copies its state into the widgets, so it has to be cheap
// to repeat and must not trigger edits. The two optional messages hide their labels when empty,
// which frees their space in the layout.
void TemplateEditorView::refresh()
{
    rebuildList();
    m_renameProblem->setText(m_model->renameProblem().value_or(QString()));
    m_renameProblem->setVisible(m_model->renameProblem().has_value());
    m_minus->setEnabled(m_model->canDelete());
    m_form->refresh();
    m_preview->refresh();
    // A scope that is not in the list gives -1, which leaves the box without a choice.
    m_scope->setCurrentIndex(int(TemplateBake::allScopes().indexOf(m_model->bakeScope())));
    m_bake->setText(TemplateBake::buttonTitle(m_model->bakeTargets().size()));
    m_bake->setEnabled(m_model->canBake());
    m_bakeReport->setText(m_model->bakeReport().value_or(QString()));
    m_bakeReport->setVisible(m_model->bakeReport().has_value());
    m_footer->setText(m_model->footer());
}

// Recreates the rows only when something they display has changed, judged by a signature of the
// renamed id, the active id and each template's id and name. The rename text is left out on
// purpose: typing must not replace the field being typed into, which would lose its focus and
// cursor. The edited template is left out as well, so choosing another one just moves the
// highlight.
void TemplateEditorView::rebuildList()
{
    const TemplateStore& store = m_model->templates();
    QString signature = m_model->renamingID() ? m_model->renamingID()->toString() : QString();
    signature += store.activeID() ? store.activeID()->toString() : QString();
    for (const TextTemplate& t : store.templates())
        signature += t.id.toString() + t.name;
    const QString draft = m_model->draft().id.toString();
    if (signature == m_listSignature) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->data(Qt::UserRole).toString() == draft)
                m_list->setCurrentRow(i);
        return;
    }
    m_listSignature = signature;
    m_list->clear();
    // The old field goes away with the cleared rows. With the pointer reset, eventFilter() no
    // longer takes late events from that field for the current rename, and startRename() can't
    // focus it.
    m_renameField = nullptr;
    for (const TextTemplate& t : store.templates()) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, t.id.toString());
        // Comparing an empty optional with an id gives false, so without an active template no row
        // gets the check mark.
        const bool active = store.activeID() == t.id;
        if (m_model->renamingID() == t.id) {
            // Filled from the model and not from the template's name, so text typed so far
            // survives when another change rebuilds the list.
            m_renameField = new QLineEdit(m_model->renameText());
            m_renameField->setObjectName(QStringLiteral("templateRenameField"));
            connect(m_renameField, &QLineEdit::textEdited, m_model, &TemplateEditorModel::setRenameText);
            m_renameField->installEventFilter(this);
            m_list->setItemWidget(item, m_renameField);
        } else {
            // The mark is part of the displayed text only. Rows are identified by the id in
            // UserRole, so the text is never read back as a name.
            item->setText(active ? t.name + QStringLiteral("  ✓") : t.name);
        }
        if (t.id.toString() == draft)
            m_list->setCurrentItem(item);
    }
}

bool TemplateEditorView::eventFilter(QObject* watched, QEvent* event)
{
    // A focus loss commits through a zero timer, because committing can rebuild the list and
    // remove the field while it is still handling the event. The timer is bound to the model and
    // is dropped if the model goes first. Nothing is committed when no rename is running or when
    // its template has left the store.
    if (watched == m_renameField) {
        if (event->type() == QEvent::KeyPress) {
            // Both keys end here: passed on, they would reach the sheet, whose
            // default button closes it (and Escape rejects it).
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                m_model->cancelRename();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_model->commitRename();
                return true;
            }
        }
        // Clicking elsewhere commits; a refused name keeps the field open.
        if (event->type() == QEvent::FocusOut && m_model->renamingID() &&
            m_model->templates().find(*m_model->renamingID()))
            QTimer::singleShot(0, m_model, [model = m_model] { model->commitRename(); });
    }
    // The focus loss is passed on as well, since the field still has to do its own handling, such
    // as hiding the cursor.
    return QWidget::eventFilter(watched, event);
}

void TemplateEditorView::startRename(const QUuid& id)
{
    m_model->startRename(id);
    // The field exists once the list is rebuilt.
    QTimer::singleShot(0, this, [this] {
        // Null if the rename didn't start or was over before the timer fired.
        if (m_renameField) {
            m_renameField->setFocus();
            m_renameField->selectAll();
        }
    });
}

void TemplateEditorView::showContextMenu(const QPoint& at)
{
    // The position is relative to the list's viewport, which is what itemAt() expects, so it needs
    // no mapping. Below the last row there is no item and no menu.
    QListWidgetItem* item = m_list->itemAt(at);
    if (!item)
        return;
    // The menu entries keep the id, not the item: a rebuild while the menu is open would delete
    // the item. They act on the row under the pointer, which need not be the template being
    // edited.
    const QUuid id = QUuid::fromString(item->data(Qt::UserRole).toString());
    AppKitMenu::popUp({
        AppKitMenu::Item{QStringLiteral("이름 바꾸기…"), {}, true, false, false, [this, id] { startRename(id); }},
        AppKitMenu::Item{QStringLiteral("현재 설정으로 덮어쓰기"),
                         {},
                         true,
                         false,
                         false,
                         [this, id] {
                             m_model->requestOverwrite(id);
                             confirmPending();
                         }},
        AppKitMenu::Separator{},
        AppKitMenu::Item{QStringLiteral("삭제"),
                         {},
                         m_model->canDelete(),
                         true,
                         false,
                         [this, id] {
                             m_model->requestDelete(id);
                             confirmPending();
                         }},
    });
}

// Asks about whatever the model has pending, a deletion first if both are set, and opens nothing
// if neither is. A request must therefore come before this call.
void TemplateEditorView::confirmPending()
{
    const bool deleting = m_model->pendingDelete().has_value();
    if (!deleting && !m_model->pendingOverwrite())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, deleting ? m_model->deleteTitle() : m_model->overwriteTitle(),
                                deleting ? TemplateEditorModel::deleteMessage() : m_model->overwriteMessage(),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("templateConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    QPushButton* confirm =
        box->addButton(deleting ? QStringLiteral("삭제") : QStringLiteral("덮어쓰기"), QMessageBox::DestructiveRole);
    // Which question was asked is captured with the box, so the answer matches the text shown even
    // if the model's pending state changes meanwhile.
    connect(box, &QMessageBox::finished, this, [this, box, confirm, deleting] {
        if (box->clickedButton() == confirm)
            deleting ? m_model->confirmDelete() : m_model->confirmOverwrite();
        // Runs for either answer, so a cancelled request doesn't come up again at the next
        // question. It has to follow the confirm calls, which are given no id and depend on what
        // the model has pending.
        m_model->clearPending();
    });
    box->open();
}

// Stores a factory that builds a new view, with its own model, for each sheet. The factory holds
// references, so the template store, the live controller and the library must outlive its last use
// and the views it made.
void installTemplateEditorSheet(ControlSheets& sheets, TemplateStore& templates, LiveController& live,
                                LibraryStore& library)
{
    sheets.makeTemplateEditor = [&templates, &live, &library](QDialog* sheet) -> QWidget* {
        return new TemplateEditorView(sheet, templates, live, &library);
    };
}

} // namespace vesperon

#include "moc_TemplateEditorView.cpp"
