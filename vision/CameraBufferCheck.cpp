/*
 * Compares a frame's size with its buffer and keeps the sizes last reported, so repeated grabs
 * with the same mismatch add no further log lines.
 */
#include "vision/CameraBufferCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QString>

bool CameraBufferCheck::fits(int width, int height, int bufferBytes)
{
    // Multiplied in 64 bits, as 65536 x 65536 would overflow a 32-bit int.
    const qint64 bytes = qint64(width) * qint64(height);
    if (width > 0 && height > 0 && bytes == qint64(bufferBytes)) {
        m_reported = false;
        return true;
    }
    if (!m_reported || m_width != width || m_height != height || m_bufferBytes != bufferBytes) {
        qInfo().noquote()
            << QCoreApplication::translate("CameraBufferCheck", "相机图像尺寸不符：%1x%2，缓冲区%3字节").arg(width).arg(height).arg(bufferBytes);
        m_reported = true;
        m_width = width;
        m_height = height;
        m_bufferBytes = bufferBytes;
    }
    return false;
}
