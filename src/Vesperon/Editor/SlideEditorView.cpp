/*
 * Puts together the slide editing sheet: a header of commands, a splitter with the slide list, the
 * canvas and the inspector, and a line of hints. The columns share one SlideEditorModel, while
 * canvas gestures go to the live controller through editThrough(). Changes come back as signals of
 * the controller or the model, and showState() then reads the state again and hands it to the
 * header, canvas and inspector. A canvas selection passes through the model to the inspector.
 * done() asks the model to finish and calls dismiss only when the save succeeded. The canvas must
 * be destroyed before the model, as its destructor may still commit typed words.
 */
#include "SlideEditorView.h"

#include "EditorKeys.h"
#include "InspectorView.h"
#include "SlideEditorCanvasView.h"
#include "SlideListView.h"

#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Editor/SlideEditorModel.h>
#include <ServiceKit/Editor/SlideEditorRules.h>

#include <LiveKit/LiveController.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Control/SplitLayoutMemory.h>
#include <Vesperon/Control/WindowLayoutKeys.h>
#include <Vesperon/Widgets/ProgramIcons.h>

#include <Platform/Settings/Settings.h>

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace vesperon {

namespace {

bool storedFlag(const SettingKey<bool>& key)
{
    return Settings::get(key);
}

// A view option the operator flips in passing: written off the GUI thread,
// and shown as the settings hold it again when the write fails, so the editor
// never shows a choice the next start would forget.
void rememberToggle(QToolButton* button, const SettingKey<bool>& key, const std::function<void(bool)>& show)
{
    button->setCheckable(true);
    // Set before the signal is connected, so show() is not called yet: the header is built before
    // the canvas that the callers' functions reach.
    button->setChecked(storedFlag(key));
    // Keys are declared for the program's whole run.
    QObject::connect(button, &QToolButton::toggled, button, [button, key = &key, show](bool on) {
        show(on);
        // The option is shown at once and written later. The function passed here reads the stored
        // value again, and the blocker keeps setChecked() from firing toggled and starting another
        // write, which is why show() is called by hand.
        Settings::setDeferred(*key, on, button, [button, key, show] {
            const bool stored = storedFlag(*key);
            {
                const QSignalBlocker quiet(button);
                button->setChecked(stored);
            }
            show(stored);
        });
    });
}

// The desktop's icon when its theme has one, else the picture that ships with the program.
QIcon symbol(const QString& themeName, const QString& bundled)
{
    ProgramIcons::registerResource();
    const QIcon fallback(QStringLiteral(":/vesperon/icons/") + bundled + QStringLiteral(".svg"));
    return QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName, fallback) : fallback;
}

QToolButton* toolButton(const QIcon& icon, const QString& name, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setAutoRaise(true);
    if (!help.isEmpty())
        button->setToolTip(help);
    return button;
}

QFrame* line(Qt::Orientation orientation, QWidget* parent)
{
    auto* divider = new QFrame(parent);
    divider->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    return divider;
}

// The file chooser's filter: every picture format this Qt can read.
QString imageFilter()
{
    // With png and jpg readable the result is 이미지 (*.png *.jpg).
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("이미지 (%1)").arg(patterns.join(u' '));
}

} // namespace

