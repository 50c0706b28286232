// Writing the template under edit into song files: the run over a folder of
// native, ProPresenter 6 and picture-only songs, the one-run rule, and the
// report.
#include <ServiceKit/Templates/TemplateBake.h>
#include <ServiceKit/Templates/TemplateBakeRun.h>
#include <SongKit/Model/Picture.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>

#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;
using Result = TemplateApplier::Result;

// Runs the template bake over real song files in temporary folders and compares its counts, its
// report text and the files left on disk. Small writers produce the three kinds of song, and red()
// is the template applied to them. Runs go through the shared TemplateBakeRun and finish on the
// event loop, so a test waits for the callback before it looks at results or files. Target
// selection and report wording are checked separately with plain values. The metatype declared
// here lets a Result travel through a QTest data column, and it has to stand at global scope.
Q_DECLARE_METATYPE(vesperon::TemplateApplier::Result)

namespace {

void writeNative(const QString& path, const QString& text)
{
    // One slide with one text box, so this song adds exactly one to the count of changed lyrics.
    test::songWith(
        {test::groupWith({test::slideWith({test::textBox({StyledRun{text, test::textStyle(u"Noto Sans CJK KR"_s)}},
                                                         RVRect3D{100, 100, 0, 1000, 454})})})})
        ->write(QUrl::fromLocalFile(path));
}

void writePictureOnly(const QString& path)
{
    // The picture's file does not exist, and the song needs only its address. With no text element
    // on the slide, the template has nothing to change here.
    const auto picture = std::make_shared<Picture>(u"P"_s, RVRect3D{0, 0, 0, 1920, 1080},
                                                   QUrl::fromLocalFile(u"/nowhere/bg.jpg"_s), MediaCue::Fit::fill, 1);
    test::songWith({test::groupWith({test::slideWith({SlideElement(PicturePtr(picture))})})})
        ->write(QUrl::fromLocalFile(path));
}

void writePro6(const QString& path)
{
    // One group with two slides of one lyric each, so this document adds two to the count of
    // changed lyrics.
    Pro6DocumentBuilder::makeDocument(
        u"시편"_s, std::nullopt, {{u"1절"_s, {{u"주 사랑"_s}, {u"은혜"_s}}}}, QSizeF(1920, 1080),
        {u"Noto Sans CJK KR"_s, 60, RVColor{1, 1, 1, 1}, TextTemplate::Alignment::center, false},
        {0.05, 0.08, VerticalAlignment::middle})
        ->write(QUrl::fromLocalFile(path));
}

TextTemplate red()
{
    // Colour is the one property set on top of the empty template, which makes it the thing to
    // look for in a restyled song.
    TextTemplate t = TextTemplate::empty(u"빨강"_s);
    t.textColor = RVColor{1, 0, 0, 1};
    return t;
}

// Runs the program's one run and waits for its end on the event loop.
std::optional<Result> runAndWait(const TextTemplate& t, const QList<QUrl>& files, const QUrl& backup)
{
    // No value comes back both when the start is refused and when 20 seconds pass without an end.
    // The caller has to check for it before using the result.
    std::optional<Result> outcome;
    if (!TemplateBakeRun::shared().start(t, files, backup, [&outcome](const Result& r) { outcome = r; }))
        return std::nullopt;
    if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000))
        return std::nullopt;
    return outcome;
}

} // namespace

