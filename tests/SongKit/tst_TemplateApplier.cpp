// Writing a text template into songs, in memory and into song files.
#include <SongKit/ProPresenter/Pro6DocumentBuilder.h>
#include <SongKit/Model/Slide.h>
#include <SongKit/Model/SlideGroup.h>
#include <SongKit/Model/Song.h>
#include <SongKit/Model/SongBackup.h>
#include <SongKit/Model/SongCodec.h>
#include <SongKit/Authoring/TemplateApplier.h>
#include <SongKit/Model/TextElement.h>
#include <SongKit/Model/TextTemplate.h>

#include <Support/SongFixtures.h>
#include <Support/TestFiles.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(vesperon::RVRect3D)

namespace {

const QString missingFont = u"Vesperon Missing Serif"_s;

TextStyle style(double size, const QString& font = missingFont)
{
    return test::textStyle(font, size);
}

TextElementPtr box(const QString& text, const RVRect3D& frame = {100, 100, 0, 1000, 454}, double size = 40)
{
    QList<StyledRun> runs;
    if (!text.isNull())
        runs.append(StyledRun{text, style(size)});
    return std::make_shared<TextElement>(u"T"_s, frame, VerticalAlignment::middle, 1, false, false,
                                         RVShadow{5, RVColor::black, QSizeF(2, -2)},
                                         TextElement::Stroke{2, RVColor::black}, runs);
}

// A song of one slide for each box.
SongPtr songWith(QList<TextElementPtr> boxes, const QSizeF& size = QSizeF(1920, 1080))
{
    QList<SlidePtr> slides;
    for (const TextElementPtr& element : boxes)
        slides.append(test::slideWith({element}));
    return test::songWith({test::groupWith(slides)}, size);
}

} // namespace

class TestTemplateApplier : public QObject {
    Q_OBJECT

private slots:
    void noOpChangesNothing();
    void countsBoxesWithRuns();
    void movesIntoTheBox_data();
    void movesIntoTheBox();
    void fixedSizeAndCaptions();
    void capitals();
    void shadowAndOutline();
    void emptyRunIsCountedAndDropped();
    void missingFontKeepsItsName();
    void applyAndSave();
    void aSecondRunKeepsTheStateItReplaces();
    void failedBackupLeavesTheFileAlone_data();
    void failedBackupLeavesTheFileAlone();
    void proPresenterDocumentsStayUntouched();
};

void TestTemplateApplier::noOpChangesNothing()
{
    const SongPtr song = songWith({box(u"주 사랑"_s)});
    const QByteArray before = SongCodec::encode(*song);
    QCOMPARE(TemplateApplier::apply(TextTemplate::empty(u"빈"_s), *song), 0);
    QCOMPARE(SongCodec::encode(*song), before);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"Song.vesperon"_s);
    song->write(QUrl::fromLocalFile(path));
    const QByteArray file = test::readFile(path);
    const QString backup = dir.filePath(u"backup"_s);
    const TemplateApplier::Result result = TemplateApplier::applyAndSave(
        TextTemplate::empty(u"빈"_s), {QUrl::fromLocalFile(path)}, QUrl::fromLocalFile(backup));
    QCOMPARE(result, TemplateApplier::Result{});
    QVERIFY(!QFileInfo::exists(backup));
    QCOMPARE(test::readFile(path), file);
}

void TestTemplateApplier::countsBoxesWithRuns()
{
    const TextElementPtr withoutRuns = box(QString());
    const SongPtr song = songWith({box(u"하나"_s), withoutRuns, box(u"둘"_s)});
    TextTemplate bottom = TextTemplate::empty(u"아래"_s);
    bottom.verticalAlignment = VerticalAlignment::bottom;
    QCOMPARE(TemplateApplier::apply(bottom, *song), 2);
    for (const SlidePtr& slide : song->slides()) {
        const TextElementPtr element = slide->textElements().first();
        QCOMPARE(element->verticalAlignment,
                 element == withoutRuns ? VerticalAlignment::middle : VerticalAlignment::bottom);
    }
}

