/*
 * Sends a failure report made on any thread to the main thread as a user-facing text. The first
 * report of a kind wins the flag exchange and later ones return at once, so a repeating failure is
 * announced once.
 */
#include "FailureNotices.h"

#include <QCoreApplication>
#include <QThread>

namespace vesperon {

FailureNotices::FailureNotices()
{
    // Made by whichever thread reports first; the announcements belong to the main thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

FailureNotices& FailureNotices::instance()
{
    static FailureNotices notices;
    return notices;
}

void FailureNotices::report(Kind kind)
{
    FailureNotices& notices = instance();
    if (notices.m_reported[size_t(kind)].exchange(true))
        return;
    // Queued even when the caller is on the main thread, so listeners run later from the event
    // loop and not inside report().
    QMetaObject::invokeMethod(
        &notices,
        [&notices, kind] {
            notices.m_announced.append(text(kind));
            emit notices.announcedText(text(kind));
        },
        Qt::QueuedConnection);
}

QString FailureNotices::text(Kind kind)
{
    switch (kind) {
    case Kind::quickComponentMissing:
        return QStringLiteral("출력 화면의 구성 요소를 만들 수 없어 전환 효과와 영상이 빠집니다. 프로그램 설치를 "
                              "확인하세요.");
    }
    return {};
}

} // namespace vesperon

#include "moc_FailureNotices.cpp"
