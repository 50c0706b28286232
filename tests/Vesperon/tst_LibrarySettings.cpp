// The media storage tab: the location row, a real move of the media folder
// and back with the status line it leaves, the song and shelf counts with the
// songs that have no content, and opening the data folder.
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Settings/MediaMove.h>
#include <SongKit/Model/SongCodec.h>
#include <Support/SettingsSandbox.h>
#include <Support/TestFiles.h>
#include <Vesperon/Settings/LibrarySettings.h>
#include <Vesperon/Settings/SettingsForm.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vesperon;

namespace {

// The media root is asked for on each call, so the path belongs to whatever root is in force at
// that moment. Callers that need the old place after a move must keep the root themselves.
QString inMediaRoot(const QString& shelf, const QString& name)
{
    return QDir(VesperonStore::mediaRoot().toLocalFile()).filePath(shelf + QLatin1Char('/') + name);
}

// Members are built in the order they are declared: the tab holds the library, the media library
// and the move, so it comes after them and is destroyed before them. Two callbacks capture `this`,
// so a rig has to stay where it was built.
struct LibraryRig {
    LibraryRig()
    {
        // As at start-up: the media library knows its folders before it scans them.
        media.loadFolders();
        // Stands in for the system's file manager. The folder is only recorded, so a case can
        // compare exactly what would have been opened and how often.
        tab.openFolder = [this](const QUrl& folder) { opened.append(folder); };
    }
    LibraryStore library{VesperonStore::songs()};
    MediaLibrary media;
    bool live = false;
    // The callback reads `live` when the move asks, not when the rig is built, so a case can set
    // the flag any time before it clicks.
    MediaMove move{&media, [this] { return live; }};
    LibrarySettings tab{library, media, move};
    QList<QUrl> opened;

    // The name is the widget's object name. findChild returns null for a name that does not exist,
    // and this dereferences it, so a renamed label ends in a crash here rather than in a failed
    // comparison.
    QString text(const char* name) const { return tab.findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QPushButton* button(const char* name) const { return tab.findChild<QPushButton*>(QString::fromLatin1(name)); }
    // The path is taken from the tooltip, not from the label's visible text.
    QString mediaRootShown() const { return tab.findChild<QLabel*>(QStringLiteral("mediaRoot"))->toolTip(); }
};

} // namespace

// init() gives every data row cleared settings and a new data folder, so rows can move folders and
// write files without seeing each other's leftovers.
class LibrarySettingsTest : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private slots:
    // Qt derives settings and data locations from the organisation name, so it is set before the
    // first init() clears anything there.
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }
    void init();

    void songCountText_data();
    void songCountText();
    void internalLocation();
    void movingOutAndBack_data();
    void movingOutAndBack();
    void statusLine_data();
    void statusLine();
    void countsFollowTheScans();
    void openCreatesTheDataFoldersFirst();
};

void LibrarySettingsTest::init()
{
    // QTest calls init() before each data row too, not just once per function. The root is removed
    // whole and then created again, so songs and media from the row before are gone.
    m_settings.reset();
    QDir(VesperonStore::root().toLocalFile()).removeRecursively();
    QVERIFY(VesperonStore::ensureExists());
}

void LibrarySettingsTest::songCountText_data()
{
    QTest::addColumn<int>("songs");
    // The column is a plain int, so -1 stands for a count that is not known yet; songCountText()
    // below turns it into nullopt.
    QTest::addColumn<int>("empty");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << 0 << "0곡 · 내용 없음 0개";
    QTest::newRow("no grouping") << 12345 << 3 << "12345곡 · 내용 없음 3개";
    QTest::newRow("not yet counted") << 7 << -1 << "7곡 · 내용 없음 …개";
}

void LibrarySettingsTest::songCountText()
{
    QFETCH(int, songs);
    QFETCH(int, empty);
    QFETCH(QString, text);
    // A count of 0 stays a real value and prints "0개", while -1 becomes nullopt and prints "…개".
    // The two must not collapse into one another.
    QCOMPARE(LibrarySettings::songCountText(songs, empty < 0 ? std::nullopt : std::optional<int>(empty)), text);
}

