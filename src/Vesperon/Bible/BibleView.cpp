/*
 * Lets the user pick a Bible passage by typing a reference or clicking a book, chapter or verse,
 * then writes it to a file and has that file opened. m_state holds the choices and the text field
 * is the hub: a click changes m_state and puts its text in the field, whose textChanged runs
 * refresh() to redraw from m_state. Both write actions end in finish(), which hands the file to an
 * open hook and closes the sheet once that reports success. installBibleSheet() sets those hooks
 * on each view it makes.
 */
#include "BibleView.h"

#include <LiveKit/LiveController.h>
#include <ServiceKit/Bible/BibleLibrary.h>
#include <Vesperon/Control/ControlSheets.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Templates/TemplateStore.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// Holds a book row's index into BibleBook::all(). Section headings carry no value here, which is
// how click handling and refresh() tell them from books.
constexpr int bookRole = Qt::UserRole + 1;

// The line is made without a parent; the layout it is added to takes it over.
QFrame* divider(Qt::Orientation orientation)
{
    auto* line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

} // namespace

BibleView::BibleView(QDialog* sheet, BibleLibrary& bible, LibraryStore& library, TemplateStore& templates)
    : QWidget(sheet), m_sheet(sheet), m_bible(bible), m_library(library), m_templates(templates)
{
    setObjectName(QStringLiteral("bibleView"));
    sheet->setFixedSize(860, 620);
    // Both are asked again on each call instead of being copied once, so a text that finishes
    // loading while the sheet is open is picked up by the next refresh.
    m_state.bible = [this] { return m_bible.krv(); };
    m_state.loadError = [this] { return m_bible.loadError(); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    auto* title = new QLabel(QStringLiteral("성경 구절"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would take Return. Turning it off here and on the live button leaves Return to the create
    // button.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    header->addWidget(cancel);
    column->addLayout(header);
    column->addWidget(divider(Qt::Horizontal));

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_books = new QListWidget;
    m_books->setObjectName(QStringLiteral("books"));
    m_books->setFixedWidth(150);
    m_books->setFrameShape(QFrame::NoFrame);
    const QList<BibleBook>& all = BibleBook::all();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The headings take rows of their own: book 0 is in row 1, but book 39, the first after
        // the second heading, is in row 41. A row number therefore can't serve as a book index,
        // and each book row stores its own.
        if (i == 0 || i == 39) {
            auto* section = new QListWidgetItem(i == 0 ? QStringLiteral("구약") : QStringLiteral("신약"), m_books);
            section->setFlags(Qt::NoItemFlags);
            QFont font = section->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            section->setFont(font);
        }
        auto* row = new QListWidgetItem(all[i].name, m_books);
        row->setData(bookRole, int(i));
    }
    connect(m_books, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QVariant index = item->data(bookRole);
        if (!index.isValid())
            return;
        m_state.selectBook(BibleBook::all()[index.toInt()]);
        // Setting the field is what redraws the sheet, through textChanged. That signal stays
        // silent when the text is unchanged, so a click that leads to the same reference costs no
        // redraw.
        m_field->setText(m_state.typed);
    });
    body->addWidget(m_books);
    body->addWidget(divider(Qt::Vertical));

    auto* passage = new QVBoxLayout;
    passage->setContentsMargins(14, 14, 14, 14);
    passage->setSpacing(10);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("reference"));
    m_field->setPlaceholderText(QStringLiteral("예: 요 3:16-18 · 시23 · 롬 8:28"));
    QFont fieldFont = m_field->font();
    fieldFont.setPointSizeF(fieldFont.pointSizeF() * 1.25);
    m_field->setFont(fieldFont);
    // Return goes to the sheet's default button, the one way to save.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_state.typed = text;
        refresh();
    });
    passage->addWidget(m_field);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    passage->addWidget(m_status);

    m_chapterArea = new QScrollArea;
    m_chapterArea->setObjectName(QStringLiteral("chapters"));
    m_chapterArea->setFrameShape(QFrame::NoFrame);
    m_chapterArea->setWidgetResizable(true);
    m_chapterArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    passage->addWidget(m_chapterArea);

    m_verses = new QListWidget;
    m_verses->setObjectName(QStringLiteral("verses"));
    m_verses->setWordWrap(true);
    // The list's own selection is off because the marked verses follow from the typed reference;
    // rebuildVerses() paints them as item backgrounds.
    m_verses->setSelectionMode(QAbstractItemView::NoSelection);
    m_verses->setToolTip(QStringLiteral("클릭: 이 절 · Shift-클릭: 여기까지 범위"));
    connect(m_verses, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // List rows and m_rows are filled together in rebuildVerses(), so a row number is also the
        // verse's index. The check keeps a row outside m_rows from being looked up.
        const int row = m_verses->row(item);
        if (row < 0 || row >= m_rows.size())
            return;
        const bool extends = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        m_state.selectVerse(m_rows[row], extends);
        m_field->setText(m_state.typed);
    });
    passage->addWidget(m_verses, 1);

    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    m_showsReference = new QCheckBox(QStringLiteral("구절 이름 함께 표시"));
    m_showsReference->setObjectName(QStringLiteral("showsReference"));
    m_showsReference->setChecked(true);
    // Connected after setChecked(), so the initial tick is not passed on: the box and
    // m_state.showsReference have to start out equal.
    connect(m_showsReference, &QCheckBox::toggled, this, [this](bool on) { m_state.showsReference = on; });
    options->addWidget(m_showsReference);
    options->addStretch(1);
    options->addWidget(new QLabel(QStringLiteral("자막 스타일")));
    m_template = new QComboBox;
    m_template->setObjectName(QStringLiteral("template"));
    m_template->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // This first entry has no data, and the handler below turns that into an empty templateID. The
    // others carry their template's ID. The list is read once, when the sheet is built.
    m_template->addItem(QStringLiteral("원본 스타일"));
    for (const TextTemplate& textTemplate : m_templates.templates())
        m_template->addItem(textTemplate.name, textTemplate.id);
    connect(m_template, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant id = m_template->itemData(index);
        m_state.templateID = id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt;
    });
    options->addWidget(m_template);
    passage->addLayout(options);
    body->addLayout(passage, 1);
    column->addLayout(body, 1);
    column->addWidget(divider(Qt::Horizontal));

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(14, 14, 14, 14);
    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setWordWrap(true);
    QFont infoFont = m_info->font();
    infoFont.setPointSizeF(infoFont.pointSizeF() * 0.85);
    m_info->setFont(infoFont);
    bottom->addWidget(m_info, 1);
    m_goLive = new QPushButton(QStringLiteral("바로 송출"));
    m_goLive->setObjectName(QStringLiteral("goLive"));
    m_goLive->setAutoDefault(false);
    m_goLive->setToolTip(QStringLiteral("라이브러리에 저장하지 않고 첫 절을 바로 화면에 띄웁니다 (Ctrl+↩)"));
    connect(m_goLive, &QPushButton::clicked, this, &BibleView::goLive);
    bottom->addWidget(m_goLive);
    m_create = new QPushButton(QStringLiteral("만들기"));
    m_create->setObjectName(QStringLiteral("create"));
    m_create->setDefault(true);
    m_create->setToolTip(QStringLiteral("라이브러리의 성경 분류에 저장하고 엽니다 (↩)"));
    connect(m_create, &QPushButton::clicked, this, &BibleView::saveToLibrary);
    bottom->addWidget(m_create);
    column->addLayout(bottom);

    // Qt has separate codes for the main Return key and the keypad's Enter, so both are bound. The
    // shortcuts belong to the sheet and work wherever the focus is in it. They also fire while the
    // live button is disabled, which is why goLive() checks canCreate() itself.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, sheet);
        connect(shortcut, &QShortcut::activated, this, &BibleView::goLive);
    }

    // Connected before load() so that a change reported during the call is not missed. The
    // refresh() after it fills the sheet whether or not the text is there yet.
    connect(&m_bible, &BibleLibrary::changed, this, &BibleView::refresh);
    m_bible.load();
    refresh();
    m_field->setFocus();
    if (QListWidgetItem* current = m_books->item(42 + 1))
        m_books->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

