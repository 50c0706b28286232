/*
 * Draws the import sheet's three panes from a few state members, which change first and are then
 * shown by showState. The code is read on a worker at the start: without one the form opens, with
 * one a load follows, which reads the code again, fetches the feed, computes the import results
 * and redraws. A row's button hands its computed result to the playlist store and keeps a copy for
 * the report. The build methods must run before the first showState, which uses their widgets
 * without checking them.
 */
#include "LiturgoImportView.h"

#include <Platform/Processes/ProcessPools.h>
#include <Vesperon/Widgets/AppPalette.h>
#include <Vesperon/Widgets/Hairline.h>

#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Playlists/LiturgoKeys.h>
#include <ServiceKit/Playlists/PlaylistStore.h>

#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Settings/SecretStore.h>
#include <Platform/Settings/Settings.h>

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vesperon {

namespace {

constexpr int inset = 14;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Names and messages come from the server: never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Works on a copy of the label's palette, so only the text colour changes and the other roles stay
// as they were.
void colour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

const QColor red(255, 69, 58);
const QColor orange(255, 159, 10);
const QColor green(48, 209, 88);

// Serves both the address field and each request, so a newly saved address applies from the next
// fetch on. An empty setting counts as not set and gives the default.
QString storedAddress()
{
    const QString stored = Settings::get(LiturgoKeys::server);
    return stored.isEmpty() ? QString::fromUtf16(Liturgo::defaultAddress) : stored;
}

} // namespace

// The stores and the network manager are kept as references and have to outlive the view. The
// secret store is also used by worker jobs, so it has to outlive those too.
LiturgoImportView::LiturgoImportView(QDialog* sheet, PlaylistStore& playlists, const LibraryStore& library,
                                     SecretStore& secrets, QNetworkAccessManager& network)
    : QWidget(sheet), m_sheet(sheet), m_playlists(playlists), m_library(library), m_secrets(secrets), m_network(network)
{
    setObjectName(QStringLiteral("liturgoImportView"));
    sheet->setFixedSize(520, 460);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("Liturgo에서 가져오기"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(inset, inset, inset, inset);
    auto* title = new QLabel(QStringLiteral("Liturgo에서 가져오기"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch();
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // A push button in a dialog is an auto-default button and would take over the Return key when
    // focused. Switching that off leaves Return to the button that showState picks.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(new Hairline(Hairline::Orientation::horizontal, this));

    m_panes = new QStackedWidget(this);
    // The pages are added in the order of Pane's enumerators, because showState uses the
    // enumerator's number as the page index. A new pane needs a higher count here and its own
    // build call below.
    for (int i = 0; i < 3; ++i) {
        auto* pane = new QWidget(m_panes);
        m_panes->addWidget(pane);
    }
    buildConnectionForm(m_panes->widget(int(Pane::connectionForm)));
    buildServiceList(m_panes->widget(int(Pane::serviceList)));
    buildReport(m_panes->widget(int(Pane::importReport)));
    column->addWidget(m_panes, 1);

    m_server->setText(storedAddress());

    // The prepared titles belong to the old library, so they are dropped before the results are
    // computed again; otherwise a newly added song would still count as missing. Without a feed
    // nothing is computed, and the titles wait for the next answer.
    connect(&m_library, &LibraryStore::itemsChanged, this, [this] {
        m_titles.reset();
        computeResults();
        showServices();
    });
    // Only the rows are drawn again here: the wording of a row's button depends on the playlists,
    // the computed results do not.
    connect(&m_playlists, &PlaylistStore::playlistsChanged, this, &LiturgoImportView::showServices);

    // m_readingCode starts out true, so this first drawing shows the service list with its busy
    // bar until the secret store answers.
    showState();
    readStoredCode();
}

LiturgoImportView::~LiturgoImportView() = default;

// Creates the address and code fields, the problem line and the connect button. Every edit of the
// code runs showState, and so does setting the text from the program, as readStoredCode does.
void LiturgoImportView::buildConnectionForm(QWidget* pane)
{
    auto* form = new QVBoxLayout(pane);
    form->setContentsMargins(inset, inset, inset, inset);
    form->setSpacing(12);
    auto* help = plainLabel(QStringLiteral("Liturgo 관리자 화면의 \"Vesperon 연결\"에서 받은 코드를 넣으세요."), pane);
    help->setWordWrap(true);
    colour(help, AppPalette::secondaryText());
    form->addWidget(help);

    auto* fields = new QFormLayout;
    m_server = new QLineEdit(pane);
    m_server->setObjectName(QStringLiteral("serverField"));
    m_server->setPlaceholderText(QString::fromUtf16(Liturgo::defaultAddress));
    fields->addRow(QStringLiteral("주소"), m_server);
    m_token = new QLineEdit(pane);
    m_token->setObjectName(QStringLiteral("tokenField"));
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setPlaceholderText(QString::fromUtf16(Liturgo::codePrefix) + QStringLiteral("…"));
    fields->addRow(QStringLiteral("연결 코드"), m_token);
    form->addLayout(fields);

    m_formProblem = plainLabel({}, pane);
    m_formProblem->setObjectName(QStringLiteral("formProblem"));
    m_formProblem->setWordWrap(true);
    colour(m_formProblem, red);
    form->addWidget(m_formProblem);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_connect = new QPushButton(QStringLiteral("연결"), pane);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    connect(m_connect, &QPushButton::clicked, this, &LiturgoImportView::connectAccount);
    row->addWidget(m_connect);
    form->addLayout(row);
    form->addStretch();

    // The button follows the same trimming as the code that is stored: a code
    // of blanks and line breaks can neither be stored nor wipe the stored one.
    connect(m_token, &QLineEdit::textChanged, this, [this] { showState(); });
}

// The pages of m_listBody are chosen by number in showServices, so their order here matters: 0 is
// the busy bar, 1 the problem, 2 the rows and 3 an empty page.
void LiturgoImportView::buildServiceList(QWidget* pane)
{
    auto* list = new QVBoxLayout(pane);
    list->setContentsMargins(inset, inset, inset, inset);
    list->setSpacing(10);
    auto* header = new QHBoxLayout;
    m_listTitle = plainLabel({}, pane);
    m_listTitle->setObjectName(QStringLiteral("listTitle"));
    QFont headline = m_listTitle->font();
    headline.setWeight(QFont::DemiBold);
    m_listTitle->setFont(headline);
    header->addWidget(m_listTitle);
    header->addStretch();
    m_reload = new QToolButton(pane);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setIcon(
        QIcon::fromTheme(QStringLiteral("view-refresh"), style()->standardIcon(QStyle::SP_BrowserReload)));
    m_reload->setToolTip(QStringLiteral("다시 불러오기"));
    connect(m_reload, &QToolButton::clicked, this, &LiturgoImportView::load);
    header->addWidget(m_reload);
    auto* settings = new QPushButton(QStringLiteral("연결 설정"), pane);
    settings->setObjectName(QStringLiteral("connectionSettingsButton"));
    settings->setAutoDefault(false);
    connect(settings, &QPushButton::clicked, this, &LiturgoImportView::editConnection);
    header->addWidget(settings);
    list->addLayout(header);

    m_listBody = new QStackedWidget(pane);
    m_progress = new QProgressBar(m_listBody);
    m_progress->setObjectName(QStringLiteral("loadingIndicator"));
    // A range from 0 to 0 makes Qt show a busy bar without a percentage, as the length of a load
    // is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    auto* progressPage = new QWidget(m_listBody);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addStretch();
    progressLayout->addWidget(m_progress);
    progressLayout->addStretch();
    m_listBody->addWidget(progressPage);

    m_listProblem = plainLabel({}, m_listBody);
    m_listProblem->setObjectName(QStringLiteral("listProblem"));
    m_listProblem->setWordWrap(true);
    m_listProblem->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    colour(m_listProblem, red);
    m_listBody->addWidget(m_listProblem);

    auto* scroll = new QScrollArea(m_listBody);
    // Lets the scroll area size the rows widget itself, so it follows the width of the view and
    // grows when showServices adds rows.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget(scroll);
    m_rows->setObjectName(QStringLiteral("serviceRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    m_listBody->addWidget(scroll);
    // The empty page covers the case of no load, no problem and no feed, for instance when no code
    // was stored.
    m_listBody->addWidget(new QWidget(m_listBody));
    list->addWidget(m_listBody, 1);
}

void LiturgoImportView::buildReport(QWidget* pane)
{
    auto* report = new QVBoxLayout(pane);
    report->setContentsMargins(inset, inset, inset, inset);
    report->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* symbol = new QLabel(pane);
    symbol->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    titleRow->addWidget(symbol);
    m_reportTitle = plainLabel({}, pane);
    m_reportTitle->setObjectName(QStringLiteral("reportTitle"));
    m_reportTitle->setWordWrap(true);
    colour(m_reportTitle, green);
    titleRow->addWidget(m_reportTitle, 1);
    report->addLayout(titleRow);
    m_reportBody = plainLabel({}, pane);
    m_reportBody->setObjectName(QStringLiteral("reportBody"));
    m_reportBody->setWordWrap(true);
    colour(m_reportBody, AppPalette::secondaryText());
    report->addWidget(m_reportBody);
    report->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* other = new QPushButton(QStringLiteral("다른 예배"), pane);
    other->setObjectName(QStringLiteral("otherServicesButton"));
    other->setAutoDefault(false);
    connect(other, &QPushButton::clicked, this, &LiturgoImportView::showOtherServices);
    buttons->addWidget(other);
    buttons->addStretch();
    m_done = new QPushButton(QStringLiteral("완료"), pane);
    m_done->setObjectName(QStringLiteral("doneButton"));
    // Ends the sheet as accepted, while the close button in the header ends it as rejected.
    connect(m_done, &QPushButton::clicked, m_sheet, &QDialog::accept);
    buttons->addWidget(m_done);
    report->addLayout(buttons);
}

// The pane is derived and not stored, and the order of the checks is the rule: the form wins over
// the report, and the report over the list. A report that is still set therefore returns once the
// form is left.
LiturgoImportView::Pane LiturgoImportView::pane() const
{
    if (m_editingConnection)
        return Pane::connectionForm;
    if (m_imported)
        return Pane::importReport;
    return Pane::serviceList;
}

// Gives a copy, so the caller's result stays valid when computeResults clears the table. An id
// that has no computed result gives nullopt.
std::optional<LiturgoImport::Result> LiturgoImportView::importResult(const QString& serviceID) const
{
    const auto found = m_results.constFind(serviceID);
    if (found == m_results.constEnd())
        return std::nullopt;
    return *found;
}

// The second part appears only when something is missing: six items with nothing missing give just
// "곡 6개".
QString LiturgoImportView::countsText(const LiturgoImport::Result& result)
{
    QString text = QStringLiteral("곡 %1개").arg(result.items.size());
    if (!result.missing.isEmpty())
        text += QStringLiteral(" · 파일 없음 %1").arg(result.missing.size());
    return text;
}

// Runs once, from the constructor. The job captures the store's pointer and not the view, so the
// worker touches no view state; the members change only in the handler.
void LiturgoImportView::readStoredCode()
{
    SecretStore* secrets = &m_secrets;
    whenFinished(this,
                 QtConcurrent::run(&ProcessPools::background(), [secrets] { return Liturgo::readCode(*secrets); }),
                 [this](const std::optional<QString>& code) {
                     m_readingCode = false;
                     m_token->setText(code.value_or(QString()));
                     // No stored code opens the form. An error-free start with a code goes
                     // straight to load, which emits settled itself, so the signal is emitted here
                     // only when no load follows.
                     m_editingConnection = !code;
                     showState();
                     if (code)
                         load();
                     else
                         emit settled();
                 });
}

// Each call takes the next generation number, and its answer counts only while that number is the
// newest. If load 2 starts while load 1 is reading the code, load 1 stops before fetching; if load
// 1 is already fetching, its answer is dropped. An overtaken load emits no settled. The old feed
// stays in m_feed meanwhile, so the title keeps the church's name above the busy bar.
void LiturgoImportView::load()
{
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_problem.reset();
    showState();
    SecretStore* secrets = &m_secrets;
    whenFinished(this,
                 QtConcurrent::run(&ProcessPools::background(), [secrets] { return Liturgo::readCode(*secrets); }),
                 [this, generation](const std::optional<QString>& code) {
                     if (generation == m_loadGeneration)
                         fetchWith(code, generation);
                 });
}

// Passes the code on as it was read, even when there is none, and leaves it to the outcome to
// report a failure. The address is looked up now, not when the load began.
void LiturgoImportView::fetchWith(const std::optional<QString>& code, quint64 generation)
{
    Liturgo::fetch(
        m_network, storedAddress(), code, this,
        [this, generation](const Liturgo::Outcome& outcome) {
            // A load that a newer one overtook keeps its answer to itself.
            if (generation != m_loadGeneration)
                return;
            // The feed is taken over on failure as well, so the list never mixes an older feed
            // with the outcome of a newer request.
            m_feed = outcome.feed;
            if (outcome.failure)
                m_problem = outcome.failure->description();
            m_loading = false;
            // Has to come before showState, because the rows look up their counts in m_results.
            computeResults();
            showState();
            emit settled();
        },
        m_timeoutMs);
}

// Stores the address first and the code second, then loads with both. The checks repeat the
// button's own conditions, since the method is public and can be called without the button.
void LiturgoImportView::connectAccount()
{
    const QString code = m_token->text().trimmed();
    if (code.isEmpty() || m_readingCode)
        return;
    // An emptied address gives the default back instead of an address that cannot work.
    const bool stored = m_server->text().trimmed().isEmpty() ? Settings::remove(LiturgoKeys::server)
                                                             : Settings::set(LiturgoKeys::server, m_server->text());
    // Stops before the code is touched, so a failed address leaves the stored code as it was. The
    // form stays open with the message.
    if (!stored) {
        m_problem = QStringLiteral("Liturgo 주소를 저장하지 못했습니다");
        showState();
        emit settled();
        return;
    }
    // Off while the code is being stored; showState, reached on failure directly and on success
    // through load, sets it again from the code field.
    m_connect->setEnabled(false);
    SecretStore* secrets = &m_secrets;
    whenFinished(
        this,
        QtConcurrent::run(&ProcessPools::background(), [secrets, code] { return Liturgo::saveCode(*secrets, code); }),
        [this](const QString& error) {
            if (!error.isEmpty()) {
                // The form stays, so the operator knows the code is not kept.
                m_problem = QStringLiteral("연결 코드를 저장하지 못했습니다: ") + error;
                showState();
                emit settled();
                return;
            }
            // The form is left before load runs, so load's own showState already brings up the
            // list with the busy bar. It also clears a problem left from an earlier attempt.
            m_editingConnection = false;
            load();
        });
}

// Leaves m_problem alone, so the message of a failed load also stands in the form, next to the
// fields that may need correcting. connectAccount leaves the form again once the code is stored.
void LiturgoImportView::editConnection()
{
    m_editingConnection = true;
    showState();
}

// Imports what the row offered when the results were last computed, without asking the server
// again. An id without a result does nothing. The report keeps its own copy, so a later load or
// library change does not alter what it says.
void LiturgoImportView::importService(const QString& serviceID)
{
    const std::optional<LiturgoImport::Result> result = importResult(serviceID);
    if (!result)
        return;
    m_playlists.upsertImported(serviceID, result->name, result->items);
    m_imported = result;
    showState();
}

// The feed and its results are still there, so clearing the report is enough to return to the
// list; no new load is needed.
void LiturgoImportView::showOtherServices()
{
    m_imported.reset();
    showState();
}

// Clears first, so without a feed no result of an earlier one remains. The titles are prepared
// only if a library change has dropped them or none exist yet: two loads with the same library
// prepare them once and compute the results twice. Only runs that get past the feed check are
// counted.
void LiturgoImportView::computeResults()
{
    m_results.clear();
    if (!m_feed)
        return;
    if (!m_titles) {
        QList<LibraryItemInfo> library;
        library.reserve(m_library.items().size());
        for (const LibraryItemPtr& item : m_library.items())
            library.append(item->info);
        m_titles.emplace(library);
    }
    const QString folder = m_library.folderURL().toLocalFile();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    for (const Liturgo::Service& service : m_feed->services)
        m_results.insert(service.id, LiturgoImport::make(service, *m_titles, folder, zone));
    ++m_resultComputations;
}

// Brings all panes in line with the members and may be called at any time after construction of
// the widgets, as often as needed. Code that changes the state has to call it, or the sheet keeps
// showing the old one.
void LiturgoImportView::showState()
{
    const Pane shown = pane();
    m_panes->setCurrentIndex(int(shown));
    // Return presses the default button of the pane on show, never one of a hidden pane.
    m_connect->setDefault(shown == Pane::connectionForm);
    m_done->setDefault(shown == Pane::importReport);
    // The same problem text goes to the form here and to the list in showServices, so it is
    // visible in whichever of the two panes is open.
    m_formProblem->setText(m_problem.value_or(QString()));
    m_formProblem->setVisible(m_problem.has_value());
    m_connect->setEnabled(!m_readingCode && !m_token->text().trimmed().isEmpty());
    showServices();
    showReport();
}

// Rebuilds the list from nothing. The old rows go before any of the early returns, and the first
// state that applies decides the page: loading, then a problem, then no feed, then the services.
void LiturgoImportView::showServices()
{
    m_listTitle->setText(m_feed ? m_feed->church.name + QStringLiteral(" · 다가오는 예배")
                                : QStringLiteral("다가오는 예배"));
    m_reload->setEnabled(!m_loading && !m_readingCode);
    // A row's own button may be what changed the playlists: its row goes later, out of the sheet at once.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting it does not delete its widget,
        // which is why the row is dealt with separately. The stretch at the end is an item without
        // a widget.
        delete item;
    }
    if (m_loading || m_readingCode) {
        m_listBody->setCurrentIndex(0);
        return;
    }
    if (m_problem) {
        m_listProblem->setText(*m_problem);
        m_listBody->setCurrentIndex(1);
        return;
    }
    if (!m_feed) {
        m_listBody->setCurrentIndex(3);
        return;
    }
    m_listBody->setCurrentIndex(2);
    if (m_feed->services.isEmpty()) {
        auto* none = plainLabel(QStringLiteral("다가오는 예배가 없습니다"), m_rows);
        none->setObjectName(QStringLiteral("noServices"));
        colour(none, AppPalette::secondaryText());
        m_rowsLayout->addWidget(none);
        m_rowsLayout->addStretch();
        return;
    }
    const QLocale locale = QLocale::system();
    for (const Liturgo::Service& service : m_feed->services) {
        // An id that is not in the table would give a default-constructed result here and not an
        // error, so the results must be up to date before the rows are drawn.
        const LiturgoImport::Result result = m_results.value(service.id);
        // A playlist that carries this service's id means it was imported before, and the button
        // then offers to fetch it anew. Playlists without a service id are passed over.
        const bool importedBefore =
            std::any_of(m_playlists.playlists().begin(), m_playlists.playlists().end(), [&](const auto& playlist) {
                return playlist.liturgoServiceID && PlaylistStore::sameText(*playlist.liturgoServiceID, service.id);
            });
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("serviceRow"));
        row->setProperty("serviceID", service.id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainLabel(service.name, row);
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        texts->addWidget(name);
        auto* when = plainLabel(locale.toString(service.startsAt.toLocalTime(), QLocale::ShortFormat), row);
        colour(when, AppPalette::secondaryText());
        texts->addWidget(when);
        auto* counts = plainLabel(countsText(result), row);
        counts->setObjectName(QStringLiteral("countsLine"));
        colour(counts, result.missing.isEmpty() ? AppPalette::secondaryText() : orange);
        texts->addWidget(counts);
        layout->addLayout(texts);
        layout->addStretch();
        auto* button = new QPushButton(importedBefore ? QStringLiteral("새로 받기") : QStringLiteral("가져오기"), row);
        button->setObjectName(QStringLiteral("importButton"));
        button->setAutoDefault(false);
        // The click comes later, when a new load may have replaced the feed that service refers
        // to, so the handler keeps its own copy of the id.
        const QString id = service.id;
        connect(button, &QPushButton::clicked, this, [this, id] { importService(id); });
        layout->addWidget(button);
        m_rowsLayout->addWidget(row);
    }
    // Takes up the space left over, so a few rows stay at the top instead of spreading over the
    // height.
    m_rowsLayout->addStretch();
}

// Without an import the old texts stay, which does no harm because pane() does not choose the
// report then. With two missing titles the body has three lines: the heading and one line for each
// title.
void LiturgoImportView::showReport()
{
    if (!m_imported)
        return;
    m_reportTitle->setText(QStringLiteral("\"") + m_imported->name + QStringLiteral("\" 플레이리스트를 만들었습니다"));
    if (m_imported->missing.isEmpty()) {
        m_reportBody->setText(QStringLiteral("곡 %1개가 모두 라이브러리에 있습니다.").arg(m_imported->items.size()));
        return;
    }
    QStringList lines{QStringLiteral("라이브러리에 없는 곡 — 같은 이름으로 곡을 만들면 자동으로 연결됩니다:")};
    for (const QString& title : m_imported->missing)
        lines.append(QStringLiteral("· ") + title);
    m_reportBody->setText(lines.join(u'\n'));
}

} // namespace vesperon

#include "moc_LiturgoImportView.cpp"
