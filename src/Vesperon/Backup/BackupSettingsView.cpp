/*
 * Shows the Google Drive backup settings as four stacked sections and two window-modal sheets, one
 * a set-up guide and one for restoring. The backup service, held by reference, keeps the account,
 * plan, job state and file list; clicks call into it, and its signals lead to redraw(), which
 * reads everything back and sets the widgets. The view itself keeps the client ID draft, the
 * measured folder sizes, the overwrite choice and the last restore summary. Folder sizes are
 * counted on a background pool, and their results are stored on the view's own thread.
 */
#include "BackupSettingsView.h"

#include <Platform/Processes/ProcessPools.h>
#include <Vesperon/Settings/SettingsForm.h>
#include <Vesperon/Widgets/StatusSymbol.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace vesperon {

namespace {

// The symbol is made without a parent; the layout it is added to takes it over. The fixed size
// keeps that layout from stretching it.
QWidget* symbol(const QString& name, const QColor& color, int size)
{
    auto* drawn = new StatusSymbol(name, color, size);
    drawn->setFixedSize(size, size);
    return drawn;
}

// Hands back the same label, so that making, naming and storing it fit in one expression.
QLabel* named(QLabel* label, const QString& name)
{
    label->setObjectName(name);
    return label;
}

// Wraps a layout in a widget, because a layout alone can neither be hidden nor serve as a page of
// a stack. The margins go to zero so that the wrapped row lines up with its neighbours.
QWidget* row(QBoxLayout* layout, const QString& name = {})
{
    auto* widget = new QWidget;
    widget->setObjectName(name);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setLayout(layout);
    return widget;
}

// A sheet over the tab: 520 wide, 20 around, content stacked on the left.
QDialog* sheet(QWidget* parent, const QString& name, const QString& title, int spacing, QVBoxLayout** column)
{
    // The caller gets the dialog unopened and, through `column`, the layout to fill below the
    // heading. It has to call open() itself once the content is in.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog and its children are deleted after closing, so whoever keeps pointers to them has
    // to drop these on finished().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With 20 of margin on both sides, 480 of the 520 are left for the content.
    dialog->setFixedWidth(520);
    *column = new QVBoxLayout(dialog);
    (*column)->setContentsMargins(20, 20, 20, 20);
    (*column)->setSpacing(spacing);
    // The heading scales with the system font instead of having a size of its own: a 10 point font
    // gives 13 points.
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    (*column)->addWidget(heading);
    return dialog;
}

const QString kClientIDSuffix = QStringLiteral(".apps.googleusercontent.com");

} // namespace

BackupSettingsView::BackupSettingsView(BackupService& backup, QWidget* parent) : QWidget(parent), m_backup(backup)
{
    // The default opens the system browser. The member can be replaced, or emptied, in which case
    // the guide's console button does nothing.
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    QVBoxLayout* column = SettingsForm::scrollingColumn(this);

    column->addWidget(buildAccountSection());
    column->addWidget(buildPartsSection());
    column->addWidget(buildTriggersSection());
    column->addWidget(buildRunSection());
    column->addStretch(1);

    // The loop compiles only while these signals share one signature. Any of them causes a full
    // redraw, so no slot has to know what changed.
    for (auto signal : {&BackupService::stateChanged, &BackupService::connectionChanged, &BackupService::planChanged,
                        &BackupService::availableChanged, &BackupService::lastChanged})
        connect(&m_backup, signal, this, &BackupSettingsView::redraw);
    // Has to follow the four build calls: redraw() uses their widgets without checking for null.
    redraw();
}

BackupSettingsView::~BackupSettingsView() = default;

