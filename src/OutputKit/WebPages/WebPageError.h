#pragma once

#include <Platform/Core/Error.h>

#include <QString>

namespace vesperon {

// Why the web page is not shown: an address the program will not load (only
// http and https pages go on the outputs: no local files, no other schemes;
// none longer than browsers accept), the web page process that stopped while
// showing it, or that process refusing to run as root without the web
// engine's sandbox, which it turns off only when the operator says so.
class WebPageError : public Error {
public:
    enum class Kind { unsupportedScheme, addressTooLong, helperStopped, sandboxAsRoot };

    explicit WebPageError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind kind() const { return m_kind; }
    // The scheme refused, or how the process stopped (for the log).
    const QString& detail() const { return m_detail; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace vesperon
