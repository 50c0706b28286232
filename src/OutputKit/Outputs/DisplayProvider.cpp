/*
 * Derives from the attached displays what the rest of the program asks about them: a repeatable
 * identifier, a menu list and a default output. These functions keep no state and work from their
 * arguments alone. An identifier is one running hash carried through four text fields, so the
 * order of the fields is part of the result.
 */
#include "DisplayProvider.h"

#include <QSet>

namespace vesperon::Displays {

namespace {

constexpr quint32 kFnvOffsetBasis = 2166136261u;
constexpr quint32 kFnvPrime = 16777619u;

void hashInto(quint32& hash, const QString& part)
{
    const QByteArray bytes = part.toUtf8();
    for (const char byte : bytes) {
        // Plain char may be signed: without the cast a byte of 0x80 or more would sign-extend and
        // disturb the upper bits too.
        hash ^= static_cast<quint8>(byte);
        hash *= kFnvPrime;
    }
    // The separator: ("ab", "c") and ("a", "bc") must not hash alike.
    hash ^= 0u;
    hash *= kFnvPrime;
}

} // namespace

quint32 identifier(const QString& name, const QString& manufacturer, const QString& model, const QString& serial)
{
    quint32 hash = kFnvOffsetBasis;
    for (const QString* part : {&name, &manufacturer, &model, &serial})
        hashInto(hash, *part);
    return hash;
}

quint32 identifier(const QScreen& screen)
{
    return identifier(screen.name(), screen.manufacturer(), screen.model(), screen.serialNumber());
}

QList<AvailableScreen> available(const QList<DisplayScreen>& screens)
{
    QList<AvailableScreen> list;
    list.reserve(screens.size());
    for (const DisplayScreen& screen : screens)
        list.append({screen.id, screen.name, QSizeF(screen.frame.size())});
    return list;
}

bool isPrimaryDisplay(const QList<DisplayScreen>& screens, quint32 displayID)
{
    return !screens.isEmpty() && screens.first().id == displayID;
}

std::optional<quint32> suggestedOutputScreen(const QList<DisplayScreen>& screens, std::optional<quint32> mainDisplay)
{
    std::optional<quint32> best;
    // Starting below zero lets even an empty frame win when nothing else is there. 1920x1080 gives
    // 2073600 and beats 1280x1024 with 1310720.
    qint64 bestArea = -1;
    for (const DisplayScreen& screen : screens) {
        if (mainDisplay && screen.id == *mainDisplay)
            continue;
        const qint64 area = qint64(screen.frame.width()) * screen.frame.height();
        if (area > bestArea) {
            best = screen.id;
            bestArea = area;
        }
    }
    return best;
}

} // namespace vesperon::Displays
