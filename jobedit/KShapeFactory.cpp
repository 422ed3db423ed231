/*
 * Provides the factory that answers while no marking back-end is plugged in; one stateless object
 * serves all callers.
 */
#include "jobedit/KShapeFactory.h"

namespace {

class NoShapes : public KShapeFactory
{
public:
    // The null handle is also the answer for input no shape can be made of, so one check by the
    // caller covers both cases.
    KEntityHandle createArc(double, double, double, double, double, int) override { return {}; }
    KEntityHandle createCircle(double, double, double, double, bool, int) override { return {}; }
    KEntityHandle createEllipse(double, double, double, double, int) override { return {}; }
    KEntityHandle createLine(double, double, double, double, int) override { return {}; }
    KEntityHandle createRectangle(double, double, double, double, double, double, bool, int, int) override
    {
        return {};
    }
    KEntityHandle createRegularPolygon(int, QPointF, double, double, bool, bool, int) override { return {}; }
};

} // namespace

KShapeFactory::~KShapeFactory() = default;

KShapeFactory &KShapeFactory::safeAnswer()
{
    static NoShapes none;
    return none;
}
