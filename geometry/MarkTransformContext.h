#pragma once

// Fits a plane transform to point pairs (nominal position -> found or wanted
// position) and maps further points through it. Two pairs give a rigid
// motion, three an exact affine, four one of the forms chosen by `mode`; of
// more than four pairs the four nearest the corners of the source box are
// used. A context is solved once and then maps any number of points; copies
// are independent (each multi-precision number keeps its own precision).

#include "geometry/FourPairTransform.h"

#include <QPointF>
#include <array>
#include <cmath>
#include <gmpxx.h>
#include <vector>

class MarkTransformContext
{
public:
    // The numbers are relied on by callers (2 is theirs: too many pairs).
    enum Status {
        StatusSolved = 0,
        StatusCoincident = 1,
        StatusCollinear = 3,
        StatusNoSolution = 4,
    };

    // Form fitted to four pairs; any value other than 0..3 runs the
    // multi-precision subset search.
    enum Mode {
        ModePerspective = 0,
        ModeBilinear = 1,
        ModeQuad = 2,
        ModeLeastSquaresAffine = 3,
        ModeSubsetSearch = 4,
    };

    MarkTransformContext();
    MarkTransformContext(const MarkTransformContext &other) = default;
    MarkTransformContext &operator=(const MarkTransformContext &other);
    ~MarkTransformContext() = default;

    // Fits the form for n pairs and returns the status (also left in
    // `status`). All results of an earlier solve are cleared first.
    int solve(int n, const QPointF *source, const QPointF *target, double errorBound, int precisionBits);

    // Map through the form of the last solve. They return false and leave the
    // outputs unchanged unless that solve returned StatusSolved (and for a
    // point the form cannot map, such as one on a perspective's vanishing
    // line). useDoubleCoefficients only matters for the subset-search form.
    // Inline: the cutter maps every job point through here.
    bool mapPoint(double x, double y, double &u, double &v, bool useDoubleCoefficients = true) const
    {
        if (m_fastForm == FastNone || (m_fastNeedsDouble && !useDoubleCoefficients))
            return mapPointByForm(x, y, u, v, useDoubleCoefficients);
        // x - x is 0 for a finite x and NaN for any other: one test for both.
        if (!((x - x) + (y - y) == 0.0))
            return false;
        // u and v side by side: each lane rounds as its scalar expression does.
        DoublePair uv = m_fastX * DoublePair {x, x} + m_fastY * DoublePair {y, y} + m_fastOne;
        if (m_fastForm == FastPerspective) {
            const double w = m_fastW[0] * x + m_fastW[1] * y + m_fastW[2];
            if (w == 0.0)
                return false;
            uv = uv / DoublePair {w, w};
        }
        u = uv[0];
        v = uv[1];
        return true;
    }
    bool mapPoints(int n, const QPointF *source, QPointF *target, bool useDoubleCoefficients = true) const;

    // u = a0 x + a1 y + a2, v = a3 x + a4 y + a5 of a solved three-pair or
    // least-squares affine form; false (outputs unchanged) for any other.
    bool affineCoefficients(double &a0, double &a1, double &a2, double &a3, double &a4, double &a5) const;

    // True when the last solve returned StatusSolved.
    bool hasSolution() const { return m_solved; }

    std::vector<QPointF> sourcePoints;
    std::vector<QPointF> targetPoints;
    std::array<mpf_class, 8> bestCoefficients;
    std::array<double, 8> bestCoefficientsD {};
    std::array<mpf_class, 8> currentCoefficients;
    double errorBound = 0.0;
    int pairCount = 0;
    int improvements = 0;
    int status = StatusSolved;
    bool foundCandidate = false;
    int precisionBits = 0;
    bool rigid = false;
    double rotation = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    int mode = ModePerspective;
    std::array<int, 4> cornerIndex {{-1, -1, -1, -1}};
    std::array<double, 8> bilinearCoefficients {};
    PerspectiveResult perspectiveMatrix;
    std::vector<double> exactAffine;
    std::array<double, 6> leastSquaresAffine {};

private:
    void clearResults(int precision);
    int finish(int result);
    bool resultIsFinite() const;
    void pickCornerPairs(int n, const QPointF *source, const QPointF *target, QPointF *heldSource,
                         QPointF *heldTarget) const;
    bool hasCollinearTriple() const;
    void fitRigid();
    bool solveExactAffine();
    bool solveFourPairForm();
    void searchSubsets();
    void searchFrom(std::array<int, 4> &subset, int depth, int first);
    bool isDegenerateSubset(const std::array<int, 4> &subset) const;
    bool solveSubsetPerspective(const std::array<int, 4> &subset);
    void scoreSubset();
    mp_bitcnt_t workingPrecision() const;
    bool mapPointByForm(double x, double y, double &u, double &v, bool useDoubleCoefficients) const;
    void cacheFastForm();

    bool m_solved = false;
    // The form the last successful solve fitted: mapping follows it even when
    // a caller changes `mode` afterwards.
    int m_solvedMode = ModePerspective;
    // The solved form as u = (a x + b y + c) / w, v = (d x + e y + f) / w with
    // w = g x + h y + i (affine: no division), taken once by the solve in the
    // operation order of the form's own mapping, so both give the same bits.
    // FastNone: the form has no such shape, or nothing is solved.
    typedef double DoublePair __attribute__((vector_size(16)));
    enum FastForm : unsigned char { FastNone, FastAffine, FastPerspective };
    FastForm m_fastForm = FastNone;
    // Subset search: only its double coefficients are cached.
    bool m_fastNeedsDouble = false;
    DoublePair m_fastX {0.0, 0.0};   // a, d
    DoublePair m_fastY {0.0, 0.0};   // b, e
    DoublePair m_fastOne {0.0, 0.0}; // c, f
    std::array<double, 3> m_fastW {}; // g, h, i
};
