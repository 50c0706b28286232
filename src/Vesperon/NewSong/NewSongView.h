#pragma once

#include <ServiceKit/NewSong/NewSongPreview.h>
#include <ServiceKit/NewSong/NewSongSheet.h>

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace vesperon {

class ControlSheets;
class LibraryStore;
class TemplateStore;

// The new-song sheet: the operator types, pastes or loads lyrics, gives a
// title and a category, picks the lines per slide and a text template, sees
// the slides as they will be, and saves the song into the library with
// "만들기" (the sheet's default button, Return) or leaves with "취소"
// (Escape). The state and its rules are NewSongSheet's; this view shows them
// and writes every edit back. Built into its sheet's dialog, one per
// presentation. Main thread only.
class NewSongView : public QWidget {
    Q_OBJECT

public:
    NewSongView(QDialog* sheet, LibraryStore& library, TemplateStore& templates, bool pastesClipboardOnOpen,
                NewSongSheet::Clipboard clipboard);
    ~NewSongView() override;

    // The written song file, once saved; the sheet closes after it.
    std::function<void(const QUrl&)> onCreated;
    // The file the operator picks for "텍스트 파일…"; none when cancelled.
    std::function<std::optional<QString>()> askForTextFile;

    const NewSongSheet& state() const { return m_state; }
    const QList<PreviewSlide>& previews() const { return m_previews; }

    void save();
    void pasteFromClipboard();
    void loadTextFile();
    void clearLyrics();

    // The desktop's clipboard as the sheet reads it.
    static NewSongSheet::Clipboard systemClipboard();

private:
    void buildHeader(QVBoxLayout* column);
    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    void buildFooter(QVBoxLayout* column);
    void sync();
    void showCategories();
    void showTemplates();
    void showPreviews(const QList<PreviewSlide>& previews);

    QDialog* m_sheet;
    LibraryStore& m_library;
    TemplateStore& m_templates;
    NewSongSheet m_state;
    NewSongPreviewRefresh m_refresh;
    QList<PreviewSlide> m_previews;
    std::optional<quint64> m_revisionShown;

    QLineEdit* m_title = nullptr;
    QLineEdit* m_category = nullptr;
    QToolButton* m_existing = nullptr;
    QToolButton* m_paste = nullptr;
    QWidget* m_notice = nullptr;
    QPlainTextEdit* m_lyrics = nullptr;
    QSpinBox* m_maxLines = nullptr;
    QCheckBox* m_splits = nullptr;
    QComboBox* m_template = nullptr;
    QLabel* m_count = nullptr;
    QStackedWidget* m_previewStack = nullptr;
    QScrollArea* m_previewArea = nullptr;
    QLabel* m_footer = nullptr;
    QPushButton* m_create = nullptr;
};

// Gives the control window's sheets the new-song sheet, whose songs they open.
void installNewSongSheet(ControlSheets& sheets, LibraryStore& library, TemplateStore& templates);

} // namespace vesperon
