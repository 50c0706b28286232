#pragma once

#include <Platform/Core/Error.h>

#include <QString>
#include <QUrl>

namespace vesperon {

// Why NDI could not start or stopped: the vendor's runtime is missing or
// unusable, or it would not create a sender.
class NDIError : public Error {
public:
    enum class Kind { runtimeUnusable, runtimeMissing, senderFailed };

    static NDIError runtimeUnusable(QString detail) { return NDIError(Kind::runtimeUnusable, std::move(detail)); }
    static NDIError runtimeMissing() { return NDIError(Kind::runtimeMissing); }
    static NDIError senderFailed() { return NDIError(Kind::senderFailed); }

    Kind kind() const { return m_kind; }
    // For logs only; the operator sees message().
    const QString& detail() const { return m_detail; }
    QString message() const;
    QString description() const override { return message(); }

    // Where the vendor's tools can be downloaded, opened from "NDI Tools 받기".
    static QUrl toolsURL();

    bool operator==(const NDIError& other) const { return m_kind == other.m_kind && m_detail == other.m_detail; }

private:
    explicit NDIError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    QString m_detail;
};

} // namespace vesperon
