/*
 * Builds the new-song sheet inside a dialog and keeps its widgets in step with one state object,
 * m_state. Widget signals store edits in the state, and sync() then writes the state back to the
 * fields, the footer and the buttons. When the state's preview revision has moved, sync() also
 * asks m_refresh for new pictures, which come back through showPreviews(). Saving writes the song
 * through the state, reloads the library, hands the file to onCreated and accepts the dialog. The
 * widgets must be built before the stores are connected or sync() is called, since both reach them
 * through member pointers.
 */
#include "NewSongView.h"

#include "PreviewThumbnail.h"

#include <LiveKit/Editor/SlideClipboard.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <Vesperon/Control/ControlSheets.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// The right column takes a fixed 330 of this, so the left one gets a little under 450, which is
// above its minimum of 380.
constexpr int sheetWidth = 780;
// Both columns share this fixed height, so long lyrics and long previews scroll inside it and do
// not stretch the dialog.
constexpr int middleHeight = 460;
constexpr int margin = 14;

// A plain frame draws its line in the foreground colour, which is what the style sheet sets. The
// line is returned without a parent; the layout it is added to gives it one.
QFrame* divider(Qt::Orientation orientation)
{
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

// Scales the point size, so a factor of 0.85 turns 10 pt into 8.5 pt. The font must be sized in
// points: pointSizeF() is -1 for one sized in pixels. The weight is always set, so leaving it out
// resets the font to normal.
QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// An empty icon name, or one the theme lacks, gives a null icon, and the button then shows its
// text alone. The caller adds it to a layout, which gives it a parent.
QToolButton* smallButton(const QString& text, const QString& icon, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(QIcon::fromTheme(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(false);
    button->setFont(scaled(button->font(), 0.85));
    return button;
}

} // namespace

// The view becomes a child of the dialog, which then owns it. Both stores are held by reference
// and must outlive the view. The state is made in the initializer list because the build methods
// already read from it, such as maxLines() for the spin box.
NewSongView::NewSongView(QDialog* sheet, LibraryStore& library, TemplateStore& templates, bool pastesClipboardOnOpen,
                         NewSongSheet::Clipboard clipboard)
    : QWidget(sheet)
    , m_sheet(sheet)
    , m_library(library)
    , m_templates(templates)
    , m_state(std::move(clipboard), pastesClipboardOnOpen)
{
    setObjectName(QStringLiteral("newSongView"));
    sheet->setFixedWidth(sheetWidth);
    // A default that the owner may replace, as loadTextFile() calls whatever is stored here. An
    // empty choice gives nullopt, which loadTextFile() treats as a cancel.
    askForTextFile = [this]() -> std::optional<QString> {
        const QList<QUrl> chosen = FileDialogs::choose(
            this, {FileDialogPurpose::lyricsText,
                   QString(),
                   {QStringLiteral("텍스트 (*.txt *.text *.rtf *.md)"), QStringLiteral("모든 파일 (*)")},
                   QFileDialog::ExistingFile,
                   QStringLiteral("불러오기"),
                   {}});
        if (chosen.isEmpty())
            return std::nullopt;
        // The dialog is asked for one existing file, so the first entry is the whole choice.
        return chosen.first().toLocalFile();
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    column->addWidget(divider(Qt::Horizontal));
    auto* middle = new QWidget;
    middle->setFixedHeight(middleHeight);
    auto* row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildLeftColumn(), 1);
    row->addWidget(divider(Qt::Vertical));
    row->addWidget(buildRightColumn());
    column->addWidget(middle);
    column->addWidget(divider(Qt::Horizontal));
    buildFooter(column);

    // Runs when the refresh asks for a song, so it reads the state and the templates as they are
    // at that moment, not as they were when the sheet opened.
    m_refresh.prepareSong = [this] { return m_state.recipe(std::nullopt, m_templates.templates()); };
    m_refresh.onPreviews = [this](const QList<PreviewSlide>& previews) { showPreviews(previews); };
    connect(&m_library, &LibraryStore::categoriesChanged, this, &NewSongView::showCategories);
    // showTemplates() refills the box with its signals blocked, so the box's own handler does not
    // run and sync() has to be called here.
    connect(&m_templates, &TemplateStore::templatesChanged, this, [this] {
        showTemplates();
        sync();
    });
    // The button follows the clipboard as it changes, not only when the sheet redraws.
    if (QClipboard* board =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr)
        connect(board, &QClipboard::dataChanged, this, &NewSongView::sync);

    showCategories();
    showTemplates();
    // The clipboard text goes into the state before the first sync(), which then shows it.
    // m_revisionShown is still empty at that point, so the same call also asks for the first
    // preview.
    m_state.prefillFromClipboard();
    sync();
    m_title->setFocus();
}

NewSongView::~NewSongView()
{
    // The refresh holds callbacks that capture this, so it is cancelled before the members they
    // use are destroyed. m_previews, declared after it, would go first.
    m_refresh.cancel();
}

void NewSongView::buildHeader(QVBoxLayout* column)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(margin, margin, margin, margin);
    auto* title = new QLabel(QStringLiteral("새 곡 만들기"));
    title->setFont(scaled(title->font(), 1.25, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and this one would take
    // Return from the create button while it has the focus.
    cancel->setAutoDefault(false);
    // Escape rejects the dialog too: nothing saved, nothing remembered.
    connect(cancel, &QPushButton::clicked, m_sheet, &QDialog::reject);
    header->addWidget(cancel);
    column->addLayout(header);
}

QWidget* NewSongView::buildLeftColumn()
{
    auto* left = new QWidget;
    left->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(left);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(10);

    layout->addWidget(new QLabel(QStringLiteral("곡 제목")));
    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(QStringLiteral("예: 은혜로 날 보듬으시고"));
    // textEdited fires for typing but not for setText(), so a title written by the program does
    // not come back as an edit.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.title = text;
        sync();
    });
    layout->addWidget(m_title);

    layout->addWidget(new QLabel(QStringLiteral("분류")));
    auto* categoryRow = new QHBoxLayout;
    m_category = new QLineEdit;
    m_category->setObjectName(QStringLiteral("category"));
    m_category->setPlaceholderText(QStringLiteral("찬양"));
    // Stored without a sync(), as the field already shows what was typed. A category picked from
    // the menu does need one, to reach this field.
    connect(m_category, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.category = text; });
    categoryRow->addWidget(m_category, 1);
    m_existing = new QToolButton;
    m_existing->setObjectName(QStringLiteral("existingCategories"));
    m_existing->setText(QStringLiteral("기존"));
    // The menu opens on the press itself, since the button has no action of its own. The button
    // owns the menu, and showCategories() refills it in place.
    m_existing->setPopupMode(QToolButton::InstantPopup);
    m_existing->setMenu(new QMenu(m_existing));
    categoryRow->addWidget(m_existing);
    layout->addLayout(categoryRow);

    auto* lyricsRow = new QHBoxLayout;
    lyricsRow->setSpacing(8);
    auto* lyricsLabel = new QLabel(QStringLiteral("가사"));
    lyricsLabel->setFont(scaled(lyricsLabel->font(), 0.92, QFont::Medium));
    lyricsRow->addWidget(lyricsLabel);
    lyricsRow->addStretch(1);
    m_paste = smallButton(QStringLiteral("클립보드에서"), QStringLiteral("edit-paste"), QStringLiteral("paste"));
    m_paste->setToolTip(QStringLiteral("클립보드의 글을 가사로 붙여넣습니다"));
    connect(m_paste, &QToolButton::clicked, this, &NewSongView::pasteFromClipboard);
    lyricsRow->addWidget(m_paste);
    QToolButton* load =
        smallButton(QStringLiteral("텍스트 파일…"), QStringLiteral("text-x-generic"), QStringLiteral("loadTextFile"));
    load->setToolTip(QStringLiteral("txt · rtf · md 파일을 불러옵니다"));
    connect(load, &QToolButton::clicked, this, &NewSongView::loadTextFile);
    lyricsRow->addWidget(load);
    layout->addLayout(lyricsRow);

    // A row that sync() shows only while the state says its lyrics were prefilled from the
    // clipboard. Its button empties them again.
    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("clipboardNotice"));
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    auto* noticeIcon = new QLabel;
    noticeIcon->setPixmap(QIcon::fromTheme(QStringLiteral("edit-paste")).pixmap(14, 14));
    notice->addWidget(noticeIcon);
    auto* noticeText = new QLabel(QStringLiteral("복사한 가사를 넣었습니다"));
    noticeText->setFont(scaled(noticeText->font(), 0.92));
    noticeText->setStyleSheet(QStringLiteral("color: palette(mid);"));
    notice->addWidget(noticeText);
    notice->addStretch(1);
    QToolButton* clear = smallButton(QStringLiteral("비우기"), QString(), QStringLiteral("clearLyrics"));
    connect(clear, &QToolButton::clicked, this, &NewSongView::clearLyrics);
    notice->addWidget(clear);
    layout->addWidget(m_notice);

    m_lyrics = new QPlainTextEdit;
    m_lyrics->setObjectName(QStringLiteral("lyrics"));
    m_lyrics->setPlaceholderText(
        QStringLiteral("가사를 붙여넣으세요.\n\n빈 줄 = 다음 슬라이드\n1절 / 후렴 / [Chorus] = 그룹 구분"));
    // A pasted text arrives as plain text: styled text from a web page keeps nothing of its look here anyway.
    connect(m_lyrics, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText(), unlike textEdited on the line edits. That is
        // why sync() blocks this editor's signals when it writes to it; otherwise the program's
        // text would be stored again as if typed, and sync() would be entered a second time.
        m_state.setLyrics(m_lyrics->toPlainText());
        sync();
    });
    layout->addWidget(m_lyrics, 1);

    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    m_maxLines = new QSpinBox;
    m_maxLines->setObjectName(QStringLiteral("maxLines"));
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that time, 0 to 99 by default. The signal is connected after both, so showing the state's
    // own value is not reported back as an edit.
    m_maxLines->setRange(NewSongSheet::minimumLines, NewSongSheet::maximumLines);
    m_maxLines->setSingleStep(1);
    m_maxLines->setPrefix(QStringLiteral("한 슬라이드에 최대 "));
    m_maxLines->setSuffix(QStringLiteral("줄"));
    m_maxLines->setValue(m_state.maxLines());
    connect(m_maxLines, &QSpinBox::valueChanged, this, [this](int lines) {
        m_state.setMaxLines(lines);
        sync();
    });
    options->addWidget(m_maxLines);
    m_splits = new QCheckBox(QStringLiteral("긴 절 자동 분할"));
    m_splits->setObjectName(QStringLiteral("splitsLongSlides"));
    // Set before the connection for the same reason as the line count.
    m_splits->setChecked(m_state.splitsLongSlides());
    connect(m_splits, &QCheckBox::toggled, this, [this](bool on) {
        m_state.setSplitsLongSlides(on);
        sync();
    });
    options->addWidget(m_splits);
    options->addStretch(1);
    layout->addLayout(options);

    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(new QLabel(QStringLiteral("자막 스타일")));
    m_template = new QComboBox;
    m_template->setObjectName(QStringLiteral("template"));
    connect(m_template, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The first item carries no id, so its data is an invalid QVariant and the state gets
        // nullopt, meaning no template. An index of -1, from an emptied box, ends the same way.
        const QVariant id = m_template->itemData(index);
        m_state.setTemplateID(id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt);
        sync();
    });
    templateRow->addWidget(m_template, 1);
    layout->addLayout(templateRow);
    return left;
}

