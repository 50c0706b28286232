#include "BibleLibrary.h"

#include "ServiceKitLog.h"

#include <QFile>

namespace vesperon {

void BibleLibrary::load()
{
    if (m_isLoaded || m_isLoading)
        return;
    const QString resource = QStringLiteral(":/bible/bible.json");
    if (!QFile::exists(resource)) {
        m_loadError = QStringLiteral("성경 본문을 찾을 수 없습니다");
        qCInfo(lcServiceKit) << "Bible text" << resource << "does not ship with this build";
        emit changed();
        return;
    }
    m_isLoaded = true;
    emit changed();
}

} // namespace vesperon

#include "moc_BibleLibrary.cpp"
