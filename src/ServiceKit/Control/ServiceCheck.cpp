/*
 * Builds the pre-service report by putting questions to the probes and turning the answers into
 * findings. run starts from an empty value and calls the four checks in turn; each appends to the
 * same list, so the order of the calls is the order of the report. The playlist check and the font
 * check each load the songs for themselves, and both pass over a song that cannot be read. File
 * and font access goes through the probes, which must be usable on the thread that runs the
 * checks.
 */
#include "ServiceCheck.h"

#include <ServiceKit/ServiceKitLog.h>

#include <Platform/Core/Error.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <algorithm>

namespace vesperon {
namespace {

// The song of a playlist entry, or null when its file cannot be read: such an
// entry is already reported as missing, or is left alone when it exists.
SongPtr loadEntry(const PlaylistStore::Item& item, const PlaylistFiles& files)
{
    try {
        return files.loadSong(QUrl::fromLocalFile(item.path));
    } catch (const Error&) {
        return nullptr;
    } catch (const std::exception& error) {
        // Song files come from anywhere; whatever a reader throws, the check
        // reads on and the operator still gets the sheet.
        qCWarning(lcServiceKit) << "ServiceCheck: cannot read" << item.path << error.what();
        return nullptr;
    }
}

// Code-point order; UTF-16 order would put U+E000…U+FFFF after the supplementary planes.
bool codePointLess(const QString& a, const QString& b)
{
    // For example, U+FFFD sorts before U+1F600 here, whereas in UTF-16 the latter starts with the
    // unit 0xD83D and would come first.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// The names as they are, ordered by their canonically composed form, so that
// a name typed on another computer sorts with its look-alikes.
QStringList sortedNames(const QSet<QString>& names)
{
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    // The composed form is worked out once per name and kept beside it, rather than again in each
    // comparison of the sort.
    for (const QString& name : names)
        keyed.append({name.normalized(QString::NormalizationForm_C), name});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Two different spellings can share one composed form. The raw name then breaks the tie,
        // which keeps the result independent of the set's unspecified iteration order.
        return codePointLess(a.first, b.first) || (a.first == b.first && codePointLess(a.second, b.second));
    });
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed)
        sorted << entry.second;
    return sorted;
}

// Tries the name as written, then without its spaces ("Noto Sans KR" as "NotoSansKR"), then as a
// family regardless of case. One hit is enough, so a font is reported only when all three fail.
bool isInstalledFont(const QString& name, const FontProbe& fonts)
{
    if (fonts.isInstalled(name))
        return true;
    QString joined = name;
    joined.remove(QLatin1Char(' '));
    if (fonts.isInstalled(joined))
        return true;
    // The set holds lower-cased families, so the name must be lowered too before the lookup.
    return fonts.lowercasedFamilies().contains(name.toLower());
}

} // namespace

std::optional<ServiceCheck::Severity> ServiceCheck::severityFromRawValue(int rawValue)
{
    // Mapped case by case instead of cast, so that a number such as 3 gives no value rather than a
    // Severity outside the enum.
    switch (rawValue) {
    case 0:
        return Severity::ok;
    case 1:
        return Severity::warning;
    case 2:
        return Severity::failure;
    default:
        return std::nullopt;
    }
}

ServiceCheck::Severity ServiceCheck::worst() const
{
    Severity worst = Severity::ok;
    // std::max compares the enum's numeric values, so ok, warning and failure must keep their
    // rising order.
    for (const Finding& finding : findings)
        worst = std::max(worst, finding.severity);
    return worst;
}

void ServiceCheck::add(Severity severity, const QString& title, const QString& detail)
{
    // The ID is new for each finding, so the same problem found in two runs carries two different
    // IDs.
    findings.append({QUuid::createUuid(), severity, title, detail});
}

void ServiceCheck::checkOutputs(const DisplayReading& displays)
{
    // The second warning is held back while a display is lacking: with one screen the operator is
    // told to connect a projector first, not to start an output.
    if (displays.screenCount < 2)
        add(Severity::warning, QStringLiteral("외부 디스플레이가 없습니다"),
            QStringLiteral("프로젝터를 연결하지 않으면 회중 화면으로 내보낼 수 없습니다."));
    else if (!displays.hasLiveOutput)
        add(Severity::warning, QStringLiteral("송출이 시작되지 않았습니다"),
            QStringLiteral("하단의 '송출 시작'에서 회중 화면을 지정하세요."));
}

void ServiceCheck::checkMediaStorage(const MediaStorageProbe& media)
{
    if (media.mediaRootIsMissing())
        add(Severity::failure, QStringLiteral("미디어 디스크가 연결되어 있지 않습니다"), media.mediaRootPath());
    // The linked folders are tested even when the media root is missing, so one run can report
    // both.
    for (const QUrl& folder : media.linkedFolders())
        if (media.isMissing(folder))
            add(Severity::failure, QStringLiteral("연결한 폴더를 찾을 수 없습니다"), folder.toLocalFile());
}

