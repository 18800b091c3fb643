#pragma once

#include "packages/TInterniInfo.h"

#include <QVariantMap>

// Connection parameters as the connection component carries them (keys: driver, database, host,
// port, user, password, options, integrated).
namespace ConnectionParameterMap {
QVariantMap toMap(const ConnectionParameters &p);
ConnectionParameters fromMap(const QVariantMap &m);
}
