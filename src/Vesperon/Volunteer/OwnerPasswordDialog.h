#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace vesperon {

// The program's own password dialog for the owner check: the reason, the
// account it is for, a hidden field. Modal; main thread.
namespace OwnerPasswordDialog {

// The password typed as UTF-8; none when cancelled.
std::optional<QByteArray> ask(const QString& reason, QWidget* parent);

} // namespace OwnerPasswordDialog
} // namespace vesperon
