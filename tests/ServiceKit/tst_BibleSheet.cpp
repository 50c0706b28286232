// The Bible sheet's rules on a small Bible made here: the status line, clicks
// and Shift-clicks rewriting the text, saving into the library under free
// names, showing at once and the day-old clean-up of that folder.
#include <ServiceKit/Bible/BibleSheet.h>

#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/TextElement.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

namespace {

// John 1-4 (chapter 3 with 36 verses, chapter 4 with 5), Romans 8 with the
// merged entry 15 (for 15-16), and 23 psalms of 6 verses.
std::shared_ptr<const Bible> fixture()
{
    // Builds a chapter as JSON from verse numbers: {14, 15} gives [[14,"말씀 14"],[15,"말씀 15"]]. A
    // size above 1 means an entry already follows the opening bracket, so a comma is due.
    const auto chapter = [](QList<int> numbers) {
        QByteArray out = "[";
        for (int n : numbers)
            out += (out.size() > 1 ? ",[" : "[") + QByteArray::number(n) + ",\"말씀 " + QByteArray::number(n) + "\"]";
        return out + "]";
    };
    const auto range = [](int last) {
        QList<int> numbers;
        for (int n = 1; n <= last; ++n)
            numbers.append(n);
        return numbers;
    };
    QByteArray psalms;
    for (int c = 1; c <= 23; ++c)
        psalms += (c > 1 ? "," : "") + chapter(range(6));
    QByteArray romans;
    // Chapters carry no number of their own, only their place in the array, so seven one-verse
    // chapters must come before Romans 8.
    for (int c = 1; c <= 7; ++c)
        romans += chapter({1}) + ",";
    // There is no entry 16, which is what makes 15 stand for 15-16.
    romans += chapter({14, 15, 17, 28});
    const QByteArray text = "{\"name\":\"개역한글\",\"attribution\":\"대한성서공회\",\"books\":["
                            "{\"id\":\"JHN\",\"chapters\":[" +
                            chapter({1}) + "," + chapter({1}) + "," + chapter(range(36)) + "," + chapter(range(5)) +
                            "]},{\"id\":\"ROM\",\"chapters\":[" + romans + "]},{\"id\":\"PSA\",\"chapters\":[" +
                            psalms + "]}]}";
    // Goes through the real decoder, so the fixture has to stay a text that it accepts.
    return std::make_shared<const Bible>(Bible::decode(text));
}

// The sheet asks for its Bible and load error through callbacks. The lambda holds a share of the
// Bible, so the text lives at least as long as the sheet; a null one plays the text that has not
// loaded yet.
BibleSheet sheetWith(std::shared_ptr<const Bible> bible, const QString& typed = QString())
{
    BibleSheet sheet;
    sheet.bible = [bible] { return bible; };
    sheet.loadError = [] { return std::optional<QString>(); };
    sheet.typed = typed;
    return sheet;
}

// Finds a verse by a key such as 3:18 among those the sheet lists at the moment, so the sheet must
// already show its chapter. With no verse to return, a miss ends the whole test run.
Bible::Verse verseOf(const BibleSheet& sheet, const QString& key)
{
    for (const Bible::Verse& verse : sheet.chapterVerses()) {
        if (BibleSheet::verseKey(verse) == key)
            return verse;
    }
    qFatal("no verse %s in the list", qPrintable(key));
}

void touch(const QString& path, const QDateTime& modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Flushed before the time is set: a byte written out later, on closing, would move the
    // modification time to the present.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class tst_BibleSheet : public QObject {
    Q_OBJECT

private slots:
    // The time in a go-live file's name never reaches the title the operator sees.
    void goLiveTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("passage with its time")
            << u"/x/요한복음 3장 16-18절 1797377052.pro6"_s << u"요한복음 3장 16-18절"_s;
        QTest::newRow("whole chapter") << u"/x/시편 23장 1700000000.pro6"_s << u"시편 23장"_s;
        QTest::newRow("no time") << u"/x/요한복음 3장 16절.pro6"_s << u"요한복음 3장 16절"_s;
        // The last word is dropped only when it is a number, so a1 stays.
        QTest::newRow("last word not a number") << u"/x/시편 23편 a1.pro6"_s << u"시편 23편 a1"_s;
        // With a single word nothing would be left as a title, so the number itself is kept.
        QTest::newRow("a number alone") << u"/x/1797377052.pro6"_s << u"1797377052"_s;
    }
    void goLiveTitle()
    {
        QFETCH(QString, path);
        QTEST(BibleSheet::goLiveTitle(path), "title");
    }

