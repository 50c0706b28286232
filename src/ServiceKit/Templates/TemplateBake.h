#pragma once

#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/TextTemplate.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vesperon {

// Writing the template under edit into song files: which files a run takes,
// and the texts the editor shows around a run. Pure functions; any thread.
namespace TemplateBake {

enum class Scope { openDocument, filteredLibrary };

// The scopes in menu order.
const QList<Scope>& allScopes();
// "지금 연 곡", "지금 목록에 보이는 곡 전체".
QString label(Scope scope);

// The files of a run: the open song's file (none without an open song), or
// every file the song list shows, in its order.
QList<QUrl> targets(Scope scope, const std::optional<QUrl>& openFile, const QList<QUrl>& shownFiles);

// Where a run keeps the files as they were: "Vesperon 백업" in the library folder.
QUrl backupFolder(const QUrl& libraryFolder);

// "3개 파일에 적용".
QString buttonTitle(qsizetype fileCount);
QString confirmationTitle();
QString confirmationMessage(qsizetype fileCount);
// "3개 파일에 적용하는 중…".
QString progressText(qsizetype fileCount);
// The counts, the first three failed files, and the backup folder when a copy
// was made there (a run that copied nothing has put nothing in it).
QString report(const TemplateApplier::Result& result, const QUrl& backupFolder);

} // namespace TemplateBake

} // namespace vesperon
