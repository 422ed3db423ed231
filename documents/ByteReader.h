#pragma once

#include "documents/KReadMonitor.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

// Reads a device one byte at a time through a block buffer of its own, so
// byte-wise readers stay fast on large files and never hold the whole file.
// Within a monitored read each block tells how far the read got, and a
// cancelled read ends at the next block.
class ByteReader
{
public:
    explicit ByteReader(QIODevice *device)
        : m_device(device)
        , m_buffer(BlockSize, Qt::Uninitialized)
        , m_monitor(KReadMonitor::current())
        , m_total(device ? device->size() : 0)
    {
    }

    // The next byte (0..255), or -1 at the end of the device or on a read error.
    int get()
    {
        if (m_pos == m_size && !fill())
            return -1;
        return static_cast<unsigned char>(m_buffer.at(m_pos++));
    }

    // The byte get() would return next, without taking it.
    int peek()
    {
        if (m_pos == m_size && !fill())
            return -1;
        return static_cast<unsigned char>(m_buffer.at(m_pos));
    }

private:
    static constexpr int BlockSize = 1 << 16;

    bool fill()
    {
        if (m_end)
            return false;
        if (m_monitor) {
            if (m_monitor->cancelled()) {
                m_end = true;
                return false;
            }
            if (m_total > 0)
                m_monitor->setRatio(std::min(1.0, double(m_device->pos()) / double(m_total)));
        }
        const qint64 n = m_device->read(m_buffer.data(), BlockSize);
        if (n <= 0) {
            m_end = true;
            return false;
        }
        m_pos = 0;
        m_size = int(n);
        return true;
    }

    QIODevice *m_device;
    QByteArray m_buffer;
    int m_pos = 0;
    int m_size = 0;
    bool m_end = false;
    KReadMonitor *m_monitor;
    qint64 m_total;
};
