/*
 * Drives the file settings pane over a real song library and importer, with lambdas in place of
 * the file choosers and the folder opener. init() resets the settings and empties the songs
 * folder, then a test puts its files in place and builds a Pane over them. Imports finish later
 * than the call that starts them, so a test waits for the importer's finished signal before it
 * compares the status, the failure text and the files on disk.
 */
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <Support/SettingsSandbox.h>
#include <Vesperon/Library/FileSettingsView.h>
#include <Vesperon/Settings/SettingsForm.h>

#include "../Support/DeckFixtures.h"
#include "../Support/TestFiles.h"

#include <Platform/Settings/Settings.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesperon;

namespace {

// Sorted by name, so the result can be compared with a literal list; subfolders are left out.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestFileSettingsView : public QObject {
    Q_OBJECT

    vesperon::test::SettingsSandbox m_settings;

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString songs() const { return VesperonStore::songs().toLocalFile(); }

    // Members are built in declaration order: the library comes first because the importer and the
    // view are both handed it. The lyrics callback holds this, so a Pane must stay where it was
    // built. lyricsRequests is set to 0 after the view exists and so counts requests made from
    // then on.
    struct Pane {
        // The converter is a path. The tests pass one where no file exists, which the pane treats
        // as LibreOffice not being installed.
        Pane(const QString& converter)
            : importer(
                  library, [] { return VesperonStore::slideImages().toLocalFile(); }, DeckConverter(converter))
            , view(library, importer, [this] { ++lyricsRequests; })
        {
        }
        LibraryStore library{VesperonStore::songs()};
        SongImporter importer;
        FileSettingsView view;
        int lyricsRequests = 0;
    };

    // Held by pointer so that init() can swap in a fresh directory; the assignment deletes the
    // previous one with its files.
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // Qt derives its default settings and application data locations from the organization name,
    // so it is set once, ahead of the first init().
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest")); }

    void init()
    {
        m_settings.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // A song left by an earlier test would count as a name already taken, so the folder is
        // emptied and made again.
        QDir(songs()).removeRecursively();
        QVERIFY(QDir().mkpath(songs()));
    }

    // A name that starts with "gone" is put in the chosen list but never written to disk, which is
    // how a row makes a copy fail.
    void songFileCopies_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("failure");

