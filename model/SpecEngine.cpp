/*
 * Holds the pointer to the installed engine; a scope object sets it and restores the previous one
 * when destroyed.
 */
#include "model/SpecEngine.h"

namespace {

TSpecEngine *Installed = nullptr;

} // namespace

TSpecEngine *InstalledSpecEngine()
{
    return Installed;
}

TSpecEngineScope::TSpecEngineScope(TSpecEngine &engine) : previous_(Installed)
{
    Installed = &engine;
}

TSpecEngineScope::~TSpecEngineScope()
{
    Installed = previous_;
}