// Goes through the field, so it takes the same path as typing: textChanged stores the text in
// m_state and refreshes.
void BibleView::setTyped(const QString& text)
{
    m_field->setText(text);
}

// Redraws everything that depends on m_state or the loaded text. It must not set the field's text:
// textChanged calls this method, and a changed text would start it again from within.
void BibleView::refresh()
{
    const bool warning = m_state.statusIsWarning();
    m_status->setText(m_state.statusText());
    m_status->setStyleSheet(warning ? QStringLiteral("color: #d70015;") : QStringLiteral("color: palette(mid);"));

    const BibleBook current = m_state.currentBook();
    for (int i = 0; i < m_books->count(); ++i) {
        QListWidgetItem* item = m_books->item(i);
        const QVariant index = item->data(bookRole);
        if (!index.isValid())
            continue;
        const bool isCurrent = BibleBook::all()[index.toInt()] == current;
        QFont font = item->font();
        font.setWeight(isCurrent ? QFont::DemiBold : QFont::Normal);
        item->setFont(font);
        item->setForeground(isCurrent ? palette().highlight() : palette().text());
    }
    rebuildChapters();
    rebuildVerses();

    // An error takes the place of the attribution for as long as m_state holds one. Without a
    // loaded text the line shows the load error, or stays empty if there is none.
    if (m_state.errorMessage) {
        m_info->setText(*m_state.errorMessage);
        m_info->setStyleSheet(QStringLiteral("color: #d70015;"));
    } else {
        const std::shared_ptr<const Bible> text = m_bible.krv();
        m_info->setText(text ? text->attribution() : m_bible.loadError().value_or(QString()));
        m_info->setStyleSheet(QStringLiteral("color: palette(mid);"));
    }
    const bool canCreate = m_state.canCreate();
    m_goLive->setEnabled(canCreate);
    m_create->setEnabled(canCreate);
}

