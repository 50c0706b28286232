#pragma once

#include <ServiceKit/Bible/BibleSheet.h>

#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace vesperon {

class BibleLibrary;
class ControlSheets;
class LiveController;
class LibraryStore;
class TemplateStore;

// The Bible sheet: the operator types a reference or browses books, chapters
// and verses (a click selects one verse, a Shift-click a range; both only
// rewrite the typed text, BibleSheet), sees the status and slide count, and
// saves the passage into the library ("만들기", Return) or shows it at once
// ("바로 송출", Ctrl+Return). Built into its sheet's dialog, whose default
// button is "만들기", so one Return saves once. Main thread only.
class BibleView : public QWidget {
    Q_OBJECT

public:
    BibleView(QDialog* sheet, BibleLibrary& bible, LibraryStore& library, TemplateStore& templates);

    // The written file is handed over to be opened (and, for onGoLive, put on
    // air); the file is read off the main thread, and `told` hears whether it
    // ended up the open song. The sheet stays up until then.
    using Opened = std::function<void(bool opened)>;
    std::function<void(const QUrl&, Opened told)> onCreated;
    std::function<void(const QUrl&, Opened told)> onGoLive;
    // The song now open, which the clean-up of the go-live folder spares.
    std::function<std::optional<QString>()> openSongPath;

    const BibleSheet& state() const { return m_state; }
    QLineEdit* field() const { return m_field; }

    void setTyped(const QString& text);
    void saveToLibrary();
    void goLive();

private:
    void refresh();
    void rebuildChapters();
    void rebuildVerses();
    void finish(BibleSheet::Outcome outcome, const QString& written, bool showsAtOnce);

    QDialog* m_sheet;
    BibleLibrary& m_bible;
    LibraryStore& m_library;
    TemplateStore& m_templates;
    BibleSheet m_state;
    bool m_opening = false;

    QListWidget* m_books = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_status = nullptr;
    QScrollArea* m_chapterArea = nullptr;
    QWidget* m_chapterGrid = nullptr;
    QListWidget* m_verses = nullptr;
    QCheckBox* m_showsReference = nullptr;
    QComboBox* m_template = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_goLive = nullptr;
    QPushButton* m_create = nullptr;

    // What the chapter grid and the verse list were built for.
    QString m_chaptersShown;
    QString m_versesShown;
    QList<Bible::Verse> m_rows;
};

// Gives the control window's sheets the Bible sheet: a written passage is
// opened (and shown at once) through the sheets, and counts as opened only
// when it became the live controller's open song.
void installBibleSheet(ControlSheets& sheets, BibleLibrary& bible, LibraryStore& library, TemplateStore& templates,
                       LiveController& live);

} // namespace vesperon
