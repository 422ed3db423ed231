#pragma once

#include <QDateTime>
#include <QString>

// The production row being built: the producer fills it while a job runs and
// SQLiteList::recordOneCapLog() queues it (UseTime is filled there).
struct CapLogRecord
{
    QString fileName;
    QString processCount;
    QString size;
    QString area;
    QString power;
    QString speed;
    QString cutCount;
    QString freq;
    QString useTime;
    QDateTime startStamp; // start of the current job
};
