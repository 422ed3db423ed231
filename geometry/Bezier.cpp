/*
 * Evaluates a Bezier curve and its derivatives from a triangular table of forward differences of
 * the control points. The constructors that take points store them in level 0 and call update(),
 * which fills the higher levels and the derivative factors before handing on to the base class.
 * evaluate() reads nothing but that table, so a control point changed by hand affects the
 * derivatives only after another update().
 */
#include "geometry/Bezier.h"

#include <algorithm>

template <int Degree, int Dim>
Bezier<Degree, Dim>::Bezier()
{
    for (auto &level : differences)
        for (Point &p : level)
            p.setZero();
    for (int &f : derivativeFactors)
        f = 0;
}

template <int Degree, int Dim>
Bezier<Degree, Dim>::Bezier(const std::vector<Point> &points) : Bezier()
{
    const int n = std::min<int>(int(points.size()), Degree + 1);
    for (int i = 0; i < n; ++i)
        differences[0][i] = points[std::size_t(i)];
    update();
}

template <int Degree, int Dim>
Bezier<Degree, Dim>::Bezier(const Point &p0, const Point &p1, const Point &p2, const Point &p3) : Bezier()
{
    static_assert(Degree == 3, "four control points make a cubic");
    differences[0][0] = p0;
    differences[0][1] = p1;
    differences[0][2] = p2;
    differences[0][3] = p3;
    update();
}

template <int Degree, int Dim>
void Bezier<Degree, Dim>::buildDifferences()
{
    for (int k = 1; k <= Degree; ++k)
        for (int j = 0; j <= Degree - k; ++j)
            differences[k][j] = differences[k - 1][j + 1] - differences[k - 1][j];
    // Degree! / (Degree - k)!
    for (int k = 0; k <= Degree; ++k) {
        int f = 1;
        for (int i = 0; i < k; ++i)
            f *= Degree - i;
        derivativeFactors[k] = f;
    }
}

template <int Degree, int Dim>
void Bezier<Degree, Dim>::update()
{
    buildDifferences();
    Curve<Degree, Dim>::update();
}

template <int Degree, int Dim>
bool Bezier<Degree, Dim>::evaluate(double t, int order, Point &out) const
{
    t = std::clamp(t, 0.0, 1.0);
    // A polynomial has no derivative above its degree, so the zero vector is the exact answer
    // there; negative orders share it.
    if (order > Degree || order < 0) {
        out.setZero();
        return true;
    }
    Point work[Degree + 1];
    const int count = Degree + 1 - order;
    for (int j = 0; j < count; ++j)
        work[j] = differences[order][j];
    for (int len = count; len > 1; --len)
        for (int j = 0; j + 1 < len; ++j)
            work[j] = (1 - t) * work[j] + t * work[j + 1];
    // For a cubic the factors are 1, 3, 6, 6: order 1 blends three first differences and
    // multiplies by 3.
    out = work[0] * double(derivativeFactors[order]);
    return true;
}

template class Bezier<3, 2>;
