/*
 * Finds the song corpus and words the message for when it is absent. The folder and the CI flag
 * are read from the environment at each call and not cached, so a child process started with other
 * variables gets its own answer.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vesperon::test {

namespace {

QString configuredCorpusDir()
{
    const QString fromEnvironment = qEnvironmentVariable("VESPERON_CORPUS_DIR");
    // A variable set to an empty value counts as unset and falls back to the path compiled in.
    return fromEnvironment.isEmpty() ? QStringLiteral(VESPERON_CORPUS_DIR) : fromEnvironment;
}

} // namespace

QString corpusDir()
{
    const QString dir = configuredCorpusDir();
    return QFileInfo(dir).isDir() ? QDir(dir).canonicalPath() : QString();
}

QString corpusFile(const QString& relativePath)
{
    const QString dir = corpusDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + relativePath;
}

bool runsInCI(const QByteArray& ciVariable)
{
    const QByteArray value = ciVariable.trimmed().toLower();
    return !value.isEmpty() && value != "false" && value != "0" && value != "no";
}

bool runsInCI()
{
    return runsInCI(qgetenv("CI"));
}

QByteArray corpusMissingMessage()
{
    // Takes the configured path, since corpusDir() is empty in just the case this message is for.
    const QByteArray where = QDir::cleanPath(configuredCorpusDir()).toUtf8();
    if (runsInCI())
        return "the song corpus is missing at " + where +
               ": continuous integration (CI is set) must run the real-file tests";
    return "the song corpus is missing at " + where +
           " (skipped outside continuous integration; set VESPERON_CORPUS_DIR to run these tests)";
}

bool isFreshUuid(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return form.match(text).hasMatch();
}

} // namespace vesperon::test
