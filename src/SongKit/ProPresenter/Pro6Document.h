#pragma once

#include <SongKit/ProPresenter/Pro6CCLIInfo.h>
#include <SongKit/ProPresenter/Pro6Group.h>
#include <SongKit/ProPresenter/Pro6Slide.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/SongArrangement.h>
#include <SongKit/ProPresenter/XMLDocument.h>

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vesperon {

struct GroupPreset;
struct SlideResolution;
class Pro6Document;
using Pro6DocumentPtr = std::shared_ptr<Pro6Document>;

// A ProPresenter 6 presentation: one mutable XML tree, read and edited through
// thin live views (groups, slides, elements) that cache nothing. Loading is the
// only thing that fails; below the root every missing or malformed value takes
// its default. Shared object; no locks: one thread at a time.
class Pro6Document {
public:
    class Error : public vesperon::Error {
    public:
        enum class Case { unreadable, notAPresentation };

        static Error unreadable(QUrl url, QString underlying);
        static Error notAPresentation(QUrl url);

        Case errorCase() const { return m_case; }
        const QUrl& url() const { return m_url; }
        // The reading or parsing problem's own text (unreadable only).
        const QString& underlying() const { return m_underlying; }
        QString description() const override;

    private:
        Error(Case errorCase, QUrl url, QString underlying);
        Case m_case;
        QUrl m_url;
        QString m_underlying;
    };

    // Parses the bytes; errors name fileURL, or "<memory>" without one. Throws Error.
    Pro6Document(const QByteArray& data, std::optional<QUrl> fileURL);
    // Reads and parses the file. Throws Error.
    explicit Pro6Document(const QUrl& contentsOf);
    // One document, one tree: a copy would share it, so there are none.
    Pro6Document(const Pro6Document&) = delete;
    Pro6Document& operator=(const Pro6Document&) = delete;

    const XMLDocument& xml() const { return m_xml; }
    const XMLElement& root() const { return m_root; }
    const std::optional<QUrl>& fileURL() const { return m_fileURL; }

    QList<Pro6Group> groups() const;
    QList<Pro6Slide> slides() const;
    // width and height, 1920 and 1080 each on its own when missing.
    QSizeF authoredSize() const;
    void setAuthoredSize(const QSizeF& size);
    // Rescales to another slide size: the height ratio scales text positions
    // and font sizes, the old layout is centred across the new width, and text
    // that spanned the old width spans the new one; background media get the
    // new natural size. Pictures and shapes stay. False, with nothing changed,
    // for a stored size that is not positive, a target without area, or a
    // target the document already has. Does not save.
    bool resize(const SlideResolution& resolution);
    // CCLISongTitle, else the file name without extension, else "Untitled".
    QString title() const;
    std::optional<QString> category() const;
    void setCategory(const std::optional<QString>& category);
    std::optional<QString> notes() const;
    void setNotes(const std::optional<QString>& notes);
    std::optional<QString> uuid() const;
    Pro6CCLIInfo ccli() const { return Pro6CCLIInfo{m_root}; }
    // The non-empty texts of all slides, one line feed between them.
    QString allText() const;

    QByteArray xmlData() const;
    // Atomically to url, else to fileURL (FileSystemError noSuchFile with
    // neither). Sets fileURL on success. Throws FileSystemError.
    void write(const std::optional<QUrl>& url = std::nullopt);

    // Arrangements, in file order.
    QList<SongArrangement> arrangements() const;
    // The arrangements that are not empty and differ from the file's group order.
    QList<SongArrangement> meaningfulArrangements() const;
    struct GroupSlide {
        Pro6Group group;
        Pro6Slide slide;
        bool operator==(const GroupSlide&) const = default;
    };
    // The slides an arrangement plays, in order; ids of no group are skipped.
    QList<GroupSlide> slides(const SongArrangement& arrangement) const;

    // Group and slide edits: a refused edit answers false or none and changes nothing.
    std::optional<qsizetype> indexOf(const Pro6Group& group) const;
    std::optional<Pro6Group> addGroup(const QString& name, const RVColor& color,
                                      std::optional<qsizetype> at = std::nullopt);
    std::optional<Pro6Group> addGroup(const GroupPreset& preset, std::optional<qsizetype> at = std::nullopt);
    // The last group is never removed; its slides move to the neighbour.
    bool removeGroup(const Pro6Group& group);
    bool moveGroup(qsizetype from, qsizetype to);
    // The slide stays usable, detached.
    bool deleteSlide(const Pro6Slide& slide);
    bool move(const Pro6Slide& slide, const Pro6Group& to, std::optional<qsizetype> at = std::nullopt);
    bool move(const Pro6Slide& slide, const Pro6Slide& before);

private:
    XMLDocument m_xml;
    XMLElement m_root;
    std::optional<QUrl> m_fileURL;
};

} // namespace vesperon
