// RTF as ProPresenter documents carry it: the reader, the writer on what was
// read, and the font-table scanners that work on the raw text.
#include "FuzzSupport.h"

#include <SongKit/Text/AttributedString.h>
#include <SongKit/Text/RTFCodec.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);

    const QString latin1 = QString::fromLatin1(input);
    (void)RTFCodec::fontTable(latin1);
    (void)RTFCodec::primaryFontNameRtf(latin1);
    const QSet<QString> declared = RTFCodec::declaredFontNamesRtf(latin1);
    if (!declared.isEmpty()) {
        QMap<QString, QString> renaming;
        renaming.insert(*declared.begin(), QStringLiteral("Noto Sans CJK KR"));
        (void)RTFCodec::renameFonts(latin1, renaming);
    }

    AttributedString text;
    if (!fuzz::attempt<RTFCodec::Error>([&] { text = RTFCodec::read(input); }))
        return 0;
    (void)RTFCodec::styledRuns(text);

    // What the writer makes of the text reads back as the same characters.
    // Written once, values are rounded to what RTF holds (half points,
    // twentieths, five decimals); from then on, what is written reads back
    // the same.
    const QByteArray written = RTFCodec::write(text);
    const AttributedString again = RTFCodec::read(written);
    // A carriage return (with the line feed after it, if any) is written as
    // one paragraph break, which reads as a line feed.
    QString expected = text.string();
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    fuzz::check(again.string() == expected, "written RTF reads back other text");
    fuzz::check(RTFCodec::read(RTFCodec::write(again)) == again, "written RTF reads back different");
    return 0;
}
