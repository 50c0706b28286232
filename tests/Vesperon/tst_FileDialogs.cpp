// Qt's own dialogs in Korean, and every file dialog of the application opening
// in the folder that fits what is chosen: songs and decks in the song library
// or the documents folder, pictures and media in the media folder, never the
// folder the program happened to be started from.
#include <LiveKit/LiveFixtures.h>
#include <MediaKit/MediaBin/MediaLibrary.h>
#include <MediaKit/MediaBin/VesperonStore.h>
#include <ServiceKit/Library/LibraryStore.h>
#include <ServiceKit/Settings/MediaMove.h>
#include <ServiceKit/Settings/SettingsStore.h>
#include <ServiceKit/Library/SongImporter.h>
#include <ServiceKit/Templates/TemplateStore.h>
#include <Vesperon/Control/ControlSheets.h>
#include <Vesperon/Library/FileSettingsView.h>
#include <Vesperon/Library/SongImportHooks.h>
#include <Vesperon/NewSong/NewSongView.h>
#include <Vesperon/Settings/LibrarySettings.h>
#include <Vesperon/Widgets/FileDialogs.h>
#include <Vesperon/Widgets/QtTranslations.h>
#include <Vesperon/Widgets/WidgetDefaults.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace vesperon;

// Lets the enum travel in a QVariant as a test data column. The macro has to stand at global
// scope, outside the namespaces.
Q_DECLARE_METATYPE(vesperon::FileDialogPurpose)

namespace {

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Each dialog the application opens, reached through the action that opens it.
struct Reached {
    // Requests in the order they were made; the test expects exactly one.
    QList<FileDialogRequest> requests;
    // The returned function holds a pointer to this object and may be called only while it lives.
    FileDialogs::Interceptor recorder()
    {
        return [this](const FileDialogRequest& request) {
            requests.append(request);
            // An empty list reads as a dialog closed without a choice, so the actions under test
            // have to report that nothing was chosen.
            return QList<QUrl>{};
        };
    }
};

} // namespace

