#pragma once

// The register dialect of the EDGEWAVE lasers (BX and SN0910): "r<n> \r"
// reads register n, answered "r<n>=<value>\r\n"; "w<n> <value>\r" writes it,
// answered "OK\r\n". Registers 60 (Q-switch), 61 (BX power level), 73
// (frequency), 172 (pulse width; read back as the current reading) and 175
// (SN0910 power). An unknown register, a value that is no number or any
// other request gets "ERR\r\n". A request ends at its CR (a following LF is
// taken with it).

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimEdgewave : public LaserSimResponder
{
public:
    LaserSimEdgewave();

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The register's value as the laser holds it ("" when unknown).
    QByteArray value(int reg) const { return m_registers.value(reg); }
    void setValue(int reg, const QByteArray &value) { m_registers[reg] = value; }

private:
    QByteArray answerTo(const QByteArray &line);

    QMap<int, QByteArray> m_registers;
};
