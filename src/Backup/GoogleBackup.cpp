#include "GoogleBackup.h"

#include "BackupService.h"
#include "CredentialStore.h"
#include "DriveClient.h"
#include "GoogleAuth.h"

#include <Platform/Settings/SecretStore.h>

#include <QNetworkAccessManager>

namespace vesperon {

namespace {

// What the service reaches Google through, owned by the service.
struct GoogleParts : QObject {
    KeychainSecretStore secrets;
    KeychainCredentialStore credentials{secrets, QStringLiteral("church.quorel.presenter")};
    QNetworkAccessManager network;
    GoogleAuth auth{credentials, network, GoogleAuth::googleEndpoints()};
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