void TestTemplateApplier::movesIntoTheBox_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<RVRect3D>("frame");
    QTest::addColumn<RVRect3D>("expected");
    QTest::addColumn<double>("pointSize");

    QTest::newRow("1920x1080") << QSizeF(1920, 1080) << RVRect3D{100, 100, 7, 1000, 454}
                               << RVRect3D{96, 86, 0, 1728, 908} << 80.0;
    QTest::newRow("1280x720") << QSizeF(1280, 720) << RVRect3D{100, 100, 0, 1000, 454}
                              << RVRect3D{64, 57.33333333333333, 0, 1152, 605.3333333333333}
                              << 40 * (605.3333333333333 / 454);
    // A box too flat to measure takes the template's box without growing its text.
    QTest::newRow("flat box") << QSizeF(1920, 1080) << RVRect3D{0, 0, 0, 500, 1} << RVRect3D{96, 86, 0, 1728, 908}
                              << 40.0;
}

void TestTemplateApplier::movesIntoTheBox()
{
    QFETCH(QSizeF, size);
    QFETCH(RVRect3D, frame);
    QFETCH(RVRect3D, expected);
    QFETCH(double, pointSize);

    const TextElementPtr element = box(u"주 하나님"_s, frame);
    const SongPtr song = songWith({element}, size);
    QCOMPARE(TemplateApplier::apply(test::standardBoxTemplate(), *song), 1);
    QVERIFY(element->frame == expected);
    QCOMPARE(element->runs.first().style.pointSize, pointSize);

    // Placed by hand: the frame stays and the text keeps its size.
    const TextElementPtr placed = box(u"주 하나님"_s, frame);
    placed->setPlacedByHand(true);
    TemplateApplier::apply(test::standardBoxTemplate(), *songWith({placed}, size));
    QVERIFY(placed->frame == frame);
    QCOMPARE(placed->runs.first().style.pointSize, 40.0);
}

void TestTemplateApplier::fixedSizeAndCaptions()
{
    TextTemplate t = test::standardBoxTemplate();
    t.fontSize = 60;
    const TextElementPtr lyric = box(u"가사"_s);
    const TextElementPtr caption = box(u"자막"_s, RVRect3D{0, 900, 0, 1920, 180});
    caption->captionScale = 0.5;
    QCOMPARE(TemplateApplier::apply(t, *songWith({lyric, caption})), 2);
    QVERIFY(lyric->frame == (RVRect3D{96, 86, 0, 1728, 908}));
    QCOMPARE(lyric->runs.first().style.pointSize, 60.0);
    QVERIFY(caption->frame == (RVRect3D{0, 900, 0, 1920, 180}));
    QCOMPARE(caption->runs.first().style.pointSize, 30.0);
}

void TestTemplateApplier::capitals()
{
    TextTemplate caps = TextTemplate::empty(u"대문자"_s);
    caps.allCaps = true;
    const TextElementPtr element = box(u"Amazing grace"_s);
    element->useAllCaps = true;
    TemplateApplier::apply(caps, *songWith({element}));
    QCOMPARE(element->plainText(), u"AMAZING GRACE"_s);
    QVERIFY(!element->useAllCaps);

    caps.allCaps = false;
    const TextElementPtr shown = box(u"Amazing grace"_s);
    shown->useAllCaps = true;
    TemplateApplier::apply(caps, *songWith({shown}));
    QVERIFY(shown->useAllCaps);
    QCOMPARE(shown->plainText(), u"Amazing grace"_s);
}

