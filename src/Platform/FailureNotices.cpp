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
    case Kind::settingsNotStored:
        return QStringLiteral("설정을 저장하지 못했습니다. 디스크 공간을 확인하세요. 이번에 바꾼 설정은 다시 시작하면 "
                              "사라집니다.");
    case Kind::snapshotNotStored:
        return QStringLiteral("복구 기록을 저장하지 못했습니다. 디스크 공간을 확인하세요. 프로그램이 갑자기 끝나면 "
                              "송출하던 자리로 돌아갈 수 없습니다.");
    case Kind::quickComponentMissing:
        return QStringLiteral("출력 화면의 구성 요소를 만들 수 없어 전환 효과와 영상이 빠집니다. 프로그램 설치를 "
                              "확인하세요.");
    }
    return {};
}

} // namespace vesperon