// Builds the signed-out row, the signed-in row and the failure row together; redraw() later shows
// the ones that fit the connection and the job state.
QGroupBox* BackupSettingsView::buildAccountSection()
{
    QGroupBox* section = SettingsForm::section(QStringLiteral("구글 계정"));
    section->setObjectName(QStringLiteral("account"));
    QVBoxLayout* column = SettingsForm::column(section);

    auto* signedOut = new QVBoxLayout;
    signedOut->setSpacing(8);
    m_signedOut = row(signedOut, QStringLiteral("signedOut"));
    m_needsClientID =
        named(new QLabel(QStringLiteral("먼저 구글 클라이언트 ID가 필요합니다.")), QStringLiteral("needsClientID"));
    signedOut->addWidget(m_needsClientID);
    m_showGuide = SettingsForm::smallButton(QStringLiteral("설정 방법 보기"), QStringLiteral("showGuide"));
    signedOut->addWidget(m_showGuide, 0, Qt::AlignLeft);

    auto* idRow = new QHBoxLayout;
    QLabel* idCaption = SettingsForm::caption(QStringLiteral("클라이언트 ID"));
    idCaption->setWordWrap(false);
    idRow->addWidget(idCaption);
    // The order of the pages matters: page 0 shows the ID with its edit button, page 1 holds the
    // field with its save button. redraw() picks the page by index from m_editingClientID.
    m_clientIDRow = new QStackedWidget;
    m_clientIDRow->setObjectName(QStringLiteral("clientIDRow"));
    auto* showing = new QHBoxLayout;
    // Eliding in the middle keeps both the start and the end of a long ID readable.
    m_clientIDValue = new ElidedLabel(Qt::ElideMiddle);
    m_clientIDValue->setObjectName(QStringLiteral("clientID"));
    m_clientIDValue->setFont(SettingsForm::captionFont(m_clientIDValue->font()));
    showing->addWidget(m_clientIDValue, 1);
    // Made without text, since redraw() words it by whether an ID exists.
    m_editClientID = SettingsForm::smallButton(QString(), QStringLiteral("editClientID"));
    showing->addWidget(m_editClientID);
    m_clientIDRow->addWidget(row(showing));
    auto* editing = new QHBoxLayout;
    m_clientIDField = new QLineEdit;
    m_clientIDField->setObjectName(QStringLiteral("clientIDField"));
    m_clientIDField->setFont(SettingsForm::captionFont(m_clientIDField->font()));
    m_clientIDField->setPlaceholderText(clientIDPlaceholder());
    editing->addWidget(m_clientIDField, 1);
    QPushButton* save = SettingsForm::smallButton(QStringLiteral("저장"), QStringLiteral("saveClientID"));
    editing->addWidget(save);
    m_clientIDRow->addWidget(row(editing));
    idRow->addWidget(m_clientIDRow, 1);
    signedOut->addLayout(idRow);

    m_connect = new QPushButton(QStringLiteral("구글 계정 연결…"));
    m_connect->setObjectName(QStringLiteral("connect"));
    m_connect->setToolTip(QStringLiteral("기본 브라우저에서 구글 로그인이 열립니다."));
    signedOut->addWidget(m_connect, 0, Qt::AlignLeft);
    column->addWidget(m_signedOut);

    auto* signedIn = new QHBoxLayout;
    m_signedIn = row(signedIn, QStringLiteral("signedIn"));
    signedIn->addWidget(symbol(QStringLiteral("checkmark.circle.fill"), StatusSymbol::green(), 18), 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    m_account = named(new QLabel, QStringLiteral("accountEmail"));
    who->addWidget(m_account);
    who->addWidget(SettingsForm::caption(
        QStringLiteral("이 앱이 만든 백업 폴더만 접근합니다. 드라이브의 다른 파일은 보지 못합니다.")));
    signedIn->addLayout(who, 1);
    QPushButton* disconnect = SettingsForm::smallButton(QStringLiteral("연결 해제"), QStringLiteral("disconnect"));
    signedIn->addWidget(disconnect, 0, Qt::AlignTop);
    column->addWidget(m_signedIn);

    // This row stands outside the signed-out and signed-in rows, so a failure can show in either
    // state.
    auto* failure = new QHBoxLayout;
    m_failure = row(failure, QStringLiteral("failure"));
    failure->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), StatusSymbol::orange(), 12), 0,
                       Qt::AlignTop);
    m_failureText = named(SettingsForm::caption(QString(), SettingsForm::Tone::warning), QStringLiteral("failureText"));
    // Failure texts carry what a server said: shown as it stands, never as markup.
    m_failureText->setTextFormat(Qt::PlainText);
    failure->addWidget(m_failureText, 1);
    column->addWidget(m_failure);

    connect(m_showGuide, &QPushButton::clicked, this, &BackupSettingsView::openSetupGuide);
    connect(m_editClientID, &QPushButton::clicked, this, &BackupSettingsView::beginClientIDEdit);
    // textEdited comes from the user's typing and not from setText(), so code that fills the field
    // has to set the draft itself. saveClientID() reads the draft, not the field.
    connect(m_clientIDField, &QLineEdit::textEdited, this, [this](const QString& text) { m_clientIDDraft = text; });
    connect(m_clientIDField, &QLineEdit::returnPressed, this, &BackupSettingsView::saveClientID);
    connect(save, &QPushButton::clicked, this, &BackupSettingsView::saveClientID);
    connect(m_connect, &QPushButton::clicked, this, &BackupSettingsView::signIn);
    connect(disconnect, &QPushButton::clicked, this, &BackupSettingsView::signOut);
    return section;
}