void TestTemplateApplier::shadowAndOutline()
{
    TextTemplate t = TextTemplate::empty(u"그림자"_s);
    t.shadow = TextTemplate::ShadowStyle{false, 0, RVColor::black, 0, 0};
    const TextElementPtr a = box(u"a"_s);
    const TextElementPtr b = box(u"b"_s);
    TemplateApplier::apply(t, *songWith({a, b}));
    QVERIFY(!a->shadow && !b->shadow);
    QVERIFY(a->stroke && b->stroke); // outline unset: left alone

    t.shadow = TextTemplate::ShadowStyle{true, 30, RVColor{0, 0, 0, 0.5}, 3, -3};
    t.stroke = TextTemplate::StrokeStyle{true, 4, RVColor{1, 0, 0, 1}};
    TemplateApplier::apply(t, *songWith({a}));
    QCOMPARE(a->shadow, std::optional<RVShadow>(RVShadow{30, RVColor{0, 0, 0, 0.5}, QSizeF(3, -3)}));
    QCOMPARE(a->stroke, std::optional<TextElement::Stroke>(TextElement::Stroke{4, RVColor{1, 0, 0, 1}}));

    t.stroke = TextTemplate::StrokeStyle{false, 4, RVColor::black};
    TemplateApplier::apply(t, *songWith({a}));
    QVERIFY(!a->stroke);
}

void TestTemplateApplier::emptyRunIsCountedAndDropped()
{
    const TextElementPtr element = box(u""_s);
    TextTemplate t = TextTemplate::empty(u"색"_s);
    t.textColor = RVColor{1, 0, 0, 1};
    QCOMPARE(TemplateApplier::apply(t, *songWith({element})), 1);
    QVERIFY(element->runs.isEmpty());
}

void TestTemplateApplier::missingFontKeepsItsName()
{
    // The song names a font this computer lacks: restyling must not rename it
    // to the stand-in the machine draws with, or the song loses its font.
    const TextElementPtr element = box(u"주 사랑"_s);
    TextTemplate t = TextTemplate::empty(u"색"_s);
    t.textColor = RVColor{1, 1, 0, 1};
    TemplateApplier::apply(t, *songWith({element}));
    QCOMPARE(element->runs.first().style.fontName, missingFont);
    QCOMPARE(element->runs.first().style.color, (RVColor{1, 1, 0, 1}));

    // An installed template font does replace it.
    t.fontName = u"Noto Sans CJK KR"_s;
    TemplateApplier::apply(t, *songWith({element}));
    QCOMPARE(element->runs.first().style.fontName, u"Noto Sans CJK KR"_s);
}

void TestTemplateApplier::applyAndSave()
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(u"Broken.vesperon"_s);
    QVERIFY(test::writeFile(broken, "{not json"));
    const QString untouched = dir.filePath(u"Blank.vesperon"_s);
    songWith({box(QString())})->write(QUrl::fromLocalFile(untouched));
    const QByteArray untouchedBytes = test::readFile(untouched);
    const QString changing = dir.filePath(u"Hymn.vesperon"_s);
    songWith({box(u"주 사랑"_s), box(u"은혜"_s)})->write(QUrl::fromLocalFile(changing));
    const QByteArray original = test::readFile(changing);
    const QString missing = dir.filePath(u"Missing.vesperon"_s);
    const QString backup = dir.filePath(u"Vesperon 백업"_s);

    const TemplateApplier::Result result =
        TemplateApplier::applyAndSave(test::standardBoxTemplate(),
                                      {QUrl::fromLocalFile(broken), QUrl::fromLocalFile(untouched),
                                       QUrl::fromLocalFile(changing), QUrl::fromLocalFile(missing)},
                                      QUrl::fromLocalFile(backup));
    QCOMPARE(result.documentsChanged, 1);
    QCOMPARE(result.textElementsChanged, 2);
    QCOMPARE(result.failures.size(), 2);
    QCOMPARE(result.failures.at(0).fileName, u"Broken.vesperon"_s);
    QVERIFY(result.failures.at(0).reason.startsWith(u"Broken.vesperon: 읽을 수 없습니다 — "_s));
    QCOMPARE(result.failures.at(1).fileName, u"Missing.vesperon"_s);

    QCOMPARE(test::readFile(untouched), untouchedBytes);
    QVERIFY(!QFile::exists(QDir(backup).filePath(u"Blank.vesperon"_s)));
    QCOMPARE(test::readFile(QDir(backup).filePath(u"Hymn.vesperon"_s)), original);
    const SongPtr written = SongCodec::read(QUrl::fromLocalFile(changing));
    QVERIFY(written->slides().first()->textElements().first()->frame == (RVRect3D{96, 86, 0, 1728, 908}));
}

