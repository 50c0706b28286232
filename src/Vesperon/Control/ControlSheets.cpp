#include "ControlSheets.h"

#include "ServiceCheckView.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/Playback/FutureHandoff.h>
#include <Platform/Processes/ProcessPools.h>
#include <ServiceKit/Bible/BibleLibrary.h>
#include <ServiceKit/Bible/BibleSheet.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <SongKit/Authoring/SongLoader.h>
#include <Vesperon/VesperonLog.h>
#include <Vesperon/Widgets/WindowBackdrop.h>
#include <Vesperon/Widgets/WindowBackground.h>

#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtConcurrent>
#include <QVBoxLayout>

namespace vesperon {
namespace {

// What the library would index for a song file it has not scanned yet; none
// for a path that is not a readable song file.
std::optional<LibraryItemInfo> indexSongFile(const QUrl& url)
{
    if (!url.isLocalFile() || !SongLoader::isSongFile(url))
        return std::nullopt;
    const QString path = LibraryStore::standardizedPath(url);
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable())
        return std::nullopt;
    // A passage shown at once is named with a time only to keep its file
    // apart from earlier showings; the operator sees the passage alone.
    const bool shownAtOnce = QFileInfo(file.absolutePath()) == QFileInfo(BibleLibrary::goLiveFolder());
    return LibraryItemInfo{path, QUrl::fromLocalFile(path),
                           shownAtOnce ? BibleSheet::goLiveTitle(path) : file.completeBaseName()};
}

// Stands where a sheet's view will be until the part of the program that
// brings it is there.
QWidget* placeholder(const QString& name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setMinimumSize(480, 320);
    return widget;
}

} // namespace

