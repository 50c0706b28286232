#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>

class QSocketNotifier;
class QTcpSocket;
class QTimer;

namespace vesperon {

// What the browser brought back from the consent page: the first "code",
// "state" and "error" query values of the request target, percent-decoded.
struct LoopbackCallback {
    std::optional<QString> code;
    std::optional<QString> state;
    std::optional<QString> error;

    bool operator==(const LoopbackCallback&) const = default;
};

// One request line as the listener reads it: the target's path and the
// callback values; none when the bytes hold no request line with a target.
struct LoopbackRequest {
    QString path;
    LoopbackCallback callback;
};

// Reads the request line (up to its CR LF) of the first bytes a browser sent.
std::optional<LoopbackRequest> parseLoopbackRequest(const QByteArray& bytes);

// The one-shot receiver of the browser's redirect during a sign-in: listens on
// 127.0.0.1 only, at a port the system picks, answers each request with a
// short page and hands the first request for "/" to the wait, then stops
// listening. Requests for other paths (a favicon) get a 404 page and the wait
// goes on; the page says the sign-in worked only when the code came with the
// state that was sent. Every page goes out whole, also when the wait has
// ended meanwhile: the listener is retired, not deleted, and goes once the
// last page is out. Lives on the thread that made it.
class LoopbackListener : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<LoopbackCallback>)>;

    static constexpr qsizetype kLargestRequestLine = 8192;
    // How long a browser has to send its request and take the page.
    static constexpr int kConnectionMs = 10000;

    explicit LoopbackListener(QString expectedState, QObject* parent = nullptr);
    ~LoopbackListener() override;

    // False when no port could be opened.
    bool open();
    quint16 port() const { return m_server.serverPort(); }
    // Waits for the first request for "/", at most `timeoutMs` on a clock that
    // counts while the computer sleeps; none at the timeout. Once per listener.
    void wait(qint64 timeoutMs, Done done);
    // Stops listening and deletes the listener as soon as no page is on its
    // way out (at once when none is). Call instead of deleting it.
    void retire();

private:
    void accept();
    void answer(QTcpSocket* socket, const QByteArray& reply);
    void finish(std::optional<LoopbackCallback> callback);

    QString m_expectedState;
    QTcpServer m_server;
    Done m_done;
    std::optional<LoopbackCallback> m_early;
    bool m_finished = false;
    bool m_retired = false;
    int m_connections = 0;
    int m_timerFd = -1;
    QSocketNotifier* m_timerNotifier = nullptr;
    QTimer* m_fallbackTimer = nullptr;
};

} // namespace vesperon
