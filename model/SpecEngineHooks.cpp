/*
 * Defines the one shared set of engine hooks, empty until assigned.
 */
#include "model/SpecEngineHooks.h"

TSpecEngineHooks SpecEngineHooks;
