#include "documents/LayerNames.h"

int layerNumberOfName(const QMap<QString, int> &fixed, QMap<QString, int> &automatic, const QString &name)
{
    static constexpr int AutomaticLayers = 16;
    if (!fixed.isEmpty())
        return fixed.value(name, 0);
    const auto it = automatic.constFind(name);
    if (it != automatic.constEnd())
        return it.value();
    const int next = automatic.size() + 1;
    if (next > AutomaticLayers)
        return 0;
    automatic.insert(name, next);
    return next;
}
