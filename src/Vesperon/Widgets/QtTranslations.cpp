/*
 * Looks up the qtbase catalogue for Korean among Qt's own translations and installs it on the
 * application, or logs the folder and returns null when nothing loads.
 */
#include "QtTranslations.h"

#include <Vesperon/VesperonLog.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vesperon::QtTranslations {

QTranslator* install(QCoreApplication& application)
{
    // Korean whatever the session's language: every text of the program is Korean.
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The locale form of load() falls back from ko_KR to ko, so qtbase_ko.qm is enough.
    if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        qCInfo(lcVesperon) << "Qt's Korean texts not found in" << folder << "(qt6-translations-l10n)";
        // As a child of the application, the empty translator would otherwise stay until the
        // program ends.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace vesperon::QtTranslations
