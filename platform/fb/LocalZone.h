#pragma once

namespace fb {

// Timestamps are the workstation's wall-clock time, and every local time the
// program builds asks the C library for the zone's offset. With TZ unset the
// library looks at /etc/localtime again on each such call (a stat per value,
// several times the cost of reading the value); with TZ naming the zone it
// reads the zone once. This names the system's zone in TZ when TZ is unset,
// so the program keeps the zone it started in, as it keeps its settings. A TZ
// already set is kept. Either way TZ becomes the environment's first variable,
// where its lookup for each local time is shortest. Call it at start, before
// any thread is made.
void pinLocalTimeZone();

} // namespace fb
