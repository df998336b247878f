#pragma once

#include "platform/fb/LocalZone.h"

#include <QByteArray>
#include <QtGlobal>

// Before the application of a benchmark that builds windows: the zone pinned
// as the program pins it (before the application makes its threads), off
// screen when there is no display, and the build's folders known to the
// fixtures.
inline void PrepareWindowBenchmark()
{
    fb::pinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
}
