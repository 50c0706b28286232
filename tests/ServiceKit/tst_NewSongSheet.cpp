// The new-song sheet's state without widgets: how lyrics get in (typed,
// pasted, filled from the clipboard on opening, loaded from files of several
// encodings, cleared), and saving the song into a songs folder.
#include <ServiceKit/NewSong/LyricsFile.h>
#include <ServiceKit/NewSong/NewSongSheet.h>

#include "../Support/FileSizeLimit.h"
#include "../Support/DefaultFace.h"
#include "../Support/SongFixtures.h"

#include <SongKit/Authoring/SongLoader.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Text/FontCatalog.h>
#include <ServiceKit/Templates/TemplateStore.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// A clipboard the test writes; the count moves with every new text, as the desktop's does.
struct FakeClipboard {
    // nullopt stands for a clipboard without text, which is a different case from text that is
    // empty or blank.
    std::optional<QString> text;
    // Starts at 1, so the first copy() makes it 2 and a test can still name an older count by
    // subtracting 1.
    quint64 changeCount = 1;

    // The count moves even when the same text, or no text, is copied: what matters is that a copy
    // took place.
    void copy(const std::optional<QString>& newText)
    {
        text = newText;
        ++changeCount;
    }
    // Both functions capture this and read the fields when they are called, so a copy() made after
    // the sheet was built is still seen. In return the FakeClipboard must outlive the sheet and
    // must not be moved, which is why the tests declare it first.
    NewSongSheet::Clipboard port()
    {
        return {[this] { return text; }, [this] { return changeCount; }};
    }
};

// Returns the path of the written file, or an empty string when the file can't be opened or is
// written short. Callers check for the empty string before they go on.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // write() may only fill QFile's buffer; the destructor closes the file on return, so the bytes
    // are out before a caller opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Every text box of the song, in slide order, as what a viewer would tell apart.
QStringList describeText(const Song& song)
{
    QStringList out;
    for (const SlidePtr& slide : song.slides()) {
        for (const TextElementPtr& element : slide->textElements()) {
            // The first arg() fills %1 and %2 together; each chained call then fills the lowest
            // marker left, so the calls must stay in the order %3 to %14. Of the shadow only its
            // presence is recorded, as 1 or 0.
            const TextStyle style = element->style();
            out.append(u"%1|%2 %3 %4,%5,%6,%7 a%8|%9,%10 %11x%12 v%13 s%14"_s.arg(element->plainText(), style.fontName)
                           .arg(style.pointSize)
                           .arg(style.color.red)
                           .arg(style.color.green)
                           .arg(style.color.blue)
                           .arg(style.color.alpha)
                           .arg(style.alignment)
                           .arg(element->frame.x)
                           .arg(element->frame.y)
                           .arg(element->frame.width)
                           .arg(element->frame.height)
                           .arg(int(element->verticalAlignment))
                           .arg(element->shadow.has_value()));
        }
    }
    return out;
}

} // namespace

// QtTest pairs each slot with the slot of the same name ending in _data: that one adds the rows,
// and the test runs once for each row.
class tst_NewSongSheet : public QObject {
    Q_OBJECT

private slots:
    // The consumed count is static and outlives every sheet. QtTest calls init() before each test
    // and each data row, so a count saved by one can't stop another from filling its sheet.
    void init() { NewSongSheet::setLastConsumedChangeCount(std::nullopt); }