void LibrarySettingsTest::internalLocation()
{
    LibraryRig rig;
    rig.tab.show();
    QCOMPARE(rig.mediaRootShown(), VesperonStore::mediaRoot().toLocalFile());
    QCOMPARE(SettingsForm::tone(rig.tab.findChild<QLabel*>(QStringLiteral("mediaRoot"))),
             SettingsForm::Tone::secondary);
    // isHidden() looks at the widget's own state, not at whether its window is on screen, so these
    // checks do not depend on what surrounds the widget.
    QVERIFY(rig.button("moveToInternal")->isHidden());
    QVERIFY(rig.tab.findChild<QWidget*>(QStringLiteral("mediaRootMissing"))->isHidden());
    QVERIFY(rig.tab.findChild<QLabel*>(QStringLiteral("moveStatus"))->isHidden());
}

void LibrarySettingsTest::movingOutAndBack_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("same file system") << QDir::tempPath();
    // Another file system, where the machine has one: every file is copied,
    // checked and only then removed.
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    // The row exists only where the device differs from that of the temporary folder. On a machine
    // without such a mount the function runs with the first row alone.
    if (shm.isValid() && shm.isReady() && shm.device() != QStorageInfo(QDir::tempPath()).device())
        QTest::newRow("another file system") << QStringLiteral("/dev/shm");
}

void LibrarySettingsTest::movingOutAndBack()
{
    QFETCH(QString, base);
    // Declared before the rig, so the rig is gone before this folder and what is left in it are
    // deleted.
    QTemporaryDir external(base + QStringLiteral("/vesperon-disk-XXXXXX"));
    QVERIFY(external.isValid());
    // Kept now, because the shown root changes with the move and the way back has to end at this
    // very path.
    const QString internalRoot = VesperonStore::mediaRoot().toLocalFile();
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("배경"), QStringLiteral("bg.mp4")), "video"));
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("음악"), QStringLiteral("hymn.mp3")), "music"));

    LibraryRig rig;
    rig.tab.show();
    // Replaces the folder dialog: each click on the change button gets the same external folder.
    rig.tab.chooseFolder = [&] { return std::optional<QUrl>(QUrl::fromLocalFile(external.path())); };
    // The spy is attached before the click, so no signal can slip past. The checks right after the
    // click run before control returns to the event loop.
    QSignalSpy finished(&rig.move, &MediaMove::finished);
    rig.button("changeMediaRoot")->click();
    // One move at a time: both move buttons wait for this one.
    QCOMPARE(rig.text("moveStatus"), MediaMove::progressText());
    QVERIFY(!rig.button("changeMediaRoot")->isEnabled());
    QVERIFY(finished.wait(30000));

    // The files do not land directly in the chosen folder but in a subfolder of this name, which
    // becomes the new root. The count of 2 is bg.mp4 and hymn.mp3, from two different shelves.
    const QString target = external.filePath(QStringLiteral("Vesperon 미디어"));
    QCOMPARE(rig.text("moveStatus"), QStringLiteral("2개를 옮겼습니다."));
    QCOMPARE(rig.mediaRootShown(), target);
    QVERIFY(!rig.button("moveToInternal")->isHidden());
    QVERIFY(rig.button("changeMediaRoot")->isEnabled());
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/배경/bg.mp4")));

    // Choosing the same folder again moves nothing, and the line goes away.
    rig.button("changeMediaRoot")->click();
    // wait() needs a signal that arrives after it is called, so even a move with nothing to do has
    // to report its end later and not inside the click.
    QVERIFY(finished.wait(30000));
    QVERIFY(rig.tab.findChild<QLabel*>(QStringLiteral("moveStatus"))->isHidden());

    rig.button("moveToInternal")->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(rig.text("moveStatus"), QStringLiteral("2개를 옮겼습니다."));
    QCOMPARE(rig.mediaRootShown(), internalRoot);
    QVERIFY(rig.button("moveToInternal")->isHidden());
    QVERIFY(QFileInfo::exists(internalRoot + QStringLiteral("/음악/hymn.mp3")));
}

void LibrarySettingsTest::statusLine_data()
{
    // "clash": a file of the same name waits at the target; "unwritable": the
    // target lies under a plain file; "live": output is on air.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("warning");
    // Two files lie on the shelf: intro.mp4 moves and clash.mp4 stays, which gives one moved, one
    // left and its name.
    QTest::newRow("partly moved") << "clash"
                                  << "1개를 옮겼고, 1개는 원래 자리에 남았습니다: clash.mp4" << false;
    QTest::newRow("failed") << "unwritable"
                            << "옮기지 못했습니다: 쓸 수 없는 위치입니다" << false;
    QTest::newRow("refused while live") << "live"
                                        << "송출 중에는 미디어 폴더를 옮길 수 없습니다. 송출을 끝낸 뒤 다시 시도하세요."
                                        << true;
}

