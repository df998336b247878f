/*
 * Reads query rows into combo box items and keeps a dialog's colour list in step with its material
 * box.
 */
#include "refbooks/MatColorLists.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/forms/FrmRefEdit.h"
#include "platform/fb/Query.h"

#include <QComboBox>

ComboItems ReadComboItems(fb::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    fb::Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    ComboItems items;
    // The item takes the caption first, so the two columns change places.
    while (q.next())
        items.append({q.value(1).toString().trimmed(), q.value(0)});
    return items;
}

ComboItems ColorItems(fb::Transaction &tr)
{
    return ReadComboItems(tr, QStringLiteral("select id_color, name from spr_color order by name"));
}

ComboItems LikeMainArticleItems()
{
    return {{msg(MsgId::FillingsLikeMainArticle), -30},
            {msg(MsgId::FillingsLikeMainArticleInside), -31},
            {msg(MsgId::FillingsLikeMainArticleOutside), -32}};
}

void FollowMaterialColors(TFrmRefEdit &dialog, TFrmData &data, const ComboItems &fixed)
{
    auto *material = qobject_cast<QComboBox *>(dialog.Editor(QStringLiteral("ID_MAT")));
    auto *color = qobject_cast<QComboBox *>(dialog.Editor(QStringLiteral("ID_COLOR")));
    // Runs again after this function has returned: `fixed` is copied, while `data` is only
    // referenced and must outlive the dialog.
    const auto refill = [&data, material, color, fixed] {
        setComboItems(*color, fixed + PricedColorItems(data.IBTransaction1, material->currentData().toInt()));
    };
    // Read before the refill replaces the items. If the colour is no longer listed, findData gives
    // -1 and the box shows no choice.
    const QVariant chosen = color->currentData();
    refill();
    color->setCurrentIndex(color->findData(chosen));
    QObject::connect(material, qOverload<int>(&QComboBox::currentIndexChanged), color, refill);
}
