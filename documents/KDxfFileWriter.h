#pragma once

#include <dl_writer_ascii.h>

#include <QByteArray>

#include <string>

class QIODevice;

// dxflib's ASCII writer redirected into a QIODevice: every group goes through
// one checked write, and reals are written in the C locale, so the file never
// depends on LC_NUMERIC. After the first failed write nothing more is written
// and failed() stays true. dxflib's own file stream is never opened.
class KDxfFileWriter : public DL_WriterA
{
public:
    KDxfFileWriter(QIODevice *device, DL_Codes::version version);
    ~KDxfFileWriter() override;

    // Writes what is still buffered; false when that or any earlier write failed.
    bool flush();
    bool failed() const { return m_failed; }

    void dxfReal(int gc, double value) const override;
    void dxfInt(int gc, int value) const override;
    void dxfHex(int gc, int value) const override;
    void dxfString(int gc, const char *value) const override;
    void dxfString(int gc, const std::string &value) const override;

    // The text dxflib's writer gives for a real: fixed with 16 decimals, the
    // trailing zeros cut down to one decimal place.
    static std::string realText(double value);

private:
    void group(int gc, const char *value, size_t length) const;
    void writeBuffer() const;

    QIODevice *m_device;
    mutable QByteArray m_buffer;
    mutable bool m_failed = false;
};
