#pragma once

// What the byte-frame lasers share: the model's name and record type, frames
// written as built, a 20 ms reply wait, and replies read byte by byte at
// fixed positions. A position beyond the bytes that arrived reads as 0, so a
// short, cut or missing reply never yields bytes of a text the laser did not
// send.

#include "lasers/UvSerialLaser.h"

#include <QByteArray>
#include <string>

class ByteFrameLaser : public UvSerialLaser
{
public:
    ~ByteFrameLaser() override;

    const char *modelName() const override { return m_name; }
    // Takes only the model's record; stores port and settings.
    bool configure(const TLaserUVPara &para, int port, QString settings) override;

    // The reply's byte at index, 0 where nothing arrived.
    static quint8 replyByte(const LaserTextLink::Reply &reply, int index);

protected:
    // An empty lockName: the model sends without an exchange lock.
    ByteFrameLaser(const char *name, int recordType, const std::string &lockName, int power);

    // Writes frame and keeps at most keep of the bytes that arrive within
    // the wait; ok when they are a reply to it (frameValid). A reply that is
    // not is dropped (count 0, "COMMUNICATION ERROR"), so no byte of it is
    // read, and the next request waits out the model's longest answer.
    // Nothing is sent on a closed port.
    LaserTextLink::Reply exchangeFrame(const QByteArray &frame, int keep = 255);
    // Whether reply answers request: by default any byte does; models with
    // a frame of their own check its length, command and check byte.
    virtual bool frameValid(const QByteArray &request, const QByteArray &reply) const;
    LaserTextLink::Reply exchange(const std::string &frame) override;

    static constexpr int replyWaitMs = 20;

private:
    const char *m_name;
    int m_recordType;
};
