#pragma once

#include <ServiceKit/Playlists/Liturgo.h>
#include <ServiceKit/Playlists/LiturgoImport.h>

#include <QHash>
#include <QWidget>

#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace vesperon {

class LibraryStore;
class PlaylistStore;
class SecretStore;

// The sheet that connects the program to the church's Liturgo account and
// turns one upcoming service into a playlist: the connection form, the list
// of upcoming services with what each would import, and the report of the
// last import. The address lives under LiturgoKeys::server, the code only in the
// desktop's secret store, which is asked on a worker thread and answers
// through the event loop. Only the latest load applies its answer. The import
// results are computed when the answer, the library or the playlists change,
// not when the list is drawn. Built into its sheet's dialog, one per
// presentation. Main thread only.
class LiturgoImportView : public QWidget {
    Q_OBJECT

public:
    enum class Pane { connectionForm, serviceList, importReport };

    LiturgoImportView(QDialog* sheet, PlaylistStore& playlists, const LibraryStore& library, SecretStore& secrets,
                      QNetworkAccessManager& network);
    ~LiturgoImportView() override;

    // For tests: the request's time limit.
    void setRequestTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    Pane pane() const;
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& problem() const { return m_problem; }
    const std::optional<Liturgo::Feed>& feed() const { return m_feed; }
    const std::optional<LiturgoImport::Result>& imported() const { return m_imported; }
    // The import a service's row offers, as last computed.
    std::optional<LiturgoImport::Result> importResult(const QString& serviceID) const;
    // The counts line of a service's row ("곡 6개 · 파일 없음 2").
    static QString countsText(const LiturgoImport::Result& result);
    // How many times the import results were computed, for tests of when they are.
    int resultComputations() const { return m_resultComputations; }

    void connectAccount();
    void load();
    void editConnection();
    void importService(const QString& serviceID);
    void showOtherServices();

signals:
    // After each load has applied its answer, and after the secret store has answered.
    void settled();

private:
    void buildConnectionForm(QWidget* pane);
    void buildServiceList(QWidget* pane);
    void buildReport(QWidget* pane);
    void readStoredCode();
    void fetchWith(const std::optional<QString>& code, quint64 generation);
    void computeResults();
    void showState();
    void showServices();
    void showReport();

    QDialog* m_sheet;
    PlaylistStore& m_playlists;
    const LibraryStore& m_library;
    SecretStore& m_secrets;
    QNetworkAccessManager& m_network;
    int m_timeoutMs = Liturgo::requestTimeoutMs;

    bool m_readingCode = true;
    bool m_editingConnection = false;
    bool m_loading = false;
    std::optional<QString> m_problem;
    std::optional<Liturgo::Feed> m_feed;
    std::optional<LiturgoImport::Result> m_imported;
    QHash<QString, LiturgoImport::Result> m_results;
    quint64 m_loadGeneration = 0;
    int m_resultComputations = 0;
    // Prepared once per library change; every answer of the service feed reuses them.
    std::optional<LiturgoImport::LibraryTitles> m_titles;

    QStackedWidget* m_panes = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_token = nullptr;
    QLabel* m_formProblem = nullptr;
    QPushButton* m_connect = nullptr;
    QLabel* m_listTitle = nullptr;
    QToolButton* m_reload = nullptr;
    QStackedWidget* m_listBody = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_listProblem = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_reportTitle = nullptr;
    QLabel* m_reportBody = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace vesperon