ControlSheets::ControlSheets(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

ControlSheets::~ControlSheets()
{
    // The dialogs are the window's children; they go with the sheets' state.
    for (QDialog* sheet : {m_serviceCheckSheet.data(), m_templateEditorSheet.data(), m_slideEditorSheet.data(),
                           m_bibleSheet.data(), m_newSongSheet.data()}) {
        if (sheet)
            sheet->disconnect(this);
        delete sheet;
    }
    if (m_alert)
        m_alert->disconnect(this);
    delete m_alert.data();
}

void ControlSheets::setLiveController(LiveController* live)
{
    m_live = live;
}

void ControlSheets::setLibrary(LibraryStore* library)
{
    m_library = library;
}

void ControlSheets::setFlag(bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    present();
    emit changed();
}

void ControlSheets::setShowsTemplateEditor(bool shows)
{
    setFlag(m_showsTemplateEditor, shows);
}

void ControlSheets::setShowsSlideEditor(bool shows)
{
    setFlag(m_showsSlideEditor, shows);
}

void ControlSheets::setShowsBible(bool shows)
{
    setFlag(m_showsBible, shows);
}

void ControlSheets::setShowsNewSong(bool shows)
{
    setFlag(m_showsNewSong, shows);
}

void ControlSheets::setPastesClipboardIntoNewSong(bool pastes)
{
    setFlag(m_pastesClipboardIntoNewSong, pastes);
}

void ControlSheets::setImportFailure(const std::optional<QString>& text)
{
    if (m_importFailure == text)
        return;
    m_importFailure = text;
    present();
    emit changed();
}

void ControlSheets::openNewSong()
{
    // Set first, so the sheet never opens with a stale paste request.
    setPastesClipboardIntoNewSong(false);
    setShowsNewSong(true);
}

void ControlSheets::importLyrics()
{
    setPastesClipboardIntoNewSong(true);
    setShowsNewSong(true);
}

// MARK: pre-service check

void ControlSheets::runServiceCheck()
{
    if (m_checking)
        return;
    if (!prepareServiceCheck) {
        qCWarning(lcVesperon) << "ControlSheets: no pre-service check is wired to this window";
        return;
    }
    std::function<ServiceCheck()> work = prepareServiceCheck();
    if (!work)
        return;
    m_checking = true;
    present();
    emit changed();
    // Loading the playlist's songs takes a while on a slow disk; the outputs go on meanwhile.
    whenFinished(this, QtConcurrent::run(&ProcessPools::background(), std::move(work)),
                 [this](const ServiceCheck& result) {
                     m_checking = false;
                     m_serviceCheck = result;
                     present();
                     emit serviceCheckFinished();
                     emit changed();
                 });
}

void ControlSheets::closeServiceCheck()
{
    if (!m_serviceCheck)
        return;
    m_serviceCheck.reset();
    present();
    emit changed();
}

// MARK: songs handed back

void ControlSheets::openSongFile(const QUrl& url, Told told)
{
    openHandedBackSong(url, FirstSlide::staysOff, std::move(told));
}

void ControlSheets::openSongFileLive(const QUrl& url, Told told)
{
    openHandedBackSong(url, FirstSlide::goesOnAir, std::move(told));
}

void ControlSheets::openHandedBackSong(const QUrl& url, FirstSlide firstSlide, Told told)
{
    const auto tell = [told = std::move(told)](bool opened) {
        if (told)
            told(opened);
    };
    if (!m_live) {
        tell(false);
        return;
    }
    m_live->setShowsRunningOrder(false);
    LibraryItemPtr item = m_library ? m_library->item(url) : nullptr;
    if (!item) {
        const std::optional<LibraryItemInfo> info = indexSongFile(url);
        if (!info) {
            qCInfo(lcVesperon) << "ControlSheets: created song" << url << "cannot be indexed; not opened";
            tell(false);
            return;
        }
        // Opened as it is, without joining the library: the next scan adds it.
        item = std::make_shared<LibraryItem>(*info);
    }
    // Only a read that ended with this very song open puts it on air: a read
    // overtaken by a later open, or one that failed, leaves another song
    // open, whose first slide is not what the operator asked for.
    auto finished = [live = m_live, firstSlide, tell](LiveController::OpenOutcome outcome, const QString&) {
        const bool opened = outcome == LiveController::OpenOutcome::opened;
        if (opened && firstSlide == FirstSlide::goesOnAir && live)
            live->goLive(0);
        tell(opened);
    };
    // Read off the main thread like every open of the operator's; the latest open wins.
    m_live->loadSong(item, {}, std::move(finished));
}

// MARK: presentation

void ControlSheets::present()
{
    presentServiceCheck();
    presentSheet(Sheet::templateEditor, m_showsTemplateEditor);
    presentSheet(Sheet::slideEditor, m_showsSlideEditor);
    presentSheet(Sheet::bible, m_showsBible);
    presentSheet(Sheet::newSong, m_showsNewSong);
    presentAlert();
}

bool& ControlSheets::flag(Sheet sheet)
{
    switch (sheet) {
    case Sheet::templateEditor:
        return m_showsTemplateEditor;
    case Sheet::slideEditor:
        return m_showsSlideEditor;
    case Sheet::bible:
        return m_showsBible;
    case Sheet::newSong:
        break;
    }
    return m_showsNewSong;
}

QPointer<QDialog>& ControlSheets::dialog(Sheet sheet)
{
    switch (sheet) {
    case Sheet::templateEditor:
        return m_templateEditorSheet;
    case Sheet::slideEditor:
        return m_slideEditorSheet;
    case Sheet::bible:
        return m_bibleSheet;
    case Sheet::newSong:
        break;
    }
    return m_newSongSheet;
}

QDialog* ControlSheets::makeSheet(const QString& name)
{
    auto* sheet = new QDialog(m_window);
    sheet->setObjectName(name);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    WindowBackground::apply(sheet);
    return sheet;
}

void ControlSheets::presentSheet(Sheet which, bool shown)
{
    QPointer<QDialog>& sheet = dialog(which);
    if (!shown) {
        if (QDialog* open = sheet.data()) {
            sheet = nullptr;
            open->disconnect(this);
            open->close();
        }
        return;
    }
    if (sheet)
        return;
    static const struct {
        const char* sheet;
        const char* placeholder;
    } names[] = {{"templateEditorSheet", "templateEditorPlaceholder"},
                 {"slideEditorSheet", "slideEditorPlaceholder"},
                 {"bibleSheet", "biblePlaceholder"},
                 {"newSongSheet", "newSongPlaceholder"}};
    const auto& name = names[int(which)];
    QDialog* made = makeSheet(QString::fromLatin1(name.sheet));
    auto* layout = new QVBoxLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gradient reaches every edge; the editors size themselves inside it.
    auto* backdrop = new WindowBackdrop(made);
    new WindowBackground(backdrop);
    auto* content = new QVBoxLayout(backdrop);
    content->setContentsMargins(0, 0, 0, 0);
    const ViewFactory& factory = which == Sheet::templateEditor ? makeTemplateEditor
                                 : which == Sheet::slideEditor  ? makeSlideEditor
                                 : which == Sheet::bible        ? makeBible
                                                                : makeNewSong;
    QWidget* view = factory ? factory(made) : nullptr;
    if (!view)
        view = placeholder(QString::fromLatin1(name.placeholder), backdrop);
    content->addWidget(view);
    layout->addWidget(backdrop);
    // However the sheet goes (its own buttons, Escape, the window's close), the flag follows.
    connect(made, &QDialog::finished, this, [this, which] {
        dialog(which) = nullptr;
        setFlag(flag(which), false);
    });
    sheet = made;
    made->open();
}

void ControlSheets::presentServiceCheck()
{
    if (!m_serviceCheck) {
        if (QDialog* open = m_serviceCheckSheet.data()) {
            m_serviceCheckSheet = nullptr;
            m_serviceCheckView = nullptr;
            open->disconnect(this);
            open->close();
        }
        return;
    }
    if (!m_serviceCheckSheet) {
        QDialog* made = makeSheet(QStringLiteral("serviceCheckSheet"));
        auto* layout = new QVBoxLayout(made);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        m_serviceCheckView = new ServiceCheckView(made);
        m_serviceCheckView->onRecheck = [this] { runServiceCheck(); };
        m_serviceCheckView->onClose = [this] { closeServiceCheck(); };
        layout->addWidget(m_serviceCheckView);
        connect(made, &QDialog::finished, this, [this] {
            m_serviceCheckSheet = nullptr;
            m_serviceCheckView = nullptr;
            closeServiceCheck();
        });
        m_serviceCheckSheet = made;
        m_serviceCheckView->setCheck(*m_serviceCheck);
        made->open();
    } else {
        m_serviceCheckView->setCheck(*m_serviceCheck);
    }
    if (auto* recheck = m_serviceCheckView->findChild<QPushButton*>(QStringLiteral("recheck")))
        recheck->setEnabled(!m_checking);
}

void ControlSheets::presentAlert()
{
    if (!m_importFailure) {
        if (QMessageBox* open = m_alert.data()) {
            m_alert = nullptr;
            open->disconnect(this);
            open->close();
        }
        return;
    }
    if (m_alert) {
        m_alert->setInformativeText(*m_importFailure);
        return;
    }
    auto* alert = new QMessageBox(m_window);
    alert->setObjectName(QStringLiteral("importFailureAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(importFailureTitle());
    alert->setText(importFailureTitle());
    alert->setInformativeText(*m_importFailure);
    alert->setTextFormat(Qt::PlainText);
    QPushButton* ok = alert->addButton(QStringLiteral("확인"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("confirm"));
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    connect(alert, &QMessageBox::finished, this, [this] {
        m_alert = nullptr;
        setImportFailure(std::nullopt);
    });
    m_alert = alert;
    alert->open();
}

} // namespace vesperon

#include "moc_ControlSheets.cpp"