        // Three files are chosen and b.pro is taken, so 3 - 1 = 2 are copied and the skip is
        // reported.
        QTest::newRow("one name taken") << QStringList{"a.pro6", "b.pro", "c.vesperon"} << QStringList{"b.pro"}
                                        << "2개를 라이브러리에 넣었습니다"
                                        << "이미 있는 이름은 건너뛰었습니다";
        QTest::newRow("all copied") << QStringList{"a.pro6", "b.pro"} << QStringList{}
                                    << "2개를 라이브러리에 넣었습니다" << QString();
        QTest::newRow("all taken") << QStringList{"a.pro6"} << QStringList{"a.pro6"} << "0개를 라이브러리에 넣었습니다"
                                   << "이미 있는 이름은 건너뛰었습니다";
        QTest::newRow("a copy fails") << QStringList{"a.pro6", "gone.pro6"} << QStringList{}
                                      << "1개를 라이브러리에 넣었습니다"
                                      << "1개는 복사하지 못했습니다";
        // Both reasons apply: a.pro6 is skipped and gone.pro6 cannot be read. They share one
        // failure text, the skip first and the failed copies on the next line.
        QTest::newRow("taken and failing")
            << QStringList{"a.pro6", "gone.pro6"} << QStringList{"a.pro6"} << "0개를 라이브러리에 넣었습니다"
            << "이미 있는 이름은 건너뛰었습니다\n1개는 복사하지 못했습니다";
    }

    void songFileCopies()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, existing);
        QFETCH(QString, failure);
        // The library copy says "old" and the chosen file "new", so an overwrite would show in the
        // last check.
        for (const QString& name : std::as_const(existing))
            QVERIFY(test::writeFile(songs() + "/" + name, "old"));
        QList<QUrl> urls;
        for (const QString& name : std::as_const(chosen)) {
            if (!name.startsWith("gone"))
                QVERIFY(test::writeFile(path("from/" + name), "new"));
            urls << QUrl::fromLocalFile(path("from/" + name));
        }
        Pane pane(path("no-converter"));
        // An earlier failure line goes when a later import has none.
        pane.view.chooseSongFiles = [] { return QList<QUrl>{}; };
        // An empty choice stands for a cancelled dialog and must leave the status unset.
        pane.view.importSongFiles();
        QCOMPARE(pane.view.status(), std::nullopt);

        // Attached after the cancelled import and before the real one, so the single signal
        // awaited below belongs to the latter.
        QSignalSpy finished(&pane.importer, &SongImporter::finished);
        pane.view.chooseSongFiles = [urls] { return urls; };
        pane.view.importSongFiles();
        QTRY_COMPARE(finished.size(), 1);
        // QTEST reads the expected value from the row's "status" column itself, which is why that
        // column is not fetched above.
        QTEST(pane.view.status().value_or(QString()), "status");
        QCOMPARE(pane.view.failure().value_or(QString()), failure);
        auto* failureLine = pane.view.findChild<QLabel*>("failure");
        // The pane is never shown here, so isVisible() would be false in any case. isVisibleTo()
        // tells whether the line would appear along with the pane.
        QCOMPARE(failureLine->isVisibleTo(&pane.view), !failure.isEmpty());
        QCOMPARE(SettingsForm::tone(failureLine), SettingsForm::Tone::warning);
        for (const QString& name : std::as_const(existing))
            QCOMPARE(test::readFile(songs() + "/" + name), QByteArray("old"));
    }

    // A PDF is converted even though no converter is installed, and an earlier song of the same
    // name is kept.
    void deckConversion()
    {
        QVERIFY(test::writePDF(path("Service.pdf"), 2));
        QVERIFY(test::writeFile(songs() + "/Service.vesperon", "earlier"));
        Pane pane(path("no-converter"));
        auto* choose = pane.view.findChild<QPushButton*>("chooseDeck");
        QSignalSpy finished(&pane.importer, &SongImporter::finished);
        pane.view.chooseDeck = [this] { return std::optional<QUrl>(QUrl::fromLocalFile(path("Service.pdf"))); };
        pane.view.convertDeck();
        // Compared before the event loop runs again, while the conversion is still under way; the
        // button stays disabled until it ends.
        QCOMPARE(pane.view.status(), std::optional<QString>("Service.pdf 변환 중…"));
        QVERIFY(!choose->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(pane.view.status(), std::optional<QString>("Service: 2장 가져왔습니다"));
        QVERIFY(choose->isEnabled());
        // The new song takes the free name "Service 2". It is listed first because a space sorts
        // before a full stop.
        QCOMPARE(filesIn(songs()), (QStringList{"Service 2.vesperon", "Service.vesperon"}));
        QCOMPARE(test::readFile(songs() + "/Service.vesperon"), QByteArray("earlier"));
    }

    // A .key deck needs the converter, so this import ends in a failure and leaves no status.
    void deckWithoutLibreOffice()
    {
        QVERIFY(test::writeFile(path("설교.key"), "x"));
        Pane pane(path("no-converter"));
        pane.view.show();
        auto* caption = pane.view.findChild<QLabel*>("deckCaption");
        QCOMPARE(caption->text(), QStringLiteral("LibreOffice가 설치되어 있지 않습니다. .key와 .pptx는 변환할 수 없고, "
                                                 "PDF로 내보낸 뒤 가져오면 됩니다."));
        QCOMPARE(SettingsForm::tone(caption), SettingsForm::Tone::warning);

        QSignalSpy finished(&pane.importer, &SongImporter::finished);
        pane.view.chooseDeck = [this] { return std::optional<QUrl>(QUrl::fromLocalFile(path("설교.key"))); };
        pane.view.convertDeck();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(pane.view.status(), std::nullopt);
        // Only the first line is fixed here; the text after the line break is left open.
        QVERIFY(pane.view.failure()->startsWith("설교 가져오기 실패 — LibreOffice이(가) 설치되어 있지 않습니다.\n"));

        // Installed since: the caption says so the next time the pane shows.
        QVERIFY(test::writeScript(path("no-converter"), "exit 0\n"));
        pane.view.hide();
        pane.view.show();
        QCOMPARE(SettingsForm::tone(caption), SettingsForm::Tone::secondary);
    }

    void storageRows()
    {
        // A media folder below the home folder, so that its row can be shown with "~" like the
        // others.
        QVERIFY(VesperonStore::setMediaRoot(QUrl::fromLocalFile(QDir::home().filePath("외장/미디어"))));
        Pane pane(path("no-converter"));
        QStringList revealed;
        pane.view.reveal = [&revealed](const QString& folder) { revealed << folder; };
        const QList<std::pair<QString, QUrl>> rows{{"곡", VesperonStore::songs()},
                                                   {"미디어", VesperonStore::mediaRoot()},
                                                   {"슬라이드 이미지", VesperonStore::slideImages()},
                                                   {"백업", VesperonStore::backups()}};
        // The labels and buttons are found by object names that end in the Korean row title, so a
        // changed title has to be changed here too.
        for (const auto& [title, folder] : rows) {
            auto* shown = pane.view.findChild<ElidedLabel*>("folder-" + title);
            QVERIFY2(shown, qPrintable(title));
            QVERIFY2(shown->fullText().startsWith("~/"), qPrintable(shown->fullText()));
            QCOMPARE(shown->fullText(), FileSettingsView::displayPath(folder.toLocalFile()));
            pane.view.findChild<QToolButton*>("reveal-" + title)->click();
            QCOMPARE(revealed.last(), folder.toLocalFile());
        }
        // The loop compares the label with displayPath() itself; this literal pins down what the
        // shortened text looks like.
        QCOMPARE(pane.view.findChild<ElidedLabel*>("folder-미디어")->fullText(), QStringLiteral("~/외장/미디어"));
    }

    void displayPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // The home folder alone becomes "~", without a trailing slash.
        QTest::newRow("home") << QDir::homePath() << "~";
        QTest::newRow("inside") << QDir::homePath() + "/곡"
                                << "~/곡";
        // The match must end at a folder boundary: a bare prefix test would turn this sibling of
        // the home folder into "~x/곡".
        QTest::newRow("a sibling with the same start") << QDir::homePath() + "x/곡" << QDir::homePath() + "x/곡";
        QTest::newRow("elsewhere") << "/media/usb/곡"
                                   << "/media/usb/곡";
    }

    void displayPath()
    {
        QFETCH(QString, path);
        QTEST(FileSettingsView::displayPath(path), "shown");
    }

    // The pane does not import lyrics itself; a click calls the callback given to its constructor,
    // once.
    void lyricsButtonAsksTheApplication()
    {
        Pane pane(path("no-converter"));
        pane.view.findChild<QPushButton*>("importLyrics")->click();
        QCOMPARE(pane.lyricsRequests, 1);
    }
};

QTEST_MAIN(TestFileSettingsView)
#include "tst_FileSettingsView.moc"