    // titleBefore, text and suggested are the input; title and lyrics are what the sheet must hold
    // afterwards. The order of precedence is a typed title, then the suggested name, then the
    // first fitting line of the lyrics.
    void takeLyrics_data()
    {
        QTest::addColumn<QString>("titleBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("suggested");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lyrics");
        // A typed constant, because a row's values must match the column types exactly and a bare
        // std::nullopt is of another type than std::optional<QString>.
        const std::optional<QString> none;
        QTest::newRow("typed title kept") << u"내 제목"_s << u"가\n나"_s << none << u"내 제목"_s << u"가\n나"_s;
        QTest::newRow("typed title kept over a file name")
            << u"내 제목"_s << u"가"_s << std::optional(u"주 은혜"_s) << u"내 제목"_s << u"가"_s;
        // A title of blanks counts as no title. The trailing spaces of the first line are cut from
        // the title but stay in the lyrics.
        QTest::newRow("title of blanks replaced")
            << u" \t"_s << u"첫 줄  \n둘째"_s << none << u"첫 줄"_s << u"첫 줄  \n둘째"_s;
        QTest::newRow("file name suggested")
            << QString() << u"가\n나"_s << std::optional(u"주 은혜"_s) << u"주 은혜"_s << u"가\n나"_s;
        // An empty suggestion is treated like none, so the title falls through to the first line.
        QTest::newRow("empty suggestion, first line")
            << QString() << u"가\n나"_s << std::optional(QString()) << u"가"_s << u"가\n나"_s;
        // Empty lines are skipped in the search for a title, yet the lyrics keep them and their
        // blanks untouched.
        QTest::newRow("first non-empty line, trimmed")
            << QString() << u"\n\n \t첫 줄 \t\n둘째"_s << none << u"첫 줄"_s << u"\n\n \t첫 줄 \t\n둘째"_s;
        // Unlike an empty line, a line of spaces ends the search: it is taken as the first line
        // and trims to nothing, so the second line does not become the title.
        QTest::newRow("first line of spaces gives no title")
            << QString() << u"   \n둘째"_s << none << QString() << u"   \n둘째"_s;
        // A CR LF pair must become one line end, not two, and a lone CR becomes one as well: three
        // line ends go in and three come out.
        QTest::newRow("Windows and classic Mac line ends")
            << QString() << u"가\r\n나\r다\r\n"_s << none << u"가"_s << u"가\n나\n다\n"_s;
        // Empty text is still taken: the checks in takeLyrics() expect the revision to move and
        // the old error to go for this row too.
        QTest::newRow("nothing at all") << QString() << QString() << none << QString() << QString();
        // A title is never a section header: the first lyric line names the song.
        const auto afterHeaders = [&](const char* row, const QString& text, const QString& title) {
            // The text is also the expected lyrics: headers are passed over for the title but are
            // not removed from the lyrics.
            QTest::newRow(row) << QString() << text << none << title << text;
        };
        afterHeaders("numbered verse", u"1절\n나의 영혼아\n주를 찬양"_s, u"나의 영혼아"_s);
        afterHeaders("chorus in Korean", u"후렴\n할렐루야"_s, u"할렐루야"_s);
        afterHeaders("English verse", u"Verse 1\nAmazing grace"_s, u"Amazing grace"_s);
        afterHeaders("English chorus", u"Chorus\nHow great"_s, u"How great"_s);
        afterHeaders("bridge in Korean", u"브릿지\n주님만"_s, u"주님만"_s);
        afterHeaders("bracketed bridge", u"[Bridge]\n주님만"_s, u"주님만"_s);
        afterHeaders("pre-chorus", u"Pre-Chorus\n오 주님"_s, u"오 주님"_s);
        afterHeaders("tag", u"Tag\n영원히"_s, u"영원히"_s);
        // Skipping goes on over any mix of headers and blank lines: "(1절)" in brackets, an empty
        // line and "후렴" are passed before "  주 은혜  " is reached and trimmed.
        afterHeaders("several headers and blank lines", u"\n(1절)\n\n후렴\n  주 은혜  \n"_s, u"주 은혜"_s);
        // With nothing but headers the title stays empty; it does not fall back to the first
        // header.
        afterHeaders("headers only", u"1절\n후렴"_s, QString());
        // Guards against matching a header by its ending: the line has no verse number, so it is a
        // lyric.
        afterHeaders("a lyric line that merely ends in 절", u"모든 계절\n둘째"_s, u"모든 계절"_s);
    }
    void takeLyrics()
    {
        QFETCH(QString, titleBefore);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, suggested);
        FakeClipboard clipboard;
        NewSongSheet sheet(clipboard.port(), false);
        sheet.title = titleBefore;
        // An error left from an earlier load, put there so that the check below shows that taking
        // lyrics clears it.
        sheet.errorMessage = u"x.txt: 글자를 읽지 못했습니다"_s;
        // Read after the setup, so the check measures takeLyrics() alone. Setting both title and
        // lyrics must count as one change.
        const quint64 revision = sheet.previewRevision();
        sheet.takeLyrics(text, suggested);
        QTEST(sheet.title, "title");
        QTEST(sheet.lyrics(), "lyrics");
        QCOMPARE(sheet.errorMessage, std::nullopt);
        QCOMPARE(sheet.previewRevision(), revision + 1);
        QVERIFY(!sheet.prefilledFromClipboard());
    }

    // Without being asked to paste, the sheet fills itself only from text with at least two
    // non-blank lines that has not been saved from before. Being asked lifts both conditions, but
    // not the need for text and for an empty sheet.
    void prefillFromClipboard_data()
    {
        QTest::addColumn<QString>("lyricsBefore");
        QTest::addColumn<bool>("pastesOnOpen");
        QTest::addColumn<std::optional<QString>>("clipboard");
        // The remembered count relative to the clipboard's: none, the same, an older one.
        QTest::addColumn<QString>("consumed");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("title");
        const std::optional<QString> two = u"주 은혜\n날 보듬으시고"_s;
        const std::optional<QString> one = u"할렐루야"_s;
        QTest::newRow("two lines, new-song button") << QString() << false << two << "none" << true << u"주 은혜"_s;
        QTest::newRow("one line, new-song button") << QString() << false << one << "none" << false << QString();
        QTest::newRow("one line, asked to paste") << QString() << true << one << "none" << true << u"할렐루야"_s;
        // U+2029 counts as a line break when the lines are counted, but it is neither turned into
        // a newline nor used to cut the title, so the title is the whole text.
        QTest::newRow("lines apart by a paragraph separator")
            << QString() << false << std::optional(u"가\u2029나"_s) << "none" << true << u"가\u2029나"_s;
        // Four kinds of line break are in play here, but just one line has anything on it, so this
        // counts as a single line.
        QTest::newRow("second line only blanks")
            << QString() << false << std::optional(u"가\r\n \t\n\u2028"_s) << "none" << false << QString();
        QTest::newRow("same clipboard already made a song")
            << QString() << false << two << "same" << false << QString();
        // An explicit wish to paste wins over the remembered count.
        QTest::newRow("same clipboard, asked to paste") << QString() << true << two << "same" << true << u"주 은혜"_s;
        QTest::newRow("copied anew since") << QString() << false << two << "older" << true << u"주 은혜"_s;
        QTest::newRow("no text on the clipboard")
            << QString() << true << std::optional<QString>() << "none" << false << QString();
        // Lyrics already in the sheet are not overwritten, even when the sheet was asked to paste.
        QTest::newRow("lyrics there already") << u"내 가사"_s << true << two << "none" << false << QString();
    }
    void prefillFromClipboard()
    {
        QFETCH(QString, lyricsBefore);
        QFETCH(bool, pastesOnOpen);
        QFETCH(std::optional<QString>, clipboard);
        QFETCH(QString, consumed);
        QFETCH(bool, filled);
        FakeClipboard board;
        // copy() moves the count from 1 to 2, so "same" remembers 2 and "older" remembers 1. It
        // runs for rows without text as well.
        board.copy(clipboard);
        if (consumed == u"same")
            NewSongSheet::setLastConsumedChangeCount(board.changeCount);
        else if (consumed == u"older")
            NewSongSheet::setLastConsumedChangeCount(board.changeCount - 1);
        NewSongSheet sheet(board.port(), pastesOnOpen);
        // Sets the lyrics without touching the title, so a row that is not filled must end with an
        // empty title.
        sheet.setLyrics(lyricsBefore);
        const quint64 revision = sheet.previewRevision();
        QCOMPARE(sheet.prefillFromClipboard(), filled);
        QCOMPARE(sheet.prefilledFromClipboard(), filled);
        // The optional is read only when the sheet was filled, and rows that fill have text. None
        // of those rows holds a CR, so the text can be compared as it was copied.
        QCOMPARE(sheet.lyrics(), filled ? *clipboard : lyricsBefore);
        QTEST(sheet.title, "title");
        QCOMPARE(sheet.previewRevision(), revision + (filled ? 1 : 0));
    }

    // Lyrics filled in from the clipboard and saved are not offered again until
    // something new is copied; typed lyrics leave the remembered count alone.
    void savedClipboardNotOfferedAgain()
    {
        // The count goes 1 to 2 with the first copy; the first save remembers 2. The second copy
        // makes it 3 while a typed song is saved, which must leave 2 remembered, so the third
        // sheet sees 3 as new and fills itself.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeClipboard board;
        board.copy(u"주 은혜\n날 보듬으시고"_s);
        {
            NewSongSheet sheet(board.port(), false);
            QVERIFY(sheet.prefillFromClipboard());
            QVERIFY(sheet.save(dir.path(), {}));
        }
        QCOMPARE(NewSongSheet::lastConsumedChangeCount(), std::optional<quint64>(board.changeCount));
        {
            NewSongSheet sheet(board.port(), false);
            QVERIFY(!sheet.prefillFromClipboard());
            QVERIFY(sheet.lyrics().isEmpty());
            sheet.title = u"손으로 친 곡"_s;
            sheet.setLyrics(u"가\n나"_s);
            // Copied before the save on purpose: a save that recorded the clipboard for typed
            // lyrics would now remember 3 and fail the check below.
            board.copy(u"다른\n가사"_s);
            QVERIFY(sheet.save(dir.path(), {}));
        }
        QCOMPARE(NewSongSheet::lastConsumedChangeCount(), std::optional<quint64>(board.changeCount - 1));
        NewSongSheet sheet(board.port(), false);
        QVERIFY(sheet.prefillFromClipboard());
        QCOMPARE(sheet.lyrics(), u"다른\n가사"_s);
    }

    void pasteFromClipboard()
    {
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        // Blank text is reported as no text, just like a clipboard that holds none.
        board.copy(u" \n\t"_s);
        QVERIFY(!sheet.clipboardHasText());
        board.copy(std::nullopt);
        QVERIFY(!sheet.clipboardHasText());
        // With no text to paste the call changes nothing: the revision is still the 0 a new sheet
        // starts with.
        sheet.pasteFromClipboard();
        QCOMPARE(sheet.previewRevision(), 0u);
        board.copy(u"한 줄\r\n두 줄"_s);
        QVERIFY(sheet.clipboardHasText());
        // Pasting follows the same path as other incoming lyrics: CR LF becomes a newline and the
        // first line fills the empty title.
        sheet.pasteFromClipboard();
        QCOMPARE(sheet.lyrics(), u"한 줄\n두 줄"_s);
        QCOMPARE(sheet.title, u"한 줄"_s);
        // Pasting by hand is not the sheet filling itself.
        QVERIFY(!sheet.prefilledFromClipboard());
    }

    void clearLyrics()
    {
        FakeClipboard board;
        board.copy(u"주 은혜\n날 보듬으시고"_s);
        NewSongSheet sheet(board.port(), false);
        QVERIFY(sheet.prefillFromClipboard());
        // A random id that belongs to no template; the sheet just stores it, since templates are
        // looked up in the list handed to buildSong() or save().
        const QUuid templateID = QUuid::createUuid();
        sheet.category = u"예배"_s;
        sheet.setMaxLines(4);
        sheet.setSplitsLongSlides(false);
        sheet.setTemplateID(templateID);
        // Read after the settings, as their setters move the revision too; clearing lyrics and
        // title together must then add exactly 1.
        const quint64 revision = sheet.previewRevision();
        sheet.clearLyrics();
        QVERIFY(sheet.lyrics().isEmpty());
        QVERIFY(sheet.title.isEmpty());
        QVERIFY(!sheet.prefilledFromClipboard());
        QCOMPARE(sheet.previewRevision(), revision + 1);
        // The category and the slide settings belong to the user's choices rather than to the
        // lyrics, so they survive the clearing.
        QCOMPARE(sheet.category, u"예배"_s);
        QCOMPARE(sheet.maxLines(), 4);
        QCOMPARE(sheet.splitsLongSlides(), false);
        QCOMPARE(sheet.templateID(), std::optional(templateID));
    }

    // Only what changes the slides or their look moves the preview on, once per change.
    void previewRevision()
    {
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        sheet.title = u"제목"_s;
        sheet.category = u"분류"_s;
        sheet.setLyrics(u"가"_s);
        sheet.setLyrics(u"가"_s);
        // Title and category do not count, and setting equal lyrics a second time does not either,
        // which leaves one change.
        QCOMPARE(sheet.previewRevision(), 1u);
        // Line limits are clamped to 1 to 8: 0 becomes 1 and 99 becomes 8. Both move the revision,
        // from 1 to 3; the repeated 8 does not.
        sheet.setMaxLines(0);
        QCOMPARE(sheet.maxLines(), 1);
        sheet.setMaxLines(99);
        QCOMPARE(sheet.maxLines(), 8);
        sheet.setMaxLines(8);
        QCOMPARE(sheet.previewRevision(), 3u);
        // Turning splitting off and choosing a template add one each, from 3 to 5. Setting the
        // same id again adds nothing.
        sheet.setSplitsLongSlides(false);
        sheet.setTemplateID(QUuid::createUuid());
        sheet.setTemplateID(sheet.templateID());
        QCOMPARE(sheet.previewRevision(), 5u);
    }

    void canSave_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("title and a line") << u"제목"_s << u"가"_s << true;
        QTest::newRow("title of spaces and tabs") << u" \t "_s << u"가"_s << false;
        QTest::newRow("lyrics of blank lines") << u"제목"_s << u"\n \n\t\n"_s << false;
        // A header names a group but gives no slide text, so a song of headers alone can't be
        // saved.
        QTest::newRow("only a header") << u"제목"_s << u"후렴"_s << false;
    }
    void canSave()
    {
        QFETCH(QString, title);
        QFETCH(QString, lyrics);
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        sheet.title = title;
        sheet.setLyrics(lyrics);
        QTEST(sheet.canSave(), "canSave");
    }

    void loadTextFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        // None: the file is refused with its name in the message.
        QTest::addColumn<std::optional<QString>>("lyrics");
        // The byte 0xC0 does not occur in valid UTF-8, so the loader has to reject that reading
        // and go on to the Korean code page.
        QTest::newRow("CP949") << u"주 은혜.txt"_s << QByteArray("\xc0\xba\xc7\xfd\n\xc1\xd6\xb4\xd4")
                               << std::optional(u"은혜\n주님"_s);
        QTest::newRow("UTF-8, Windows line ends") << u"주 은혜.txt"_s << u"은혜로\r\n날 보듬으시고\r\n"_s.toUtf8()
                                                  << std::optional(u"은혜로\n날 보듬으시고\n"_s);
        QTest::newRow("UTF-8 with a byte-order mark")
            << u"주 은혜.md"_s << QByteArray("\xef\xbb\xbf") + u"은혜"_s.toUtf8() << std::optional(u"은혜"_s);
        // FF FE marks little-endian UTF-16, so the bytes 40 C7 read as U+C740, 은. The mark itself
        // must not end up in the lyrics.
        QTest::newRow("UTF-16 with a byte-order mark")
            << u"주 은혜.txt"_s << QByteArray("\xff\xfe\x40\xc7\x1c\xd6", 6) << std::optional(u"은혜"_s);
        // 0xE9 followed by a space is neither a UTF-8 sequence nor a CP949 pair, so Latin-1 is
        // what remains.
        QTest::newRow("Latin-1") << u"주 은혜.txt"_s << QByteArray("Caf\xe9 \xe0 la") << std::optional(u"Café à la"_s);
        QTest::newRow("RTF") << u"주 은혜.rtf"_s
                             << QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 \\uc0\\u51008\\u54812\\par "
                                           "line two}")
                             << std::optional(u"은혜\nline two"_s);
        // The content decides, not the extension: text that is not RTF is read as plain text under
        // an RTF name.
        QTest::newRow("RTF name, plain text") << u"주 은혜.RTF"_s << u"은혜"_s.toUtf8() << std::optional(u"은혜"_s);
        // The length is given because the bytes hold zeros; without it QByteArray would stop at
        // the first one.
        QTest::newRow("picture") << u"사진.txt"_s << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20)
                                 << std::optional<QString>();
        // The bytes are valid UTF-8, so it is the escape character 0x1B that gets the file
        // refused.
        QTest::newRow("UTF-8 with a control character")
            << u"가사.txt"_s << QByteArray("\xea\xb0\x80\x1b[0m") << std::optional<QString>();
        // One byte over the limit and otherwise plain letters, so the size is the sole reason for
        // refusal.
        QTest::newRow("too large") << u"큰 파일.txt"_s << QByteArray(LyricsFile::maximumBytes + 1, 'a')
                                   << std::optional<QString>();
    }
    void loadTextFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, lyrics);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeFile(dir, fileName, bytes);
        QVERIFY(!path.isEmpty());
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        // Lyrics that a successful load must replace and a refused one must leave alone.
        sheet.setLyrics(u"그대로"_s);
        sheet.title = QString();
        QCOMPARE(sheet.loadTextFile(path), lyrics.has_value());
        if (lyrics) {
            QCOMPARE(sheet.lyrics(), *lyrics);
            QCOMPARE(sheet.title, QFileInfo(fileName).completeBaseName());
            QCOMPARE(sheet.errorMessage, std::nullopt);
        } else {
            // The message carries the bare file name, not the path in the temporary folder.
            QCOMPARE(sheet.errorMessage, std::optional(fileName + u": 글자를 읽지 못했습니다"_s));
            QCOMPARE(sheet.lyrics(), u"그대로"_s);
            QVERIFY(sheet.title.isEmpty());
        }
    }

    void unreadableFile()
    {
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        sheet.title = u"내 제목"_s;
        // A file that can't be opened gives the same message as one that can't be decoded.
        QVERIFY(!sheet.loadTextFile(u"/nonexistent/없는 파일.txt"_s));
        QCOMPARE(sheet.errorMessage, std::optional(u"없는 파일.txt: 글자를 읽지 못했습니다"_s));
        QCOMPARE(sheet.title, u"내 제목"_s);
    }

    // The file name follows the title's rules, the song keeps its title, and a
    // full name gets " 2", " 3".
    void saveNames()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeClipboard board;
        QStringList names;
        // Each round uses a new sheet with the same title, so a free name has to be found from
        // what is already in the folder.
        for (int i = 0; i < 3; ++i) {
            NewSongSheet sheet(board.port(), false);
            // The outer blanks are trimmed, then "/" and ":" each become "-" in the file name: "주
            // 은혜 / Grace: Live" gives "주 은혜 - Grace- Live". The title inside the file keeps both
            // characters.
            sheet.title = u"  주 은혜 / Grace: Live\t"_s;
            sheet.setLyrics(u"가\n나"_s);
            const std::optional<QString> written = sheet.save(dir.path(), {});
            QVERIFY(written);
            QCOMPARE(QFileInfo(*written).absolutePath(), QDir(dir.path()).absolutePath());
            names.append(QFileInfo(*written).fileName());
            QCOMPARE(SongLoader::load(QUrl::fromLocalFile(*written))->title(), u"주 은혜 / Grace: Live"_s);
        }
        QCOMPARE(names, (QStringList{u"주 은혜 - Grace- Live.vesperon"_s, u"주 은혜 - Grace- Live 2.vesperon"_s,
                                     u"주 은혜 - Grace- Live 3.vesperon"_s}));

        NewSongSheet hidden(board.port(), false);
        // A leading dot would hide the file on Unix systems, so it is replaced in the file name
        // but kept in the title.
        hidden.title = u".bashrc"_s;
        hidden.setLyrics(u"가"_s);
        const std::optional<QString> written = hidden.save(dir.path(), {});
        QVERIFY(written);
        QCOMPARE(QFileInfo(*written).fileName(), u"-bashrc.vesperon"_s);
        QCOMPARE(SongLoader::load(QUrl::fromLocalFile(*written))->title(), u".bashrc"_s);
    }

    void saveCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::newRow("default") << u"찬양"_s << std::optional(u"찬양"_s);
        QTest::newRow("spaces around") << u"  예배 \t"_s << std::optional(u"예배"_s);
        // A blank category is stored as absent, not as an empty string.
        QTest::newRow("only spaces") << u"   "_s << std::optional<QString>();
    }
    void saveCategory()
    {
        QFETCH(QString, category);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        sheet.title = u"제목"_s;
        sheet.category = category;
        sheet.setLyrics(u"가"_s);
        const std::optional<QString> written = sheet.save(dir.path(), {});
        QVERIFY(written);
        QTEST(SongLoader::load(QUrl::fromLocalFile(*written))->category, "stored");
    }

    // The saved file reads back as the song the preview drew: same slides,
    // same text, same look; a chosen template restyles both alike, and one
    // deleted meanwhile leaves the recipe's look.
    void savedSongIsThePreviewedSong_data()
    {
        QTest::addColumn<bool>("chooses");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("recipe's look") << false << false;
        QTest::newRow("template") << true << false;
        QTest::newRow("template deleted") << true << true;
    }
    void savedSongIsThePreviewedSong()
    {
        QFETCH(bool, chooses);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TextTemplate boxed = test::standardBoxTemplate();
        // Colour and size differ from the white and 84 expected without a template, so a template
        // that was not applied would show.
        boxed.textColor = RVColor{1, 0.8, 0, 1};
        boxed.fontSize = 60;
        QList<TextTemplate> templates{boxed};
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        sheet.title = u"주 은혜"_s;
        // The headers become group names and leave the slides. The verse's three lines need two
        // slides and the chorus's two lines one, which makes the 3 slides checked below.
        sheet.setLyrics(u"1절\n가\n나\n다\n\n후렴\n라\n마"_s);
        if (chooses)
            sheet.setTemplateID(boxed.id);
        // Built while the template is still in the list, so after a deletion the preview keeps a
        // look the saved song no longer has; that is why the two are not compared in that row.
        const SongPtr previewed = sheet.buildSong(std::nullopt, templates);
        // Stands for a template deleted between preview and save: the sheet still holds its id,
        // but the lookup finds nothing.
        if (deleted)
            templates.clear();
        const std::optional<QString> written = sheet.save(dir.path(), templates);
        QVERIFY(written);
        const SongPtr saved = SongLoader::load(QUrl::fromLocalFile(*written));
        QCOMPARE(saved->authoredSize, QSizeF(1920, 1080));
        QCOMPARE(saved->groups.size(), 2);
        QCOMPARE(saved->groups.at(0)->name, u"1절"_s);
        QCOMPARE(saved->groups.at(1)->name, u"후렴"_s);
        QCOMPARE(saved->slides().size(), 3);
        const QStringList savedText = describeText(*saved);
        if (!deleted)
            QCOMPARE(savedText, describeText(*previewed));
        const TextStyle style = saved->slides().first()->textElements().first()->style();
        if (chooses && !deleted) {
            QCOMPARE(style.color, (RVColor{1, 0.8, 0, 1}));
            QCOMPARE(style.pointSize, 60.0);
        } else {
            QCOMPARE(style.fontName, FontCatalog::defaultFaceName());
            QVERIFY2(test::isBoldNotoKorean(style.fontName), qPrintable(style.fontName));
            QCOMPARE(style.pointSize, 84.0);
            QCOMPARE(style.color, (RVColor{1, 1, 1, 1}));
            const TextElementPtr box = saved->slides().first()->textElements().first();
            QVERIFY(box->shadow.has_value());
            QCOMPARE(box->verticalAlignment, VerticalAlignment::middle);
            QCOMPARE(box->frame.x, 96.0);
            // Centred on the 1920 wide slide: 96 is left free on each side, and 1920 - 2 * 96 =
            // 1728.
            QCOMPARE(box->frame.width, 1728.0);
        }
    }

    // A save that cannot write says so in Korean, keeps every input and the
    // folder as it was, and remembers nothing of the clipboard.
    // The built-in templates set no font: a song made with any of them keeps
    // the installed bold Korean face, never a face the machine lacks.
    void builtInTemplatesKeepTheDefaultFace_data()
    {
        // Rows carry an index, since builtIns() is called again in the test; the list must come in
        // the same order both times for a row's name to fit its template.
        QTest::addColumn<int>("index");
        const QList<TextTemplate> builtIns = TemplateStore::builtIns();
        for (int i = 0; i < builtIns.size(); ++i)
            QTest::newRow(builtIns.at(i).name.toUtf8().constData()) << i;
    }
    void builtInTemplatesKeepTheDefaultFace()
    {
        QFETCH(int, index);
        const QList<TextTemplate> builtIns = TemplateStore::builtIns();
        FakeClipboard board;
        NewSongSheet sheet(board.port(), false);
        sheet.title = u"주 은혜"_s;
        sheet.setLyrics(u"1절\n주 은혜 놀라워\n\n후렴\n할렐루야"_s);
        sheet.setTemplateID(builtIns.at(index).id);
        const SongPtr song = sheet.buildSong(std::nullopt, builtIns);
        // Without the check for slides, a song that came out empty would skip the loops and pass.
        QVERIFY(song && !song->slides().isEmpty());
        for (const SlidePtr& slide : song->slides()) {
            for (const TextElementPtr& element : slide->textElements()) {
                QCOMPARE(element->style().fontName, FontCatalog::defaultFaceName());
                QVERIFY2(test::isBoldNotoKorean(element->style().fontName), qPrintable(element->style().fontName));
            }
        }
    }

    void saveFailure_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder is a file") << u"file"_s;
        QTest::newRow("disk full") << u"full"_s;
    }
    void saveFailure()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString folder = dir.path();
        if (how == u"file") {
            // An ordinary file in the place of the songs folder, so nothing can be created beneath
            // it.
            folder = writeFile(dir, u"곡"_s, "not a folder");
            QVERIFY(!folder.isEmpty());
        }
        FakeClipboard board;
        board.copy(u"주 은혜\n날 보듬으시고"_s);
        NewSongSheet sheet(board.port(), false);
        // Filled from the clipboard, as a save of typed lyrics would leave the count alone anyway
        // and prove nothing.
        QVERIFY(sheet.prefillFromClipboard());
        std::optional<QString> written;
        {
            // Made only for the "full" row, and destroyed with this block, before the checks and
            // the listing of the folder.
            std::optional<test::FileSizeLimit> limit;
            if (how == u"full") {
                limit.emplace(16);
                QVERIFY(limit->isActive());
            }
            written = sheet.save(folder, {});
        }
        QCOMPARE(written, std::nullopt);
        QVERIFY2(sheet.errorMessage && sheet.errorMessage->startsWith(u"저장하지 못했습니다: "_s),
                 qPrintable(sheet.errorMessage.value_or(u"none"_s)));
        // The fixed opening must be followed by a reason.
        QVERIFY(sheet.errorMessage->size() > u"저장하지 못했습니다: "_s.size());
        QCOMPARE(sheet.title, u"주 은혜"_s);
        QCOMPARE(sheet.lyrics(), u"주 은혜\n날 보듬으시고"_s);
        // The flag stays set after a failure, so the lyrics still count as coming from the
        // clipboard at the next attempt.
        QVERIFY(sheet.prefilledFromClipboard());
        QCOMPARE(NewSongSheet::lastConsumedChangeCount(), std::nullopt);
        // Hidden and system entries are listed too, so a partly written or temporary file left
        // behind by the failed save would be found.
        QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(dir.path()).entryList(all), how == u"file" ? QStringList{u"곡"_s} : QStringList{});
    }
};

// Runs under QCoreApplication, without a GUI application. The .moc include that follows is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_NewSongSheet)
#include "tst_NewSongSheet.moc"
