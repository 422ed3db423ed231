#pragma once

// What the linked SDK layers (Galaxy, Imaging Source) share: they speak
// std::string, and write their call-log lines into the engine.

#include "tools/camsim/CamSimEngine.h"

#include <string>

namespace CamSimLayerCalls {

inline CamSimEngine *engine()
{
    return CamSimEngine::instance();
}

inline QString text(const std::string &s)
{
    return QString::fromStdString(s);
}

inline void logCall(const char *call, const std::string &handle, const QString &arguments = QString())
{
    engine()->logCall(QLatin1String(call), text(handle), arguments);
}

} // namespace CamSimLayerCalls
