#include "SystemErrorText.h"

#include <cerrno>

namespace vesperon::SystemErrorText {

QString korean(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("파일이나 폴더가 없습니다");
    case EACCES:
    case EPERM:
        return QStringLiteral("권한이 없습니다");
    case ENOSPC:
        return QStringLiteral("디스크 공간이 부족합니다");
    case EDQUOT:
        return QStringLiteral("디스크 사용 한도를 넘었습니다");
    case EROFS:
        return QStringLiteral("읽기 전용 디스크입니다");
    case EEXIST:
        return QStringLiteral("같은 이름의 항목이 이미 있습니다");
    case ENOTDIR:
        return QStringLiteral("경로 중간에 폴더가 아닌 항목이 있습니다");
    case EISDIR:
        return QStringLiteral("파일이 아니라 폴더입니다");
    case ENOTEMPTY:
        return QStringLiteral("폴더가 비어 있지 않습니다");
    case EXDEV:
        return QStringLiteral("다른 디스크로는 옮길 수 없습니다");
    case ENAMETOOLONG:
        return QStringLiteral("이름이 너무 깁니다");
    case ELOOP:
        return QStringLiteral("링크가 너무 여러 번 이어집니다");
    case EIO:
        return QStringLiteral("디스크를 읽거나 쓰는 중에 오류가 났습니다");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("다른 프로그램이 사용하고 있습니다");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("열린 파일이 너무 많습니다");
    case EFBIG:
        return QStringLiteral("파일이 너무 큽니다");
    case ENOMEM:
        return QStringLiteral("메모리가 부족합니다");
    case EINVAL:
        return QStringLiteral("허용되지 않는 작업입니다");
    default:
        return QStringLiteral("시스템 오류가 났습니다 (오류 번호 %1)").arg(error);
    }
}

QString korean(QFileDevice::FileError kind, int error)
{
    if (error != 0)
        return korean(error);
    switch (kind) {
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
        break;
    case QFileDevice::ReadError:
        return QStringLiteral("파일을 읽는 중에 오류가 났습니다");
    case QFileDevice::WriteError:
        return QStringLiteral("파일을 쓰는 중에 오류가 났습니다");
    case QFileDevice::FatalError:
        return QStringLiteral("복구할 수 없는 오류가 났습니다");
    case QFileDevice::ResourceError:
        return QStringLiteral("디스크 공간이나 시스템 자원이 부족합니다");
    case QFileDevice::OpenError:
        return QStringLiteral("파일을 열 수 없습니다");
    case QFileDevice::AbortError:
        return QStringLiteral("작업이 중단되었습니다");
    case QFileDevice::TimeOutError:
        return QStringLiteral("시간이 초과되었습니다");
    case QFileDevice::RemoveError:
        return QStringLiteral("파일을 지울 수 없습니다");
    case QFileDevice::RenameError:
        return QStringLiteral("이름을 바꿀 수 없습니다");
    case QFileDevice::PositionError:
        return QStringLiteral("파일 위치를 옮길 수 없습니다");
    case QFileDevice::ResizeError:
        return QStringLiteral("파일 크기를 바꿀 수 없습니다");
    case QFileDevice::PermissionsError:
        return QStringLiteral("권한이 없습니다");
    case QFileDevice::CopyError:
        return QStringLiteral("파일을 복사할 수 없습니다");
    }
    return QStringLiteral("알 수 없는 오류가 났습니다");
}

} // namespace vesperon::SystemErrorText
