/*
 * Registers prefix handlers that match the whole request against a regular expression and answer
 * OK or [ERR], touching neither engine nor session.
 */
#include "tools/cardsim/CardSimFiberLaser.h"

#include "tools/cardsim/CardSimEngine.h"

#include <QRegularExpression>

namespace {

CardSimEngine::Handler answerWhenMatching(const QString &pattern)
{
    // The group puts both anchors around the alternatives as a whole; without it, "A|B" would be
    // anchored only before A and after B.
    const QRegularExpression form(QStringLiteral("^(?:%1)$").arg(pattern));
    return [form](CardSimEngine &, const QByteArray &request, CardSimSession &) {
        const bool ok = form.match(QString::fromLatin1(request)).hasMatch();
        return CardSimReply::text(ok ? QByteArrayLiteral("OK") : QByteArrayLiteral("[ERR]"));
    };
}

const QString integer = QStringLiteral("-?\\d{1,9}");
const QString decimal = QStringLiteral("-?\\d{1,9}(?:\\.\\d+)?");

} // namespace

void CardSimFiberLaser::install(CardSimEngine &engine)
{
    // Levels 0..255.
    engine.setPrefixHandler("M6D", answerWhenMatching(QStringLiteral("M6D(?:25[0-5]|2[0-4]\\d|1\\d\\d|\\d?\\d)")));
    // One arg() fills both %1 marks, so X and Y take the same number form.
    engine.setPrefixHandler("G12X", answerWhenMatching(QStringLiteral("G12X%1Y%1").arg(decimal)));
    engine.setPrefixHandler("FLC ",
                            answerWhenMatching(QStringLiteral("FLC (?:PW|PA|QW|ES|MO|RL),%1|FLC QW %1|FLC CL").arg(integer)));
    engine.setPrefixHandler("SPWM ", answerWhenMatching(QStringLiteral("SPWM %1,%1").arg(decimal)));
}
