/*
 * Lays out an import section and a section of storage folders, and runs the imports started there.
 * An import asks a replaceable chooser function for files and hands them to the SongImporter with
 * a callback, which records the outcome in m_status and m_failure. showState copies those fields
 * and m_isImporting into the widgets, so it has to run after they change. The deck caption is kept
 * apart from this and follows whether the converter is installed.
 */
#include "FileSettingsView.h"

#include <MediaKit/MediaBin/VesperonStore.h>
#include <Platform/Storage/FileReveal.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <SongKit/Authoring/SongLoader.h>
#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/Settings/SettingsIcons.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesperon {

namespace {

// Made without a parent: the layout the button is added to gives it one as soon as that layout
// belongs to a widget.
QPushButton* button(const QString& title, const QString& name)
{
    auto* made = new QPushButton(title);
    made->setObjectName(name);
    return made;
}

} // namespace

FileSettingsView::FileSettingsView(LibraryStore& library, SongImporter& importer, std::function<void()> onImportLyrics,
                                   QWidget* parent)
    : QWidget(parent), m_library(library), m_importer(importer), m_onImportLyrics(std::move(onImportLyrics))
{
    setObjectName(QStringLiteral("fileSettings"));
    // These are defaults for the public function members. The import methods look them up at each
    // call, so a replacement set after construction takes effect from the next click.
    chooseDeck = [this]() -> std::optional<QUrl> {
        const QList<QUrl> chosen = FileDialogs::choose(
            this, {FileDialogPurpose::importDeck,
                   QString(),
                   {QStringLiteral("키노트 · 파워포인트 · PDF (*.key *.pptx *.ppt *.pdf *.KEY *.PPTX *.PPT *.PDF)")},
                   QFileDialog::ExistingFile,
                   QStringLiteral("가져오기"),
                   {}});
        // An empty list means nothing was chosen; convertDeck then returns without touching the
        // state.
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.first();
    };
    chooseSongFiles = [this] {
        QStringList patterns;
        // Each extension gives a lower and an upper case pattern, because name filters can be
        // case-sensitive: "pro6" becomes "*.pro6 *.PRO6". The extensions must come without a dot,
        // since it is added here.
        for (const QString& extension : SongLoader::songExtensions())
            patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        return FileDialogs::choose(this, {FileDialogPurpose::importSongs,
                                          QString(),
                                          {QStringLiteral("곡 파일 (") + patterns.join(u' ') + u')'},
                                          QFileDialog::ExistingFiles,
                                          QStringLiteral("가져오기"),
                                          {}});
    };
    reveal = [](const QString& path) { FileReveal::show(path); };

    QVBoxLayout* column = SettingsForm::scrollingColumn(this);

    QGroupBox* imports = SettingsForm::section(QStringLiteral("가져오기"));
    auto* deckRow = new QFormLayout;
    m_chooseDeck = button(QStringLiteral("파일 선택…"), QStringLiteral("chooseDeck"));
    deckRow->addRow(QStringLiteral("키노트 · 파워포인트 · PDF"), m_chooseDeck);
    SettingsForm::column(imports)->addLayout(deckRow);
    // Starts empty; showDeckCaption sets both text and tone, at the end of the constructor and at
    // each show.
    m_deckCaption = SettingsForm::caption(QString());
    m_deckCaption->setObjectName(QStringLiteral("deckCaption"));
    imports->layout()->addWidget(m_deckCaption);
    auto* lyricsRow = new QFormLayout;
    QPushButton* lyrics = button(QStringLiteral("클립보드에서 만들기"), QStringLiteral("importLyrics"));
    lyricsRow->addRow(QStringLiteral("가사"), lyrics);
    SettingsForm::column(imports)->addLayout(lyricsRow);
    imports->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("빈 줄이 슬라이드를 나눕니다. 만들기 전에 썸네일로 확인하고 자막 스타일도 고를 수 있습니다.")));
    auto* songsRow = new QFormLayout;
    QPushButton* songFiles = button(QStringLiteral("pro6·pro7 가져오기…"), QStringLiteral("importSongFiles"));
    songsRow->addRow(QStringLiteral("ProPresenter 문서"), songFiles);
    SettingsForm::column(imports)->addLayout(songsRow);
    column->addWidget(imports);

    QGroupBox* places = SettingsForm::section(QStringLiteral("저장 위치"));
    auto* rows = new QFormLayout;
    // The media row names the media root, where the media are, not the data root.
    const QList<std::pair<QString, QString>> folders{
        {QStringLiteral("곡"), VesperonStore::songs().toLocalFile()},
        {QStringLiteral("미디어"), VesperonStore::mediaRoot().toLocalFile()},
        {QStringLiteral("슬라이드 이미지"), VesperonStore::slideImages().toLocalFile()},
        {QStringLiteral("백업"), VesperonStore::backups().toLocalFile()},
    };
    for (const auto& [title, path] : folders) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // Eliding on the left keeps the end of a long path in view, which is the part that tells
        // the folders apart.
        auto* shown = new ElidedLabel(Qt::ElideLeft);
        // The row title is part of the object names "folder-…" and "reveal-…", so a changed title
        // also changes what a lookup by name has to ask for.
        shown->setObjectName(QStringLiteral("folder-") + title);
        shown->setFont(SettingsForm::captionFont(shown->font()));
        SettingsForm::setTone(shown, SettingsForm::Tone::secondary);
        shown->setFullText(displayPath(path));
        row->addWidget(shown, 1, Qt::AlignVCenter);
        auto* show = new QToolButton;
        show->setObjectName(QStringLiteral("reveal-") + title);
        show->setAutoRaise(true);
        // The desktop theme's icon is preferred; the program's own folder icon is the fallback for
        // a theme without one.
        show->setIcon(
            QIcon::fromTheme(QStringLiteral("document-open-folder"), SettingsIcons::icon(QStringLiteral("folder"))));
        show->setToolTip(QStringLiteral("파일 관리자에서 보기"));
        row->addWidget(show, 0, Qt::AlignVCenter);
        // The path is copied into the lambda because the loop variable refers into a list that
        // ends with the constructor. It is the full path, not the shortened one on the label, as
        // "~" means nothing to a file manager call.
        connect(show, &QToolButton::clicked, this, [this, path = path] {
            if (reveal)
                reveal(path);
        });
        rows->addRow(title, row);
    }
    SettingsForm::column(places)->addLayout(rows);
    // Songs are copied to the backup folder before their first edit, not when
    // they are imported.
    places->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("원본은 처음 편집하기 전에 백업 폴더로 복사되고, 편집은 곡 폴더의 파일에 직접 쓰입니다.")));
    column->addWidget(places);

    m_statusLine = SettingsForm::caption(QString());
    m_statusLine->setObjectName(QStringLiteral("status"));
    column->addWidget(m_statusLine);
    m_failureLine = SettingsForm::caption(QString(), SettingsForm::Tone::warning);
    m_failureLine->setObjectName(QStringLiteral("failure"));
    column->addWidget(m_failureLine);
    column->addStretch(1);

    connect(m_chooseDeck, &QPushButton::clicked, this, &FileSettingsView::convertDeck);
    connect(lyrics, &QPushButton::clicked, this, &FileSettingsView::importLyrics);
    connect(songFiles, &QPushButton::clicked, this, &FileSettingsView::importSongFiles);
    // Both calls write to widgets created above, so they come last. With neither status nor
    // failure set yet, showState hides both lines.
    showDeckCaption();
    showState();
}

