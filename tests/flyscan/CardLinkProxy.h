#pragma once

// A TCP proxy on 127.0.0.1 between the card client and the card simulator
// that can spoil one request, as a bad link or a hostile card does. Requests
// pass one at a time, each up to its NUL (the binary blocks of a download by
// their count); replies pass as they come. A client that connects again gets
// a new connection to the card.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

class CardLinkProxy
{
public:
    enum class Fault {
        Refuse,  // answered "[ERR]", never forwarded
        Lose,    // never forwarded, both connections reset
        Silence, // never forwarded, never answered
    };
    using Select = std::function<bool(const QByteArray &request)>;
    using Clock = std::chrono::steady_clock;

    explicit CardLinkProxy(quint16 cardPort);
    ~CardLinkProxy();
    CardLinkProxy(const CardLinkProxy &) = delete;
    CardLinkProxy &operator=(const CardLinkProxy &) = delete;

    // 0 when it could not listen.
    quint16 port() const { return m_port; }

    // The fault falls on the request numbered `index` (from 0) among those
    // `select` takes from now on.
    void arm(Fault fault, Select select, int index);
    // Every request since the last clear, spoiled or not, in order.
    QList<QByteArray> requests() const;
    void clear();
    bool faulted() const;
    Clock::time_point faultedAt() const;
    // Index in requests() of the spoiled one, -1 before.
    int faultedRequest() const;
    // Requests taken by the armed selection after the fault fell.
    int selectedAfterFault() const;

private:
    void run();
    void closeLink();
    // Takes whole requests off the front of m_in and passes them on; false
    // once the link was reset.
    bool pass();
    void writeAll(int fd, const char *data, size_t size);

    quint16 m_cardPort = 0;
    quint16 m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_client = -1;
    int m_card = -1;
    QByteArray m_in;
    long long m_downloadLeft = 0;
    int m_downloadBlock = 0;

    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    Select m_select;
    Fault m_fault = Fault::Refuse;
    int m_armedIndex = -1;
    int m_selected = 0;
    int m_faultedRequest = -1;
    int m_selectedAfter = 0;
    Clock::time_point m_faultedAt;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
