#pragma once

#include <Platform/Settings/SettingKey.h>

#include <QByteArray>
#include <QString>

// The web page source's user defaults (WebPageStore, which reads them from
// the QSettings it is given).
namespace vesperon::WebPageKeys {

// The pages as JSON bytes.
inline const SettingKey<QByteArray> pages("webPages", QByteArray());
// The current page's id, hyphenated without braces, in upper case.
inline const SettingKey<QString> currentID("webPageCurrentID", QString());
// Retired: the one address of an earlier version, moved into the pages once.
inline const SettingKey<QString> legacyURL("webPageURL", QString());

} // namespace vesperon::WebPageKeys
