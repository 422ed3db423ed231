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
    bool mapPoint(double x, double y, double &u, double &v, bool useDoubleCoefficients = true) const;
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

    bool m_solved = false;
    // The form the last successful solve fitted: mapping follows it even when
    // a caller changes `mode` afterwards.
    int m_solvedMode = ModePerspective;
};