// Makes one row for each case in the parts table, so a part added there gets its checkbox and size
// label without a change here. The sizes start as an ellipsis until measureFolders() delivers.
QGroupBox* BackupSettingsView::buildPartsSection()
{
    m_parts = SettingsForm::section(QStringLiteral("백업할 항목"));
    m_parts->setObjectName(QStringLiteral("parts"));
    QVBoxLayout* column = SettingsForm::column(m_parts);
    for (const auto& entry : BackupParts::table.cases()) {
        const BackupPlan::Part part = entry.value;
        auto* line = new QHBoxLayout;
        auto* toggle = new QCheckBox(BackupParts::label(part));
        toggle->setObjectName(QStringLiteral("part-") + BackupParts::table.word(part));
        line->addWidget(toggle);
        line->addStretch(1);
        QLabel* size = SettingsForm::caption(QStringLiteral("…"));
        // The table's word names the widgets here and is also the key under which m_folderSizes
        // holds the measured text.
        size->setWordWrap(false);
        size->setObjectName(QStringLiteral("size-") + BackupParts::table.word(part));
        line->addWidget(size);
        column->addLayout(line);
        // redraw() and measureFolders() both walk this list, so a row left out of it would neither
        // follow the plan nor get a size.
        m_partRows.append({part, toggle, size});
        // clicked, not toggled: redraw() calls setChecked(), which emits toggled but not clicked,
        // so showing the plan does not write it back. The part is captured by value because the
        // loop variable is gone by the time of the click.
        connect(toggle, &QCheckBox::clicked, this, [this, part](bool on) { setPartChosen(part, on); });
    }
    column->addWidget(
        SettingsForm::caption(QStringLiteral("영상은 기본으로 꺼져 있습니다. 용량이 커서 올리는 데 오래 걸립니다.")));
    return m_parts;
}

