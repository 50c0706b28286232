/*
 * Checks the owner by asking for the account password and handing it to PAM. authenticate() runs
 * the prompt on the calling thread and moves the password into a background task, where check()
 * blocks while PAM calls back into converse() for it. The outcome is then queued to the context
 * object's thread. check() wipes the buffer once PAM is done with it.
 */
#include "PamOwnerAuthenticator.h"

#include <Platform/Processes/ProcessPools.h>

#include <Platform/Log/Log.h>

#include <QPointer>
#include <QThreadPool>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace vesperon {

void wipe(QByteArray& secret)
{
    if (!secret.isEmpty()) {
        // data() detaches: a copy shared with another array is not the one wiped.
        char* data = secret.data();
        // Plain writes to memory about to be released count as dead and could be left out;
        // volatile ones must be carried out.
        volatile char* bytes = data;
        for (qsizetype i = 0; i < secret.size(); ++i)
            bytes[i] = 0;
    }
    secret.clear();
}

PamOwnerAuthenticator::PamOwnerAuthenticator(AskPassword askPassword, QString service)
    : m_askPassword(std::move(askPassword)), m_service(std::move(service))
{
}

QString PamOwnerAuthenticator::currentUser()
{
    // The account the program runs as, not a name the environment may claim.
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
}

int PamOwnerAuthenticator::converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || !messages || !responses || !data)
        return PAM_CONV_ERR;
    const QByteArray& password = *static_cast<const QByteArray*>(data);
    // Zeroed memory leaves each resp null and each return code 0, so the messages skipped below
    // already hold an empty answer.
    auto* answers = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message* message = messages[i];
        if (!message)
            continue;
        char* text = nullptr;
        switch (message->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            // One byte more than the password for the closing zero, so 8 bytes take 9 and an empty
            // password still gets a string.
            text = static_cast<char*>(std::calloc(size_t(password.size()) + 1, 1));
            if (text)
                std::memcpy(text, password.constData(), size_t(password.size()));
            break;
        case PAM_PROMPT_ECHO_ON:
            // Only the password is known here; a visible question gets nothing.
            text = static_cast<char*>(std::calloc(1, 1));
            break;
        default:
            continue;
        }
        if (!text) {
            // PAM takes over the answers only on success, so the copies made so far are blanked
            // and freed here.
            for (int j = 0; j < i; ++j) {
                if (answers[j].resp) {
                    std::memset(answers[j].resp, 0, std::strlen(answers[j].resp));
                    std::free(answers[j].resp);
                }
            }
            std::free(answers);
            return PAM_BUF_ERR;
        }
        answers[i].resp = text;
    }
    *responses = answers;
    return PAM_SUCCESS;
}

bool PamOwnerAuthenticator::check(const QString& service, const QString& user, QByteArray& password)
{
    pam_conv conversation{&PamOwnerAuthenticator::converse, &password};
    pam_handle_t* handle = nullptr;
    int result = pam_start(service.toLocal8Bit().constData(), user.toLocal8Bit().constData(), &conversation, &handle);
    if (result == PAM_SUCCESS)
        result = pam_authenticate(handle, PAM_SILENT);
    // A right password is not enough: the account itself must also be usable, not expired for
    // instance.
    if (result == PAM_SUCCESS)
        result = pam_acct_mgmt(handle, PAM_SILENT);
    if (handle)
        pam_end(handle, result);
    // Wiped only after pam_end, because the conversation reads the password through the pointer
    // given to pam_start.
    wipe(password);
    if (result != PAM_SUCCESS)
        qCInfo(lcPlatform) << "owner check refused for service" << service;
    return result == PAM_SUCCESS;
}

void PamOwnerAuthenticator::authenticate(const QString& reason, QObject* context, Answer answer)
{
    std::optional<QByteArray> password = m_askPassword ? m_askPassword(reason) : std::nullopt;
    const QPointer<QObject> guard(context);
    // A cancelled or absent prompt is answered directly, before authenticate() returns, while a
    // checked password is answered later from the event loop.
    if (!password) {
        if (guard)
            answer(false);
        return;
    }
    const QString service = m_service;
    const QString user = currentUser();
    QByteArray secret = std::move(*password);
    password.reset();
    // The task is mutable because check() wipes the captured password in place.
    ProcessPools::background().start([service, user, secret = std::move(secret), guard, answer]() mutable {
        const bool authenticated = check(service, user, secret);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, answer, authenticated] {
                if (guard)
                    answer(authenticated);
            },
            Qt::QueuedConnection);
    });
}

} // namespace vesperon