QString FileSettingsView::displayPath(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash is part of the comparison so that a sibling folder does not match. With home
    // /home/user, /home/user/Songs becomes "~/Songs", while /home/user2/Songs stays as it is.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

void FileSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showDeckCaption();
}

void FileSettingsView::showDeckCaption()
{
    // Asked each time the pane shows: LibreOffice may have been installed since.
    if (m_importer.converter().isInstalled()) {
        m_deckCaption->setText(
            QStringLiteral("덱은 LibreOffice가 그려낸 그림을 그대로 가져옵니다. 곡 목록에 끌어다 놓아도 됩니다."));
        SettingsForm::setTone(m_deckCaption, SettingsForm::Tone::secondary);
    } else {
        m_deckCaption->setText(QStringLiteral(
            "LibreOffice가 설치되어 있지 않습니다. .key와 .pptx는 변환할 수 없고, PDF로 내보낸 뒤 가져오면 됩니다."));
        SettingsForm::setTone(m_deckCaption, SettingsForm::Tone::warning);
    }
}

void FileSettingsView::showState()
{
    // Only the deck button is blocked during a conversion; the lyrics and song file buttons stay
    // usable.
    m_chooseDeck->setEnabled(!m_isImporting);
    m_statusLine->setText(m_status.value_or(QString()));
    // A line is visible exactly when its optional holds a value, even an empty text, so hiding it
    // takes a reset.
    m_statusLine->setVisible(m_status.has_value());
    m_failureLine->setText(m_failure.value_or(QString()));
    m_failureLine->setVisible(m_failure.has_value());
}

void FileSettingsView::convertDeck()
{
    // The button is disabled during a conversion, but this method is public and can be called
    // directly, so the flag is tested here too. It keeps this view to one conversion at a time.
    if (m_isImporting || !chooseDeck)
        return;
    const std::optional<QUrl> deck = chooseDeck();
    // A cancelled panel leaves the earlier status and failure on show.
    if (!deck || deck->isEmpty())
        return;
    // Flag, progress text and cleared failure are in place before the importer is called, so even
    // a callback that ran at once would have the last word. For Sunday.pptx the line reads
    // "Sunday.pptx 변환 중…".
    m_isImporting = true;
    m_status = QFileInfo(deck->toLocalFile()).fileName() + QStringLiteral(" 변환 중…");
    m_failure.reset();
    showState();
    m_importer.convertDeckFor(*deck, this, [this](const QString& text, bool failed) {
        m_isImporting = false;
        // The flag decides which line takes the text, and the other is emptied, so a finished
        // conversion never shows a status and a failure together.
        if (failed) {
            m_status.reset();
            m_failure = text;
        } else {
            m_failure.reset();
            m_status = text;
        }
        showState();
    });
}

void FileSettingsView::importLyrics()
{
    if (m_onImportLyrics)
        m_onImportLyrics();
}

void FileSettingsView::importSongFiles()
{
    if (!chooseSongFiles)
        return;
    const QList<QUrl> files = chooseSongFiles();
    if (files.isEmpty())
        return;
    m_importer.copyKeepingNames(files, this, [this](SongImporter::CopyCount count) {
        // The copied count is shown even when it is 0, and can stand beside failures. With 3
        // copied, 1 name taken and 1 failed, the status reports 3 and the failure line gets two
        // lines of text.
        m_status = copiedText(count.copied);
        // A name that was taken and a copy that failed are different news.
        QStringList failures;
        if (count.nameTaken > 0)
            failures << skippedText();
        if (count.failed > 0)
            failures << copyFailedText(count.failed);
        // No failures must give an empty optional, not an empty string, or showState would leave a
        // blank warning line visible.
        m_failure = failures.isEmpty() ? std::nullopt : std::optional<QString>(failures.join(u'\n'));
        showState();
    });
}

} // namespace vesperon

#include "moc_FileSettingsView.cpp"
