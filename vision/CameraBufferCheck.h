#pragma once

#include <QtGlobal>

// The size rule of a camera's grabs: a frame is written only into a buffer
// of exactly its size. A mismatch is logged as one information line, once
// for a run of grabs of the same sizes, until a frame fits again.
class CameraBufferCheck
{
public:
    // Whether width x height bytes are exactly bufferBytes.
    bool fits(int width, int height, int bufferBytes);

private:
    bool m_reported = false;
    int m_width = 0;
    int m_height = 0;
    int m_bufferBytes = 0;
};
