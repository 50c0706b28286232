/*
 * Cuts RTF documents out of a file's raw bytes by searching for their opening and counting braces
 * up to the matching one.
 */
#include "Pro7Rtf.h"

#include <QFile>

namespace vesperon::test {

QList<QByteArray> pro7RtfChunks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    QList<QByteArray> chunks;
    for (qsizetype start = data.indexOf("{\\rtf1"); start >= 0; start = data.indexOf("{\\rtf1", start + 1)) {
        int depth = 0;
        for (qsizetype i = start; i < data.size(); ++i) {
            if (data[i] == '\\') {
                // An escaped brace is text, not structure: skipping the byte after a backslash
                // keeps \} from lowering the depth. A document that never closes adds no chunk.
                ++i;
            } else if (data[i] == '{') {
                ++depth;
            } else if (data[i] == '}' && --depth == 0) {
                chunks.append(data.mid(start, i - start + 1));
                break;
            }
        }
    }
    return chunks;
}

} // namespace vesperon::test
