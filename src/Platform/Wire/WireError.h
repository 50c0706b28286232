#pragma once

#include <Platform/Core/Error.h>

#include <QString>

namespace vesperon {

// A frame of a binary conversation between the program's own processes (the
// output host, the web page process) that breaks the conversation's rules, or
// a value its sender cannot put into one. A reader that meets one ends the
// conversation; unencodable only drops the one message.
class WireError : public Error {
public:
    // unencodable: a value the sending side cannot put on the wire (encode only).
    enum class Kind { frameTooLarge, emptyFrame, unknownMessage, wrongLength, badValue, unencodable };

    WireError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind kind() const { return m_kind; }
    // What was wrong, for the log.
    const QString& detail() const { return m_detail; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace vesperon
