#pragma once

#include <ServiceKit/Control/ServiceCheck.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace vesperon {

class LibraryStore;
class LiveController;
class ServiceCheckView;

// The sheets the control window presents over itself and its one alert: one
// state field per sheet, the sheet up exactly while its field is set, and
// every way of dismissing a sheet writing its field back (and doing nothing
// else). It also opens the songs that the new-song and Bible sheets hand
// back, and runs the pre-service check off the main thread so that the
// outputs never wait for it. The welcome guide keeps its own state
// (WelcomeGuide). Main thread only.
class ControlSheets : public QObject {
    Q_OBJECT
public:
    explicit ControlSheets(QWidget* window, QObject* parent = nullptr);
    ~ControlSheets() override;

    // The stores, owned by the application object and outliving this.
    void setLiveController(LiveController* live);
    void setLibrary(LibraryStore* library);

    // Pre-service check. The preparation runs on the main thread and reads what
    // the check needs of the live controller and the stores; the work it
    // answers runs on a worker thread and reads only files and fonts.
    std::function<std::function<ServiceCheck()>()> prepareServiceCheck;
    const std::optional<ServiceCheck>& serviceCheck() const { return m_serviceCheck; }
    bool isCheckingService() const { return m_checking; }
    // The bar's "예배 전 점검" and the sheet's "다시 점검": the sheet opens, or
    // shows the new result, when the check has finished. A request while a
    // check runs is not queued: its result is the one asked for.
    void runServiceCheck();
    void closeServiceCheck();

    bool showsTemplateEditor() const { return m_showsTemplateEditor; }
    void setShowsTemplateEditor(bool shows);
    bool showsSlideEditor() const { return m_showsSlideEditor; }
    void setShowsSlideEditor(bool shows);
    bool showsBible() const { return m_showsBible; }
    void setShowsBible(bool shows);
    bool showsNewSong() const { return m_showsNewSong; }
    void setShowsNewSong(bool shows);
    bool pastesClipboardIntoNewSong() const { return m_pastesClipboardIntoNewSong; }
    void setPastesClipboardIntoNewSong(bool pastes);

    // The import-failure alert, up while a text is set.
    const std::optional<QString>& importFailure() const { return m_importFailure; }
    void setImportFailure(const std::optional<QString>& text);

    // The song list's new-song button and the welcome guide: lyrics typed by hand.
    void openNewSong();
    // The settings window's request for a song from the pasted lyrics.
    void importLyrics();

    // A song file written by the new-song or Bible sheet: its library item is
    // opened, or, when the library has not indexed it yet, an item made for it.
    // The file is read off the main thread and a later open overtakes it;
    // `told` hears, on the main thread, whether the song ended up open.
    using Told = std::function<void(bool opened)>;
    void openSongFile(const QUrl& url, Told told = {});
    // The same, then its first slide on air (the output lock may refuse that)
    // once the song is open; nothing goes on air when its read fails or a
    // later open overtakes it.
    void openSongFileLive(const QUrl& url, Told told = {});

    // The content of the sheets whose views other parts of the program bring;
    // until one is given its sheet shows a named placeholder.
    using ViewFactory = std::function<QWidget*(QDialog* sheet)>;
    ViewFactory makeTemplateEditor;
    ViewFactory makeSlideEditor;
    ViewFactory makeBible;
    ViewFactory makeNewSong;

    static QString importFailureTitle() { return QStringLiteral("가져오기 실패"); }

signals:
    // Any state field changed.
    void changed();
    // The pre-service check has finished and its result is in serviceCheck().
    void serviceCheckFinished();

private:
    enum class Sheet { templateEditor, slideEditor, bible, newSong };

    enum class FirstSlide { staysOff, goesOnAir };
    void openHandedBackSong(const QUrl& url, FirstSlide firstSlide, Told told);
    void setFlag(bool& field, bool value);
    void present();
    void presentServiceCheck();
    void presentSheet(Sheet sheet, bool shown);
    void presentAlert();
    bool& flag(Sheet sheet);
    QPointer<QDialog>& dialog(Sheet sheet);
    QDialog* makeSheet(const QString& name);

    QPointer<QWidget> m_window;
    QPointer<LiveController> m_live;
    QPointer<LibraryStore> m_library;

    std::optional<ServiceCheck> m_serviceCheck;
    bool m_checking = false;
    bool m_showsTemplateEditor = false;
    bool m_showsSlideEditor = false;
    bool m_showsBible = false;
    bool m_showsNewSong = false;
    bool m_pastesClipboardIntoNewSong = false;
    std::optional<QString> m_importFailure;

    QPointer<QDialog> m_serviceCheckSheet;
    ServiceCheckView* m_serviceCheckView = nullptr;
    QPointer<QDialog> m_templateEditorSheet;
    QPointer<QDialog> m_slideEditorSheet;
    QPointer<QDialog> m_bibleSheet;
    QPointer<QDialog> m_newSongSheet;
    QPointer<QMessageBox> m_alert;
    // A dialog closed by the state is not a dismissal to write back.
    bool m_presenting = false;
};

} // namespace vesperon
