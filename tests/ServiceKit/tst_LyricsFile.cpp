// Lyrics files in UTF-16 and UTF-32: what is well formed reads whole, pairs
// included; what is not (a half of a surrogate pair, a value beyond Unicode,
// a partial last unit) is refused, never read with a "?" in the gap.
#include <ServiceKit/NewSong/LyricsFile.h>
#include <ServiceKit/NewSong/NewSongSheet.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// Byte width and byte order together; file() takes both from this value.
enum class Form { utf16LE, utf16BE, utf32LE, utf32BE };

// Cuts one unit into bytes, lowest first for little endian. 0xC740 at width 2 uses shifts 0 and 8
// and gives 40 C7; big endian uses 8 and 0 and gives C7 40.
QByteArray unitBytes(quint32 unit, int width, bool little)
{
    QByteArray out;
    for (int i = 0; i < width; ++i) {
        const int shift = little ? 8 * i : 8 * (width - 1 - i);
        out.append(char((unit >> shift) & 0xFF));
    }
    return out;
}

// The units after a byte-order mark, each written in the form's width and order.
QByteArray file(Form form, const QList<quint32>& units)
{
    const bool little = form == Form::utf16LE || form == Form::utf32LE;
    const int width = form == Form::utf16LE || form == Form::utf16BE ? 2 : 4;
    // The mark tells the decoder width and order: FF FE or FE FF in UTF-16, the same padded with
    // two zero bytes in UTF-32. The units after it are written unchecked, which is how the rows
    // get malformed text into a file.
    QByteArray out = unitBytes(0xFEFF, width, little);
    for (const quint32 unit : units)
        out += unitBytes(unit, width, little);
    return out;
}

const char* name(Form form)
{
    switch (form) {
    case Form::utf16LE:
        return "UTF-16 LE";
    case Form::utf16BE:
        return "UTF-16 BE";
    case Form::utf32LE:
        return "UTF-32 LE";
    case Form::utf32BE:
        return "UTF-32 BE";
    }
    return "";
}

} // namespace

