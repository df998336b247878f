#pragma once

#include "core/DbUtils.h"

#include <exception>
#include <functional>
#include <memory>

// Ends a unit of work that waited for the service's confirmation. Confirmed,
// the unit is committed and `done` gets `result` marked done; unconfirmed, or
// when the commit fails (reported through `failed`), the unit is undone and
// `done` gets an empty result.
template <typename Result>
void FinishConfirmedUnit(std::shared_ptr<TUnitOfWork> &unit, bool confirmed, Result result,
                         const std::function<void(const Result &)> &done,
                         void (*failed)(const std::exception &error))
{
    if (confirmed) {
        try {
            unit->Commit();
        } catch (const std::exception &e) {
            unit.reset();
            failed(e);
            done({});
            return;
        }
        unit.reset();
        result.done = true;
        done(result);
        return;
    }
    unit.reset();
    done({});
}