QGroupBox* BackupSettingsView::buildTriggersSection()
{
    m_triggers = SettingsForm::section(QStringLiteral("자동 백업"));
    m_triggers->setObjectName(QStringLiteral("triggers"));
    QVBoxLayout* column = SettingsForm::column(m_triggers);
    for (const auto& entry : BackupTriggers::table.cases()) {
        const BackupPlan::Trigger trigger = entry.value;
        auto* line = new QHBoxLayout;
        // The box has no text of its own, since a label and a detail line stand beside it. Top
        // alignment keeps it level with the first of the two.
        auto* toggle = new QCheckBox;
        toggle->setObjectName(QStringLiteral("trigger-") + BackupTriggers::table.word(trigger));
        line->addWidget(toggle, 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(new QLabel(BackupTriggers::label(trigger)));
        words->addWidget(SettingsForm::caption(BackupTriggers::detail(trigger)));
        line->addLayout(words, 1);
        column->addLayout(line);
        m_triggerRows.append({trigger, toggle});
        // Listens to clicked for the same reason as the part rows: redraw() sets these boxes from
        // the plan.
        connect(toggle, &QCheckBox::clicked, this, [this, trigger](bool on) { setTriggerChosen(trigger, on); });
    }
    column->addWidget(SettingsForm::caption(
        QStringLiteral("예배 중에는 저절로 올라가지 않습니다. 업로드가 영상 재생과 디스크를 다투면 안 됩니다.")));
    return m_triggers;
}

// Holds the buttons, the progress of a running job and the record of the last backup. The progress
// row shows during a job; the last-backup row and the line saying there has been none take turns.
QGroupBox* BackupSettingsView::buildRunSection()
{
    m_run = SettingsForm::section(QStringLiteral("실행"));
    m_run->setObjectName(QStringLiteral("run"));
    QVBoxLayout* column = SettingsForm::column(m_run);

    auto* buttons = new QHBoxLayout;
    m_backUp = new QPushButton(QStringLiteral("지금 백업"));
    m_backUp->setObjectName(QStringLiteral("backUpNow"));
    buttons->addWidget(m_backUp);
    m_restore = new QPushButton(QStringLiteral("복원…"));
    m_restore->setObjectName(QStringLiteral("openRestore"));
    buttons->addWidget(m_restore);
    // A bar without range is the toolkit's spinning indicator.
    m_spinner = new QProgressBar;
    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(40);
    buttons->addWidget(m_spinner);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* progress = new QVBoxLayout;
    progress->setSpacing(4);
    m_progress = row(progress, QStringLiteral("progress"));
    m_progressBar = new QProgressBar;
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setTextVisible(false);
    progress->addWidget(m_progressBar);
    // Carries the counts in front and the file name behind, so a long text loses its middle and
    // keeps both ends.
    m_progressText = new ElidedLabel(Qt::ElideMiddle);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setFont(SettingsForm::captionFont(m_progressText->font()));
    SettingsForm::setTone(m_progressText, SettingsForm::Tone::secondary);
    progress->addWidget(m_progressText);
    column->addWidget(m_progress);

    auto* last = new QHBoxLayout;
    m_last = row(last, QStringLiteral("last"));
    last->addWidget(new QLabel(QStringLiteral("마지막 백업")), 0, Qt::AlignTop);
    auto* lastValue = new QVBoxLayout;
    lastValue->setSpacing(2);
    m_lastDate = named(SettingsForm::caption(QString(), SettingsForm::Tone::primary), QStringLiteral("lastDate"));
    m_lastDate->setAlignment(Qt::AlignRight);
    lastValue->addWidget(m_lastDate);
    m_lastSummary = named(SettingsForm::caption(QString()), QStringLiteral("lastSummary"));
    m_lastSummary->setAlignment(Qt::AlignRight);
    lastValue->addWidget(m_lastSummary);
    last->addLayout(lastValue, 1);
    column->addWidget(m_last);
    m_never = named(SettingsForm::caption(QStringLiteral("아직 백업한 적이 없습니다.")), QStringLiteral("never"));
    column->addWidget(m_never);

    connect(m_backUp, &QPushButton::clicked, this, &BackupSettingsView::backUpNow);
    connect(m_restore, &QPushButton::clicked, this, &BackupSettingsView::openRestoreSheet);
    return m_run;
}

// Counts in units of 1000 with one decimal: 1,500,000 bytes read as 1.5 MB in an English locale.
// The locale decides the decimal sign.
QString BackupSettingsView::fileSizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Has three kinds of result: an empty string when there is no such folder, a word for empty when
// the folder has no counted file, else count and total size. It runs on a background thread, so it
// must not touch widgets or members.
QString BackupSettingsView::folderSizeText(const std::optional<QString>& folder)
{
    if (!folder || !QFileInfo(*folder).isDir())
        return {};
    qint64 count = 0;
    qint64 total = 0;
    QDirIterator it(*folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // The path is cut at the root before the test, so a dot folder above the root does not
        // matter. With root /a/.b/c, the file /a/.b/c/x.txt leaves /x.txt and counts, while
        // /a/.b/c/.d/y leaves /.d/y and is passed over.
        const QFileInfo info = it.fileInfo();
        // Hidden files are passed over, and so is everything inside a hidden folder.
        const QString below = info.filePath().mid(folder->size());
        if (below.contains(QLatin1String("/.")))
            continue;
        // Size and count grow together, after the hidden check. Three files of 500,000 bytes each
        // give a count of 3 and 1.5 MB.
        total += info.size();
        ++count;
    }
    if (count == 0)
        return QStringLiteral("비어 있음");
    return QString::number(count) + QStringLiteral("개 · ") + fileSizeText(total);
}

// With 3 done of 12 and the file a.mp4 this gives "3/12 · a.mp4".
QString BackupSettingsView::progressText(const BackupService::State& state)
{
    return QString::number(state.done) + QLatin1Char('/') + QString::number(state.total) + QStringLiteral(" · ") +
           state.file;
}

// Restored and skipped counts appear even at zero; the failed count is added when at least one
// file failed. So 5 restored, 2 skipped and none failed give two counts, and one failure adds a
// third.
QString BackupSettingsView::restoreSummaryText(const BackupService::RestoreResult& result)
{
    QString text = QString::number(result.restored.size()) + QStringLiteral("개 복원 · ") +
                   QString::number(result.skipped.size()) + QStringLiteral("개 건너뜀");
    if (!result.failed.isEmpty())
        text += QStringLiteral(" · ") + QString::number(result.failed.size()) + QStringLiteral("개 실패");
    return text;
}

// The change to local time comes before the split into date and time, because it can move the day:
// 20:00 UTC is 05:00 on the next day at UTC+9.
QString BackupSettingsView::dateText(const QDateTime& when)
{
    const QLocale locale;
    const QDateTime local = when.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// One source for two uses: the guide's first step prints just the host, and its button opens the
// whole address.
QUrl BackupSettingsView::consoleURL()
{
    return QUrl(QStringLiteral("https://console.cloud.google.com/"));
}

QString BackupSettingsView::clientIDPlaceholder()
{
    return QStringLiteral("…") + kClientIDSuffix;
}

void BackupSettingsView::beginClientIDEdit()
{
    // Editing starts from the saved ID, so saving without a change hands the same ID back. Field
    // and draft are both set, as setText() does not emit textEdited.
    m_clientIDDraft = m_backup.clientID();
    m_editingClientID = true;
    m_clientIDField->setText(m_clientIDDraft);
    redraw();
    // Focus is asked for last, when redraw() has turned the stack to the page with the field.
    m_clientIDField->setFocus();
}

// Sets the draft and the field together. Filling just the field would leave saveClientID() with
// the old draft.
void BackupSettingsView::setClientIDDraft(const QString& text)
{
    m_clientIDDraft = text;
    m_clientIDField->setText(text);
}

void BackupSettingsView::saveClientID()
{
    // A pasted ID may bring blanks or a line break at its ends, which are cut off. Text of nothing
    // but blanks is handed on as an empty string.
    m_backup.setClientID(m_clientIDDraft.trimmed());
    m_editingClientID = false;
    // Turns the stack back to the page that shows the ID. The editing flag belongs to this view,
    // so this must not depend on a signal from the service.
    redraw();
}

void BackupSettingsView::setPartChosen(BackupPlan::Part part, bool on)
{
    // The plan is copied, changed and handed back whole, so the other parts and the triggers stay
    // as they were. The redraw then sets the boxes from what the service holds.
    BackupPlan plan = m_backup.plan();
    if (on)
        plan.parts.insert(part);
    else
        plan.parts.remove(part);
    m_backup.setPlan(plan);
    redraw();
}

void BackupSettingsView::setTriggerChosen(BackupPlan::Trigger trigger, bool on)
{
    // The same copy, change and hand-back as for the parts, here on the set of triggers.
    BackupPlan plan = m_backup.plan();
    if (on)
        plan.triggers.insert(trigger);
    else
        plan.triggers.remove(trigger);
    m_backup.setPlan(plan);
    redraw();
}

void BackupSettingsView::signIn()
{
    // Nothing comes back here: the view shows the outcome through redraw() when the service
    // signals a change.
    m_backup.signIn();
}

void BackupSettingsView::signOut()
{
    m_backup.signOut();
}

void BackupSettingsView::backUpNow()
{
    // The button carries the conditions: redraw() disables it while a job runs or when no part is
    // chosen.
    m_backup.backUpNow();
}

void BackupSettingsView::openSetupGuide()
{
    // A second request while the guide is open changes nothing. The finished handler below clears
    // the pointer, which lets the guide be opened again.
    if (m_setupGuide)
        return;
    QVBoxLayout* column = nullptr;
    m_setupGuide = sheet(this, QStringLiteral("setupGuide"), QStringLiteral("구글 클라이언트 ID 만들기"), 14, &column);
    column->addWidget(SettingsForm::caption(
        QStringLiteral("구글은 앱마다 고유한 ID를 요구합니다. 교회 계정으로 한 번만 만들면 됩니다.")));

    // The texts are Markdown, because one step marks a word in bold; a new step has to escape
    // characters that Markdown would read as markup.
    const QStringList steps{
        consoleURL().host() + QStringLiteral(" 에서 새 프로젝트를 만듭니다."),
        QStringLiteral("‘API 및 서비스 → 라이브러리’에서 Google Drive API를 사용 설정합니다."),
        QStringLiteral("‘OAuth 동의 화면’을 외부로 만들고, 게시 상태를 **프로덕션**으로 둡니다."),
        QStringLiteral("‘사용자 인증 정보 → OAuth 클라이언트 ID → 데스크톱 앱’을 만듭니다."),
        QStringLiteral("만들어진 클라이언트 ID를 복사해 이 창에 붙여 넣습니다."),
    };
    auto* list = new QVBoxLayout;
    list->setSpacing(9);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* number = new QLabel(QString::number(i + 1));
        number->setAlignment(Qt::AlignCenter);
        // A radius of 9 is half of the 18 by 18 square, so the grey background becomes a round
        // badge.
        number->setFixedSize(18, 18);
        QFont font = SettingsForm::captionFont(number->font());
        font.setWeight(QFont::DemiBold);
        number->setFont(font);
        number->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.25); border-radius: 9px;"));
        line->addWidget(number, 0, Qt::AlignTop);
        auto* text = new QLabel;
        text->setObjectName(QStringLiteral("step-%1").arg(i + 1));
        text->setTextFormat(Qt::MarkdownText);
        text->setWordWrap(true);
        text->setText(steps[i]);
        line->addWidget(text, 1);
        list->addLayout(line);
    }
    column->addLayout(list);

    auto* box = new QGroupBox;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), StatusSymbol::orange(), 14));
    QLabel* warning =
        SettingsForm::caption(QStringLiteral("게시 상태를 ‘테스트’로 두면 안 됩니다"), SettingsForm::Tone::warning);
    QFont warningFont = warning->font();
    warningFont.setWeight(QFont::Medium);
    warning->setFont(warningFont);
    heading->addWidget(warning, 1);
    boxColumn->addLayout(heading);
    QLabel* why = SettingsForm::caption(QStringLiteral(
        "테스트 상태에서는 로그인이 7일마다 만료됩니다. 매주 다시 로그인해야 하고, 하필 예배 직전에 백업이 "
        "멈춥니다. 이 앱이 쓰는 권한(drive.file)은 민감 권한이 아니라 프로덕션으로 두어도 구글 심사가 필요 "
        "없습니다."));
    why->setTextFormat(Qt::PlainText);
    boxColumn->addWidget(why);
    column->addWidget(box);

    auto* buttons = new QHBoxLayout;
    auto* console = new QPushButton(QStringLiteral("구글 클라우드 콘솔 열기"));
    console->setObjectName(QStringLiteral("openConsole"));
    // Buttons in a dialog become the default when they get the focus. Turning that off here leaves
    // the Enter key to the close button.
    console->setAutoDefault(false);
    buttons->addWidget(console);
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("닫기"));
    close->setObjectName(QStringLiteral("closeGuide"));
    close->setDefault(true);
    buttons->addWidget(close);
    column->addLayout(buttons);

    connect(console, &QPushButton::clicked, this, [this] {
        if (openUrl)
            openUrl(consoleURL());
    });
    connect(close, &QPushButton::clicked, m_setupGuide, &QDialog::accept);
    // Both ways of closing, accept and reject, end in finished(). Without this reset the test at
    // the top would read a pointer to a deleted dialog.
    connect(m_setupGuide, &QDialog::finished, this, [this] { m_setupGuide = nullptr; });
    // open() returns at once, so the connections have to be in place before it.
    m_setupGuide->open();
}

