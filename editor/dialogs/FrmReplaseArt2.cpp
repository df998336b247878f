/*
 * Swaps one material and colour for another across the contour elements of a product. The source
 * list offers materials the product uses, the destination list those of its system. The window
 * just collects four choices: each material combo refills its colour combo, and closing with OK is
 * refused until all four are set. ReplaceArt makes the change as a separate step and does not
 * recalculate the product.
 */
#include "editor/dialogs/FrmReplaseArt2.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/IzdDialogSupport.h"
#include "model/InspLists.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/SprLookups.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Walks the elements of every contour and lists each material once, in order of first appearance:
// ids 5, 7, 5 give two entries, 5 and 7. A product without elements gives an empty list.
ComboItems ReplaceSrcMatItems(const TQXIzd &izd)
{
    ComboItems items;
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems) {
            const bool known = std::any_of(items.cbegin(), items.cend(),
                                           [&](const ComboItem &item) { return item.value == QVariant(e->mat->id_mat); });
            if (!known)
                items.append({u'(' + e->mat->art + QStringLiteral(") ") + e->mat->name, e->mat->id_mat});
        }
    return items;
}

// Differs from ReplaceDestColorItems in the last flag alone. The source side has a wildcard,
// colour 0 in ReplaceArt, which the destination side does not.
ComboItems ReplaceSrcColorItems(int id_mat)
{
    TCmbItemList items;
    FillCmbMatColors(items, GetSprMatById(id_mat), true);
    return ToComboItems(items);
}

ComboItems ReplaceDestMatItems(const TQXIzd &izd)
{
    TCmbItemList items;
    FillCmbSysProfilMats(items, izd.sys);
    return ToComboItems(items);
}

ComboItems ReplaceDestColorItems(int id_mat)
{
    TCmbItemList items;
    FillCmbMatColors(items, GetSprMatById(id_mat), false);
    return ToComboItems(items);
}

// Returns the number of elements that matched. With elements of material/colour 5/1, 5/2 and 7/1,
// source 5 with colour 0 changes the first two and returns 2, while source 5 with colour 2 changes
// one. An element already equal to the destination is counted as well.
int ReplaceArt(TQXIzd &izd, int src_mat, int src_color, int dest_mat, int dest_color)
{
    // Looked up once before the loop, so every matching element receives the same records.
    const TQXSpr_Mat mat = GetSprMatById(dest_mat);
    const TQXSpr_Color color = GetSprColorById(dest_color);
    int changed = 0;
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems) {
            // The material must match in any case; colour 0 drops the colour condition.
            if (e->mat->id_mat != src_mat || (src_color != 0 && e->color.id_color != src_color))
                continue;
            e->mat = mat;
            e->color = color;
            ++changed;
        }
    return changed;
}

TFrmReplaseArt2::TFrmReplaseArt2(const TQXIzd &izd, QWidget *parent)
    : TMyForm(parent)
{
    setWindowTitle(QStringLiteral("Замена артикулов"));
    resize(460, 240);
    const auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setMinimumContentsLength(30);
        return c;
    };
    cmbSrcMat = combo("cmbSrcMat");
    cmbSrcColor = combo("cmbSrcColor");
    cmbDestMat = combo("cmbDestMat");
    cmbDestColor = combo("cmbDestColor");
    // Adding the combos to the grid makes the group box their parent in place of the dialog.
    const auto group = [this](const QString &caption, QComboBox *mat, QComboBox *color) {
        auto *box = new QGroupBox(caption, this);
        auto *grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Материал"), box), 0, 0);
        grid->addWidget(mat, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Цвет"), box), 1, 0);
        grid->addWidget(color, 1, 1);
        grid->setColumnStretch(1, 1);
        return box;
    };
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group(QStringLiteral("Заменить"), cmbSrcMat, cmbSrcColor));
    layout->addWidget(group(QStringLiteral("на"), cmbDestMat, cmbDestColor));
    layout->addLayout(buttons);

    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // These connections must precede the filling below: selecting the first material is what
    // triggers the handlers and loads the matching colours. Connected later, the colour combos
    // would start empty.
    connect(cmbSrcMat, &QComboBox::currentIndexChanged, this, &TFrmReplaseArt2::cmbSrcMatPropertiesChange);
    connect(cmbDestMat, &QComboBox::currentIndexChanged, this, &TFrmReplaseArt2::cmbDestMatPropertiesChange);

    setComboItems(*cmbSrcMat, ReplaceSrcMatItems(izd));
    // With no materials the index is -1, the colour combo stays empty and OK is refused.
    cmbSrcMat->setCurrentIndex(cmbSrcMat->count() > 0 ? 0 : -1);
    setComboItems(*cmbDestMat, ReplaceDestMatItems(izd));
    cmbDestMat->setCurrentIndex(cmbDestMat->count() > 0 ? 0 : -1);
}

// Rebuilds the colours for the newly selected material. Without a material the list is emptied, so
// no colours of the former one remain to be chosen.
void TFrmReplaseArt2::cmbSrcMatPropertiesChange()
{
    if (cmbSrcMat->currentIndex() < 0) {
        cmbSrcColor->clear();
        return;
    }
    setComboItems(*cmbSrcColor, ReplaceSrcColorItems(ComboValue(*cmbSrcMat)));
    // Selects the first colour if the refill left none selected; a material without colours keeps
    // -1, which CloseQueryOk refuses.
    if (cmbSrcColor->currentIndex() < 0 && cmbSrcColor->count() > 0)
        cmbSrcColor->setCurrentIndex(0);
}

void TFrmReplaseArt2::cmbDestMatPropertiesChange()
{
    if (cmbDestMat->currentIndex() < 0) {
        cmbDestColor->clear();
        return;
    }
    setComboItems(*cmbDestColor, ReplaceDestColorItems(ComboValue(*cmbDestMat)));
    if (cmbDestColor->currentIndex() < 0 && cmbDestColor->count() > 0)
        cmbDestColor->setCurrentIndex(0);
}

// Stops at the first combo without a selection, so the user sees one message however many are
// missing.
bool TFrmReplaseArt2::CloseQueryOk()
{
    for (const QComboBox *c : {cmbSrcMat, cmbSrcColor, cmbDestMat, cmbDestColor})
        if (c->currentIndex() < 0) {
            ShowMessage(msg(MsgId::ReplaceArticleFillMaterials));
            return false;
        }
    return true;
}

// QDialog::accept ends up here, so the check covers every way of accepting, not just the OK
// button. Returning without the base call keeps the window open with its choices, and cancelling
// passes through unchecked.
void TFrmReplaseArt2::done(int result)
{
    if (result == QDialog::Accepted && !CloseQueryOk())
        return;
    TMyForm::done(result);
}
