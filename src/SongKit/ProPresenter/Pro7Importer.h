#pragma once

#include <SongKit/Values/CCLIInfo.h>
#include <SongKit/ProPresenter/ProtoMessage.h>
#include <SongKit/ProPresenter/ProtoView.h>
#include <SongKit/Values/RVColor.h>
#include <SongKit/Values/RVRect3D.h>
#include <SongKit/Values/RVShadow.h>
#include <SongKit/Values/SongArrangement.h>
#include <SongKit/Model/SongTypes.h>

#include <Platform/Core/Error.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <span>

namespace vesperon {

// Reads a ProPresenter 7 presentation (".pro", a Protocol Buffers message)
// into a Song. Read only: nothing writes this format. Lenient below the top
// level: a sub-message that does not parse counts as absent and an item that
// lacks what it needs is dropped, never the whole file. Stateless; any thread.
namespace Pro7Importer {

class Error : public vesperon::Error {
public:
    enum class Case {
        empty,
        notAPresentation,
        // Listing the same slides over and over would build far more than
        // the file holds (a handful of bytes can repeat a large slide).
        tooRepetitive,
    };

    Error(Case errorCase, QUrl url) : m_case(errorCase), m_url(std::move(url)) {}
    Case errorCase() const { return m_case; }
    const QUrl& url() const { return m_url; }
    // The file name, then ": 빈 파일입니다", ": ProPresenter 7 곡 파일이 아닙니다"
    // or ": 같은 슬라이드가 너무 많이 반복되어 가져올 수 없습니다".
    QString description() const override;

private:
    Case m_case;
    QUrl m_url;
};

// ["pro"].
const QStringList& fileExtensions();

// Reads the whole file. Throws the file system's error unchanged, or Error.
SongPtr song(const QUrl& url);

// The steps of song(), each on one message of the document. Each takes the
// message read in place (ProtoView), as song() walks the document without
// copying it, or a parsed ProtoMessage, which it reads in place the same way.

// The work one import may do: slides and slide elements built, counting every
// copy of a repeated cue. A budget of one per byte of the file, above a floor,
// leaves real songs far below it.
qsizetype workBudget(qsizetype fileBytes);

// The presentation to a song; null when it is not a presentation. Throws
// Error tooRepetitive when building it would exceed the work budget.
SongPtr parse(const ProtoView& presentation, const QUrl& fileURL);
SongPtr parse(const ProtoMessage& presentation, const QUrl& fileURL);
// The presentation slide of the first action of a cue that carries one.
std::optional<ProtoView> presentationSlide(const ProtoView& cue);
std::optional<ProtoMessage> presentationSlide(const ProtoMessage& cue);
SlidePtr slide(const ProtoView& cue, const QString& uuid);
SlidePtr slide(const ProtoMessage& cue, const QString& uuid);
// Null for an element that is hidden or carries no readable text.
TextElementPtr textElement(const ProtoView& slideElement);
TextElementPtr textElement(const ProtoMessage& slideElement);
RVRect3D rect(const ProtoView& rectangle);
RVRect3D rect(const ProtoMessage& rectangle);
std::optional<RVShadow> shadow(const ProtoView& shadow);
std::optional<RVShadow> shadow(const ProtoMessage& shadow);
RVColor color(const ProtoView& color);
RVColor color(const ProtoMessage& color);
// The size of the first cue whose slide has a positive size; else 1920 × 1080.
QSizeF slideSize(std::span<const ProtoView> cues);
QSizeF slideSize(const QList<ProtoMessage>& cues);
CCLIInfo ccli(const ProtoView& ccli);
CCLIInfo ccli(const ProtoMessage& ccli);
// Keeps only the group identifiers in groupIDs; none when nothing is left.
std::optional<SongArrangement> arrangement(const ProtoView& arrangement, const QSet<QString>& groupIDs);
std::optional<SongArrangement> arrangement(const ProtoMessage& arrangement, const QSet<QString>& groupIDs);
// Raw non-ASCII UTF-8 inside RTF rewritten as \uc0\uN escapes; bytes that are
// pure ASCII or not valid UTF-8 come back unchanged.
QByteArray repairRTF(const QByteArray& rtf);

} // namespace Pro7Importer
} // namespace vesperon