// Builds the chapter buttons anew only when the book, its chapter count or the chosen chapter
// changes. With 21 chapters and chapter 3 chosen the key is the book's ID followed by "/21/3";
// typing another verse of that chapter leaves it the same, so the buttons and the scroll position
// stay.
void BibleView::rebuildChapters()
{
    const std::optional<BibleReference> reference = m_state.reference();
    const int count = m_state.chapterCount();
    const QString shown = m_state.currentBook().id + QLatin1Char('/') + QString::number(count) + QLatin1Char('/') +
                          (reference ? QString::number(reference->chapter) : QString());
    if (shown == m_chaptersShown)
        return;
    m_chaptersShown = shown;
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(4);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Chapter 1 gets a button even when the count is 0.
    for (int chapter = 1; chapter <= std::max(count, 1); ++chapter) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("chapter%1").arg(chapter));
        button->setText(QString::number(chapter));
        button->setFixedSize(34, 22);
        button->setAutoRaise(true);
        const bool chosen = reference && reference->chapter == chapter;
        button->setCheckable(true);
        button->setChecked(chosen);
        connect(button, &QToolButton::clicked, this, [this, chapter] {
            m_state.selectChapter(chapter);
            m_field->setText(m_state.typed);
        });
        // Sixteen buttons to a row, counted from zero: chapter 16 lands in row 0, column 15, and
        // chapter 17 in row 1, column 0.
        layout->addWidget(button, (chapter - 1) / 16, (chapter - 1) % 16);
    }
    m_chapterGrid = grid;
    // The scroll area owns its widget and deletes the former grid with its buttons here, so
    // m_chapterGrid is set anew with each rebuild.
    m_chapterArea->setWidget(grid);
    // One row of 22-pixel buttons fits in 24. Two rows with the gap of 4 need 48 and get 50; from
    // 33 chapters on, the rest is reached by scrolling.
    m_chapterArea->setFixedHeight(count <= 16 ? 24 : 50);
    m_chapterArea->setVerticalScrollBarPolicy(count <= 16 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

// Works in two steps: the rows are refilled only when the book or chapter range changes, while the
// marks are set on each call. The key is empty without a text, so the arrival of the text changes
// it and fills the list. Without a reference, chapter 1 stands in for the range.
void BibleView::rebuildVerses()
{
    const std::optional<BibleReference> reference = m_state.reference();
    const QString shown = m_bible.krv() ? m_state.currentBook().id + QLatin1Char('/') +
                                              QString::number(reference ? reference->chapter : 1) + QLatin1Char('-') +
                                              QString::number(reference ? reference->endChapter : 1)
                                        : QString();
    if (shown != m_versesShown) {
        m_versesShown = shown;
        m_rows = m_state.chapterVerses();
        m_verses->clear();
        for (const Bible::Verse& verse : std::as_const(m_rows))
            new QListWidgetItem(verse.label() + QStringLiteral("  ") + verse.text, m_verses);
    }
    // A reference to a whole chapter, such as "시23", names no verse and marks nothing, so the list
    // is not scrolled either.
    const QSet<QString> selected = reference && reference->verse ? m_state.selectedKeys() : QSet<QString>();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < m_rows.size(); ++i) {
        QListWidgetItem* item = m_verses->item(i);
        const bool isSelected = selected.contains(BibleSheet::verseKey(m_rows[i]));
        QColor accent = palette().highlight().color();
        accent.setAlphaF(0.2);
        item->setBackground(isSelected ? QBrush(accent) : QBrush());
        item->setData(Qt::UserRole, isSelected);
        // Only the first marked verse is scrolled to, so a range is shown from its start.
        if (isSelected && !first)
            first = item;
    }
    if (first)
        m_verses->scrollToItem(first, QAbstractItemView::PositionAtCenter);
}

