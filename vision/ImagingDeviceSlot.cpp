/*
 * Keeps a process-wide table of device slots whose grabbers are created in the background. The
 * first call of at builds the table, which starts one pool task per slot; each call then waits for
 * the task of its slot, so the grabber is set before the slot is handed out.
 */
#include "vision/ImagingDeviceSlot.h"

#include <QByteArray>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

namespace {

class GrabberTask : public QRunnable
{
public:
    explicit GrabberTask(ImagingDeviceSlot *slot)
        : m_slot(slot), m_done(m_promise.get_future().share())
    {
        // The table owns the tasks and waits on them later, so the pool must not delete them after
        // run.
        setAutoDelete(false);
    }
    void run() override
    {
        m_slot->grabber = new DShowLib::Grabber;
        m_promise.set_value();
    }
    // Waits for the grabber; a task the pool has not started yet (every
    // thread busy) runs here instead.
    void wait()
    {
        if (m_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return;
        QThreadPool *pool = QThreadPool::globalInstance();
        // If the task cannot be taken back, it has already started, and the wait below ends when
        // it finishes.
        if (pool && pool->tryTake(this))
            run();
        m_done.wait();
    }

private:
    ImagingDeviceSlot *m_slot;
    std::promise<void> m_promise;
    std::shared_future<void> m_done;
};

class SlotTable
{
public:
    SlotTable()
    {
        for (int i = 0; i < ImagingDeviceSlot::kSlots; ++i) {
            ImagingDeviceSlot &s = m_slots[i];
            std::memset(s.friendlyName, 0, sizeof s.friendlyName);
            std::memset(s.uniqueName, 0, sizeof s.uniqueName);
            std::memset(s.videoFormat, 0, sizeof s.videoFormat);
            s.monochrome = false;
            s.open = false;
            s.width = 640;
            s.height = 480;
            s.live = false;
            s.grabber = nullptr;
            m_tasks[i] = new GrabberTask(&s);
            QThreadPool::globalInstance()->start(m_tasks[i]);
        }
    }
    ~SlotTable()
    {
        for (int i = 0; i < ImagingDeviceSlot::kSlots; ++i) {
            // A task writes into its slot, so it must be done before either is destroyed.
            m_tasks[i]->wait();
            m_slots[i].sink.reset();
            delete m_tasks[i];
        }
    }
    ImagingDeviceSlot &at(int index)
    {
        m_tasks[index]->wait();
        return m_slots[index];
    }

private:
    ImagingDeviceSlot m_slots[ImagingDeviceSlot::kSlots];
    GrabberTask *m_tasks[ImagingDeviceSlot::kSlots];
};

SlotTable &table()
{
    static SlotTable process;
    return process;
}

} // namespace

ImagingDeviceSlot &ImagingDeviceSlot::at(int index)
{
    return table().at(index);
}

void ImagingDeviceSlot::setText(char *field, int size, const QByteArray &text)
{
    int length = std::min(text.size(), size - 1);
    // Not in the middle of a UTF-8 sequence.
    if (length < text.size()) {
        // The byte at length is the first one dropped. With size 4 and two letters followed by a
        // three-byte character, length starts at 3, inside the character, and steps back to 2,
        // leaving just the letters.
        while (length > 0 && (uchar(text.at(length)) & 0xC0) == 0x80)
            --length;
    }
    std::memset(field, 0, size_t(size));
    std::memcpy(field, text.constData(), size_t(length));
}
