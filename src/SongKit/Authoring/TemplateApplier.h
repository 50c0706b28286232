#pragma once

#include <SongKit/Model/SongTypes.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

class Pro6Document;
struct TextTemplate;

// Writes a text template into stored material for good (the renderer applies
// the active template only while drawing): into a song in memory, into many
// song files with a backup of each, or into a ProPresenter 6 document in
// memory. Stateless; every call is synchronous on the caller's thread, and
// nobody may touch the song or document meanwhile.
namespace TemplateApplier {

struct Failure {
    QString fileName;
    QString reason;

    bool operator==(const Failure&) const = default;
};

// What a run over many files did.
struct Result {
    // Files written.
    int documentsChanged = 0;
    // Text boxes restyled, over the files written.
    int textElementsChanged = 0;
    // One per file that failed, in the order of the files.
    QList<Failure> failures;
    // Copies made in the backup folder (a state it held already is not copied again).
    int backupsMade = 0;

    bool operator==(const Result&) const = default;
};

// Restyles every text box with runs: text through the template (sized up into
// the template's box unless the box keeps its place), frame into the box,
// vertical alignment, capitals, shadow and outline. Answers the number of
// boxes restyled; 0 for a no-op template, which changes nothing.
int apply(const TextTemplate& textTemplate, Song& song);

// For each file in order: opens it, restyles it, backs up the file as it is
// into backupDirectory (when given; a state of the file that no copy there
// holds yet gets a copy of its own, so no state of a song is lost) and saves
// the song as a native file. A ProPresenter document is never overwritten: its
// song goes to the native file of the same name beside it, and when that file
// exists already the document is skipped as a failure (the native file holds
// edits of its own and is restyled only as a target itself). A file the
// template leaves alone is not touched; a file whose backup fails is not
// written. Never stops early: failures are collected.
Result applyAndSave(const TextTemplate& textTemplate, const QList<QUrl>& urls,
                    const std::optional<QUrl>& backupDirectory);

// Restyles every text element of a ProPresenter 6 document in memory (the
// caller reads and saves the file): RTF text, position into the template's
// box, vertical alignment, capitals, shadow and outline switches. Elements
// whose text is empty or unreadable are skipped. Answers the number restyled;
// a no-op template leaves the XML exactly as it was.
int applyToPro6(const TextTemplate& textTemplate, Pro6Document& document);

} // namespace TemplateApplier
} // namespace vesperon
