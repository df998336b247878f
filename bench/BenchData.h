#pragma once

#include "core/FrmData.h"
#include "tests/support/TempDatabase.h"

// A fresh database with the data module attached to it and every right
// granted: where the benchmarks of the book windows start.
struct BenchDataModule
{
    TempDatabase db{TempDatabase::basaScript()};
    TFrmData data;

    BenchDataModule()
    {
        db.connection().detach();
        data.BASA.attach(db.params());
        data.Rights.fill(true);
    }
};