void TestTemplateApplier::aSecondRunKeepsTheStateItReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Hymn.vesperon"_s);
    songWith({box(u"주 사랑"_s)})->write(QUrl::fromLocalFile(path));
    const QByteArray original = test::readFile(path);
    const QUrl backup = QUrl::fromLocalFile(dir.filePath(u"backup"_s));

    const TemplateApplier::Result first =
        TemplateApplier::applyAndSave(test::standardBoxTemplate(), {QUrl::fromLocalFile(path)}, backup);
    QCOMPARE(first.documentsChanged, 1);
    QCOMPARE(first.backupsMade, 1);
    const QByteArray afterFirst = test::readFile(path);
    TextTemplate red = TextTemplate::empty(u"빨강"_s);
    red.textColor = RVColor{1, 0, 0, 1};
    const TemplateApplier::Result second = TemplateApplier::applyAndSave(red, {QUrl::fromLocalFile(path)}, backup);
    QCOMPARE(second.documentsChanged, 1);
    QCOMPARE(second.backupsMade, 1);
    QCOMPARE(test::readFile(dir.filePath(u"backup/Hymn.vesperon"_s)), original); // the oldest copy
    // The state the second run replaced has a time-stamped copy of its own.
    const QStringList copies = QDir(dir.filePath(u"backup"_s)).entryList(QDir::Files, QDir::Name);
    QCOMPARE(copies.size(), 2);
    QVERIFY2(QRegularExpression(u"^Hymn \\d{4}-\\d\\d-\\d\\d \\d{6}\\.vesperon$"_s).match(copies.first()).hasMatch(),
             qPrintable(copies.first()));
    QCOMPARE(test::readFile(dir.filePath(u"backup/"_s + copies.first())), afterFirst);
    // A state that has its copy already is not copied again.
    const QByteArray afterSecond = test::readFile(path);
    QCOMPARE(TemplateApplier::applyAndSave(red, {QUrl::fromLocalFile(path)}, backup).backupsMade, 1);
    QCOMPARE(test::readFile(path), afterSecond);
    QCOMPARE(TemplateApplier::applyAndSave(red, {QUrl::fromLocalFile(path)}, backup).backupsMade, 0);
    QCOMPARE(QDir(dir.filePath(u"backup"_s)).entryList(QDir::Files).size(), 3);
}

void TestTemplateApplier::failedBackupLeavesTheFileAlone_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("backup folder is a file") << u"backup"_s << QByteArray("a file");
    // Another folder's "Hymn.vesperon" is in the backup folder, and the index
    // that would tell whose copy it is cannot be read.
    QTest::newRow("damaged backup index") << u"backup/.vesperon-backups.json"_s << QByteArray("{\"files\":[");
}

void TestTemplateApplier::failedBackupLeavesTheFileAlone()
{
    QFETCH(QString, blocker);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Hymn.vesperon"_s);
    songWith({box(u"주 사랑"_s)})->write(QUrl::fromLocalFile(path));
    const QByteArray original = test::readFile(path);
    const QString backup = dir.filePath(u"backup"_s);
    QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(blocker)).absolutePath()));
    QVERIFY(test::writeFile(dir.filePath(blocker), bytes));
    if (QFileInfo(backup).isDir())
        QVERIFY(test::writeFile(QDir(backup).filePath(u"Hymn.vesperon"_s), "another song"));

    const TemplateApplier::Result result = TemplateApplier::applyAndSave(
        test::standardBoxTemplate(), {QUrl::fromLocalFile(path)}, QUrl::fromLocalFile(backup));
    QCOMPARE(result.documentsChanged, 0);
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.first().fileName, u"Hymn.vesperon"_s);
    QCOMPARE(test::readFile(path), original);
    QCOMPARE(test::readFile(dir.filePath(blocker)), bytes);
}

