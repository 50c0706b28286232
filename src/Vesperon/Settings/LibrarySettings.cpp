/*
 * Shows where media and data live, starts media moves and counts songs and shelf items. Both move
 * buttons end in startMove, which hands the target to MediaMove and keeps a refusal if one comes
 * back. Progress and completion return as MediaMove signals, while the counts follow signals of
 * the song library and the media library. Paths and the disk's state are asked of VesperonStore on
 * each refresh and not kept here. The one state of the tab's own is the refusal text, which hides
 * the move's status until that status next changes.
 */
#include "LibrarySettings.h"

#include "SettingsForm.h"
#include "SettingsIcons.h"

#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/MediaShelf.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Settings/MediaMove.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vesperon {

namespace {

QString count(qsizetype value)
{
    return QString::number(value);
}

} // namespace

LibrarySettings::LibrarySettings(LibraryStore& library, MediaLibrary& media, MediaMove& mediaMove, QWidget* parent)
    : QWidget(parent), m_library(library), m_media(media), m_mediaMove(mediaMove)
{
    // Both defaults are set before anything can click, and they are read at the time of use, so a
    // replacement assigned after construction takes effect. The dialog gets this tab as its
    // parent.
    chooseFolder = [this]() -> std::optional<QUrl> {
        const QList<QUrl> chosen = FileDialogs::choose(
            this, {FileDialogPurpose::songsLocation, chooserMessage(), {}, QFileDialog::Directory, {}, {}});
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.first();
    };
    openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };

    QVBoxLayout* column = SettingsForm::scrollingColumn(this);

    QGroupBox* location = SettingsForm::section(QStringLiteral("미디어 저장 위치"));
    auto* locationRow = new QHBoxLayout;
    m_mediaRoot = new ElidedLabel(Qt::ElideLeft);
    m_mediaRoot->setObjectName(QStringLiteral("mediaRoot"));
    m_mediaRoot->setFont(SettingsForm::captionFont(m_mediaRoot->font()));
    locationRow->addWidget(m_mediaRoot, 1, Qt::AlignVCenter);
    m_change = SettingsForm::smallButton(QStringLiteral("변경…"), QStringLiteral("changeMediaRoot"));
    locationRow->addWidget(m_change, 0, Qt::AlignVCenter);
    m_internal = SettingsForm::smallButton(QStringLiteral("내장으로"), QStringLiteral("moveToInternal"));
    locationRow->addWidget(m_internal, 0, Qt::AlignVCenter);
    SettingsForm::column(location)->addLayout(locationRow);

    m_missing = new QWidget;
    m_missing->setObjectName(QStringLiteral("mediaRootMissing"));
    auto* missingRow = new QHBoxLayout(m_missing);
    missingRow->setContentsMargins(0, 0, 0, 0);
    auto* missingIcon = new QLabel;
    missingIcon->setPixmap(SettingsIcons::icon(QStringLiteral("externaldrive.badge.xmark")).pixmap(14, 14));
    missingRow->addWidget(missingIcon);
    missingRow->addWidget(
        SettingsForm::caption(QStringLiteral("이 디스크가 연결되어 있지 않습니다. 배경과 영상을 쓸 수 없습니다."),
                              SettingsForm::Tone::warning),
        1);
    location->layout()->addWidget(m_missing);
    location->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("영상은 곡보다 수백 배 큽니다. 외장 디스크로 옮기면 내장 공간을 아낄 수 있지만, 예배 때 그 "
                       "디스크가 연결되어 있어야 합니다. 곡과 설정은 언제나 내장에 남습니다.")));
    m_status = SettingsForm::caption(QString());
    m_status->setObjectName(QStringLiteral("moveStatus"));
    location->layout()->addWidget(m_status);
    column->addWidget(location);

    QGroupBox* data = SettingsForm::section(QStringLiteral("곡과 설정"));
    auto* dataRow = new QHBoxLayout;
    m_dataRoot = new ElidedLabel(Qt::ElideLeft);
    m_dataRoot->setObjectName(QStringLiteral("dataRoot"));
    m_dataRoot->setFont(SettingsForm::captionFont(m_dataRoot->font()));
    SettingsForm::setTone(m_dataRoot, SettingsForm::Tone::secondary);
    dataRow->addWidget(m_dataRoot, 1, Qt::AlignVCenter);
    QPushButton* open = SettingsForm::smallButton(QStringLiteral("열기"), QStringLiteral("openDataRoot"));
    dataRow->addWidget(open, 0, Qt::AlignVCenter);
    SettingsForm::column(data)->addLayout(dataRow);
    data->layout()->addWidget(SettingsForm::caption(
        QStringLiteral("곡과 설정은 항상 내장 디스크에 있습니다. 작고, 디스크가 없어도 열려야 하기 때문입니다.")));
    column->addWidget(data);

    QGroupBox* contents = SettingsForm::section(QStringLiteral("내용"));
    auto* counts = new QFormLayout;
    m_songs = SettingsForm::caption(QString());
    m_songs->setObjectName(QStringLiteral("songCount"));
    counts->addRow(QStringLiteral("곡"), m_songs);
    // Labels are appended in the order of allCases, and showCounts pairs them with the shelves by
    // index. Both places must walk the same list, or counts land beside the wrong shelf.
    for (const MediaShelf shelf : MediaShelves::allCases()) {
        QLabel* value = SettingsForm::caption(QString());
        value->setObjectName(QStringLiteral("shelfCount-") + MediaShelves::table.word(shelf));
        counts->addRow(MediaShelves::label(shelf), value);
        m_shelves.append(value);
    }
    SettingsForm::column(contents)->addLayout(counts);
    QPushButton* rescanButton = SettingsForm::smallButton(QStringLiteral("다시 검사"), QStringLiteral("rescan"));
    contents->layout()->addWidget(rescanButton);
    column->addWidget(contents);
    column->addStretch(1);

    connect(m_change, &QPushButton::clicked, this, &LibrarySettings::changeLocation);
    connect(m_internal, &QPushButton::clicked, this, &LibrarySettings::moveToInternal);
    connect(open, &QPushButton::clicked, this, &LibrarySettings::openDataRoot);
    connect(rescanButton, &QPushButton::clicked, this, &LibrarySettings::rescan);
    // News from the move itself outranks an older refusal, so the refusal is dropped before the
    // line is redrawn; otherwise it would go on covering the status.
    connect(&m_mediaMove, &MediaMove::statusTextChanged, this, [this] {
        m_refusal.reset();
        showStatus();
    });
    // The end of a move can change the root, the missing-disk warning and both buttons, all of
    // which showLocation reads again.
    connect(&m_mediaMove, &MediaMove::finished, this, &LibrarySettings::showLocation);
    connect(&m_media, &MediaLibrary::itemsChanged, this, &LibrarySettings::showCounts);
    connect(&m_media, &MediaLibrary::foldersChanged, this, &LibrarySettings::showLocation);
    connect(&m_library, &LibraryStore::itemsChanged, this, &LibrarySettings::showCounts);
    connect(&m_library, &LibraryStore::emptyCountChanged, this, &LibrarySettings::showCounts);

    // These run once everything sits in its layout, since they set visibility and fill the shelf
    // labels made above.
    showLocation();
    showStatus();
    showCounts();
}

