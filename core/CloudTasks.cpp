#include "core/CloudTasks.h"

TCloudTasksHooks CloudTasks;

bool CloudLoggedIn()
{
    return CloudTasks.LoggedIn && CloudTasks.LoggedIn();
}
