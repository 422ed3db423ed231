#pragma once

// The serial side of the JPT fiber laser: "$<register>;<value>*" with a
// three-digit value sets register 28 (repetition rate) or 29 (burst) and is
// answered with its own text. A request ends at its "*" (or a line end);
// anything malformed is answered "$ERR*".

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimJptFiber : public LaserSimResponder
{
public:
    LaserSimJptFiber();

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The register's three digits as last set ("" when unknown).
    QByteArray value(int reg) const { return m_registers.value(reg); }

private:
    QMap<int, QByteArray> m_registers;
};
