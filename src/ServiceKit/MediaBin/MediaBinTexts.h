#pragma once

#include "MediaBinTab.h"

#include <LiveKit/LiveController.h>
#include <MediaKit/MediaBin/MediaLibrary.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vesperon {

// The sentences the media bin writes from its state: the status line's help,
// the summary of an import and of a folder link. Pure; any thread.
namespace MediaBinTexts {

// "12개".
QString shownCount(qsizetype count);
// What a click does on the tab in the output mode.
QString clickHelp(MediaBinTab tab, LiveController::OutputMode mode);
// "2개 복사됨 · a.txt: 지원하지 않는 형식 · … · 외 2개 건너뜀", or
// "가져올 파일이 없습니다" when nothing was copied or skipped.
QString importSummary(const QList<QUrl>& copied, const QList<MediaLibrary::Skip>& skipped);
// One line per file left out, the summary's "a.txt: 지원하지 않는 형식"
// form: the whole list, where the summary stops at three.
QStringList skippedLines(const QList<MediaLibrary::Skip>& skipped);
// The button that opens that list: "가져오지 못한 5개 모두 보기".
QString showAllSkipped(qsizetype count);
// The folders newly linked are counted; those that were linked already are
// named, so the count never claims a link that did not happen.
QString linkSummary(int newlyLinked, const QList<QUrl>& alreadyLinked);
// The import button's help, naming the media root's folder.
QString importHelp(const QUrl& mediaRoot);

} // namespace MediaBinTexts
} // namespace vesperon