void BackupSettingsView::openRestoreSheet()
{
    // The sheet is built when none is open. When one is, it stays as it is and just the reading of
    // the backup at the end runs again.
    if (!m_restoreSheet) {
        QVBoxLayout* column = nullptr;
        m_restoreSheet = sheet(this, QStringLiteral("restoreSheet"), QStringLiteral("백업에서 복원"), 12, &column);

        // The pages are picked by index in redrawRestoreSheet(), so their order must stay: 0
        // reading, 1 empty backup, 2 the listing.
        m_restoreBody = new QStackedWidget;
        auto* reading = new QHBoxLayout;
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(40);
        reading->addWidget(spinner);
        reading->addWidget(new QLabel(QStringLiteral("읽는 중…")));
        reading->addStretch(1);
        m_restoreBody->addWidget(row(reading, QStringLiteral("reading")));
        QLabel* empty = SettingsForm::caption(QStringLiteral("백업에 파일이 없습니다."));
        empty->setObjectName(QStringLiteral("emptyBackup"));
        m_restoreBody->addWidget(empty);

        auto* listing = new QVBoxLayout;
        listing->setSpacing(12);
        m_restoreCount = named(SettingsForm::caption(QString()), QStringLiteral("restoreCount"));
        listing->addWidget(m_restoreCount);
        m_restoreList = new QTreeWidget;
        m_restoreList->setObjectName(QStringLiteral("restoreList"));
        m_restoreList->setColumnCount(2);
        m_restoreList->setHeaderHidden(true);
        m_restoreList->setRootIsDecorated(false);
        m_restoreList->setSelectionMode(QAbstractItemView::NoSelection);
        m_restoreList->setTextElideMode(Qt::ElideMiddle);
        // Lets the tree measure one row instead of each of them, which counts with a long backup.
        m_restoreList->setUniformRowHeights(true);
        // The last column is kept from stretching so that the path column takes the spare width,
        // while the size column stays as wide as its text.
        m_restoreList->header()->setStretchLastSection(false);
        m_restoreList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_restoreList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        m_restoreList->setFixedHeight(220);
        listing->addWidget(m_restoreList);
        m_overwriteToggle = new QCheckBox(QStringLiteral("이미 있는 파일도 덮어쓰기"));
        m_overwriteToggle->setObjectName(QStringLiteral("overwrite"));
        listing->addWidget(m_overwriteToggle);
        m_overwriteNote = named(SettingsForm::caption(QString()), QStringLiteral("overwriteNote"));
        listing->addWidget(m_overwriteNote);
        m_restoreBody->addWidget(row(listing, QStringLiteral("listing")));
        column->addWidget(m_restoreBody);

        m_restoreSummaryLabel = named(SettingsForm::caption(QString()), QStringLiteral("restoreSummary"));
        column->addWidget(m_restoreSummaryLabel);

        auto* buttons = new QHBoxLayout;
        auto* close = new QPushButton(QStringLiteral("닫기"));
        close->setObjectName(QStringLiteral("closeRestore"));
        // Without the automatic default here, Enter stays with the restore button even when this
        // one has the focus.
        close->setAutoDefault(false);
        buttons->addWidget(close);
        buttons->addStretch(1);
        m_restoreButton = new QPushButton(QStringLiteral("복원"));
        m_restoreButton->setObjectName(QStringLiteral("restore"));
        m_restoreButton->setDefault(true);
        buttons->addWidget(m_restoreButton);
        column->addLayout(buttons);

        connect(m_overwriteToggle, &QCheckBox::toggled, this, &BackupSettingsView::setOverwriteOnRestore);
        connect(close, &QPushButton::clicked, m_restoreSheet, &QDialog::reject);
        connect(m_restoreButton, &QPushButton::clicked, this, &BackupSettingsView::restoreAll);
        connect(m_restoreSheet, &QDialog::finished, this, &BackupSettingsView::closeRestoreSheet);
        // Fills the sheet before it appears. The overwrite choice and the last summary live in the
        // view, so they carry over from an earlier opening.
        redrawRestoreSheet();
        m_restoreSheet->open();
    }
    // Every opening reads the backup folder again.
    m_backup.loadAvailableBackup();
}

