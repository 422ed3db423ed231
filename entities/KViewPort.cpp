/*
 * Gives painting and picking code a view to query. Each call to current() asks the provider afresh
 * and falls back to one shared plain view when there is no provider or it returns null.
 */
#include "entities/KViewPort.h"

#include <atomic>

namespace {

class PlainViewPort : public KViewPort
{
public:
    double factor() const override { return 1.0; }
    // Both mappings negate y and so undo each other: (3, 5) becomes (3, -5) and back.
    QPointF screenToWorld(const QPointF &point) const override { return {point.x(), -point.y()}; }
    QPointF worldToScreen(const QPointF &point) const override { return {point.x(), -point.y()}; }
    bool notClosedRedVisible() const override { return false; }
    bool notClosedRectVisible() const override { return false; }
    bool arrowVisible() const override { return true; }
    bool isLayerOmitted(int) const override { return false; }
    void repaintView() override {}
};

std::atomic<KViewPort::Provider> provider{nullptr};

} // namespace

KViewPort::~KViewPort() = default;

KViewPort *KViewPort::current()
{
    // Acquire pairs with the release in setProvider, so whatever was written before plugging in is
    // visible here.
    const Provider get = provider.load(std::memory_order_acquire);
    if (KViewPort *view = get ? get() : nullptr)
        return view;
    static PlainViewPort plain;
    return &plain;
}

void KViewPort::setProvider(Provider next)
{
    provider.store(next, std::memory_order_release);
}
