#pragma once

// A small Bible in the shipped text's format for the sheet's tests: Genesis is
// absent, John has three chapters (the third with 36 verses), Psalms 23
// chapters of one verse each.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace vesperon::test {

inline QByteArray smallBibleText()
{
    QByteArray john3 = "[";
    for (int n = 1; n <= 36; ++n)
        john3 += (n > 1 ? ",[" : "[") + QByteArray::number(n) + ",\"요한 " + QByteArray::number(n) + "\"]";
    john3 += "]";
    QByteArray psalms;
    for (int c = 1; c <= 23; ++c)
        psalms += (c > 1 ? ",[[1,\"시 " : "[[1,\"시 ") + QByteArray::number(c) + "\"]]";
    return "{\"name\":\"개역한글\",\"attribution\":\"대한성서공회\",\"books\":[{\"id\":\"JHN\",\"chapters\":[[[1,"
           "\"태초\"]],"
           "[[1,\"둘\"]]," +
           john3 + "]},{\"id\":\"PSA\",\"chapters\":[" + psalms + "]}]}";
}

// Writes the small Bible where a resource locator over `share` finds it.
inline bool writeSmallBible(const QString& share)
{
    if (!QDir().mkpath(share + QStringLiteral("/Bible")))
        return false;
    QFile file(share + QStringLiteral("/Bible/krv.json"));
    return file.open(QIODevice::WriteOnly) && file.write(smallBibleText()) == smallBibleText().size();
}

} // namespace vesperon::test
