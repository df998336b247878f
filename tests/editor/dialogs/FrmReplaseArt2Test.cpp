/*
 * Tests replacing one profile material and colour by another across a product. The list tests
 * check what the source and destination combos offer and that the colours follow the chosen
 * material. The replacement tests run the action through the controller's hook, or call the
 * replacement function directly, and check which bars changed and which parts did not. Refusal and
 * cancel are covered by the message recorder, the saved form and the undo count.
 */
#include "DialogFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/FrmReplaseArt2.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <QComboBox>

using namespace dlgtest;

namespace {

QStringList Captions(const ComboItems &items)
{
    QStringList captions;
    for (const ComboItem &item : items)
        captions << item.caption;
    return captions;
}

QStringList Captions(const QComboBox &combo)
{
    QStringList captions;
    for (int i = 0; i < combo.count(); ++i)
        captions << combo.itemText(i);
    return captions;
}

using ReplaceArtTest = DialogTest;

TEST_F(ReplaceArtTest, ListsTheProductsMaterialsAndTheSystemsProfiles)
{
    // Frame bars, then the impost, then the sash's bars.
    EXPECT_EQ(Captions(ReplaceSrcMatItems(Izd())), (QStringList{"(R60) Рама 60", "(I60) Импост 60", "(S60) Створка 60"}));
    EXPECT_EQ(Captions(ReplaceDestMatItems(Izd())), (QStringList{"(S60) Створка 60", "(R60) Рама 60", "(I60) Импост 60"}));

    // Source and destination open on different materials because their lists are ordered
    // differently: the first lists what the product uses, the second what its system offers.
    TFrmReplaseArt2 dialog(Izd());
    EXPECT_EQ(dialog.cmbSrcMat->currentText(), QStringLiteral("(R60) Рама 60"));
    const QStringList src_colours = Captions(*dialog.cmbSrcColor);
    // At least the "any colour" entry and one real colour; the lines below rely on both.
    ASSERT_GE(src_colours.size(), 2);
    EXPECT_EQ(src_colours.first(), QStringLiteral("Любой"));
    EXPECT_EQ(dialog.cmbSrcColor->currentIndex(), 0);
    // Skips the "any colour" entry; the rest are the colours of material 101, the frame profile.
    EXPECT_EQ(src_colours.mid(1), Captions(ReplaceDestColorItems(101)));
    EXPECT_EQ(dialog.cmbDestMat->currentText(), QStringLiteral("(S60) Створка 60"));
    // A replaced bar needs a definite colour, so the destination side has no "any" entry.
    EXPECT_FALSE(Captions(*dialog.cmbDestColor).contains(QStringLiteral("Любой")));
    EXPECT_EQ(dialog.cmbDestColor->currentIndex(), 0);

    // Another material refills the colours.
    dialog.cmbDestMat->setCurrentIndex(2);
    EXPECT_EQ(Captions(*dialog.cmbDestColor), Captions(ReplaceDestColorItems(103)));
}

TEST_F(ReplaceArtTest, AProductWithoutBarsCannotBeConfirmed)
{
    MsgRecorder messages;
    TQXIzd empty{nullptr};
    // The system is given, so the product lacks nothing but its bars.
    empty.sys = Izd().sys;
    TFrmReplaseArt2 dialog(empty);
    EXPECT_EQ(dialog.cmbSrcMat->count(), 0);
    // With no source material there are no colours either, not even the "any" entry.
    EXPECT_EQ(dialog.cmbSrcColor->count(), 0);
    EXPECT_EQ(End(dialog, QDialog::Accepted), 0);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, msg(MsgId::ReplaceArticleFillMaterials));
}

