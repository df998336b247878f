/*
 * Turns named constants into the editor's view settings. EditorSettingsFrom holds the conversions
 * and defaults and asks a passed-in function for each constant; LoadEditorSettings gives it one
 * backed by a query, or one returning empty constants when the database fails, so both paths apply
 * the same defaults.
 */
#include "editor/EditorSettings.h"

#include "core/Log.h"
#include "model/IzdPicture.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

TEditorSettings EditorSettingsFrom(const std::function<TEditorConst(const QString &name)> &get,
                                   int razmer_wmf)
{
    TEditorSettings s;
    s.razmer_wmf = PictureTextPercent(razmer_wmf);
    const int cad = get(QStringLiteral("RAZMER_CAD")).i_value;
    s.razmer_cad = cad == 0 ? 5 : cad;
    s.grid_step_text = QString::number(get(QStringLiteral("GRID_STEP")).i_value);
    // The text is settled first and the number parsed from it, so the two agree: a stored 0 gives
    // "50" and 50.
    if (s.grid_step_text == u"0")
        s.grid_step_text = QStringLiteral("50");
    s.grid_step = s.grid_step_text.toInt();
    s.snap_grid = true;
    s.show_grid = get(QStringLiteral("GRID_SHOW")).s_value == u"T";
    s.alfa = get(QStringLiteral("CAD_ALFA")).i_value;
    s.view_3d = false;
    s.smooth = get(QStringLiteral("CAD_SMOOTH")).s_value == u"T";
    const QString zoom = get(QStringLiteral("CAD_AUTO_ZOOM")).s_value;
    // An empty value counts as on, unlike the other two switches, which need an explicit T.
    s.auto_zoom = zoom == u"T" || zoom.isEmpty();
    return s;
}

TEditorSettings LoadEditorSettings(fb::Transaction &transaction, int razmer_wmf)
{
    try {
        fb::Query query(transaction);
        query.prepare(QStringLiteral("execute procedure SP_CONST_GET(:name)"));
        // An error on one key abandons the settings already read, so the result never mixes stored
        // values with fallback ones.
        return EditorSettingsFrom(
            [&](const QString &name) {
                query.setParam(QStringLiteral("name"), name);
                query.execute();
                TEditorConst c;
                c.i_value = query.value(QStringLiteral("I_VALUE")).toInt();
                c.s_value = query.value(QStringLiteral("S_VALUE")).toString();
                return c;
            },
            razmer_wmf);
    } catch (const fb::Error &e) {
        WriteLogCode(QLatin1Char('E'),
                     QStringLiteral("Editor settings not read, defaults used: %1").arg(e.message()));
        return EditorSettingsFrom([](const QString &) { return TEditorConst(); }, razmer_wmf);
    }
}
