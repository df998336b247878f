#pragma once

// Hands the model the engine's applicability tests, variant list and colour
// choice. The program's start-up and the tests call it once before any
// product is recalculated.
void InstallEngineHooks();
