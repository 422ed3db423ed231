/*
 * Collects log rows and notices from many threads, each thread writing to a list of its own so
 * that writers rarely wait for each other. A shared sequence numbers the entries, and a taker
 * empties all lists under their locks and then merges them by number. The registry of lists shares
 * ownership with the threads, so entries outlive the thread that logged them.
 */
#include "app/LogQueue.h"

#include <algorithm>
#include <deque>
#include <utility>

struct LogQueue::ThreadList
{
    std::mutex mutex;
    std::deque<std::pair<quint64, LogRow>> rows;
    std::deque<std::pair<quint64, Notice>> notices;
};

namespace {

// Ids start at 1, leaving 0 for a thread without a list. They are not reused, so a list remembered
// from a destroyed queue cannot match a new one.
std::atomic<quint64> queueIds{0};

// The list of this thread in the queue it last logged to.
struct OwnList
{
    quint64 queue = 0;
    // The void pointer still destroys a ThreadList properly, since make_shared fixed the deleter;
    // ownList() casts it back.
    std::shared_ptr<void> list;
};
thread_local OwnList ownListOfThread;

// The entries of every list, merged by their numbers.
template<typename T>
std::vector<T> merged(std::vector<std::deque<std::pair<quint64, T>>> &&lists)
{
    std::vector<std::pair<quint64, T>> numbered;
    for (std::deque<std::pair<quint64, T>> &list : lists)
        for (std::pair<quint64, T> &entry : list)
            numbered.push_back(std::move(entry));
    std::sort(numbered.begin(), numbered.end(),
              [](const std::pair<quint64, T> &a, const std::pair<quint64, T> &b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(numbered.size());
    for (std::pair<quint64, T> &entry : numbered)
        out.push_back(std::move(entry.second));
    return out;
}

} // namespace

LogQueue::LogQueue()
    : m_id(++queueIds)
{
}

LogQueue::~LogQueue() = default;

// Only the last queue is remembered, so a thread that changes queues gets a new list on each
// change; the old one stays registered until it is drained.
LogQueue::ThreadList &LogQueue::ownList()
{
    OwnList &own = ownListOfThread;
    if (own.queue != m_id || !own.list) {
        auto list = std::make_shared<ThreadList>();
        {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            m_lists.push_back(list);
        }
        own.queue = m_id;
        own.list = list;
    }
    return *static_cast<ThreadList *>(own.list.get());
}

// Returns the number of waiting rows including this one. firstNotice becomes true only for the
// first notice since takeNotices() last reset the flag, so one wake-up serves a burst.
std::size_t LogQueue::append(LogRow &&row, QtMsgType type, bool notice, bool *firstNotice)
{
    ThreadList &list = ownList();
    {
        // The number is drawn under the list's lock: a taker holding every
        // lock sees all entries numbered before the ones it takes.
        std::lock_guard<std::mutex> lock(list.mutex);
        // The notice copies row[3] before the row is moved away, so a notice row needs at least
        // four fields.
        const quint64 number = m_sequence.fetch_add(1, std::memory_order_relaxed);
        if (notice)
            list.notices.emplace_back(number, Notice{type, row[3]});
        list.rows.emplace_back(number, std::move(row));
    }
    *firstNotice = notice && !m_noticeWaiting.exchange(true);
    return m_pendingRows.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Locks the registry first and then every list; append() releases the registry before locking its
// list, so the two cannot deadlock.
template<typename Take>
void LogQueue::forAllLocked(Take take)
{
    std::lock_guard<std::mutex> registry(m_registryMutex);
    std::vector<std::unique_lock<std::mutex>> locks;
    locks.reserve(m_lists.size());
    for (const std::shared_ptr<ThreadList> &list : m_lists)
        locks.emplace_back(list->mutex);
    for (const std::shared_ptr<ThreadList> &list : m_lists)
        take(*list);
    // Unlocked before the erase, which may destroy a list together with its mutex.
    locks.clear();
    // Lists of threads that have ended, once empty.
    m_lists.erase(std::remove_if(m_lists.begin(), m_lists.end(),
                                 [](const std::shared_ptr<ThreadList> &list) {
                                     // A count of 1 means only the registry still holds the list,
                                     // so no thread can append to it any more.
                                     return list.use_count() == 1 && list->rows.empty() && list->notices.empty();
                                 }),
                  m_lists.end());
}

std::vector<LogQueue::LogRow> LogQueue::takeRows()
{
    std::vector<std::deque<std::pair<quint64, LogRow>>> taken;
    std::size_t count = 0;
    forAllLocked([&](ThreadList &list) {
        count += list.rows.size();
        taken.emplace_back();
        // Swapping keeps the locked time short; the sorting happens after the locks are released.
        taken.back().swap(list.rows);
    });
    m_pendingRows.fetch_sub(count, std::memory_order_relaxed);
    return merged(std::move(taken));
}

std::vector<LogQueue::Notice> LogQueue::takeNotices()
{
    // Reset before the lists are emptied: a notice arriving in between raises the flag again, at
    // worst causing one empty take. Reset afterwards, it could leave a notice waiting unannounced.
    m_noticeWaiting = false;
    std::vector<std::deque<std::pair<quint64, Notice>>> taken;
    forAllLocked([&](ThreadList &list) {
        taken.emplace_back();
        taken.back().swap(list.notices);
    });
    return merged(std::move(taken));
}
