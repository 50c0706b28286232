/*
 * Loads a JSON file for a store, reporting failures as a status and a message where the calls
 * beneath it throw.
 */
#include "JsonFile.h"

#include <Platform/Core/Error.h>
#include <Platform/Storage/FileIO.h>

#include <QFileInfo>

namespace vesperon::JsonFile {

Reading read(const QString& path)
{
    Reading reading;
    if (!QFileInfo::exists(path))
        return reading;
    // Set ahead of the work so that both catch blocks return it; only a finished parse changes it
    // to read.
    reading.status = Reading::Status::unreadable;
    QByteArray bytes;
    try {
        bytes = FileIO::readAll(path, maximumBytes);
    } catch (const Error& error) {
        reading.problem = error.description();
        return reading;
    }
    try {
        reading.document = JsonValue::parse(bytes);
    } catch (const JsonValue::SyntaxError& error) {
        reading.problem = QStringLiteral("올바른 JSON이 아닙니다 — ") + error.problem +
                          QStringLiteral(" (바이트 위치 ") + QString::number(error.offset) + QLatin1Char(')');
        return reading;
    }
    reading.status = Reading::Status::read;
    return reading;
}

} // namespace vesperon::JsonFile