void ServiceCheck::checkPlaylist(const std::optional<PlaylistStore::Playlist>& playlist, const PlaylistFiles& files)
{
    if (!playlist) {
        add(Severity::warning, QStringLiteral("플레이리스트가 선택되지 않았습니다"),
            QStringLiteral("무엇을 점검할지 알 수 없습니다. 왼쪽에서 오늘 쓸 목록을 고르세요."));
        return;
    }
    if (playlist->items.isEmpty()) {
        add(Severity::warning, QStringLiteral("'") + playlist->name + QStringLiteral("'이 비어 있습니다"),
            QStringLiteral("곡과 영상을 순서대로 담아두면 예배 중에 검색하지 않아도 됩니다."));
        return;
    }
    // A pass of its own, over entries of every kind, so that missing files come before the songs'
    // missing media in the report. An entry listed twice is reported twice.
    for (const PlaylistStore::Item& item : playlist->items)
        if (!files.exists(item.path))
            add(Severity::failure, QStringLiteral("파일이 없습니다: ") + item.title, item.path);

    for (const PlaylistStore::Item& item : playlist->items) {
        if (item.kind != PlaylistStore::Item::Kind::song)
            continue;
        // A song whose file is gone gives null here and adds no second finding to the one above.
        const SongPtr song = loadEntry(item, files);
        if (!song)
            continue;
        // Collected per song as a set of file names, so a background used on ten slides counts
        // once.
        QSet<QString> missing;
        for (const SlidePtr& slide : song->slides()) {
            // A cue without a path is no background: the slide shows none.
            if (slide->background && !slide->background->url.path().isEmpty() &&
                !files.exists(slide->background->url.toLocalFile()))
                missing.insert(slide->background->url.fileName());
            for (const PicturePtr& picture : slide->pictures())
                if (!files.exists(picture->url.toLocalFile()))
                    missing.insert(picture->url.fileName());
        }
        if (missing.isEmpty())
            continue;
        // The title carries the full count and the detail at most four names: with six missing, it
        // says 6 and lists the first four in sorted order.
        add(Severity::failure,
            item.title + QStringLiteral(": 배경 ") + QString::number(missing.size()) +
                QStringLiteral("개를 찾을 수 없습니다"),
            sortedNames(missing).mid(0, 4).join(QStringLiteral(", ")));
    }
}

void ServiceCheck::checkFonts(const std::optional<PlaylistStore::Playlist>& playlist, const PlaylistFiles& files,
                              const FontProbe& fonts)
{
    // Silent, because checkPlaylist already warns about a playlist that is not selected. An empty
    // playlist also ends without a finding, as nothing is collected.
    if (!playlist)
        return;
    // Together the two sets remember every name already decided, so each distinct font is looked
    // up once, however many text elements use it.
    QSet<QString> missing;
    QSet<QString> installed;
    for (const PlaylistStore::Item& item : playlist->items) {
        if (item.kind != PlaylistStore::Item::Kind::song)
            continue;
        const SongPtr song = loadEntry(item, files);
        if (!song)
            continue;
        for (const SlidePtr& slide : song->slides()) {
            for (const TextElementPtr& element : slide->textElements()) {
                const std::optional<QString> name = element->primaryFontName();
                if (!name || name->isEmpty() || missing.contains(*name) || installed.contains(*name))
                    continue;
                if (isInstalledFont(*name, fonts))
                    installed.insert(*name);
                else
                    missing.insert(*name);
            }
        }
    }
    if (missing.isEmpty())
        return;
    // Named as the outputs will draw them, so the operator knows the look to expect.
    QSet<QString> drawn;
    // std::as_const keeps the loop from detaching the set, which Qt's containers may do when
    // iterated as non-const. Several missing fonts can share one replacement, so the drawn set may
    // be the smaller one.
    for (const QString& name : std::as_const(missing))
        drawn.insert(fonts.drawnFamily(name));
    add(Severity::warning,
        QStringLiteral("설치되지 않은 글꼴 ") + QString::number(missing.size()) + QStringLiteral("개"),
        listNames(missing, 5) + QStringLiteral(" — ") + listNames(drawn, 3) +
            QStringLiteral("(으)로 대체되어 크기와 모양이 달라집니다."));
}

QString ServiceCheck::listNames(const QSet<QString>& names, int limit)
{
    const QStringList sorted = sortedNames(names);
    // A negative limit counts as 0. No names are then written out, and three names give just " 외
    // 3개".
    const qsizetype shown = std::max(0, limit);
    if (sorted.size() <= shown)
        return sorted.join(QStringLiteral(", "));
    // Seven names with a limit of 5 give the first five, followed by " 외 2개".
    return sorted.mid(0, shown).join(QStringLiteral(", ")) + QStringLiteral(" 외 ") +
           QString::number(sorted.size() - shown) + QStringLiteral("개");
}

ServiceCheck ServiceCheck::run(const DisplayReading& displays, const MediaStorageProbe& media,
                               const std::optional<PlaylistStore::Playlist>& playlist, const PlaylistFiles& files,
                               const FontProbe& fonts)
{
    ServiceCheck check;
    check.checkOutputs(displays);
    check.checkMediaStorage(media);
    check.checkPlaylist(playlist, files);
    check.checkFonts(playlist, files, fonts);
    return check;
}

} // namespace vesperon
