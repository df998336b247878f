#include "core/Consts.h"
#include "model/IzdDocument.h"
#include "model/IzdPicture.h"
#include "model/IzdScriptRun.h"
#include "model/QXIzd.h"
#include "model/SprCache.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Runs arbitrary bytes as a product script from the web's queue, then
// finishes the product as the order stores it: recalculated twice, drawn
// and written as a document. The books hold one system (id 1) with frame,
// sash and impost profiles, so that the commands lay real bars. A script
// must be refused or finish within its time (the target gives it a second;
// a run past the per-input timeout is one command or the finish taking far
// too long) and the run's memory cap; a crash or a sanitizer report is a
// fault.

namespace {

TQXSpr_Mat profile(int id, int width, double height)
{
    TQXSpr_Mat mat;
    mat.id_mat = id;
    mat.name = QStringLiteral("profile %1").arg(id);
    mat.w = width;
    mat.h_prof = height;
    mat.tip_razmer = 1;
    return mat;
}

SprBooks books()
{
    SprBooks b;
    TQXSpr_Color white;
    white.id_color = 1;
    white.color = 0xFFFFFF;
    white.name = QStringLiteral("white");
    b.colors << white;
    const TQXSpr_Mat frame = profile(1, 60, 70);
    const TQXSpr_Mat sash = profile(2, 80, 77);
    const TQXSpr_Mat impost = profile(3, 80, 82);
    b.mats << frame << sash << impost;
    TQXRsh_Param_Name name;
    name.id_param_name = 1;
    name.name = QStringLiteral("Москитная сетка");
    b.paramNames << name;
    TQXSpr_Sys sys;
    sys.id_sys = 1;
    sys.id_color = 1;
    sys.name = QStringLiteral("system");
    sys.rama1 = sys.rama2 = sys.rama3 = sys.rama4 = frame;
    sys.stv1 = sys.stv2 = sys.stv3 = sys.stv4 = sash;
    sys.imp = impost;
    TQXSpr_Sys_Params param;
    param.param_name = name;
    param.param_value.fvalue = QStringLiteral("Нет");
    sys.params << param;
    b.systems << sys;
    return b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    SprCache::makeCurrent(std::make_shared<const SprCache>(books()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TQXIzd izd(nullptr);
    try {
        RunIzdScript(izd, script, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    } catch (const IzdScriptError &) {
        return 0;
    }
    izd.Recalc(false);
    izd.Recalc(false);
    QString error;
    const double textHeight = IzdPictureTextHeight(izd, PictureTextPercent(Settings().RAZMER_WMF));
    MakeIzdPicture(izd, Settings().CAD_RAZMER, textHeight, &error);
    IzdDocumentSaveRefusal(SaveIzdDocument(izd));
    return 0;
}
