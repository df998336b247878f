/*
 * Puts the program's message texts into the grid and into the context menus of Qt's editors, and
 * installs Qt's own Russian texts for the rest. The grid texts are copied at the call, while the
 * menu translator looks its message up at each request. The application object must exist by then,
 * as it owns the translators.
 */
#include "core/forms/localize_dev.h"

#include "core/Messages.h"
#include "platform/grid/GridView.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// The editors' context menus as Qt builds them, with the program's texts.
struct MenuText
{
    const char *context;
    // Both strings must equal what Qt passes, the & marks included, or the entry does not match.
    const char *source;
    MsgId text;
};

constexpr MenuText kMenuTexts[] = {
    {"QLineEdit", "&Undo", MsgId::UiUndo},
    {"QLineEdit", "&Redo", MsgId::UiRedo},
    {"QLineEdit", "Cu&t", MsgId::UiCut},
    {"QLineEdit", "&Copy", MsgId::UiCopy},
    {"QLineEdit", "&Paste", MsgId::UiPaste},
    {"QLineEdit", "Delete", MsgId::UiDelete},
    {"QLineEdit", "Select All", MsgId::UiSelectAll},
    {"QWidgetTextControl", "&Undo", MsgId::UiUndo},
    {"QWidgetTextControl", "&Redo", MsgId::UiRedo},
    {"QWidgetTextControl", "Cu&t", MsgId::UiCut},
    {"QWidgetTextControl", "&Copy", MsgId::UiCopy},
    {"QWidgetTextControl", "&Paste", MsgId::UiPaste},
    {"QWidgetTextControl", "Delete", MsgId::UiDelete},
    {"QWidgetTextControl", "Select All", MsgId::UiSelectAll},
};

// Answers Qt's requests for the texts above; all others pass on to the
// translators installed before it.
class MenuTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText)
            return QString();
        for (const MenuText &t : kMenuTexts)
            if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, sourceText) == 0)
                return msg(t.text);
        // A null string sends Qt on to the next translator; an empty but non-null one would count
        // as the text.
        return QString();
    }

    // No file is loaded here, so the base class would report an empty translator, and Qt sends no
    // language change event when it installs an empty one.
    bool isEmpty() const override { return false; }
};

} // namespace

void LocalizeDevExpress()
{
    GridTexts &grid = gridTexts();
    grid.sortAscending = msg(MsgId::UiSortAscending);
    grid.sortDescending = msg(MsgId::UiSortDescending);
    grid.sortNone = msg(MsgId::UiSortNone);
    grid.groupByField = msg(MsgId::UiGroupByField);
    grid.removeColumn = msg(MsgId::UiRemoveColumn);
    grid.bestFit = msg(MsgId::UiBestFit);
    grid.bestFitAll = msg(MsgId::UiBestFitAll);
    grid.noData = msg(MsgId::UiNoData);
    grid.filterRowHint = msg(MsgId::UiFilterRowHint);

    // Translators answer last-installed first: the program's texts, then
    // Qt's own. Without Qt's translation its English texts stay.
    static bool installed = false;
    // A further call refreshes the grid texts only; installing again would stack a second set of
    // translators.
    if (installed)
        return;
    installed = true;
    auto *qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    QCoreApplication::installTranslator(new MenuTranslator(QCoreApplication::instance()));
}
