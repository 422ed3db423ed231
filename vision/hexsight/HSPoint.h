#pragma once

// A point of a kit result in world coordinates (picture pixels, y down).
class HSPoint
{
public:
    HSPoint() = default;
    HSPoint(double x, double y) : m_x(x), m_y(y) {}

    double GetWorldX() const { return m_x; }
    double GetWorldY() const { return m_y; }

private:
    double m_x = 0;
    double m_y = 0;
};