void BackupSettingsView::closeRestoreSheet()
{
    // The widgets go with the dialog, so all pointers to them are dropped together. The null sheet
    // pointer is what makes redrawRestoreSheet() return early from now on.
    m_restoreSheet = nullptr;
    m_restoreBody = nullptr;
    m_restoreCount = nullptr;
    m_restoreList = nullptr;
    m_overwriteToggle = nullptr;
    m_overwriteNote = nullptr;
    m_restoreSummaryLabel = nullptr;
    m_restoreButton = nullptr;
    // The next sheet starts with an empty tree. If the old entries stayed here, an unchanged
    // backup would compare equal and the new tree would not be filled.
    m_shownEntries.clear();
}

void BackupSettingsView::setOverwriteOnRestore(bool on)
{
    // The choice is kept in the view, not just in the checkbox, so that it outlasts the sheet and
    // restoreAll() can read it.
    m_overwrite = on;
    redrawRestoreSheet();
}

void BackupSettingsView::restoreAll()
{
    // Tests the same two conditions that redrawRestoreSheet() uses to enable the button, so a
    // direct call in the wrong state does nothing.
    if (m_backup.isRunning() || m_backup.available().isEmpty())
        return;
    // What is listed and the toggle as they are at the press.
    m_backup.restore(m_backup.available(), m_overwrite,
                     [self = QPointer<BackupSettingsView>(this)](BackupService::RestoreResult result) {
                         // The restore can end after the view is gone; the guarded pointer is null
                         // then and the result is dropped.
                         if (!self)
                             return;
                         // Stored even if the sheet was closed meanwhile: the redraw then returns
                         // at once, and the text shows at the next opening.
                         self->m_restoreSummary = restoreSummaryText(result);
                         self->redrawRestoreSheet();
                         // Comes after the redraw, so that a listener finds the summary already in
                         // place.
                         emit self->restoreFinished();
                     });
}

void BackupSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Connection and sizes are asked for at each show, so that changes made while the view was
    // hidden come in.
    m_backup.refreshConnection();
    measureFolders();
}

// Starts one background count for each part and returns without waiting. Until a result arrives,
// its row keeps the earlier size, or the ellipsis on the first round.
void BackupSettingsView::measureFolders()
{
    for (const PartRow& partRow : std::as_const(m_partRows)) {
        const QString key = BackupParts::table.word(partRow.part);
        // The folder is worked out here: it follows the settings, which belong to this thread.
        const std::optional<QString> folder = BackupPlan::folder(partRow.part);
        // The watcher belongs to the view, so if the view goes first, its handler goes too and the
        // result is dropped.
        auto* watcher = new QFutureWatcher<QString>(this);
        // Connected before setFuture(), so that a count that ends quickly cannot finish unnoticed.
        // The handler runs on the view's thread and may change its members.
        connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, key] {
            m_folderSizes[key] = watcher->result();
            watcher->deleteLater();
            redraw();
            emit folderMeasured(key);
        });
        // The task captures a copy of the folder path and not the view, so it can outlive the view
        // without reaching into it.
        watcher->setFuture(QtConcurrent::run(&ProcessPools::background(), [folder] { return folderSizeText(folder); }));
    }
}