// The model is made in the initialiser list because the slide list and the inspector are handed a
// reference to it. Header, columns, footer, shortcuts and connections follow; the last step calls
// showState() by hand, as no signal has told the widgets the current state yet.
SlideEditorView::SlideEditorView(LiveController& live, GroupPresetStore* groupPresets, QWidget* parent,
                                 std::shared_ptr<SlideThumbnailSource> thumbnailSource)
    : QWidget(parent), m_live(live), m_model(std::make_unique<SlideEditorModel>(live, std::move(thumbnailSource)))
{
    setObjectName(QStringLiteral("slideEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(line(Qt::Horizontal, this));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_list = new SlideListView(*m_model, groupPresets, m_splitter);
    m_list->setMinimumWidth(148);
    m_list->setMaximumWidth(560);
    // Looks openSettings up when called, since the owner assigns it only after this constructor
    // has returned.
    m_list->openSettings = [this] {
        if (openSettings)
            openSettings();
    };
    m_splitter->addWidget(m_list);

    m_canvas = new SlideEditorCanvasView(m_splitter);
    m_canvas->setObjectName(QStringLiteral("editorCanvas"));
    m_canvas->setMinimumWidth(420);
    // The index is asked for at each commit, so the slide announced as changed is the one being
    // edited then.
    m_canvas->editThrough(live, [this] { return m_live.editingSlideIndex(); });
    m_canvas->onSelectionChanged = [this](const TextElementPtr& element) { m_model->setSelection(element); };
    // The header's toggles only took their stored state; the canvas gets its first grid and ruler
    // setting here.
    m_canvas->setShowsGrid(storedFlag(EditorKeys::showsGrid));
    m_canvas->setShowsRulers(storedFlag(EditorKeys::showsRulers));
    m_model->redrawCanvas = [this] { m_canvas->update(); };
    // Lets the model close an open inline edit and keep its words without knowing the canvas. The
    // destructor clears both hooks, as they go through m_canvas.
    m_model->commitPendingText = [this] { m_canvas->canvas().endInlineEditing(true); };
    m_splitter->addWidget(m_canvas);

    auto* inspectorColumn = new QScrollArea(m_splitter);
    inspectorColumn->setObjectName(QStringLiteral("inspectorColumn"));
    inspectorColumn->setFrameShape(QFrame::NoFrame);
    inspectorColumn->setWidgetResizable(true);
    inspectorColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inspectorColumn->setFixedWidth(268);
    m_inspector = new InspectorView(*m_model);
    inspectorColumn->setWidget(m_inspector);
    m_splitter->addWidget(inspectorColumn);
    // Only the canvas takes up extra width when the sheet is wider; the list keeps its size and
    // the inspector is fixed at 268.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setSizes({280, 800, 268});
    new SplitLayoutMemory(WindowLayoutKeys::editorColumns, inspectorColumn);
    layout->addWidget(m_splitter, 1);

    layout->addWidget(line(Qt::Horizontal, this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 8, 14, 8);
    auto* hint = new QLabel(
        QStringLiteral(
            "더블클릭 편집 · Shift 다중 선택 · 빈 곳 끌어 범위 선택 · Ctrl+D 복제 · Ctrl+C/V 복사 · Ctrl++/− 확대"),
        this);
    hint->setObjectName(QStringLiteral("hintLine"));
    hint->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(hint);
    footer->addStretch(1);
    layout->addLayout(footer);

    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    // Active while the focus is in the editor or one of its children. The shortcut stays enabled
    // when the undo button is not, hence the test in its handler.
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, [this] {
        if (m_live.canUndo())
            m_model->undo();
    });
    auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this);
    redo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(redo, &QShortcut::activated, this, [this] {
        if (m_live.canRedo())
            m_model->redo();
    });

    connect(&live, &LiveController::openSongChanged, this, &SlideEditorView::showState);
    connect(&live, &LiveController::editingSlideIndexChanged, this, &SlideEditorView::showState);
    connect(&live, &LiveController::templateChanged, this, &SlideEditorView::showState);
    connect(&live, &LiveController::editingChanged, this, &SlideEditorView::showState);
    connect(m_model.get(), &SlideEditorModel::selectionChanged, m_inspector, &InspectorView::refresh);
    connect(m_model.get(), &SlideEditorModel::revisionChanged, this, [this] {
        // A new canvas (its open inline edit committed first) for the slide as it is now.
        m_canvas->setRevision(m_model->revision());
        showState();
    });
    showState();
}

// Takes the children apart by hand: m_model is a member and would be gone before QWidget's
// destructor deletes the child widgets that use it.
SlideEditorView::~SlideEditorView()
{
    // The canvas commits typed words through the editing cycle, which still
    // announces the edited slide to this model's observers.
    m_model->commitPendingText = nullptr;
    m_model->redrawCanvas = nullptr;
    // Committing typed words here can still send the controller's signals to showState(), so the
    // inspector, the labels and m_canvas itself must be valid at this point.
    delete m_canvas;
    m_canvas = nullptr;
    // The columns read the model; they go before it does.
    delete m_splitter;
    m_splitter = nullptr;
}

QSize SlideEditorView::sheetSize(std::optional<QSize> available)
{
    return SlideEditorRules::sheetSize(available);
}

// Runs while m_canvas is still unset, so the handlers look it up when a button is used and nothing
// here may call it directly. The labels and buttons that showState() and done() change later are
// kept in members.
QWidget* SlideEditorView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("슬라이드 편집"), header);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() + 4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    row->addWidget(title);
    m_position = new QLabel(header);
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_position);
    m_unsaved = new QLabel(QStringLiteral("저장 안 됨"), header);
    m_unsaved->setObjectName(QStringLiteral("unsavedBadge"));
    m_unsaved->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(255, 149, 0, 64); border-radius: 8px; padding: 2px 6px; }"));
    row->addWidget(m_unsaved);

    auto* add = new QToolButton(header);
    add->setObjectName(QStringLiteral("addMenu"));
    add->setText(QStringLiteral("추가"));
    add->setIcon(symbol(QStringLiteral("list-add"), QStringLiteral("plus")));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setPopupMode(QToolButton::InstantPopup);
    add->setAutoRaise(true);
    auto* menu = new QMenu(add);
    menu->addAction(QStringLiteral("슬라이드"), this, [this] { m_model->addSlideAfterCurrent(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("텍스트 상자"), this, [this] {
        // The box goes in before the revision is raised, because a new revision replaces the
        // canvas, and the reference from canvas() dies with it. The fresh canvas shows the same
        // slide at zoom 1 with nothing selected.
        m_canvas->canvas().addTextBox();
        m_model->bumpRevision();
    });
    menu->addAction(QStringLiteral("도형"), this, [this] {
        m_canvas->canvas().addShape();
        m_model->bumpRevision();
    });
    menu->addAction(QStringLiteral("이미지…"), this, &SlideEditorView::chooseImage);
    add->setMenu(menu);
    row->addWidget(add);
    auto* divider = line(Qt::Vertical, header);
    divider->setFixedHeight(16);
    row->addWidget(divider);

    auto* zoomOut = toolButton(symbol(QStringLiteral("zoom-out"), QStringLiteral("minus.magnifyingglass")),
                               QStringLiteral("zoomOut"), QStringLiteral("축소 (Ctrl+−)"), header);
    connect(zoomOut, &QToolButton::clicked, this, [this] { m_canvas->canvas().zoomOut(); });
    auto* fit =
        toolButton(symbol(QStringLiteral("zoom-fit-best"), QStringLiteral("arrow.up.left.and.arrow.down.right")),
                   QStringLiteral("zoomToFit"), QStringLiteral("화면에 맞춤 (Ctrl+0)"), header);
    connect(fit, &QToolButton::clicked, this, [this] { m_canvas->canvas().zoomToFit(); });
    auto* zoomIn = toolButton(symbol(QStringLiteral("zoom-in"), QStringLiteral("plus.magnifyingglass")),
                              QStringLiteral("zoomIn"), QStringLiteral("확대 (Ctrl++)"), header);
    connect(zoomIn, &QToolButton::clicked, this, [this] { m_canvas->canvas().zoomIn(); });
    m_grid = toolButton(symbol(QStringLiteral("view-grid"), QStringLiteral("grid")), QStringLiteral("grid"),
                        QStringLiteral("격자"), header);
    rememberToggle(m_grid, EditorKeys::showsGrid, [this](bool on) { m_canvas->setShowsGrid(on); });
    m_rulers = toolButton(symbol(QStringLiteral("measure"), QStringLiteral("ruler")), QStringLiteral("rulers"),
                          QStringLiteral("눈금"), header);
    rememberToggle(m_rulers, EditorKeys::showsRulers, [this](bool on) { m_canvas->setShowsRulers(on); });
    for (QToolButton* button : {zoomOut, fit, zoomIn, m_grid, m_rulers}) {
        // A click on these leaves the keyboard focus where it was, so typing in a box can go on
        // while the operator zooms or turns the grid on.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }

    m_failure = new QLabel(header);
    m_failure->setObjectName(QStringLiteral("saveFailure"));
    m_failure->setStyleSheet(QStringLiteral("QLabel { color: #ff6961; }"));
    m_failure->setWordWrap(true);
    m_failure->hide();
    row->addWidget(m_failure, 1);
    row->addStretch(1);

    m_undo = toolButton(symbol(QStringLiteral("edit-undo"), QStringLiteral("arrow.uturn.backward")),
                        QStringLiteral("undo"), QString(), header);
    connect(m_undo, &QToolButton::clicked, this, [this] { m_model->undo(); });
    m_redo = toolButton(symbol(QStringLiteral("edit-redo"), QStringLiteral("arrow.uturn.forward")),
                        QStringLiteral("redo"), QString(), header);
    connect(m_redo, &QToolButton::clicked, this, [this] { m_model->redo(); });
    m_undo->setFocusPolicy(Qt::NoFocus);
    m_redo->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_undo);
    row->addWidget(m_redo);
    m_done = new QPushButton(QStringLiteral("완료"), header);
    m_done->setObjectName(QStringLiteral("done"));
    // A Return key that no child widget takes reaches the dialog, which presses its default
    // button.
    m_done->setDefault(true);
    m_done->setFocusPolicy(Qt::NoFocus);
    connect(m_done, &QPushButton::clicked, this, &SlideEditorView::done);
    row->addWidget(m_done);
    return header;
}

// Reads the state from the controller and the model each time and keeps none of it, so repeated
// calls do no harm; it needs the canvas and the inspector to exist.
void SlideEditorView::showState()
{
    const std::optional<int> index = m_live.editingSlideIndex();
    m_position->setVisible(index.has_value());
    // Indexes count from 0, the label from 1: index 2 of 12 slides reads 3 / 12. Without an index
    // the label is hidden and its old text does not matter.
    if (index)
        m_position->setText(QStringLiteral("%1 / %2").arg(*index + 1).arg(m_live.openSlides().size()));
    m_unsaved->setVisible(m_live.hasUnsavedChanges());
    m_undo->setEnabled(m_live.canUndo());
    m_redo->setEnabled(m_live.canRedo());
    // A failed save stays on show while a finish is running or the controller still holds the
    // failure; the first state change after that removes it.
    if (!m_model->isFinishing() && !m_live.saveFailure())
        m_failure->hide();

    m_canvas->setDocumentSize(m_model->documentSize());
    m_canvas->setTheme(m_model->editorTheme());
    m_canvas->setSlide(m_model->editedSlide());
    m_inspector->refresh();
}

void SlideEditorView::chooseImage()
{
    const QList<QUrl> chosen = FileDialogs::choose(
        this,
        {FileDialogPurpose::picture, QStringLiteral("이미지"), {imageFilter()}, QFileDialog::ExistingFile, {}, {}});
    if (chosen.isEmpty())
        return;
    const QUrl url = chosen.first();
    m_canvas->canvas().addImage(url);
    m_model->bumpRevision();
}

void SlideEditorView::done()
{
    m_done->setEnabled(false);
    // The save may end after the view is gone; the weak pointer then makes the callback do
    // nothing.
    QPointer<SlideEditorView> self(this);
    m_model->finish([self](bool saved) {
        if (!self)
            return;
        self->m_done->setEnabled(true);
        if (saved) {
            // Nothing of the view is touched after dismiss(), since the owner may destroy it in
            // that call.
            if (self->dismiss)
                self->dismiss();
            return;
        }
        // The song stays unsaved; the operator may try again or keep editing.
        const std::optional<QString>& failure = self->m_live.saveFailure();
        self->m_failure->setText(QStringLiteral("저장하지 못했습니다 · ") + failure.value_or(QString()));
        self->m_failure->show();
    });
}

void SlideEditorView::adoptSheet(QWidget* sheet)
{
    m_sheet = sheet;
    if (!sheet)
        return;
    // The parent's screen decides the size, as the sheet opens over it, or the sheet's own when it
    // has no parent. With no screen at all, sheetSize() gets an empty value and picks a size
    // without one.
    const QWidget* over = sheet->parentWidget() ? sheet->parentWidget() : sheet;
    const QScreen* screen = over->screen();
    sheet->setFixedSize(sheetSize(screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt));
    sheet->installEventFilter(this);
}

bool SlideEditorView::eventFilter(QObject* watched, QEvent* event)
{
    // A key the canvas left alone reaches the dialog, which would take Escape
    // for a cancel; the sheet has none.
    if (watched == m_sheet && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Returning true ends the key's way here, before QDialog could reject the sheet; other
        // keys pass on.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Both references are captured and must outlive the stored factory. openSettings is copied into
// each view because the factory can run more than once, and the view, a child of the sheet, does
// not outlive the sheet pointer that dismiss holds.
void installSlideEditorSheet(ControlSheets& sheets, LiveController& live, GroupPresetStore& groupPresets,
                             std::function<void()> openSettings)
{
    sheets.makeSlideEditor = [&live, &groupPresets, openSettings = std::move(openSettings)](QDialog* sheet) {
        auto* view = new SlideEditorView(live, &groupPresets, sheet);
        view->openSettings = openSettings;
        view->dismiss = [sheet] { sheet->accept(); };
        view->adoptSheet(sheet);
        return view;
    };
}

} // namespace vesperon

#include "moc_SlideEditorView.cpp"