TEST_F(ReplaceArtTest, AnyColourReplacesEveryBarOfTheMaterialAndNothingElse)
{
    // One frame bar gets another colour, so a replacement that looked at a single colour would
    // miss it.
    w.frame_bars[2]->color = GetSprColorById(2);
    // Copies, not references, so they keep the state before the action for the comparison at the
    // end.
    const QList<TQXSpr_Zapoln_Cnt> glass = w.sash_glass->layers;
    const TQXAks_Nabor_Zag sill = w.sill->aks_nabor;
    {
        ExecScope run(ctl, [](QDialog &d) {
            auto &dialog = static_cast<TFrmReplaseArt2 &>(d);
            dialog.cmbSrcMat->setCurrentIndex(0);   // Рама 60
            dialog.cmbSrcColor->setCurrentIndex(0); // Любой
            dialog.cmbDestMat->setCurrentIndex(2);  // Импост 60
            dialog.cmbDestColor->setCurrentIndex(0);
            return End(d, QDialog::Accepted);
        });
        AReplaceArtActionExecute(ctl, nullptr);
    }
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), 2);
    // The dialog was left on entry 0 of the destination colours, so the expected id is the first
    // one offered for material 103.
    const int colour = ReplaceDestColorItems(103).first().value.toInt();
    for (TQXElem *e : w.frame_bars) {
        EXPECT_EQ(e->mat->id_mat, 103);
        EXPECT_EQ(e->color.id_color, colour);
    }
    for (TQXElem *e : w.sash_bars)
        EXPECT_EQ(e->mat->id_mat, 102);
    EXPECT_EQ(w.sash_glass->layers, glass);
    EXPECT_EQ(w.sill->aks_nabor, sill);
}

TEST_F(ReplaceArtTest, AColourMatchesOnlyBarsOfThatColour)
{
    w.frame_bars[2]->color = GetSprColorById(2);
    // Read from a bar whose colour was not changed above.
    const int white = w.frame_bars[0]->color.id_color;
    // The arguments are the old material and colour, then the new ones; the result is the number
    // of bars replaced. Only bar 2 is both material 101 and colour 2. Called directly, it makes no
    // calculation and no snapshot, so the counts further down belong to the action alone.
    EXPECT_EQ(ReplaceArt(Izd(), 101, 2, 102, white), 1);
    EXPECT_EQ(w.frame_bars[2]->mat->id_mat, 102);
    EXPECT_EQ(w.frame_bars[2]->color.id_color, white);
    EXPECT_EQ(w.frame_bars[0]->mat->id_mat, 101);

    // No bar matches (the sash's bars are all brown now): still one
    // calculation and one snapshot.
    for (TQXElem *e : w.sash_bars)
        e->color = GetSprColorById(2);
    ExecScope run(ctl, [white](QDialog &d) {
        auto &dialog = static_cast<TFrmReplaseArt2 &>(d);
        // Looks entries up by id, so the test does not depend on the order of the lists.
        dialog.cmbSrcMat->setCurrentIndex(dialog.cmbSrcMat->findData(102));
        dialog.cmbSrcColor->setCurrentIndex(dialog.cmbSrcColor->findData(white));
        // Entry 0 would mean any colour and -1 that white is not offered; either would turn this
        // into a different case.
        EXPECT_GT(dialog.cmbSrcColor->currentIndex(), 0);
        return End(d, QDialog::Accepted);
    });
    AReplaceArtActionExecute(ctl, nullptr);
    EXPECT_EQ(recalcs, 1);
    EXPECT_EQ(ctl.undo.Count(), 2);
    for (TQXElem *e : w.sash_bars)
        EXPECT_EQ(e->mat->id_mat, 102);
}

TEST_F(ReplaceArtTest, CancelLeavesTheProductAlone)
{
    const QByteArray before = Doc();
    // The dialog opens with a complete choice, frame profile to sash profile, so confirming it
    // instead would have changed the frame bars.
    ExecScope run(ctl, [](QDialog &d) { return End(d, QDialog::Rejected); });
    AReplaceArtActionExecute(ctl, nullptr);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(recalcs, 0);
    EXPECT_EQ(ctl.undo.Count(), 1);
}

} // namespace