    void goLiveFileKeepsItsTimeOnlyInTheName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BibleSheet sheet = sheetWith(fixture(), u"요 3:16-18"_s);
        QCOMPARE(sheet.passageVerses().size(), 3);
        QString written;
        // A fixed time makes the suffix of the file name known beforehand.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1797377052, QTimeZone::utc());
        QCOMPARE(sheet.goLive(dir.path(), {}, now, std::nullopt, &written), BibleSheet::Outcome::written);
        QVERIFY(QFileInfo(written).completeBaseName().endsWith(u" 1797377052"_s));
        QVERIFY(!BibleSheet::goLiveTitle(written).contains(u"1797377052"_s));
        QCOMPARE(BibleSheet::goLiveTitle(written), sheet.reference()->fileBaseName());
    }

    void statusLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("canCreate");
        const QString hint = u"왼쪽에서 책을 고르거나 구절을 입력하세요 · 절 클릭은 선택, Shift-클릭은 범위"_s;
        QTest::newRow("empty") << QString() << hint << false << false;
        QTest::newRow("spaces only") << u"  \t "_s << hint << false << false;
        // Text that is not understood sets no warning, unlike a well-formed reference that finds
        // no verses, such as John 99 below.
        QTest::newRow("not a reference") << u"요한"_s << u"구절을 알아보지 못했습니다"_s << false << false;
        QTest::newRow("range") << u"요 3:16-18"_s << u"개역한글 요한복음 3:16-18 · 3절 · 슬라이드 3장"_s << false
                               << true;
        // Verses 14 to 17 are held in three entries, 14, 15 and 17; verses and slides are counted
        // by entry.
        QTest::newRow("merged entry counts once")
            << u"롬 8:14-17"_s << u"개역한글 로마서 8:14-17 · 3절 · 슬라이드 3장"_s << false << true;
        QTest::newRow("past the end") << u"요 99"_s << u"요한복음 99 — 그런 구절이 없습니다"_s << true << false;
        // A typed range that ends before it starts is refused, not turned round; Shift-clicks, by
        // contrast, put the two ends in order.
        QTest::newRow("backwards colon range") << u"요 3:16-2:1"_s << u"구절을 알아보지 못했습니다"_s << false << false;
        QTest::newRow("backwards colon range in one chapter")
            << u"요 3:18-3:16"_s << u"구절을 알아보지 못했습니다"_s << false << false;
        QTest::newRow("backwards verse range") << u"요 3:18-16"_s << u"구절을 알아보지 못했습니다"_s << false << false;
    }

    void statusLine()
    {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        QFETCH(bool, warning);
        QFETCH(bool, canCreate);
        const BibleSheet sheet = sheetWith(fixture(), typed);
        QCOMPARE(sheet.statusText(), status);
        QCOMPARE(sheet.statusIsWarning(), warning);
        QCOMPARE(sheet.canCreate(), canCreate);
    }

    void beforeTheTextHasLoaded()
    {
        BibleSheet sheet = sheetWith(nullptr, u"요 3:16"_s);
        QCOMPARE(sheet.statusText(), u"성경 데이터를 읽는 중입니다"_s);
        QVERIFY(sheet.statusIsWarning());
        QVERIFY(!sheet.canCreate());
        QCOMPARE(sheet.chapterCount(), 0);
        QVERIFY(sheet.chapterVerses().isEmpty());
        // The callback is swapped on the same sheet, so the status has to ask for the error
        // afresh; the error then takes the place of the loading message.
        sheet.loadError = [] { return std::optional<QString>(u"성경 데이터가 앱에 들어 있지 않습니다"_s); };
        QCOMPARE(sheet.statusText(), u"성경 데이터가 앱에 들어 있지 않습니다"_s);
    }

    void aFreshSheetBrowsesJohnOne()
    {
        const BibleSheet sheet = sheetWith(fixture());
        QCOMPARE(sheet.currentBook().name, u"요한복음"_s);
        QCOMPARE(sheet.chapterCount(), 4);
        // John 1 has a single verse in the fixture.
        QCOMPARE(sheet.chapterVerses().size(), 1);
        QCOMPARE(sheet.chapterVerses()[0].chapter, 1);
    }

    void clicksRewriteTheText()
    {
        BibleSheet sheet = sheetWith(fixture());
        sheet.selectBook(*BibleBook::named(u"시편"_s));
        QCOMPARE(sheet.typed, u"시 1"_s);
        sheet.selectChapter(23);
        QCOMPARE(sheet.typed, u"시 23"_s);
        // A reference to a whole chapter does not mark its verses as selected.
        QVERIFY(!sheet.isSelected(verseOf(sheet, u"23:4"_s)));
        // Shift with no verse chosen yet has no start to extend from, so it acts as a plain click.
        sheet.selectVerse(verseOf(sheet, u"23:4"_s), true);
        QCOMPARE(sheet.typed, u"시 23:4"_s);

        // Typing never changes the browsed book; clearing the text returns to it.
        sheet.typed = u"요 3:16"_s;
        QCOMPARE(sheet.currentBook().name, u"요한복음"_s);
        sheet.selectVerse(verseOf(sheet, u"3:18"_s), true);
        QCOMPARE(sheet.typed, u"요 3:16-18"_s);
        QVERIFY(sheet.isSelected(verseOf(sheet, u"3:17"_s)));
        QVERIFY(!sheet.isSelected(verseOf(sheet, u"3:19"_s)));
        // A Shift-click before the start moves the start and keeps the end: 16-18 becomes 10-18.
        sheet.selectVerse(verseOf(sheet, u"3:10"_s), true);
        QCOMPARE(sheet.typed, u"요 3:10-18"_s);
        sheet.selectVerse(verseOf(sheet, u"3:5"_s), false);
        QCOMPARE(sheet.typed, u"요 3:5"_s);
        // Shift on the verse already chosen still writes a range, 5-5.
        sheet.selectVerse(verseOf(sheet, u"3:5"_s), true);
        QCOMPARE(sheet.typed, u"요 3:5-5"_s);

        sheet.typed = u"요 3:16-4:2"_s;
        // A range over two chapters lists both in full, 41 verses, not just those within the
        // range.
        QCOMPARE(sheet.chapterVerses().size(), 36 + 5);
        sheet.selectVerse(verseOf(sheet, u"4:3"_s), true);
        QCOMPARE(sheet.typed, u"요 3:16-4:3"_s);
        // 3:20 lies after the start, so the end is pulled back to it; with both ends in one
        // chapter the short form returns.
        sheet.selectVerse(verseOf(sheet, u"3:20"_s), true);
        QCOMPARE(sheet.typed, u"요 3:16-20"_s);

        sheet.typed.clear();
        // Psalms is still the browsed book from the first click. Its chapter is back at 1, though
        // 23 was clicked before.
        QCOMPARE(sheet.currentBook().name, u"시편"_s);
        QCOMPARE(sheet.chapterVerses().value(0).chapter, 1);
    }

    void shiftClicksOnAMergedEntry()
    {
        BibleSheet sheet = sheetWith(fixture(), u"롬 8:14"_s);
        // As the end of a range the merged entry counts with its last verse, 16; as the start,
        // below, with its first, 15.
        sheet.selectVerse(verseOf(sheet, u"8:15"_s), true);
        QCOMPARE(sheet.typed, u"롬 8:14-16"_s);
        sheet.typed = u"롬 8:17"_s;
        sheet.selectVerse(verseOf(sheet, u"8:15"_s), true);
        QCOMPARE(sheet.typed, u"롬 8:15-17"_s);
    }

    void savesUnderFreeNames()
    {
        QTemporaryDir library;
        BibleSheet sheet = sheetWith(fixture(), u"요 3:16-18"_s);
        QString first, second;
        QCOMPARE(sheet.saveToLibrary(library.path(), {}, &first), BibleSheet::Outcome::written);
        QCOMPARE(sheet.saveToLibrary(library.path(), {}, &second), BibleSheet::Outcome::written);
        QCOMPARE(QFileInfo(first).fileName(), u"요한복음 3장 16-18절.vesperon"_s);
        // The first name is taken, so the second file gets a 2 after it instead of overwriting.
        QCOMPARE(QFileInfo(second).fileName(), u"요한복음 3장 16-18절 2.vesperon"_s);
        const SongPtr saved = SongCodec::read(QUrl::fromLocalFile(second));
        QCOMPARE(saved->category, u"성경"_s);
        QCOMPARE(saved->groups.value(0)->slides.size(), 3);
        QCOMPARE(sheet.errorMessage, std::nullopt);

        sheet.typed = u"요한"_s;
        // Text that gives no passage is neither written nor reported as a failure; the folder
        // still holds the two files.
        QCOMPARE(sheet.saveToLibrary(library.path(), {}, &first), BibleSheet::Outcome::nothing);
        QCOMPARE(QDir(library.path()).entryList(QDir::Files).size(), 2);
    }

    void aFailedWriteLeavesAMessage()
    {
        QTemporaryDir dir;
        BibleSheet sheet = sheetWith(fixture(), u"요 3:16"_s);
        const QString missing = dir.filePath(u"없는 폴더/아래"_s);
        // A plain file where a parent folder should be makes the write fail whatever the user's
        // rights, which a read-only folder would not do for root.
        QFile blocker(dir.filePath(u"없는 폴더"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(sheet.saveToLibrary(missing, {}, nullptr), BibleSheet::Outcome::failed);
        QVERIFY(sheet.errorMessage && sheet.errorMessage->startsWith(u"저장하지 못했습니다: "_s));
        // Longer than the prefix alone, so a reason must follow it.
        QVERIFY(sheet.errorMessage->size() > u"저장하지 못했습니다: "_s.size());
        QCOMPARE(sheet.goLive(missing, {}, QDateTime::currentDateTimeUtc(), std::nullopt, nullptr),
                 BibleSheet::Outcome::failed);
        QVERIFY(sheet.errorMessage->startsWith(u"띄우지 못했습니다: "_s));
    }

    void templatesRestyleAndADeletedOneIsIgnored()
    {
        BibleSheet sheet = sheetWith(fixture(), u"요 3:16"_s);
        TextTemplate large = TextTemplate::empty(u"큰 글씨"_s);
        large.fontSize = 100;
        sheet.templateID = large.id;
        const auto pointSize = [](const SongPtr& song) {
            return song->groups[0]->slides[0]->textElements()[0]->style().pointSize;
        };
        QCOMPARE(pointSize(sheet.makePassageSong({large})), 100.0);
        // The template ID is still set but the list lacks it, so the size falls back to 84.
        QCOMPARE(pointSize(sheet.makePassageSong({})), 84.0);
        sheet.showsReference = false;
        QCOMPARE(sheet.makePassageSong({})->groups[0]->slides[0]->textElements().size(), 1);
    }

    void showingAtOnceCleansOnlyDayOldPassages()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A minute past a full day of 86400 seconds. goLive() gets the same now, so the age does
        // not depend on how long the test takes.
        const QDateTime old = now.addSecs(-86400 - 60);
        touch(folder + u"/old.vesperon"_s, old);
        touch(folder + u"/.hidden old.vesperon"_s, old);
        touch(folder + u"/young.vesperon"_s, now.addSecs(-3600));
        // As old as the files that go, but passed to goLive() below as the one in use, so it must
        // stay.
        touch(folder + u"/open.vesperon"_s, old);
        touch(folder + u"/notes.txt"_s, old);
        QVERIFY(QDir(folder).mkdir(u"old folder.vesperon"_s));
        // The link carries the extension and points to an old file, yet has to survive, as does
        // the file behind it.
        QVERIFY(QFile::link(folder + u"/notes.txt"_s, folder + u"/link.vesperon"_s));

        BibleSheet sheet = sheetWith(fixture(), u"시 23"_s);
        QString written;
        QCOMPARE(sheet.goLive(folder, {}, now, folder + u"/open.vesperon"_s, &written), BibleSheet::Outcome::written);
        QCOMPARE(QFileInfo(written).fileName(),
                 u"시편 23장 "_s + QString::number(now.toSecsSinceEpoch()) + u".vesperon"_s);
        // Hidden and system entries are listed too; otherwise a leftover hidden file would go
        // unnoticed.
        QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected{QFileInfo(written).fileName(), u"link.vesperon"_s, u"notes.txt"_s,
                             u"old folder.vesperon"_s,      u"open.vesperon"_s, u"young.vesperon"_s};
        // Both lists are sorted the same way, since entryList() has its own order.
        expected.sort();
        QCOMPARE(left, expected);
    }
};

QTEST_GUILESS_MAIN(tst_BibleSheet)
#include "tst_BibleSheet.moc"
