/*
 * Builds the bin's Korean texts from counts, file names and fixed phrases, keeping nothing between
 * calls. Summaries collect their parts in a list and join them with " · ", so an absent part
 * leaves no stray separator. The import summary and the full skip list share one line helper, so a
 * file reads the same in both.
 */
#include "MediaBinTexts.h"

#include <QStringList>

namespace vesperon::MediaBinTexts {

namespace {

QString lastComponent(const QUrl& url)
{
    // fileName() is empty for a URL ending in a slash, so the slash goes first: "/a/Songs/" gives
    // "Songs".
    return url.adjusted(QUrl::StripTrailingSlash).fileName();
}

QString skippedLine(const MediaLibrary::Skip& skip)
{
    return lastComponent(skip.url) + QStringLiteral(": ") + skip.reason;
}

} // namespace

QString shownCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral("개");
}

QString clickHelp(MediaBinTab tab, LiveController::OutputMode mode)
{
    // Any mode other than previewProgram gets the wording for a click that takes effect at once;
    // audio reads the same in both.
    const bool staged = mode == LiveController::OutputMode::previewProgram;
    switch (tab) {
    case MediaBinTab::background:
        return staged ? QStringLiteral("클릭하면 프리뷰에 대기합니다 · TAKE로 배경 교체")
                      : QStringLiteral("클릭하면 가사 뒤 배경으로 깔립니다 (음소거·반복)");
    case MediaBinTab::video:
        return staged ? QStringLiteral("클릭하면 프리뷰에 대기합니다 · TAKE로 자막을 대체하고 송출")
                      : QStringLiteral("클릭하면 소리와 함께 단독 송출됩니다 (자막 대체)");
    case MediaBinTab::image:
        return staged ? QStringLiteral("클릭하면 프리뷰에 대기합니다 · TAKE로 자막을 대체하고 송출")
                      : QStringLiteral("클릭하면 자막을 대체하고 화면 전체에 나갑니다");
    case MediaBinTab::audio:
        return QStringLiteral("클릭하면 재생됩니다");
    }
    return {};
}

QString importSummary(const QList<QUrl>& copied, const QList<MediaLibrary::Skip>& skipped)
{
    QStringList parts;
    if (!copied.isEmpty())
        parts.append(QString::number(copied.size()) + QStringLiteral("개 복사됨"));
    for (qsizetype i = 0; i < skipped.size() && i < 3; ++i)
        parts.append(skippedLine(skipped.at(i)));
    // Counts only the skips not named above: five skips give three lines and "외 2개 건너뜀", three
    // give no tail.
    if (skipped.size() >= 4)
        parts.append(QStringLiteral("외 ") + QString::number(skipped.size() - 3) + QStringLiteral("개 건너뜀"));
    if (parts.isEmpty())
        return QStringLiteral("가져올 파일이 없습니다");
    return parts.join(QStringLiteral(" · "));
}

QStringList skippedLines(const QList<MediaLibrary::Skip>& skipped)
{
    QStringList lines;
    lines.reserve(skipped.size());
    for (const MediaLibrary::Skip& skip : skipped)
        lines.append(skippedLine(skip));
    return lines;
}

QString showAllSkipped(qsizetype count)
{
    return QStringLiteral("가져오지 못한 ") + QString::number(count) + QStringLiteral("개 모두 보기");
}

QString linkSummary(int newlyLinked, const QList<QUrl>& alreadyLinked)
{
    QStringList parts;
    if (newlyLinked > 0)
        parts.append(QString::number(newlyLinked) +
                     QStringLiteral("개 폴더를 연결했습니다. 파일은 복사하지 않습니다."));
    for (const QUrl& folder : alreadyLinked)
        parts.append(lastComponent(folder) + QStringLiteral(": 이미 연결된 폴더"));
    // Empty when both inputs are, unlike importSummary, which has a sentence for that case.
    return parts.join(QStringLiteral(" · "));
}

QString importHelp(const QUrl& mediaRoot)
{
    return QStringLiteral("파일을 '") + lastComponent(mediaRoot) + QStringLiteral("' 저장소로 복사합니다");
}

} // namespace vesperon::MediaBinTexts
