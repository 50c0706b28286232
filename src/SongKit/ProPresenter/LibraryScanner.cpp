/*
 * Lists the ".pro6" entries of one folder, sorts them by path and reads them one after another.
 * scan() parses each file into a Pro6Document that lives for one turn of the loop and hands it to
 * summarise(). That returns the document's own counts and adds missing font and media names to the
 * report shared by all documents. A file whose reading throws a vesperon::Error becomes a failure
 * entry, and the loop goes on with the next.
 */
#include "LibraryScanner.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/FontAvailability.h>
#include "MediaElement.h"
#include "Pro6Document.h"
#include <SongKit/Text/TextUtil.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesperon::LibraryScanner {

namespace {

// Plain string order by Unicode scalar, not by locale.
bool scalarLess(const QString& a, const QString& b)
{
    // Compares whole code points, since UTF-16 units would sort U+1F600, stored as D83D DE00,
    // before U+FF01.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

ImportReport::DocumentSummary summarise(const Pro6Document& document, const QUrl& url, ImportReport& report)
{
    ImportReport::DocumentSummary summary;
    summary.fileName = url.fileName();
    summary.title = document.title();
    summary.category = document.category();
    summary.authoredSize = document.authoredSize();
    const QList<Pro6Group> groups = document.groups();
    summary.groupCount = int(groups.size());
    for (const Pro6Group& group : groups) {
        for (const Pro6Slide& slide : group.slides()) {
            ++summary.slideCount;
            for (const Pro6TextElement& element : slide.textElements()) {
                const AttributedString text = element.attributedText();
                // A blank element adds neither to the count nor to the missing fonts.
                if (TextUtil::isBlank(text.string()))
                    continue;
                ++summary.textElementCount;
                for (const QString& font : text.referencedFontNames()) {
                    if (!FontAvailability::isInstalled(font))
                        report.missingFonts.insert(font);
                }
            }
            for (const MediaElement& media : slide.allMedia()) {
                if (media.kind() == MediaKind::image)
                    ++summary.imageCount;
                if (!media.exists()) {
                    // The count rises with each use while the set holds a name once: one absent
                    // file on two slides adds 2 here and one name below. An element without a
                    // source is counted but has no name to list.
                    ++summary.missingMediaCount;
                    if (const std::optional<QString> name = media.fileName())
                        report.missingMedia.insert(*name);
                }
            }
        }
    }
    return summary;
}

} // namespace

ImportReport scan(const QUrl& folder)
{
    ImportReport report;
    const QDir dir(folder.toLocalFile());
    QStringList paths;
    // An empty path would make QDir list the current folder; a URL that is no file URL gives such
    // a path.
    if (!folder.toLocalFile().isEmpty()) {
        // Without QDir::Hidden, hidden entries are skipped; subfolders are not entered.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (entry.suffix().toLower() == QLatin1String("pro6"))
                paths.append(entry.absoluteFilePath());
        }
    }
    std::sort(paths.begin(), paths.end(), scalarLess);

    for (const QString& path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        try {
            const Pro6Document document(url);
            report.documents.append(summarise(document, url, report));
        } catch (const Pro6Document::Error& error) {
            report.failures.append({url.fileName(), error.description()});
        } catch (const vesperon::Error& error) {
            // Wrapped as unreadable so that this reason begins with the file name too.
            report.failures.append(
                {url.fileName(), Pro6Document::Error::unreadable(url, error.description()).description()});
        }
    }
    return report;
}

} // namespace vesperon::LibraryScanner