// Sets the widgets from the service and the view's own members, whatever changed, so it can be
// called at any time after construction and as often as needed.
void BackupSettingsView::redraw()
{
    const BackupService::State& state = m_backup.state();
    const bool running = state.kind == BackupService::State::Kind::running;
    const bool connected = m_backup.isConnected();
    const QString clientID = m_backup.clientID();

    m_signedOut->setVisible(!connected);
    m_needsClientID->setVisible(clientID.isEmpty());
    m_showGuide->setVisible(clientID.isEmpty());
    m_clientIDRow->setCurrentIndex(m_editingClientID ? 1 : 0);
    m_clientIDValue->setFullText(clientID.isEmpty() ? QStringLiteral("없음") : clientID);
    m_editClientID->setText(clientID.isEmpty() ? QStringLiteral("입력…") : QStringLiteral("변경…"));
    // Signing in needs a client ID, so the button waits until one is saved.
    m_connect->setEnabled(!clientID.isEmpty());
    m_signedIn->setVisible(connected);
    // The connection can stand without a known address; a plain word for connected takes its place
    // then.
    m_account->setText(m_backup.accountEmail().value_or(QStringLiteral("연결됨")));
    m_failure->setVisible(state.kind == BackupService::State::Kind::failed);
    m_failureText->setText(state.message);

    // Parts, triggers and the run section make sense with an account, so they are hidden as a
    // whole without one.
    m_parts->setVisible(connected);
    m_triggers->setVisible(connected);
    m_run->setVisible(connected);
    const BackupPlan& plan = m_backup.plan();
    for (const PartRow& partRow : std::as_const(m_partRows)) {
        partRow.toggle->setChecked(plan.parts.contains(partRow.part));
        // An ellipsis means not measured yet. A folder that was measured but does not exist has an
        // empty text stored, so its label is blank.
        partRow.size->setText(m_folderSizes.value(BackupParts::table.word(partRow.part), QStringLiteral("…")));
    }
    for (const TriggerRow& triggerRow : std::as_const(m_triggerRows))
        triggerRow.toggle->setChecked(plan.triggers.contains(triggerRow.trigger));

    m_backUp->setEnabled(!running && !plan.parts.isEmpty());
    m_restore->setEnabled(!running);
    m_spinner->setVisible(running);
    m_progress->setVisible(running);
    if (running) {
        // Qt draws a range of 0 to 0 as a busy indicator, so the upper end is at least 1: a total
        // of 0 gives an empty bar. The clamp keeps the value in range, so 5 done of 4 shows as 4.
        m_progressBar->setRange(0, std::max(state.total, 1));
        m_progressBar->setValue(std::clamp(state.done, 0, std::max(state.total, 1)));
        m_progressText->setFullText(progressText(state));
    }
    const std::optional<QDateTime>& last = m_backup.lastCompleted();
    m_last->setVisible(last.has_value());
    m_never->setVisible(!last.has_value());
    if (last)
        m_lastDate->setText(dateText(*last));
    // The summary shows when there is both a finished backup and a text for it; the label is still
    // emptied when the text is missing.
    m_lastSummary->setVisible(last && m_backup.lastSummary());
    m_lastSummary->setText(m_backup.lastSummary().value_or(QString()));

    redrawRestoreSheet();
}

// Brings an open restore sheet up to date and does nothing without one, which is why redraw() can
// call it unconditionally.
void BackupSettingsView::redrawRestoreSheet()
{
    if (!m_restoreSheet)
        return;
    const bool running = m_backup.isRunning();
    const QList<DriveEntry>& available = m_backup.available();
    // A running job comes first, even when files are already known: running gives page 0, idle
    // with no files page 1, idle with three files page 2.
    m_restoreBody->setCurrentIndex(running ? 0 : available.isEmpty() ? 1 : 2);
    m_restoreCount->setText(QString::number(available.size()) + QStringLiteral("개 파일"));
    // The tree is rebuilt just when the entries differ. Redraws come often, and clearing it each
    // time would lose the scroll position and cost time with a long list.
    if (m_shownEntries != available) {
        m_shownEntries = available;
        m_restoreList->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(available.size());
        for (const DriveEntry& entry : available) {
            auto* item = new QTreeWidgetItem({entry.path, fileSizeText(entry.size)});
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            items.append(item);
        }
        m_restoreList->addTopLevelItems(items);
    }
    // setChecked() emits toggled on a change, which would call setOverwriteOnRestore() and enter
    // this method again. The blocker lasts to the end of the method.
    const QSignalBlocker quiet(m_overwriteToggle);
    m_overwriteToggle->setChecked(m_overwrite);
    m_overwriteNote->setText(m_overwrite
                                 ? QStringLiteral("지금 컴퓨터에 있는 같은 이름의 파일이 백업본으로 바뀝니다.")
                                 : QStringLiteral("지금 컴퓨터에 있는 파일은 건드리지 않고, 없는 것만 가져옵니다."));
    SettingsForm::setTone(m_overwriteNote, m_overwrite ? SettingsForm::Tone::warning : SettingsForm::Tone::secondary);
    m_restoreSummaryLabel->setVisible(m_restoreSummary.has_value());
    m_restoreSummaryLabel->setText(m_restoreSummary.value_or(QString()));
    // Enabled under the conditions that restoreAll() tests again at the press.
    m_restoreButton->setEnabled(!available.isEmpty() && !running);
}

} // namespace vesperon

#include "moc_BackupSettingsView.cpp"
