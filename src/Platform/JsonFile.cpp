/*
 * Turns a JSON file into one Reading: left at its defaults when the path does not exist,
 * unreadable with the problem's text when reading or parsing fails, read with the document
 * otherwise.
 */
#include "JsonFile.h"

#include "Error.h"
#include "FileIO.h"

#include <QFileInfo>
#include <QJsonParseError>

namespace vesperon::JsonFile {

Reading read(const QString& path)
{
    Reading reading;
    if (!QFileInfo::exists(path))
        return reading;
    // Set before the attempts, so both failure returns below carry it.
    reading.status = Reading::Status::unreadable;
    QByteArray bytes;
    try {
        bytes = FileIO::readAll(path, maximumBytes);
    } catch (const Error& error) {
        reading.problem = error.description();
        return reading;
    }
    QJsonParseError parseError;
    reading.document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reading.problem = parseError.errorString();
        return reading;
    }
    reading.status = Reading::Status::read;
    return reading;
}

} // namespace vesperon::JsonFile
