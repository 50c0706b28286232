#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

namespace vesperon::test {

QString corpusDir()
{
    const QString dir = QStringLiteral(VESPERON_CORPUS_DIR);
    return QFileInfo(dir).isDir() ? QDir(dir).canonicalPath() : QString();
}

QString corpusFile(const QString& relativePath)
{
    const QString dir = corpusDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + relativePath;
}

} // namespace vesperon::test
