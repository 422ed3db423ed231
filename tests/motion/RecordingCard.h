#pragma once

// A card object that talks to no card: it keeps every program line (the
// scanner's packets) and command, answers "PR" with a settable count and
// "open gmbuf" with "G0".

#include "motion/MCC_TEST_BASIC.h"

#include <QByteArray>
#include <QList>
#include <cstring>

class RecordingCard : public MCC_TEST_BASIC
{
public:
    bool SendLine(const QString &line) override
    {
        lines.append(line.toLatin1());
        return true;
    }
    bool SendCommand(const QString &command) override
    {
        commands.append(command.toLatin1());
        return true;
    }
    bool GetResponse(char *reply, int size, const QString &command) override
    {
        commands.append(command.toLatin1());
        QByteArray answer = "OK";
        if (command == QLatin1String("PR"))
            answer = QByteArray::number(bufferCount) + ",R,0,0,R";
        else if (command == QLatin1String("open gmbuf"))
            answer = "G0";
        if (size > 0) {
            const int n = qMin(answer.size(), size - 1);
            std::memcpy(reply, answer.constData(), size_t(n));
            reply[n] = 0;
        }
        return true;
    }

    QList<QByteArray> lines;
    QList<QByteArray> commands;
    int bufferCount = 0;
};
