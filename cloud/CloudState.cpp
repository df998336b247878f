/*
 * Builds the shared state on first use, with its defaults.
 */
#include "cloud/CloudState.h"

TCloudState &CloudState()
{
    static TCloudState state;
    return state;
}