QWidget* NewSongView::buildRightColumn()
{
    auto* right = new QWidget;
    right->setFixedWidth(330);
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("슬라이드 미리보기"));
    heading->setFont(scaled(heading->font(), 1.0, QFont::DemiBold));
    header->addWidget(heading);
    header->addStretch(1);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("slideCount"));
    m_count->setFont(scaled(m_count->font(), 0.85));
    m_count->setStyleSheet(QStringLiteral("color: palette(mid);"));
    header->addWidget(m_count);
    layout->addLayout(header);

    // sync() picks the page by number: 0 is the message for empty lyrics and 1 is the scrolling
    // list. The two must be added in this order.
    m_previewStack = new QStackedWidget;
    auto* empty = new QLabel(QStringLiteral("가사를 입력하면 나뉜 결과가 보입니다"));
    empty->setObjectName(QStringLiteral("emptyPreview"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setFont(scaled(empty->font(), 0.85));
    empty->setStyleSheet(QStringLiteral("color: palette(mid);"));
    m_previewStack->addWidget(empty);
    m_previewArea = new QScrollArea;
    m_previewArea->setObjectName(QStringLiteral("previewList"));
    m_previewArea->setFrameShape(QFrame::NoFrame);
    // The list inside is kept as wide as the viewport, and the thumbnails take their height from
    // that width. With the vertical bar always shown, the width does not jump when the slides
    // start to need scrolling.
    m_previewArea->setWidgetResizable(true);
    m_previewArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_previewArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // An empty widget fills the area until showPreviews() puts in the first list.
    m_previewArea->setWidget(new QWidget);
    m_previewStack->addWidget(m_previewArea);
    layout->addWidget(m_previewStack, 1);
    return right;
}

void NewSongView::buildFooter(QVBoxLayout* column)
{
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(margin, margin, margin, margin);
    m_footer = new QLabel;
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setFont(scaled(m_footer->font(), 0.85));
    // The dialog has a fixed width, so an error message longer than the line has to wrap.
    m_footer->setWordWrap(true);
    footer->addWidget(m_footer, 1);
    m_create = new QPushButton(QStringLiteral("만들기"));
    m_create->setObjectName(QStringLiteral("create"));
    // Return in a single-line field presses this button. In the lyrics editor Return starts a new
    // line instead, as the editor takes the key itself.
    m_create->setDefault(true);
    connect(m_create, &QPushButton::clicked, this, &NewSongView::save);
    footer->addWidget(m_create);
    column->addLayout(footer);
}

// Rebuilds the menu from the library. clear() deletes the old actions, which the menu owns, and
// their connections go with them.
void NewSongView::showCategories()
{
    QMenu* menu = m_existing->menu();
    menu->clear();
    for (const QString& category : m_library.categories()) {
        // A category may hold "&", which a menu would take for a mnemonic.
        QAction* action = menu->addAction(QString(category).replace(u'&', QStringLiteral("&&")));
        // Captures a copy of the plain name, since the action's text has its ampersands doubled:
        // "A & B" reads "A && B" there. The copy also outlives the loop's reference.
        connect(action, &QAction::triggered, this, [this, category] {
            m_state.category = category;
            sync();
        });
    }
    // With no categories the menu would open empty, so the button is hidden.
    m_existing->setVisible(!m_library.categories().isEmpty());
}

void NewSongView::showTemplates()
{
    // Without the blocker, clear() would report index -1 and the first added item index 0, and the
    // box's handler would replace the chosen template with none in the state.
    const QSignalBlocker quiet(m_template);
    m_template->clear();
    m_template->addItem(QStringLiteral("원본 스타일"));
    for (const TextTemplate& textTemplate : m_templates.templates())
        m_template->addItem(textTemplate.name, textTemplate.id);
    // Item 0 is the original style, so templates start at 1: with A, B and C in the store, B is
    // found at 2. No chosen template gives 0. An id that is not in the list gives -1 from
    // findData(), which max() raises to 0.
    const int index = m_state.templateID() ? m_template->findData(*m_state.templateID()) : 0;
    m_template->setCurrentIndex(std::max(index, 0));
}

// A text field is written only when it differs from the state, because setting the text moves the
// cursor, which would disturb someone typing. Signals are blocked during the write so that it is
// not taken for an edit. The spin box, the check box and the template box are not written here;
// they get their values when they are built or filled.
void NewSongView::sync()
{
    if (m_title->text() != m_state.title) {
        const QSignalBlocker quiet(m_title);
        m_title->setText(m_state.title);
    }
    if (m_category->text() != m_state.category) {
        const QSignalBlocker quiet(m_category);
        m_category->setText(m_state.category);
    }
    // Written back only when the state took text from elsewhere: while typing the two agree.
    if (m_lyrics->toPlainText() != m_state.lyrics()) {
        const QSignalBlocker quiet(m_lyrics);
        m_lyrics->setPlainText(m_state.lyrics());
    }
    m_paste->setEnabled(m_state.clipboardHasText());
    m_notice->setVisible(m_state.prefilledFromClipboard());

    // Taken from the state and not from m_previews, so the count and the page are already right
    // before the new pictures are asked for below.
    const int count = m_state.slideCount();
    m_count->setText(QString::number(count) + QStringLiteral("장"));
    m_previewStack->setCurrentIndex(count == 0 ? 0 : 1);

    // The footer shows one thing at a time: the error while the state has one, otherwise where the
    // song will be saved.
    if (m_state.errorMessage) {
        m_footer->setText(*m_state.errorMessage);
        m_footer->setStyleSheet(QStringLiteral("color: #d70015;"));
    } else {
        // Only the last part of the path is shown: a library in /srv/songs reads as songs/ here.
        m_footer->setText(QStringLiteral("저장 위치: ") + QFileInfo(m_library.folderURL().toLocalFile()).fileName() +
                          QLatin1Char('/'));
        m_footer->setStyleSheet(QStringLiteral("color: palette(mid);"));
    }
    m_create->setEnabled(m_state.canSave());

    // Asks for pictures once per revision, so calls of sync() that leave the revision alone cost
    // no rendering. The revision is noted before the request, so a sync() entered from within it
    // would not ask again. The second argument is true while there are no pictures on display, as
    // at opening.
    if (m_revisionShown != m_state.previewRevision()) {
        m_revisionShown = m_state.previewRevision();
        m_refresh.refresh(m_state.previewRevision(), m_previews.isEmpty());
    }
}

// Builds a new list each time and leaves the old one alone until setWidget() at the end, which
// deletes it and takes ownership of the new one. The scroll area expects a widget that already has
// its layout, so that call stays last.
void NewSongView::showPreviews(const QList<PreviewSlide>& previews)
{
    m_previews = previews;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("previewBlocks"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    for (const PreviewSlide& preview : previews) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        // Slides without a group name get no label and begin directly with their number and
        // picture.
        if (preview.groupName) {
            auto* label = new QLabel(*preview.groupName);
            label->setObjectName(QStringLiteral("groupLabel"));
            label->setFont(scaled(label->font(), 0.85, QFont::DemiBold));
            label->setContentsMargins(6, 2, 6, 2);
            label->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 0.18); border-radius: 8px;"));
            // Maximum keeps the label no wider than its text, so the rounded background hugs the
            // name and does not run across the list.
            label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            block->addWidget(label, 0, Qt::AlignLeft);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* number = new QLabel(QString::number(preview.number));
        QFont digits = scaled(number->font(), 0.75);
        digits.setStyleHint(QFont::Monospace);
        number->setFont(digits);
        number->setStyleSheet(QStringLiteral("color: palette(mid);"));
        // One width for all numbers keeps the thumbnails in line, and right alignment makes 9 and
        // 10 end at the same edge.
        number->setFixedWidth(16);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(new PreviewThumbnail(preview.image), 1);
        block->addLayout(row);
        layout->addLayout(block);
    }
    // Takes up the spare height, so that a few slides stay at the top and are not spread over the
    // area.
    layout->addStretch(1);
    m_previewArea->setWidget(list);
}

void NewSongView::save()
{
    // The disabled button already stops clicks, but save() is public and can be called directly.
    if (!m_state.canSave())
        return;
    const std::optional<QString> written = m_state.save(m_library.folderURL().toLocalFile(), m_templates.templates());
    // The sheet stays open with everything typed, and sync() shows the error if the state holds
    // one.
    if (!written) {
        sync();
        return;
    }
    // The reload comes before onCreated, which is told of the new file while the sheet is still
    // open. accept() comes last because the dialog owns this view, and closing it may be the end
    // of both.
    m_library.reload();
    if (onCreated)
        onCreated(QUrl::fromLocalFile(*written));
    m_sheet->accept();
}

void NewSongView::pasteFromClipboard()
{
    m_state.pasteFromClipboard();
    sync();
}

void NewSongView::loadTextFile()
{
    // The function is a public member and may be empty; calling an empty std::function would
    // throw, so that counts as a cancel.
    const std::optional<QString> path = askForTextFile ? askForTextFile() : std::nullopt;
    if (!path)
        return;
    // What this changes in the state reaches the widgets only through the sync() after it.
    m_state.loadTextFile(*path);
    sync();
}

void NewSongView::clearLyrics()
{
    m_state.clearLyrics();
    sync();
}

// Both functions look at the clipboard when called, not when the pair is made. The first gives
// nullopt when there is no clipboard, no data or no text in it, as with a copied image.
NewSongSheet::Clipboard NewSongView::systemClipboard()
{
    return {[]() -> std::optional<QString> {
                const QClipboard* board = QGuiApplication::clipboard();
                const QMimeData* data = board ? board->mimeData() : nullptr;
                if (!data || !data->hasText())
                    return std::nullopt;
                return data->text();
            },
            [] { return SlideClipboard::processChangeCount(); }};
}

void installNewSongSheet(ControlSheets& sheets, LibraryStore& library, TemplateStore& templates)
{
    // The factory is kept and run later, once for each dialog it is given. It captures the sheets
    // and both stores by reference, so all of them must live as long as it can be called.
    sheets.makeNewSong = [&sheets, &library, &templates](QDialog* sheet) -> QWidget* {
        // The clipboard setting is read on each run, so a change to it applies from the next sheet
        // on.
        auto* view = new NewSongView(sheet, library, templates, sheets.pastesClipboardIntoNewSong(),
                                     NewSongView::systemClipboard());
        view->onCreated = [&sheets](const QUrl& url) { sheets.openSongFile(url); };
        return view;
    };
}

} // namespace vesperon

#include "moc_NewSongView.cpp"
