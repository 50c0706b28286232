#pragma once

#include "OwnerAuthenticator.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct pam_message;
struct pam_response;

namespace vesperon {

// The owner check through PAM: the program's own password prompt (handed in,
// so this layer stays free of widgets), then pam_authenticate for the user
// running the program on a worker thread, the answer handed back to the main
// thread. The password lives only in a buffer that is wiped after use and is
// never logged. Main thread, apart from check(), which blocks.
class PamOwnerAuthenticator : public OwnerAuthenticator {
public:
    // Shows the reason and asks for the password; none when cancelled.
    using AskPassword = std::function<std::optional<QByteArray>(const QString& reason)>;

    explicit PamOwnerAuthenticator(AskPassword askPassword, QString service = QStringLiteral("vesperon"));

    void authenticate(const QString& reason, QObject* context, Answer answer) override;

    // Blocks on PAM; any thread. Wipes `password` before it returns.
    static bool check(const QString& service, const QString& user, QByteArray& password);
    // The user running the program.
    static QString currentUser();

    // PAM's conversation: a hidden prompt gets the password, a visible one an
    // empty answer, messages none; a copy of the password is made for PAM,
    // which frees it. `data` is the password buffer. PAM_CONV_ERR on failure.
    static int converse(int count, const pam_message** messages, pam_response** responses, void* data);

private:
    AskPassword m_askPassword;
    QString m_service;
};

// Overwrites a buffer in a way the compiler may not drop, then empties it.
void wipe(QByteArray& secret);

} // namespace vesperon
