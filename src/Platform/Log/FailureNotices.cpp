/*
 * Keeps two records of each failure kind: an atomic flag, flipped on the calling thread, and a
 * list of announced texts, changed in calls queued to the object's own thread. report() and
 * withdraw() go on only when their exchange changed the flag, then queue the list change and its
 * signal. The text is also the list's key, by which a withdrawal finds its entry.
 */
#include "FailureNotices.h"
#include <Platform/Desktop/PictureLimits.h>

#include <QCoreApplication>
#include <QThread>

#include <cmath>

namespace vesperon {

FailureNotices::FailureNotices()
{
    // Made by whichever thread reports first; the announcements belong to the main thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

FailureNotices& FailureNotices::instance()
{
    // Initialising a local static is thread-safe, so simultaneous first reports still make one
    // object.
    static FailureNotices notices;
    return notices;
}

void FailureNotices::report(Kind kind)
{
    FailureNotices& notices = instance();
    // The exchange returns the old value, so of several threads reporting at once only one sees
    // false and goes on.
    if (notices.m_reported[size_t(kind)].exchange(true))
        return;
    QMetaObject::invokeMethod(
        &notices,
        [&notices, kind] {
            notices.m_announced.append(text(kind));
            emit notices.announcedText(text(kind));
        },
        Qt::QueuedConnection);
}

void FailureNotices::withdraw(Kind kind)
{
    FailureNotices& notices = instance();
    if (!notices.m_reported[size_t(kind)].exchange(false))
        return;
    // Behind the announcement it withdraws, which is queued too.
    QMetaObject::invokeMethod(
        &notices,
        [&notices, kind] {
            if (notices.m_announced.removeAll(text(kind)) > 0)
                emit notices.withdrawnText(text(kind));
        },
        Qt::QueuedConnection);
}

QString FailureNotices::text(Kind kind)
{
    switch (kind) {
    case Kind::quickComponentMissing:
        return QStringLiteral("출력 화면의 구성 요소를 만들 수 없어 전환 효과와 영상이 빠집니다. 프로그램 설치를 "
                              "확인하세요.");
    case Kind::pictureTooLarge:
        // The side comes from 4 bytes a pixel, rounded down to a hundred: a limit of 256 MB, for
        // example, would give 8192, shown as 8100.
        return QStringLiteral("그림이 너무 커서 표시하지 못했습니다. 그림 한 장은 %1MB(정사각형이면 약 %2 × %2 화소)"
                              "까지 열 수 있습니다. 더 작게 저장한 그림으로 바꾸세요.")
            .arg(PictureLimits::allocationLimitBytes / (1024 * 1024))
            .arg(qint64(std::sqrt(double(PictureLimits::allocationLimitBytes / 4)) / 100) * 100);
    case Kind::outputHostUnavailable:
        return QStringLiteral("출력 화면 프로그램(vesperon-output)을 시작할 수 없어 다시 시도하고 있습니다. 프로그램 "
                              "설치를 확인하세요.");
    case Kind::outputHostInUse:
        return QStringLiteral("다른 Vesperon이 이미 출력 화면을 제어하고 있어 이 창에서는 송출할 수 없습니다. 그 "
                              "Vesperon을 종료하면 이 창이 출력 화면을 이어받습니다.");
    case Kind::runtimeFolderMissing:
        return QStringLiteral("이 사용자만 쓰는 실행 폴더(XDG_RUNTIME_DIR)를 찾을 수 없어 출력 화면을 프로그램 안에서 "
                              "띄웁니다. 로그인 세션을 확인하세요.");
    }
    return {};
}

} // namespace vesperon

#include "moc_FailureNotices.cpp"
