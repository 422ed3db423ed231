// Headers most sources of the subsystem libraries read: compiled once into the
// precompiled header of varnok_common, which every subsystem library reuses
// (cmake/VarnokHelpers.cmake), never included directly. Only the modules that
// varnok_common links (Qt Core, Gui, Widgets) belong here, since every
// subsystem library has those and no more in common.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTransform>
#include <QVariant>
#include <QVector>
