/*
 * Holds the cloud hooks; an unset login hook counts as logged out.
 */
#include "orders/dialogs/CloudTasks.h"

TCloudTasksHooks CloudTasks;

bool CloudLoggedIn()
{
    return CloudTasks.LoggedIn && CloudTasks.LoggedIn();
}