// Does nothing while an earlier passage is still being opened or when m_state can't create one. On
// success written receives the path that finish() opens.
void BibleView::saveToLibrary()
{
    if (m_opening || !m_state.canCreate())
        return;
    QString written;
    const BibleSheet::Outcome outcome =
        m_state.saveToLibrary(m_library.songsFolder().toLocalFile(), m_templates.templates(), &written);
    // The songs folder has a new file now, so the library is told to reload before finish() passes
    // the file on.
    if (outcome == BibleSheet::Outcome::written)
        m_library.reload();
    finish(outcome, written, false);
}

// Writes to the go-live folder instead of the songs folder, so the library is not reloaded. The
// open song's path is asked for at this moment and is left empty when no hook is set.
void BibleView::goLive()
{
    if (m_opening || !m_state.canCreate())
        return;
    QString written;
    const BibleSheet::Outcome outcome =
        m_state.goLive(BibleLibrary::goLiveFolder(), m_templates.templates(), QDateTime::currentDateTimeUtc(),
                       openSongPath ? openSongPath() : std::nullopt, &written);
    finish(outcome, written, true);
}

// Nothing written and nothing to report leaves the sheet as it is. A written file goes to the hook
// for its action, or closes the sheet at once if that hook is unset. Any other outcome keeps the
// sheet open and refreshes it, showing the error m_state holds.
void BibleView::finish(BibleSheet::Outcome outcome, const QString& written, bool showsAtOnce)
{
    if (outcome == BibleSheet::Outcome::nothing)
        return;
    if (outcome == BibleSheet::Outcome::written) {
        const auto& open = showsAtOnce ? onGoLive : onCreated;
        if (!open) {
            m_sheet->accept();
            return;
        }
        const QString name = QFileInfo(written).fileName();
        // The passage is read off the main thread: until it has opened, a
        // second Return would write the passage a second time.
        m_opening = true;
        // m_opening has to be set before this call: if the answer came before open() returned,
        // setting it afterwards would block both actions for good. The user may cancel the sheet
        // while the file is being read, so the view is held by a QPointer and the answer is
        // dropped once it is gone.
        open(QUrl::fromLocalFile(written), [view = QPointer<BibleView>(this), name](bool opened) {
            if (!view)
                return;
            view->m_opening = false;
            if (opened) {
                view->m_sheet->accept();
                return;
            }
            // Closing now would look as if the passage were open.
            view->m_state.errorMessage = QStringLiteral("구절을 저장했지만 열지 못했습니다: ") + name;
            // The sheet stays open with the message, and since m_opening is false again the user
            // can retry.
            view->refresh();
        });
        return;
    }
    refresh();
}

// Registers the function that builds the view for a sheet. It captures all five objects by
// reference, so they must outlive each use of makeBible and the views made by it. Each view is a
// child of its sheet and is deleted with it.
void installBibleSheet(ControlSheets& sheets, BibleLibrary& bible, LibraryStore& library, TemplateStore& templates,
                       LiveController& live)
{
    sheets.makeBible = [&sheets, &bible, &library, &templates, &live](QDialog* sheet) -> QWidget* {
        auto* view = new BibleView(sheet, bible, library, templates);
        view->onCreated = [&sheets](const QUrl& url, BibleView::Opened told) {
            sheets.openSongFile(url, std::move(told));
        };
        view->onGoLive = [&sheets](const QUrl& url, BibleView::Opened told) {
            sheets.openSongFileLive(url, std::move(told));
        };
        // Looks up the open item when called, not when the sheet is built, because another song
        // may have been opened since. No open item gives an empty result.
        view->openSongPath = [&live]() -> std::optional<QString> {
            const LibraryItemPtr opened = live.openItem();
            if (!opened)
                return std::nullopt;
            return opened->info.url.toLocalFile();
        };
        return view;
    };
}

} // namespace vesperon

#include "moc_BibleView.cpp"