// The media gets a folder of its own inside the chosen one: "/media/disk" gives
// "/media/disk/Vesperon 미디어". Nothing is created here.
QUrl LibrarySettings::moveTarget(const QUrl& chosenFolder)
{
    return QUrl::fromLocalFile(QDir(chosenFolder.toLocalFile()).filePath(QStringLiteral("Vesperon 미디어")));
}

// An unknown count and zero read differently: 12 songs with no count yet give "12곡 · 내용 없음 …개",
// with a count of 0 "12곡 · 내용 없음 0개".
QString LibrarySettings::songCountText(int songs, std::optional<int> empty)
{
    return count(songs) + QStringLiteral("곡 · 내용 없음 ") + (empty ? count(*empty) : QStringLiteral("…")) +
           QStringLiteral("개");
}

void LibrarySettings::changeLocation()
{
    // An unset chooser counts as a cancelled one. Returning here leaves the status line and any
    // earlier refusal as they were.
    const std::optional<QUrl> chosen = chooseFolder ? chooseFolder() : std::nullopt;
    if (!chosen)
        return;
    startMove(moveTarget(*chosen));
}

void LibrarySettings::moveToInternal()
{
    // The target is the data root itself, not a subfolder from moveTarget.
    startMove(VesperonStore::root());
}

void LibrarySettings::openDataRoot()
{
    // Comes first so that the file manager is not sent to a folder that does not exist yet.
    VesperonStore::ensureExists();
    if (openFolder)
        openFolder(VesperonStore::root());
}

// Sets no label itself; new numbers reach the tab through the change signals of the two libraries.
void LibrarySettings::rescan()
{
    m_library.reload();
    m_media.rescan();
}

// The disk may have been plugged in or pulled out while the tab was hidden, so its state is read
// again on each show.
void LibrarySettings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showLocation();
}

// The result of start is assigned even when empty, which clears the refusal of an earlier try. The
// assignment also comes after any status signal sent during start, so the handler that resets the
// refusal cannot wipe out a new one. showLocation then turns the buttons off if the move is
// running.
void LibrarySettings::startMove(const QUrl& target)
{
    // The refusal (a move already running, output live) is said where the move's own status goes.
    m_refusal = m_mediaMove.start(target);
    showStatus();
    showLocation();
}

void LibrarySettings::showLocation()
{
    const bool missing = VesperonStore::mediaRootIsMissing();
    m_mediaRoot->setFullText(VesperonStore::mediaRoot().toLocalFile());
    SettingsForm::setTone(m_mediaRoot, missing ? SettingsForm::Tone::warning : SettingsForm::Tone::secondary);
    m_missing->setVisible(missing);
    // Moving back is offered only while the media is external; otherwise the button is hidden
    // rather than disabled.
    m_internal->setVisible(VesperonStore::usesExternalMedia());
    // Two moves never run at once.
    m_change->setEnabled(!m_mediaMove.isRunning());
    m_internal->setEnabled(!m_mediaMove.isRunning());
    m_dataRoot->setFullText(VesperonStore::root().toLocalFile());
}

void LibrarySettings::showStatus()
{
    // A refusal wins over the move's own text, and it alone gets the warning tone. With neither,
    // the line is hidden and takes no space.
    const std::optional<QString> text = m_refusal ? m_refusal : m_mediaMove.statusText();
    m_status->setText(text.value_or(QString()));
    m_status->setVisible(text.has_value());
    SettingsForm::setTone(m_status, m_refusal ? SettingsForm::Tone::warning : SettingsForm::Tone::secondary);
}

void LibrarySettings::showCounts()
{
    m_songs->setText(songCountText(int(m_library.items().size()), m_library.emptyCount()));
    const QList<MediaShelf>& shelves = MediaShelves::allCases();
    // Bounded by both lists, so a shelf without a label is skipped instead of read past the end.
    for (qsizetype i = 0; i < shelves.size() && i < m_shelves.size(); ++i)
        m_shelves[i]->setText(count(m_media.itemsOn(shelves[i]).size()) + QStringLiteral("개"));
}

} // namespace vesperon

#include "moc_LibrarySettings.cpp"
