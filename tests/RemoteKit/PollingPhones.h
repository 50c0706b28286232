#pragma once

// Phones that poll a running phone remote the way its pages do: each on its
// own kept-alive connection and thread, GET /api/state every 400 or 500 ms
// with the token, blocking sockets, no event loop of their own (the main
// thread stays free to answer). Counts requests, failures and latencies.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vesperon::test {

class PollingPhones {
public:
    struct Result {
        qint64 requests = 0;
        qint64 failures = 0;
        std::vector<double> latenciesMs;

        double percentile(double p) const
        {
            if (latenciesMs.empty())
                return 0;
            std::vector<double> sorted = latenciesMs;
            std::sort(sorted.begin(), sorted.end());
            const size_t index = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
            return sorted[index];
        }
    };

    // Phone i connects from 127.0.0.(firstHostByte + i): each phone is a
    // device of its own, as the server's limit per address expects. Each
    // phone polls for `duration`, and on past it until it has polled
    // `minimumPolls` times (a minute more at most), so that a slow machine
    // answers as many polls as a fast one, only later.
    PollingPhones(quint16 port, const QString& token, int count, std::chrono::milliseconds duration,
                  int firstHostByte = 10, int minimumPolls = 0)
        : m_port(port)
        , m_token(token.toUtf8())
        , m_count(count)
        , m_duration(duration)
        , m_firstHostByte(firstHostByte)
        , m_minimumPolls(minimumPolls)
    {
    }
    ~PollingPhones() { join(); }

    void start()
    {
        const auto deadline = std::chrono::steady_clock::now() + m_duration;
        for (int i = 0; i < m_count; ++i)
            m_threads.emplace_back([this, i, deadline] { poll(i, i % 2 ? 500 : 400, deadline); });
    }
    bool finished() const { return m_done.load() == m_count; }
    Result join()
    {
        for (std::thread& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
        const std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    int connectToServer(int phone) const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + quint32(m_firstHostByte + phone));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // One answer on a kept connection: its head, then Content-Length bytes.
    static bool readAnswer(int fd, QByteArray& pending)
    {
        char chunk[16384];
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end >= 0) {
                const qsizetype at = pending.indexOf("Content-Length: ");
                const qsizetype lineEnd = pending.indexOf("\r\n", at);
                if (at < 0 || at > end)
                    return false;
                const qsizetype total = end + 4 + pending.mid(at + 16, lineEnd - at - 16).toLongLong();
                if (pending.size() >= total) {
                    const bool ok = pending.startsWith("HTTP/1.1 200 ");
                    pending.remove(0, total);
                    return ok;
                }
            }
            const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
            if (count <= 0)
                return false;
            pending.append(chunk, count);
        }
    }

    void poll(int phone, int intervalMs, std::chrono::steady_clock::time_point deadline)
    {
        const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                                   "\r\nX-Remote-Token: " + m_token + "\r\n\r\n";
        Result mine;
        int fd = connectToServer(phone);
        QByteArray pending;
        const auto longest = deadline + std::chrono::minutes(1);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline && (mine.requests >= m_minimumPolls || now >= longest))
                break;
            const auto sent = now;
            ++mine.requests;
            bool ok = fd >= 0 &&
                      ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size() &&
                      readAnswer(fd, pending);
            const auto answered = std::chrono::steady_clock::now();
            if (ok) {
                mine.latenciesMs.push_back(std::chrono::duration<double, std::milli>(answered - sent).count());
            } else {
                ++mine.failures;
                if (fd >= 0)
                    ::close(fd);
                pending.clear();
                fd = connectToServer(phone);
            }
            std::this_thread::sleep_until(sent + std::chrono::milliseconds(intervalMs));
        }
        if (fd >= 0)
            ::close(fd);
        const std::lock_guard lock(m_mutex);
        m_result.requests += mine.requests;
        m_result.failures += mine.failures;
        m_result.latenciesMs.insert(m_result.latenciesMs.end(), mine.latenciesMs.begin(), mine.latenciesMs.end());
        ++m_done;
    }

    quint16 m_port;
    QByteArray m_token;
    int m_count;
    std::chrono::milliseconds m_duration;
    int m_firstHostByte;
    int m_minimumPolls;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    Result m_result;
    std::atomic_int m_done = 0;
};

} // namespace vesperon::test
