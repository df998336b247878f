/*
 * Tests the login hook before calling it, since an empty std::function throws.
 */
#include "core/CloudTasks.h"

bool CloudLoggedIn(const TCloudTasksHooks &tasks)
{
    return tasks.LoggedIn && tasks.LoggedIn();
}
