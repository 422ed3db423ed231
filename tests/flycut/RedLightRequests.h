#pragma once

// The card's requests of a red-light simulation: the commands and program
// lines from "FLC RL,1" on, without the card object's buffer-count polls.

#include <QByteArray>
#include <QList>

inline QList<QByteArray> redLightRequests(const QList<QByteArray> &requests)
{
    QList<QByteArray> out;
    bool on = false;
    for (const QByteArray &r : requests) {
        on = on || r == "FLC RL,1";
        if (on && r != "PR")
            out << r;
    }
    return out;
}