class tst_TemplateBake : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void targets()
    {
        const QUrl open = QUrl::fromLocalFile(u"/songs/a.vesperon"_s);
        const QList<QUrl> shown{QUrl::fromLocalFile(u"/songs/b.pro6"_s), open};
        using Scope = TemplateBake::Scope;
        // With the open-document scope the shown list is ignored, even though it contains the open
        // song too, and without an open song the result is empty. The library scope passes the
        // shown list on in its order and needs no open song.
        QCOMPARE(TemplateBake::targets(Scope::openDocument, open, shown), QList<QUrl>{open});
        QCOMPARE(TemplateBake::targets(Scope::openDocument, std::nullopt, shown), QList<QUrl>{});
        QCOMPARE(TemplateBake::targets(Scope::filteredLibrary, std::nullopt, shown), shown);
        QCOMPARE(TemplateBake::buttonTitle(0), u"0개 파일에 적용"_s);
        QCOMPARE(TemplateBake::backupFolder(QUrl::fromLocalFile(u"/songs"_s)),
                 QUrl::fromLocalFile(u"/songs/Vesperon 백업"_s));
    }

    void report_data()
    {
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("expected");
        // A Result lists documents changed, lyrics changed, failures and backups made, in that
        // order. The backup line depends on the last number, not on the first: {1, 3, {}, 0}
        // changed a file but copied nothing new, so the line is left out.
        QTest::newRow("nothing changed, nothing copied")
            << Result{0, 0, {}, 0} << u"0개 파일, 0개 가사에 적용했습니다."_s;
        QTest::newRow("changed with copies")
            << Result{2, 7, {}, 2} << u"2개 파일, 7개 가사에 적용했습니다.\n원본 백업: Vesperon 백업/"_s;
        QTest::newRow("changed, every state copied before")
            << Result{1, 3, {}, 0} << u"1개 파일, 3개 가사에 적용했습니다."_s;
        // Six failures must still be counted as six while just the first three names are listed,
        // which keeps the report short for a large folder.
        QList<TemplateApplier::Failure> six;
        for (int i = 1; i <= 6; ++i)
            six.append({u"곡%1.pro6"_s.arg(i), u"이유"_s});
        QTest::newRow("six failures name three")
            << Result{0, 0, six, 0} << u"0개 파일, 0개 가사에 적용했습니다.\n실패 6개: 곡1.pro6, 곡2.pro6, 곡3.pro6"_s;
        QTest::newRow("one failure and a copy")
            << Result{1, 1, {six.first()}, 1}
            << u"1개 파일, 1개 가사에 적용했습니다.\n실패 1개: 곡1.pro6\n원본 백업: Vesperon 백업/"_s;
    }
    void report()
    {
        QFETCH(Result, result);
        QFETCH(QString, expected);
        // The full folder path goes in, and its last part with a slash comes out: "/songs/Vesperon
        // 백업" is reported as "Vesperon 백업/".
        QCOMPARE(TemplateBake::report(result, QUrl::fromLocalFile(u"/songs/Vesperon 백업"_s)), expected);
    }

    void aRunOverAFolderOfSongs()
    {
        QTemporaryDir dir;
        const QString native = dir.filePath(u"찬양.vesperon"_s);
        writeNative(native, u"주 사랑"_s);
        const QString pro = dir.filePath(u"시편.pro6"_s);
        writePro6(pro);
        // The bytes are taken before the run, so the later comparison can show that the source
        // file was not rewritten, not even with equal content in another layout.
        const QByteArray proBytes = test::readFile(pro);
        const QString pictures = dir.filePath(u"배경.vesperon"_s);
        writePictureOnly(pictures);
        const QByteArray pictureBytes = test::readFile(pictures);
        const QList<QUrl> files{QUrl::fromLocalFile(native), QUrl::fromLocalFile(pro), QUrl::fromLocalFile(pictures)};
        const QUrl backup = TemplateBake::backupFolder(QUrl::fromLocalFile(dir.path()));

        // The spy has to exist before the start, or it would miss the first of the two signals
        // counted below.
        QSignalSpy running(&TemplateBakeRun::shared(), &TemplateBakeRun::runningChanged);
        std::optional<Result> first;
        QVERIFY(TemplateBakeRun::shared().start(red(), files, backup, [&first](const Result& r) { first = r; }));
        // The work is off the GUI thread: the call returns at once, and a
        // second run, from any sheet, is refused while this one works.
        QVERIFY(!first);
        QVERIFY(TemplateBakeRun::shared().isRunning());
        // The callback of a refused start must not be called at all, so it fails the test if it
        // ever runs.
        QVERIFY(!TemplateBakeRun::shared().start(red(), files, backup, [](const Result&) { QFAIL("second run"); }));
        QVERIFY(QTest::qWaitFor([&first] { return first.has_value(); }, 20000));
        QVERIFY(!TemplateBakeRun::shared().isRunning());
        // One signal for the start and one for the end. The refused start in between must not add
        // a third.
        QCOMPARE(running.size(), 2);

        // Two of the three files change, because the picture-only song has no lyrics. The lyrics
        // add up as one from the native song and two from the ProPresenter document.
        QCOMPARE(first->documentsChanged, 2);
        QCOMPARE(first->textElementsChanged, 3);
        QCOMPARE(first->failures, QList<TemplateApplier::Failure>{});
        QCOMPARE(TemplateBake::report(*first, backup),
                 u"2개 파일, 3개 가사에 적용했습니다.\n원본 백업: Vesperon 백업/"_s);
        // The ProPresenter file stays byte for byte the same, since its restyled form goes into a
        // native file beside it, "시편.vesperon". The picture-only song is not written at all.
        QCOMPARE(test::readFile(pro), proBytes);
        QCOMPARE(test::readFile(pictures), pictureBytes);
        const QDir backups(backup.toLocalFile());
        // Both changed songs have their original in the backup folder, including the ProPresenter
        // file that was only read. The sort by name makes the order of the list certain.
        QCOMPARE(backups.entryList(QDir::Files, QDir::Name), (QStringList{u"시편.pro6"_s, u"찬양.vesperon"_s}));
        const SongPtr restyled = SongCodec::read(QUrl::fromLocalFile(dir.filePath(u"시편.vesperon"_s)));
        QCOMPARE(restyled->slides().first()->textElements().first()->runs.first().style.color, (RVColor{1, 0, 0, 1}));

        // The second run finds the ProPresenter file's native sibling and
        // leaves both; the native song is written again with the state it
        // replaces kept.
        const std::optional<Result> second = runAndWait(red(), files, backup);
        QVERIFY(second);
        QCOMPARE(second->documentsChanged, 1);
        QCOMPARE(second->failures.size(), 1);
        QCOMPARE(second->failures.first().fileName, u"시편.pro6"_s);
        QCOMPARE(second->backupsMade, 1);
        QCOMPARE(TemplateBake::report(*second, backup),
                 u"1개 파일, 1개 가사에 적용했습니다.\n실패 1개: 시편.pro6\n원본 백업: Vesperon 백업/"_s);
        // A taken name must lead to a failure and not to a numbered second copy, which would leave
        // the folder with two versions of the song.
        QVERIFY(!QFile::exists(dir.filePath(u"시편 2.vesperon"_s)));
        // Two copies from the first run and one from the second: the native song was red by then,
        // a state the first copy does not hold.
        QCOMPARE(backups.entryList(QDir::Files).size(), 3);
    }

    void onlyPictureSongsChangeNothing()
    {
        QTemporaryDir dir;
        const QString pictures = dir.filePath(u"배경.vesperon"_s);
        writePictureOnly(pictures);
        const QUrl backup = TemplateBake::backupFolder(QUrl::fromLocalFile(dir.path()));
        // A list with nothing to restyle still counts as a finished run: the callback arrives with
        // zeros instead of the start being refused.
        const std::optional<Result> result = runAndWait(red(), {QUrl::fromLocalFile(pictures)}, backup);
        QVERIFY(result);
        QCOMPARE(TemplateBake::report(*result, backup), u"0개 파일, 0개 가사에 적용했습니다."_s);
        // The list is empty both when the folder was never made and when it has no files in it, so
        // either outcome passes.
        QCOMPARE(QDir(backup.toLocalFile()).entryList(QDir::Files), QStringList{});
    }
};

QTEST_GUILESS_MAIN(tst_TemplateBake)
#include "tst_TemplateBake.moc"
