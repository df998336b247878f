/*
 * Builds colour price entries and looks prices up by record or by id; the id form asks a live memo
 * first and otherwise ends in the record lookup.
 */
#include "model/MatPrice.h"

#include "model/MatPriceMemo.h"

#include <utility>

TQXSpr_Mat_Zena MatZena(SharedRecord<TQXSpr_Color> color, const QString &kod, double zena, double kurs, double prc_unit)
{
    TQXSpr_Mat_Zena p;
    p.color = std::move(color);
    p.zena_seb = zena * kurs;
    // A price of 100 at rate 2 and markup 1.5 costs 200 and sells at 300.
    p.zena_exp = zena * kurs * prc_unit;
    p.kod = kod;
    return p;
}

const TQXSpr_Mat_Zena *FindMatColorPrice(const TQXSpr_Mat &mat, int id_color)
{
    for (const TQXSpr_Mat_Zena &price : mat.prices)
        if (price.color->id_color == id_color)
            return &price;
    return nullptr;
}

TMatPrice MatColorPrice(const TQXSpr_Mat &mat, int id_color)
{
    if (const TQXSpr_Mat_Zena *price = FindMatColorPrice(mat, id_color))
        return {.found = true, .zena_seb = price->zena_seb, .zena_exp = price->zena_exp};
    return {};
}

TMatPrice MatColorPrice(int id_mat, int id_color, const SprCache &cache)
{
    // On a miss the memo calls the record overload, not this one, so the two cannot recurse.
    if (MatPriceMemo *memo = MatPriceMemo::serving(cache))
        return memo->price(id_mat, id_color);
    const TQXSpr_Mat *mat = cache.findMat(id_mat);
    return mat ? MatColorPrice(*mat, id_color) : TMatPrice{};
}