// Tests the dialogs in three steps: Qt's own texts, the folder for each purpose as a real dialog
// shows it, and the purpose each action of the program asks for, recorded without showing a
// dialog.
class tst_FileDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("VesperonTest"));
        // The folders must exist, because a file dialog can't open in one that doesn't.
        QVERIFY(QDir().mkpath(documents()));
        QVERIFY(QDir().mkpath(VesperonStore::songs().toLocalFile()));
        QVERIFY(QDir().mkpath(VesperonStore::mediaRoot().toLocalFile()));
        // The program is started from somewhere else than any of them.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
    }
    // Runs after every test and row. Without it a recorder would stay in place and startFolders
    // would never see a real dialog.
    void cleanup() { FileDialogs::setInterceptor({}); }

    void qtTextsAreKorean()
    {
        const QString catalogue =
            QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_ko.qm"));
        // The catalogue comes with the Qt installation, not with the program, so its absence skips
        // the test.
        if (!QFile::exists(catalogue))
            QSKIP("Qt's Korean catalogue is not installed (Debian package qt6-translations-l10n)");
        QTranslator* translator = QtTranslations::install(*qApp);
        QVERIFY(translator);
        // The guard also runs when a check returns early, so Korean texts don't reach the tests
        // that follow. The translator is deleted only after it is removed.
        const auto remove = qScopeGuard([translator] {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        });
        QVERIFY(!translator->isEmpty());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("취소"));
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        // translate() hands back its source text when it finds no translation, so getting the
        // English text again means the catalogue lacks it or isn't in use.
        QVERIFY2(lookIn != QStringLiteral("Look in:"), qPrintable(lookIn));
        QVERIFY2(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"),
                 "the file dialog's name label is still English");
    }

    void startFolders_data()
    {
        QTest::addColumn<FileDialogPurpose>("purpose");
        QTest::addColumn<QString>("folder");
        const QString songs = VesperonStore::songs().toLocalFile();
        const QString media = VesperonStore::mediaRoot().toLocalFile();
        QTest::newRow("open a song") << FileDialogPurpose::openSong << songs;
        QTest::newRow("the song library's folder") << FileDialogPurpose::songsLocation << songs;
        // Holds only while the documents folder has no ProPresenter6 folder in it; the test that
        // creates one removes it again.
        QTest::newRow("import songs") << FileDialogPurpose::importSongs << documents();
        QTest::newRow("import a deck") << FileDialogPurpose::importDeck << documents();
        QTest::newRow("lyrics from a text file") << FileDialogPurpose::lyricsText << documents();
        QTest::newRow("a picture") << FileDialogPurpose::picture << media;
        QTest::newRow("media to copy into the store") << FileDialogPurpose::importMedia << media;
    }
    // The real dialog, not only the rule: it is open in the folder when shown.
    void startFolders()
    {
        QFETCH(FileDialogPurpose, purpose);
        QFETCH(QString, folder);
        QCOMPARE(FileDialogs::startFolder(purpose), folder);
        QString shownIn;
        // choose() doesn't return while its dialog is open, so the look inside is queued
        // beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, this, [&shownIn] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Read while the dialog is open; if no file dialog is found, shownIn stays empty and
            // the comparison below fails.
            shownIn = dialog->directory().absolutePath();
            // Closes the dialog without a choice, which lets choose() return its empty list.
            dialog->reject();
        });
        // Apart from purpose and title the request is empty, so the folder has to come from the
        // purpose.
        const QList<QUrl> chosen = FileDialogs::choose(nullptr, {purpose, QStringLiteral("고르기"), {}, {}, {}, {}});
        QVERIFY(chosen.isEmpty());
        QCOMPARE(shownIn, QDir(folder).absolutePath());
        // initTestCase made the temporary folder the current one. A dialog that was given no
        // folder would open there and fail here.
        QVERIFY(shownIn != QDir::currentPath());
    }

    void importSongsOpensProPresentersFolderWhenThere()
    {
        // Once this folder exists it goes before the documents folder for song imports.
        const QString proPresenter = QDir(documents()).filePath(QStringLiteral("ProPresenter6"));
        QVERIFY(QDir().mkpath(proPresenter));
        // Removed even after a failed check, or the rows that expect the documents folder would
        // fail on a later run.
        const auto remove = qScopeGuard([proPresenter] { QDir(proPresenter).removeRecursively(); });
        QCOMPARE(FileDialogs::startFolder(FileDialogPurpose::importSongs), proPresenter);
    }

    // Every dialog, reached through the action that opens it in the program.
    void eachDialogAsksForItsFolder_data()
    {
        // This text picks the branch in the test. A name no branch knows lands in the last one,
        // the song list, so a new row needs its own branch.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<FileDialogPurpose>("purpose");
        QTest::newRow("settings: song library folder") << "libraryFolder" << FileDialogPurpose::songsLocation;
        QTest::newRow("settings: logo") << "logo" << FileDialogPurpose::picture;
        QTest::newRow("files: deck") << "deck" << FileDialogPurpose::importDeck;
        QTest::newRow("files: song files") << "songFiles" << FileDialogPurpose::importSongs;
        QTest::newRow("song list: song files") << "songListFiles" << FileDialogPurpose::importSongs;
        QTest::newRow("new song: lyrics file") << "lyricsFile" << FileDialogPurpose::lyricsText;
    }
    void eachDialogAsksForItsFolder()
    {
        QFETCH(QString, dialog);
        QFETCH(FileDialogPurpose, purpose);
        Reached reached;
        // Installed before any view is made, so no action below can bring up a real dialog and
        // wait for a user.
        FileDialogs::setInterceptor(reached.recorder());
        LibraryStore library(VesperonStore::songs());
        SongImporter importer(library, [] { return VesperonStore::slideImages().toLocalFile(); });
        if (dialog == u"libraryFolder") {
            MediaLibrary media;
            MediaMove move{&media, [] { return false; }};
            LibrarySettings tab(library, media, move);
            // The hook is checked before it is called, so a missing one fails as a test and not as
            // a bad call.
            QVERIFY(tab.chooseFolder);
            QVERIFY(!tab.chooseFolder());
        } else if (dialog == u"logo") {
            SettingsStore settings;
            // The chooser is looked for only after install() has been given these settings.
            WidgetDefaults::install(settings);
            QVERIFY(settings.logoChooser);
            QVERIFY(!settings.logoChooser());
        } else if (dialog == u"deck" || dialog == u"songFiles") {
            FileSettingsView view(library, importer, [] {});
            if (dialog == u"deck")
                QVERIFY(!view.chooseDeck());
            else
                QVERIFY(view.chooseSongFiles().isEmpty());
        } else if (dialog == u"lyricsFile") {
            TemplateStore templates;
            QDialog sheet;
            NewSongSheet::Clipboard clipboard{[] { return std::optional<QString>(); }, [] { return quint64(1); }};
            // The sheet is the view's parent and deletes it. It is declared after the stores, so
            // both are gone before the stores the view was given.
            auto* view = new NewSongView(&sheet, library, templates, false, std::move(clipboard));
            QVERIFY(view->askForTextFile);
            QVERIFY(!view->askForTextFile());
        } else {
            test::LiveRig rig(-1);
            QWidget window;
            ControlSheets sheets(&window);
            SongListView::Actions actions;
            // attach() is handed the still unset actions together with what they work on; the
            // check below makes sure it filled in chooseSongFiles.
            SongImportHooks::attach(actions, importer, sheets, *rig.live, &window);
            QVERIFY(actions.chooseSongFiles);
            // Only the recorded request counts here, so the result is ignored.
            actions.chooseSongFiles();
        }
        // Fails for an action that opened no dialog or more than one, and keeps first() below from
        // reading an empty list.
        QCOMPARE(reached.requests.size(), 1);
        QCOMPARE(reached.requests.first().purpose, purpose);
        // The recorder must see the folder already filled in, so the request has to be completed
        // before the interceptor gets it.
        QCOMPARE(reached.requests.first().directory, FileDialogs::startFolder(purpose));
    }
};

// Real widgets and dialogs are made here, so the test needs a full QApplication.
QTEST_MAIN(tst_FileDialogs)
#include "tst_FileDialogs.moc"
