/*
 * Answers the text requests of three laser models that share one set of state fields. A complete
 * line is first held against the scripted refusals, then against the model's own commands, then
 * against the common ones. A null array from one of these steps means "not recognised" and lets
 * the next step try; a refused value is a real reply and ends the search.
 */
#include "tools/lasersim/LaserSimHuaeayspruce.h"

#include "tools/lasersim/LaserSimLine.h"

LaserSimHuaeayspruce::LaserSimHuaeayspruce(Model model) : m_model(model)
{
}

void LaserSimHuaeayspruce::refuse(const QByteArray &prefix, const QByteArray &reply)
{
    m_refusals.append({prefix, reply});
}

void LaserSimHuaeayspruce::clearRefusals()
{
    m_refusals.clear();
}

int LaserSimHuaeayspruce::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    LaserSimLine line;
    if (!line.take(input))
        return 0;
    if (line.text.isEmpty())
        return line.length; // a bare line end is no request
    // Refusals are tried in the order they were added and the first match wins. The reply goes out
    // as given, without the request's line end, so it must bring its own. The laser's state stays
    // as it was.
    for (const auto &refusal : m_refusals) {
        if (input.startsWith(refusal.first)) {
            answer.bytes = refusal.second;
            return line.length;
        }
    }
    QByteArray reply;
    switch (m_model) {
    case Q532: reply = answerQ532(line); break;
    case Poplar355: reply = answerPoplar355(line); break;
    case S35512: reply = answerS35512(line); break;
    }
    if (reply.isNull())
        reply = answerCommon(line);
    // Only a null reply becomes "?" here; the line end is copied from the request.
    answer.bytes = line.answer(reply.isNull() ? QByteArray("?") : reply);
    return line.length;
}

// What all three share: the Q-switch and the diode and Q-switch queries.
QByteArray LaserSimHuaeayspruce::answerCommon(const LaserSimLine &line)
{
    if (line.text == "G:1" || line.text == "G:0") {
        qswitchOpen = line.text == "G:1";
        return "OK";
    }
    if (line.text == "?D")
        return diode ? "ON" : "OFF";
    if (line.text == "?G")
        return qswitchOpen ? "OPEN" : "CLOSE";
    return QByteArray();
}

// The diode and current commands of Q532 and 35512.
QByteArray LaserSimHuaeayspruce::answerDiodeAndCurrent(const LaserSimLine &line)
{
    double a = 0;
    if (line.text == "ON" || line.text == "OFF") {
        diode = line.text == "ON";
        return "OK";
    }
    // "C1 3.5" sets 3.5, and both limits, 0 and 50, are allowed. Out of range, "?" is returned and
    // the old current stays.
    if (line.numberAfter("C1", &a)) {
        if (a < 0 || a > 50)
            return "?";
        current = a;
        return "OK";
    }
    if (line.text == "?C1")
        return QByteArray::number(current, 'f', 1);
    return QByteArray();
}

QByteArray LaserSimHuaeayspruce::answerQ532(const LaserSimLine &line)
{
    int f = 0;
    const QByteArray common = answerDiodeAndCurrent(line);
    if (!common.isNull())
        return common;
    if (line.intAfter("Q:", &f)) {
        if (f < 20000 || f > 200000)
            return "?";
        frequency = f;
        return "OK";
    }
    if (line.text == "?Q")
        return QByteArray::number(frequency);
    return QByteArray();
}

// This model does not use the shared diode and current commands, so "ON" or "?C1" ends as "?"
// here.
QByteArray LaserSimHuaeayspruce::answerPoplar355(const LaserSimLine &line)
{
    int n = 0;
    if (line.intAfter("state ", &n)) {
        if (n < 0 || n > 2)
            return "?";
        state = n;
        // The common "?D" query reads the diode flag, so it has to follow the state: 0 reports
        // "OFF", 1 and 2 report "ON".
        diode = n > 0;
        return "OK";
    }
    if (line.intAfter("freq ", &n)) {
        if (n < 20000 || n > 200000)
            return "?";
        frequency = n;
        return "OK";
    }
    // Replies repeat the keyword before the value.
    if (line.text == "freq?")
        return "freq " + QByteArray::number(frequency);
    if (line.text == "epfq?")
        return "epfq " + QByteArray::number(efrequency);
    if (line.text == "ia1?")
        return "ia1 " + QByteArray::number(current, 'f', 2);
    if (line.text == "ai1?")
        return QByteArray::number(current, 'f', 2);
    return QByteArray();
}

QByteArray LaserSimHuaeayspruce::answerS35512(const LaserSimLine &line)
{
    int f = 0;
    const QByteArray common = answerDiodeAndCurrent(line);
    if (!common.isNull())
        return common;
    // The keyword must stand at the start of the text, so "EFREQ 60000" is not caught here and the
    // order of the two tests does not matter.
    if (line.intAfter("FREQ ", &f)) {
        if (f < 1000 || f > 200000)
            return "?";
        frequency = f;
        return "OK";
    }
    if (line.intAfter("EFREQ ", &f)) {
        if (f < 50000 || f > 200000)
            return "?";
        efrequency = f;
        return "OK";
    }
    if (line.text == "?FREQ")
        return QByteArray::number(frequency);
    if (line.text == "?EFREQ")
        return QByteArray::number(efrequency);
    return QByteArray();
}