void LibrarySettingsTest::statusLine()
{
    QFETCH(QString, situation);
    QFETCH(QString, status);
    QFETCH(bool, warning);
    QTemporaryDir external;
    // Both files are written before the rig is built, so they are in place when the media library
    // loads its folders.
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("영상"), QStringLiteral("clash.mp4")), "ours"));
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("영상"), QStringLiteral("intro.mp4")), "ours"));
    QString chosen = external.path();
    if (situation == u"clash")
        QVERIFY(test::writeFile(external.filePath(QStringLiteral("Vesperon 미디어/영상/clash.mp4")), "theirs"));
    if (situation == u"unwritable") {
        // A folder cannot be made beneath a plain file whatever the user's rights are, so this row
        // fails for root as well, where a read-only folder would not.
        QVERIFY(test::writeFile(external.filePath(QStringLiteral("plain")), "a file"));
        chosen = external.filePath(QStringLiteral("plain"));
    }

    LibraryRig rig;
    rig.live = situation == u"live";
    rig.tab.show();
    rig.tab.chooseFolder = [&] { return std::optional<QUrl>(QUrl::fromLocalFile(chosen)); };
    QSignalSpy finished(&rig.move, &MediaMove::finished);
    rig.button("changeMediaRoot")->click();
    // A refusal is already in the label when click() returns. The live row therefore does not
    // wait; the other two need the end of the move.
    if (!rig.live)
        QVERIFY(finished.wait(30000));
    QCOMPARE(rig.text("moveStatus"), status);
    QCOMPARE(SettingsForm::tone(rig.tab.findChild<QLabel*>(QStringLiteral("moveStatus"))),
             warning ? SettingsForm::Tone::warning : SettingsForm::Tone::secondary);
}

void LibrarySettingsTest::countsFollowTheScans()
{
    const QString songs = VesperonStore::songs().toLocalFile();
    // The number is the slide count: one song with three slides and two with none, hence "3곡 · 내용
    // 없음 2개" further down.
    for (const auto& [name, slides] : {std::pair{QStringLiteral("가득"), 3}, std::pair{QStringLiteral("빈 곡"), 0},
                                       std::pair{QStringLiteral("또 빈 곡"), 0}}) {
        SongPtr song = test::songOfSlides(slides);
        SongCodec::write(*song, QUrl::fromLocalFile(songs + QLatin1Char('/') + name + QStringLiteral(".vesperon")));
    }
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("이미지"), QStringLiteral("a.png")), "x"));
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("이미지"), QStringLiteral("b.jpg")), "x"));
    QVERIFY(test::writeFile(inMediaRoot(QStringLiteral("음악"), QStringLiteral("c.mp3")), "x"));

    LibraryRig rig;
    rig.tab.show();
    // Before the first scan there are no songs, and none of them is empty.
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("songCount"), QStringLiteral("0곡 · 내용 없음 0개"), 30000);
    // The songs were on disk before the rig existed, yet the count stays at 0 until this click
    // scans them.
    rig.button("rescan")->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("songCount"), QStringLiteral("3곡 · 내용 없음 2개"), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("shelfCount-image"), QStringLiteral("2개"), 30000);
    // Only the image count is waited for. The other shelves are compared at once, so the counts of
    // all shelves must arrive together.
    QCOMPARE(rig.text("shelfCount-audio"), QStringLiteral("1개"));
    QCOMPARE(rig.text("shelfCount-background"), QStringLiteral("0개"));
    QCOMPARE(rig.text("shelfCount-video"), QStringLiteral("0개"));
}

void LibrarySettingsTest::openCreatesTheDataFoldersFirst()
{
    // init() has just created these folders, so they are removed again to begin without them.
    QDir(VesperonStore::root().toLocalFile()).removeRecursively();
    LibraryRig rig;
    rig.button("openDataRoot")->click();
    // Comparing the whole list also proves that the folder was opened exactly once.
    QCOMPARE(rig.opened, QList<QUrl>{VesperonStore::root()});
    QVERIFY(QFileInfo::exists(VesperonStore::songs().toLocalFile()));
}

QTEST_MAIN(LibrarySettingsTest)
#include "tst_LibrarySettings.moc"