void TestTemplateApplier::proPresenterDocumentsStayUntouched()
{
    QTemporaryDir dir;
    const auto makeDocument = [&](const QString& name) {
        const QString path = dir.filePath(name);
        Pro6DocumentBuilder::makeDocument(
            u"Hymn"_s, std::nullopt, {{u"1절"_s, {{u"주 사랑"_s}, {u"은혜"_s}}}}, QSizeF(1920, 1080),
            {u"Noto Sans CJK KR"_s, 60, RVColor{1, 1, 1, 1}, TextTemplate::Alignment::center, false},
            {0.05, 0.08, VerticalAlignment::middle})
            ->write(QUrl::fromLocalFile(path));
        return path;
    };
    const QString document = makeDocument(u"Hymn.pro6"_s);
    const QByteArray documentBytes = test::readFile(document);
    // A native file of that name already sits beside this one: another song, or edits of its own.
    const QString crowded = makeDocument(u"Psalm.pro6"_s);
    const QByteArray crowdedBytes = test::readFile(crowded);
    const QString beside = dir.filePath(u"Psalm.vesperon"_s);
    songWith({box(u"다른 곡"_s)})->write(QUrl::fromLocalFile(beside));
    const QByteArray besideBytes = test::readFile(beside);
    const QString backup = dir.filePath(u"backup"_s);

    const TemplateApplier::Result result = TemplateApplier::applyAndSave(
        test::standardBoxTemplate(), {QUrl::fromLocalFile(document), QUrl::fromLocalFile(crowded)},
        QUrl::fromLocalFile(backup));
    QCOMPARE(result.failures,
             QList<TemplateApplier::Failure>({{u"Psalm.pro6"_s, u"같은 이름의 Vesperon 파일이 이미 있어 건너뜀"_s}}));
    QCOMPARE(result.documentsChanged, 1);
    QCOMPARE(result.textElementsChanged, 2);
    QCOMPARE(result.backupsMade, 1);
    QCOMPARE(test::readFile(document), documentBytes);
    QCOMPARE(test::readFile(crowded), crowdedBytes);
    QCOMPARE(test::readFile(beside), besideBytes);
    QCOMPARE(QDir(backup).entryList(QDir::Files), QStringList{u"Hymn.pro6"_s});
    QCOMPARE(test::readFile(QDir(backup).filePath(u"Hymn.pro6"_s)), documentBytes);
    QVERIFY(!QFile::exists(dir.filePath(u"Psalm 2.vesperon"_s)));
    const SongPtr restyled = SongCodec::read(QUrl::fromLocalFile(dir.filePath(u"Hymn.vesperon"_s)));
    QCOMPARE(restyled->slides().size(), 2);
    QVERIFY(restyled->slides().first()->textElements().first()->frame == (RVRect3D{96, 86, 0, 1728, 908}));

    // The native file beside a skipped document is restyled when it is a target itself.
    const TemplateApplier::Result both = TemplateApplier::applyAndSave(
        test::standardBoxTemplate(), {QUrl::fromLocalFile(crowded), QUrl::fromLocalFile(beside)},
        QUrl::fromLocalFile(backup));
    QCOMPARE(both.failures,
             QList<TemplateApplier::Failure>({{u"Psalm.pro6"_s, u"같은 이름의 Vesperon 파일이 이미 있어 건너뜀"_s}}));
    QCOMPARE(both.documentsChanged, 1);
    QCOMPARE(test::readFile(crowded), crowdedBytes);
    QVERIFY(test::readFile(beside) != besideBytes);
    QCOMPARE(test::readFile(QDir(backup).filePath(u"Psalm.vesperon"_s)), besideBytes);
}

QTEST_MAIN(TestTemplateApplier)
#include "tst_TemplateApplier.moc"
