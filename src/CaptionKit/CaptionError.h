#pragma once

#include <Platform/Core/Error.h>

#include <QString>

namespace vesperon {

// Why a transcriber could not start: one complete Korean sentence shown to
// the operator unchanged. Equal when the messages are equal.
class CaptionError : public Error {
public:
    explicit CaptionError(QString message) : m_message(std::move(message)) {}

    const QString& message() const { return m_message; }
    QString description() const override { return m_message; }
    bool operator==(const CaptionError& other) const { return m_message == other.m_message; }

    // No on-device Korean engine or model on this computer.
    static CaptionError unavailable();
    static CaptionError noInput();
    static CaptionError modelDownloadFailed();
    static CaptionError openFailed(const QString& reason);

private:
    QString m_message;
};

} // namespace vesperon
