#include "OwnerPasswordDialog.h"

#include <Platform/Volunteer/PamOwnerAuthenticator.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesperon::OwnerPasswordDialog {

std::optional<QByteArray> ask(const QString& reason, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ownerPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("Vesperon"));
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* stack = new QVBoxLayout(&dialog);
    stack->setContentsMargins(20, 20, 20, 16);
    stack->setSpacing(10);
    auto* message = new QLabel(reason, &dialog);
    QFont bold = message->font();
    bold.setWeight(QFont::DemiBold);
    message->setFont(bold);
    stack->addWidget(message);
    stack->addWidget(new QLabel(PamOwnerAuthenticator::currentUser(), &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("ownerPassword"));
    field->setEchoMode(QLineEdit::Password);
    stack->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    stack->addWidget(buttons);
    field->setFocus();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    std::optional<QByteArray> password;
    if (accepted)
        password = field->text().toUtf8();
    // The field's own copy goes with the dialog; no other is kept here.
    field->clear();
    return password;
}

} // namespace vesperon::OwnerPasswordDialog
