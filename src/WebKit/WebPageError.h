#pragma once

#include <Platform/Error.h>

#include <QString>

namespace vesperon {

// A web address the host will not load: only http and https pages are shown
// on the outputs (no local files, no other schemes).
class WebPageError : public Error {
public:
    enum class Kind { unsupportedScheme };

    explicit WebPageError(Kind kind, QString scheme = {}) : m_kind(kind), m_scheme(std::move(scheme)) {}
    Kind kind() const { return m_kind; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_scheme;
};

} // namespace vesperon