class tst_LyricsFile : public QObject {
    Q_OBJECT

private slots:
    void wideEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // No value means that the file is refused, which differs from a file that reads as empty
        // text.
        QTest::addColumn<std::optional<QString>>("text");
        // 은 U+C740, 혜 U+D61C, 🎵 U+1F3B5 = D83C DFB5.
        for (const Form form : {Form::utf16LE, Form::utf16BE}) {
            // The form's name goes in front because the loop adds the same rows for both byte
            // orders.
            const QByteArray prefix = QByteArray(name(form)) + ", ";
            QTest::newRow(prefix + "Korean") << file(form, {0xC740, 0xD61C}) << std::optional(u"은혜"_s);
            QTest::newRow(prefix + "a pair kept")
                << file(form, {0xC740, 0xD83C, 0xDFB5, u'\n'}) << std::optional(u"은🎵\n"_s);
            QTest::newRow(prefix + "a high half at the end")
                << file(form, {0xC740, 0xD83C}) << std::optional<QString>();
            QTest::newRow(prefix + "a high half before a letter")
                << file(form, {0xD83C, 0xC740}) << std::optional<QString>();
            // The last two units are a sound pair, yet the first half stands alone, and one bad
            // unit refuses the whole file.
            QTest::newRow(prefix + "two high halves")
                << file(form, {0xD83C, 0xD83C, 0xDFB5}) << std::optional<QString>();
            QTest::newRow(prefix + "a low half alone")
                << file(form, {0xC740, 0xDFB5, 0xD61C}) << std::optional<QString>();
            QTest::newRow(prefix + "a pair backwards") << file(form, {0xDFB5, 0xD83C}) << std::optional<QString>();
            // Three bytes follow the mark: one whole unit and half of another.
            QTest::newRow(prefix + "a partial last unit")
                << file(form, {0xC740}) + QByteArray(1, '\x40') << std::optional<QString>();
        }
        for (const Form form : {Form::utf32LE, Form::utf32BE}) {
            const QByteArray prefix = QByteArray(name(form)) + ", ";
            QTest::newRow(prefix + "Korean and a note")
                << file(form, {0xC740, 0x1F3B5, 0xD61C}) << std::optional(u"은🎵혜"_s);
            // U+10FFFE and U+10FFFF are noncharacters, so this is the highest value that can stand
            // for a character. In the QString it becomes the pair DBFF DFFD.
            QTest::newRow(prefix + "the last code point")
                << file(form, {u'a', 0x10FFFD}) << std::optional(u"a"_s + QString::fromUcs4(U"\U0010FFFD", 1));
            QTest::newRow(prefix + "a high half") << file(form, {0xC740, 0xD83C}) << std::optional<QString>();
            QTest::newRow(prefix + "a low half") << file(form, {0xDFB5, 0xC740}) << std::optional<QString>();
            // These two values would be a pair in UTF-16. In UTF-32 a character is one value, so
            // they must not be joined.
            QTest::newRow(prefix + "a pair written as two values")
                << file(form, {0xD83C, 0xDFB5}) << std::optional<QString>();
            QTest::newRow(prefix + "just beyond Unicode") << file(form, {0xC740, 0x110000}) << std::optional<QString>();
            // Read as a signed number this is -1, which would slip past a check for an upper limit
            // alone.
            QTest::newRow(prefix + "all bits set") << file(form, {0xFFFFFFFF}) << std::optional<QString>();
            // Two of four bytes are there. That they are zero does not make them ignorable
            // padding.
            QTest::newRow(prefix + "a partial last unit")
                << file(form, {0xC740}) + QByteArray(2, '\0') << std::optional<QString>();
        }
    }

    void wideEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, text);
        const std::optional<QString> decoded = LyricsFile::decode(bytes, false);
        QCOMPARE(decoded, text);
        // A file named .rtf that is no RTF is read the same way.
        QCOMPARE(LyricsFile::decode(bytes, true), text);
        // Converting to UTF-8 marks an unpaired half with a question mark. No row contains one of
        // its own, so finding one would mean that a half got through.
        if (decoded)
            QVERIFY(!decoded->toUtf8().contains('?'));
    }

    // The sheet shows such a file as unreadable and keeps what it had.
    void theSheetRefusesAnUnpairedHalf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The four rows differ in form and in fault: a high half before a letter, a low half at
        // the start, a low half as a UTF-32 value, and a value beyond Unicode.
        QTest::newRow("UTF-16 LE") << file(Form::utf16LE, {0xC740, 0xD83C, 0xD61C});
        QTest::newRow("UTF-16 BE") << file(Form::utf16BE, {0xDFB5, 0xD61C});
        QTest::newRow("UTF-32 LE") << file(Form::utf32LE, {0xC740, 0xDC00});
        QTest::newRow("UTF-32 BE") << file(Form::utf32BE, {0x110000});
    }

    void theSheetRefusesAnUnpairedHalf()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"주 은혜.txt"_s);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(bytes), bytes.size());
        // Closing flushes the buffered bytes, so the sheet finds the complete file when it opens
        // the path itself.
        out.close();
        // The clipboard is a pair of functions with fixed answers, so the test does not depend on
        // what the system clipboard holds.
        NewSongSheet sheet(NewSongSheet::Clipboard{[] { return std::optional<QString>(); }, [] { return quint64(1); }},
                           false);
        // Some lyrics must be there beforehand, or a failed load that cleared them would go
        // unnoticed.
        sheet.setLyrics(u"그대로"_s);
        QVERIFY(!sheet.loadTextFile(path));
        // The message names the file without its folder.
        QCOMPARE(sheet.errorMessage, std::optional(u"주 은혜.txt: 글자를 읽지 못했습니다"_s));
        QCOMPARE(sheet.lyrics(), u"그대로"_s);
        // A refused file must not leave half its effect: no title is taken from its name either.
        QVERIFY(sheet.title.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_LyricsFile)
#include "tst_LyricsFile.moc"
