#pragma once

#include <Eigen/Core>

// A parametric curve over [0, 1] of the given degree in Dim dimensions. Only
// Curve<3, 2> is instantiated. Objects are held by value; there is no virtual
// destructor, so the destructor is protected.
template <int Degree, int Dim>
class Curve
{
public:
    using Point = Eigen::Matrix<double, Dim, 1>;

    // Arc length over [0, 1]; -1 until update() has run.
    double arcLength = -1.0;

    // Prepares derived data and computes arcLength.
    virtual void update();
    virtual double length() const { return arcLength; }
    // Writes the point (order 0) or the derivative of that order at t into
    // out; returns false when nothing was written.
    virtual bool evaluate(double t, int order, Point &out) const = 0;
    // Newton steps from t towards the parameter of the curve point nearest
    // to p; the result is not clamped.
    virtual double closestParameter(const Point &p, double t, int iterations) const;

    // evaluate() as a value: zero when nothing is written.
    Point at(double t, int order = 0) const
    {
        Point out = Point::Zero();
        evaluate(t, order, out);
        return out;
    }

protected:
    Curve() = default;
    Curve(const Curve &) = default;
    Curve &operator=(const Curve &) = default;
    ~Curve() = default;
};

// Simpson's 3/8 rule over [a, b] of the speed |curve'(t)|.
template <int Degree, int Dim>
double simpsonLength(const Curve<Degree, Dim> &curve, double a, double b);

// Adaptive refinement of simpsonLength down to the tolerance.
template <int Degree, int Dim>
double adaptiveLength(const Curve<Degree, Dim> &curve, double a, double b, double tolerance);
