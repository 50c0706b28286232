#include "GoogleBackup.h"

#include "BackupService.h"
#include "CredentialStore.h"
#include "DriveClient.h"
#include "GoogleAuth.h"

#include <Platform/Settings/SecretStore.h>

#include <QNetworkAccessManager>

#include <memory>

namespace vesperon {

namespace {

// The keyring and the sign-in kept in it, as one: a call on the sign-in's
// worker holds both until the keyring has answered, also past the service.
struct KeyringCredentials {
    KeychainSecretStore secrets;
    KeychainCredentialStore credentials{secrets, QStringLiteral("church.quorel.presenter")};
};

std::shared_ptr<CredentialStore> keyringCredentials()
{
    const auto both = std::make_shared<KeyringCredentials>();
    return std::shared_ptr<CredentialStore>(both, &both->credentials);
}

// What the service reaches Google through, owned by the service.
struct GoogleParts : QObject {
    QNetworkAccessManager network;
    GoogleAuth auth{keyringCredentials(), network, GoogleAuth::googleEndpoints()};
};

} // namespace

std::unique_ptr<BackupService> makeGoogleBackupService()
{
    auto* parts = new GoogleParts;
    BackupService::Setup setup;
    setup.account = &parts->auth;
    setup.makeTransport = [parts]() -> std::unique_ptr<DriveTransport> {
        return std::make_unique<GoogleDriveClient>(
            parts->network, [parts](auto answer) { parts->auth.accessToken(std::move(answer)); },
            GoogleDriveClient::googleEndpoints());
    };
    auto service = std::make_unique<BackupService>(std::move(setup));
    parts->setParent(service.get());
    return service;
}

} // namespace vesperon
