#pragma once

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vesperon {

// What a folder of ProPresenter 6 songs holds before it is taken over: the
// documents and their slides, the files that cannot be read and why, the fonts
// and media files that are missing here, and the documents without lyrics.
// Built by LibraryScanner; a plain value that may go to any thread.
struct ImportReport {
    // One readable document. Its fields are set once, when it is summarised.
    struct DocumentSummary {
        QString fileName;
        QString title;
        std::optional<QString> category;
        QSizeF authoredSize;
        int groupCount = 0;
        int slideCount = 0;
        // Text elements whose text is not blank.
        int textElementCount = 0;
        // Picture elements and image backgrounds.
        int imageCount = 0;
        // Media elements and backgrounds of either kind whose file is not there.
        int missingMediaCount = 0;

        bool operator==(const DocumentSummary&) const = default;

        bool isImageOnly() const { return textElementCount == 0 && imageCount > 0; }
        bool isEmpty() const { return textElementCount == 0 && imageCount == 0; }
    };

    // A file whose reading failed; the reason begins with the file name.
    struct Failure {
        QString fileName;
        QString reason;

        bool operator==(const Failure&) const = default;
    };

    QList<DocumentSummary> documents;
    QList<Failure> failures;
    QSet<QString> missingFonts;
    QSet<QString> missingMedia;

    bool operator==(const ImportReport&) const = default;

    // Each computed afresh from the fields.
    int slideCount() const;
    QList<DocumentSummary> importableDocuments() const;
    QList<DocumentSummary> imageOnlyDocuments() const;
    QList<DocumentSummary> emptyDocuments() const;
    // The Korean summary for display: one line per finding, no final line feed.
    QString summary() const;
};

} // namespace vesperon
