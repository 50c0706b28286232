#pragma once

class QCoreApplication;
class QTranslator;

namespace vesperon {

// Qt's own texts in Korean: the file dialogs' "찾는 위치", "파일 이름", "취소"
// and the standard buttons of message boxes come from Qt, not from this
// program, and read in English unless Qt's Korean catalogue (Debian's
// qt6-translations-l10n) is loaded. Main thread.
namespace QtTranslations {

// Installs Qt's Korean catalogue on the application; the translator is the
// application's child. None when the catalogue is not installed.
QTranslator* install(QCoreApplication& application);

} // namespace QtTranslations

} // namespace vesperon
