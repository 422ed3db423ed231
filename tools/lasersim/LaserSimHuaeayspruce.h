#pragma once

// The HUAEAYSPRUCE lasers of the question-mark dialect (Q532, POPLAR355,
// 35512): queries led by "?" (POPLAR355's own end with it), settings
// answered "OK", and a refusal led by "?" for what the model does not know
// or will not take. Tests script further refusals by request prefix.

#include "tools/lasersim/LaserSimResponder.h"

#include <QList>
#include <QPair>

class LaserSimLine;

class LaserSimHuaeayspruce : public LaserSimResponder
{
public:
    enum Model { Q532, Poplar355, S35512 };
    explicit LaserSimHuaeayspruce(Model model);

    // The laser's state, as its commands leave it.
    bool diode = true;       // "ON"/"OFF"; POPLAR355: "state" above 0
    bool qswitchOpen = false; // "G:1"/"G:0"
    int frequency = 30000;   // Hz
    int efrequency = 50000;  // 35512 "EFREQ", POPLAR355 "epfq?"
    double current = 2.5;    // A
    int state = 2;           // POPLAR355 "state"

    // Requests that begin with prefix are answered with reply instead.
    void refuse(const QByteArray &prefix, const QByteArray &reply);
    void clearRefusals();

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

private:
    QByteArray answerCommon(const LaserSimLine &line);
    QByteArray answerDiodeAndCurrent(const LaserSimLine &line);
    QByteArray answerQ532(const LaserSimLine &line);
    QByteArray answerPoplar355(const LaserSimLine &line);
    QByteArray answerS35512(const LaserSimLine &line);

    Model m_model;
    QList<QPair<QByteArray, QByteArray>> m_refusals;
};
