#pragma once

#include <QtGlobal>

#include <functional>

// How much a piece of work makes the process's resident memory grow at its
// highest, for tests of readers that must not fill the memory: the peak is
// set back to the present size before the work runs, so what ran before
// does not count. Under a sanitizer, which keeps freed memory back, the
// figure says nothing and is -1, as it is where the system cannot tell.
namespace exchangetest {

qint64 PeakGrowth(const std::function<void()> &work);

} // namespace exchangetest
