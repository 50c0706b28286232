#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <map>
#include <memory>

namespace vesperon {

// Turns the 8-bit text of RTF into Unicode for one code page at a time: the
// document's \ansicpg, or a font's \fcharset or \cpg. Windows-1252, the usual
// one, is decoded by table; others through the system's converters, kept open
// for the life of one reader. Unknown code pages read as Windows-1252.
// One thread at a time.
class RTFCodePage {
public:
    // The code page of an RTF font character set, or 0 for the document's own.
    static int forCharset(int charset);

    QString decode(QByteArrayView bytes, int codePage);
    // The same, appended to `text`: Windows-1252 is written straight into the
    // text's own buffer, without a string in between.
    void decodeAppending(QByteArrayView bytes, int codePage, QString& text);

private:
    QStringDecoder* decoder(int codePage);

    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

} // namespace vesperon
