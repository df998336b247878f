#pragma once

// The price of a material in a colour, read from the cached material record.
//
// The cache keeps a material's colour prices in the program's money: the
// stored price times the rate of the material's currency is the cost price,
// and that times the markup of the material's group is the sale price
// (MatZena). A material is priced in a colour when one of its entries has
// that colour id; the first such entry counts. Without one, cost and sale
// are 0 and `found` is false; what else follows is the caller's own rule (a
// specification row names its colour "не определен", a mounting row keeps
// its colour, the line dialogs keep the prices typed, a filling element adds
// nothing to the formula).

#include "model/QXTypesNSTR4.h"
#include "model/SprCache.h"

struct TMatPrice
{
    bool found = false;
    double zena_seb = 0; // cost price
    double zena_exp = 0; // sale price
};

// One colour entry from a stored price: `zena` in the material's currency,
// `kurs` that currency's rate, `prc_unit` the markup of the material's group.
TQXSpr_Mat_Zena MatZena(SharedRecord<TQXSpr_Color> color, const QString &kod, double zena, double kurs, double prc_unit);

// The material's entry for the colour; null when it has none.
const TQXSpr_Mat_Zena *FindMatColorPrice(const TQXSpr_Mat &mat, int id_color);

// The prices of the material in the colour.
TMatPrice MatColorPrice(const TQXSpr_Mat &mat, int id_color);
// The same for the cached material with that id; a material that is not
// cached has no price. A live MatPriceMemo answers for its cache.
TMatPrice MatColorPrice(int id_mat, int id_color, const SprCache &cache = SprCache::current());
