/*
 * Wires callbacks and signals between the song list, the importer, the alert and the live
 * background. A failure goes from importer to sheets; once the sheets have cleared it, the
 * importer is told to dismiss it. The callbacks hold plain references, so importer and live must
 * outlive their use.
 */
#include "SongImportHooks.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaItem.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <ServiceKit/Library/SongImporter.h>
#include <Vesperon/Control/ControlSheets.h>

#include <QFileDialog>
#include <QPointer>

namespace vesperon::SongImportHooks {

void attach(SongListView::Actions& actions, SongImporter& importer, ControlSheets& sheets, LiveController& live,
            QWidget* panelParent)
{
    // The QPointer becomes null if the parent widget is destroyed before the panel is opened.
    actions.chooseSongFiles = [&importer, parent = QPointer<QWidget>(panelParent)] {
        const QList<QUrl> chosen = FileDialogs::choose(
            parent, {FileDialogPurpose::importSongs, panelMessage(), {}, QFileDialog::ExistingFiles, {}, {}});
        if (!chosen.isEmpty())
            importer.addChosenFiles(chosen);
    };
    actions.acceptDroppedFiles = [&importer](const QList<QUrl>& urls) { importer.acceptDroppedFiles(urls); };
    importer.onMediaFile = [&live](const QUrl& url) {
        if (const std::optional<MediaItem> item = MediaItem::make(url))
            live.setBackground(*item);
    };

    QObject::connect(&importer, &SongImporter::importFailureChanged, &sheets,
                     [&importer, &sheets] { sheets.setImportFailure(importer.importFailure()); });
    // The alert was dismissed: the next failure in line, if any, comes up.
    QObject::connect(&sheets, &ControlSheets::changed, &importer, [&importer, &sheets] {
        if (!sheets.importFailure() && importer.importFailure())
            importer.dismissImportFailure();
    });
    // Picks up a failure that was already there before the connection above was made.
    sheets.setImportFailure(importer.importFailure());
}

} // namespace vesperon::SongImportHooks
