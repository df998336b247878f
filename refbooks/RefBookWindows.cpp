#include "refbooks/RefBookWindows.h"

#include "orders/ProgramWindows.h"
#include "refbooks/FrmERshFurns.h"
#include "refbooks/FrmNaborAks.h"
#include "refbooks/FrmNewPred.h"
#include "refbooks/FrmParams.h"
#include "refbooks/FrmSD_Pred.h"
#include "refbooks/FrmSprBlank.h"
#include "refbooks/FrmSprBrig.h"
#include "refbooks/FrmSprBrigMoves.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprColor.h"
#include "refbooks/FrmSprMosk.h"
#include "refbooks/FrmSprRshKompl2.h"
#include "refbooks/FrmSprZapoln.h"
#include "refbooks/FrmSprDep.h"
#include "refbooks/FrmSprDiff.h"
#include "refbooks/FrmSprSys3.h"
#include "refbooks/FrmSprStatus.h"
#include "refbooks/FrmSprTipBauart.h"
#include "refbooks/FrmSprTipDom.h"
#include "refbooks/FrmSprTipPlat.h"
#include "refbooks/FrmSprVal.h"
#include "refbooks/SpecRowsActions.h"

#include "core/forms/FrmRefBook.h"

#include <QApplication>

#include <memory>

namespace {

template <typename W>
TBookWindow bookWindow(TFrmData &data)
{
    return [&data](QWidget *parent) {
        W window(data, parent);
        window.exec();
    };
}

} // namespace

void InstallRefBookWindows(TFrmData &data, TProgramWindows &w)
{
    w.SprPred = bookWindow<TFrmSD_Pred>(data);
    w.SprVal = bookWindow<TFrmSprVal>(data);
    w.SprTipDom = bookWindow<TFrmSprTipDom>(data);
    w.SprTipPlat = bookWindow<TFrmSprTipPlat>(data);
    w.SprBlank = bookWindow<TFrmSprBlank>(data);
    w.SprBrig = bookWindow<TFrmSprBrig>(data);
    w.SprBrigMoves = bookWindow<TFrmSprBrigMoves>(data);
    w.SprDep = bookWindow<TFrmSprDep>(data);
    w.SprDiff = bookWindow<TFrmSprDiff>(data);
    w.SprStatus = bookWindow<TFrmSprStatus>(data);
    w.SprTipIzd = bookWindow<TFrmSprTipBauart>(data);
    // The books that show the materials' group tree open the branches that
    // were open when it last closed, while these windows are installed.
    const auto matTree = std::make_shared<TMatTreeState>();
    // The accessory-set and system books copy and paste specification lines
    // through one buffer, kept from one opening to the next while these
    // windows are installed.
    const auto specRows = std::make_shared<TSysCopyPaste>();
    w.SprAks = [&data, specRows](QWidget *parent) {
        TFrmNaborAks window(data, parent);
        window.Spec->UseBuffer(*specRows);
        window.exec();
    };
    // The main window reads the reference cache again once it closes.
    w.SprSys = [&data, specRows, matTree](QWidget *parent) {
        TFrmSprSys3 window(data, *matTree, parent);
        window.UseCopyBuffer(*specRows);
        window.exec();
    };
    // The main window reads the reference cache after it too, whatever the
    // book changed; the book itself does not read it again.
    w.SprMat = [&data, matTree](QWidget *parent) {
        TFrmSprMat window(data, *matTree, parent);
        window.EditMode = true;
        window.OpenerReloadsCache = true;
        window.exec();
    };
    w.ChooseMat = [&data, matTree](QWidget *parent, int tipMat, const std::function<void(int)> &choose, bool once) {
        ChooseMaterials(data, *matTree, parent, tipMat, choose, once);
    };
    w.SprParams = bookWindow<TFrmParams>(data);
    w.SprColor = bookWindow<TFrmSprColor>(data);
    w.SprZapoln = bookWindow<TFrmSprZapoln>(data);
    w.SprMosk = [&data, matTree](QWidget *parent) {
        TFrmSprMosk window(data, *matTree, parent);
        window.exec();
    };
    w.SprKompl = [&data, matTree](QWidget *parent) {
        TFrmSprRshKompl2 window(data, *matTree, parent);
        window.exec();
    };
    w.SprFurns = [&data, matTree](QWidget *parent) {
        TFrmERshFurns window(data, *matTree, parent);
        window.exec();
    };

    // The order header's counterparty windows stand over the header.
    w.SelectPred = [&data]() -> std::optional<int> {
        TFrmSD_Pred book(data, QApplication::activeWindow());
        book.SetChooseMode(true);
        if (book.exec() != QDialog::Accepted || book.SelectedKey().isNull())
            return std::nullopt;
        return book.SelectedKey().toInt();
    };
    w.EditPred = [&data](const TPredValues &values, bool withRequisites) -> std::optional<TPredValues> {
        TFrmNewPred dialog(data, values, withRequisites, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Values();
    };
}
