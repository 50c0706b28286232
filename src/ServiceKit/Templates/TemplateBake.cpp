/*
 * Works out which files an apply run takes and composes the texts shown before, during and after
 * it. Callers pass in the open file, the shown files, the counts or the result and get plain
 * values back; the disk is not touched, and backupFolder() only builds a path.
 */
#include "TemplateBake.h"

#include <QDir>

namespace vesperon {

namespace TemplateBake {

const QList<Scope>& allScopes()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Scope> scopes{Scope::openDocument, Scope::filteredLibrary};
    return scopes;
}

QString label(Scope scope)
{
    switch (scope) {
    case Scope::openDocument:
        return QStringLiteral("지금 연 곡");
    case Scope::filteredLibrary:
        return QStringLiteral("지금 목록에 보이는 곡 전체");
    }
    return {};
}

QList<QUrl> targets(Scope scope, const std::optional<QUrl>& openFile, const QList<QUrl>& shownFiles)
{
    if (scope == Scope::filteredLibrary)
        return shownFiles;
    // No open song gives an empty list, which the editor model's canBake() takes as nothing to do.
    return openFile ? QList<QUrl>{*openFile} : QList<QUrl>{};
}

QUrl backupFolder(const QUrl& libraryFolder)
{
    return QUrl::fromLocalFile(QDir(libraryFolder.toLocalFile()).filePath(QStringLiteral("Vesperon 백업")));
}

QString buttonTitle(qsizetype fileCount)
{
    return QString::number(fileCount) + QStringLiteral("개 파일에 적용");
}

QString confirmationTitle()
{
    return QStringLiteral("템플릿을 파일에 적용할까요?");
}

QString confirmationMessage(qsizetype fileCount)
{
    // The folder name is spelled out again in this text and has to stay equal to the one in
    // backupFolder().
    return QString::number(fileCount) +
           QStringLiteral("개 파일의 가사 서식이 실제로 변경됩니다. 원본은 라이브러리 폴더의 'Vesperon 백업' 폴더에 "
                          "먼저 복사됩니다.");
}

QString progressText(qsizetype fileCount)
{
    return QString::number(fileCount) + QStringLiteral("개 파일에 적용하는 중…");
}

QString report(const TemplateApplier::Result& result, const QUrl& backupFolder)
{
    QStringList lines{QString::number(result.documentsChanged) + QStringLiteral("개 파일, ") +
                      QString::number(result.textElementsChanged) + QStringLiteral("개 가사에 적용했습니다.")};
    if (!result.failures.isEmpty()) {
        QStringList names;
        // Names stop at three while the count below covers all failures: with five, the line reads
        // "실패 5개: " and three names.
        for (qsizetype i = 0; i < result.failures.size() && i < 3; ++i)
            names << result.failures[i].fileName;
        lines << QStringLiteral("실패 ") + QString::number(result.failures.size()) + QStringLiteral("개: ") +
                     names.join(QStringLiteral(", "));
    }
    // Only the folder's last name is shown, not its full path.
    if (result.backupsMade > 0)
        lines << QStringLiteral("원본 백업: ") + backupFolder.fileName() + QLatin1Char('/');
    return lines.join(QLatin1Char('\n'));
}

} // namespace TemplateBake

} // namespace vesperon
