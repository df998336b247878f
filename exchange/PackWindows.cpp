#include "exchange/PackWindows.h"

#include "exchange/FrmPackJournal.h"
#include "orders/ProgramWindows.h"

namespace exchange {

void InstallPackWindows(TFrmData &data)
{
    ProgramWindows.JurnPackAcc = [&data](QWidget *parent, const QDate &beg, const QDate &end) {
        TFrmJurnPackAccZag journal(data, beg, end, parent);
        journal.exec();
    };
    ProgramWindows.SelectPack = [&data](QWidget *parent, int productCount) -> std::optional<int> {
        TFrmSelectPack choice(data, productCount, parent);
        if (choice.exec() != QDialog::Accepted)
            return std::nullopt;
        return choice.ChosenId();
    };
}

} // namespace exchange
