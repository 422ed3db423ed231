#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// The log rows waiting for the database and the messages waiting for their
// canvas signals. Each thread appends to a list of its own, so threads that
// log at once do not queue on one lock; every entry takes a number from one
// counter, and taking the entries merges the lists back into that order.
class LogQueue
{
public:
    using LogRow = std::array<QString, 4>; // dateTime, level, category, message
    struct Notice
    {
        QtMsgType type = QtInfoMsg;
        QString message;
    };

    LogQueue();
    ~LogQueue();
    LogQueue(const LogQueue &) = delete;
    LogQueue &operator=(const LogQueue &) = delete;

    // Appends a row and, when `notice` is set, its notice. Returns the rows
    // now waiting; `firstNotice` tells whether no notice was waiting before.
    std::size_t append(LogRow &&row, QtMsgType type, bool notice, bool *firstNotice);
    std::size_t pendingRows() const { return m_pendingRows.load(std::memory_order_relaxed); }
    // Every waiting row or notice, in the order of their appends.
    std::vector<LogRow> takeRows();
    std::vector<Notice> takeNotices();

private:
    struct ThreadList;
    ThreadList &ownList();
    // Locks every list, so no entry numbered below a taken one is missed.
    template<typename Take>
    void forAllLocked(Take take);

    const quint64 m_id;
    std::atomic<quint64> m_sequence{0};
    std::atomic<std::size_t> m_pendingRows{0};
    std::atomic<bool> m_noticeWaiting{false};
    std::mutex m_registryMutex;
    std::vector<std::shared_ptr<ThreadList>> m_lists;
};
