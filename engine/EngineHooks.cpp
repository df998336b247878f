/*
 * Fills the model's hook table with the engine's functions, so that model code reaches them
 * through `SpecEngineHooks`. A repeated call merely assigns the same functions again.
 */
#include "engine/EngineHooks.h"

#include "engine/SpecApplicable.h"
#include "engine/SpecParams.h"

#include "model/SpecEngineHooks.h"

void InstallEngineHooks()
{
    SpecEngineHooks.IsSoedZagApplicable = IsSoedZagApplicable;
    SpecEngineHooks.IsZapolnZagApplicable = IsZapolnZagApplicable;
    SpecEngineHooks.IsPrilZagApplicable = IsPrilZagApplicable;
    SpecEngineHooks.IsSysProfilApplicable = IsSysProfilApplicable;
    SpecEngineHooks.GetApplicableVariants = GetApplicableVariants;
    SpecEngineHooks.GetMatColor = GetMatColor;
}
