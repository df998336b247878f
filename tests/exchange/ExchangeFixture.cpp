/*
 * Prepares databases for the exchange tests and brings exported documents into a form that can be
 * compared. SourceDatabase() loads scripts and adds rows with awkward content, EmptyDatabase()
 * runs only the base script, ExportAll() turns a database into a document, and Comparable() evens
 * out the differences that an import may leave. Exec() and Scalar() each open a transaction of
 * their own, so a change is committed before the next call looks at the data. ScopedHome moves the
 * home directory elsewhere for as long as it lives.
 */
#include "ExchangeFixture.h"

#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QFile>

#include <algorithm>

namespace exchangetest {

using namespace exchange;

// Both old values are taken in the initialisers, before the body changes the environment, so that
// the destructor can put them back.
ScopedHome::ScopedHome() : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    // Where XDG_CONFIG_HOME is set it takes precedence over the .config folder under HOME, and the
    // new HOME would not move the settings.
    qunsetenv("XDG_CONFIG_HOME");
}

ScopedHome::~ScopedHome()
{
    qputenv("HOME", m_home);
    // A variable that was not set also reads as empty, so it stays unset here and is not created
    // with an empty value.
    if (!m_config.isEmpty())
        qputenv("XDG_CONFIG_HOME", m_config);
}

// Values are bound by position: params[0] goes to the first name in paramNames(), and so on. There
// must be at least as many names in the statement as values, or names.at() fails.
void Exec(TempDatabase &db, const QString &sql, const QVariantList &params)
{
    fb::Transaction tr(db.connection());
    fb::Query q(tr, sql);
    const QStringList names = q.paramNames();
    for (int i = 0; i < params.size(); ++i)
        q.setParam(names.at(i), params.at(i));
    q.execute();
    // The commit lets the transactions of later calls see the change.
    tr.commit();
}

// Gives the first column of the first row, or an invalid QVariant when there is no row. Nothing is
// committed, so it is meant for queries and not for changes.
QVariant Scalar(TempDatabase &db, const QString &sql)
{
    fb::Transaction tr(db.connection());
    fb::Query q(tr, sql);
    q.execute();
    return q.next() ? q.value(0) : QVariant();
}

std::unique_ptr<TempDatabase> SourceDatabase()
{
    auto db = std::make_unique<TempDatabase>(TempDatabase::basaScript(),
                                             QStringList{QStringLiteral("refdata.sql"), QStringLiteral("window.sql"),
                                                         QStringLiteral("rskl.sql")});
    // All 256 byte values, stored below as a form body and as images, so that a conversion to text
    // on the way would show.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    Exec(*db, QStringLiteral("insert into SPR_PRED (ID_PRED, ID_GROUP, NAME) values (5, 0, 'Профиль-Сервис')"));
    Exec(*db, QStringLiteral("update SPR_MAT set ID_PRED = 5 where ID_MAT in (102, 103)"));
    // Key 5 was given its SPR_PRED row above; 77 gets none here.
    Exec(*db, QStringLiteral("update SPR_MAT set ID_PRED = 77 where ID_MAT = 201"));
    // Takes one argument for each value column. The calls below fill the one that fits the letter
    // in vid and pass empty values for the rest. The list handed to Exec() has to keep the order
    // of the names in the statement.
    const auto constant = [&](const char *name, const char *vid, const QVariant &s, const QVariant &i,
                              const QVariant &f, const QVariant &d) {
        Exec(*db, QStringLiteral("insert into SPR_CONST (NAME, VID_VALUE, S_VALUE, I_VALUE, F_VALUE, D_VALUE, FULL_NAME) "
                                 "values (:n, :v, :s, :i, :f, :d, 'описание')"),
             {QString::fromLatin1(name), QString::fromLatin1(vid), s, i, f, d});
    };
    constant("DEPNO", "I", {}, 3, {}, {});
    constant("ADMIN_PERIOD_BACKUP", "I", {}, 7, {}, {});
    // This row is left out by Comparable(), so two databases may differ in it.
    constant("GUID_DATABASE", "S", QStringLiteral("{source}"), {}, {}, {});
    constant("NSTR_VER", "I", {}, 12, {}, {});
    constant("NSTR_DATETIME", "D", {}, {}, {}, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    constant("NDS", "F", {}, {}, 0.2, {});
    Exec(*db, QStringLiteral("insert into SPR_BLANK (ID_BLANK, IDX, NAME, BODY, INN, BOSS_NAME) values "
                             "(1, 1, 'Бланк', :body, '7701', 'Иванов')"),
         {every});
    Exec(*db, QStringLiteral("update SPR_COLOR set IMAGE_COLOR = :img where ID_COLOR = 1"), {every});
    // The length is given because the data ends in two zero bytes, which would be lost if it were
    // taken as a C string.
    Exec(*db, QStringLiteral("insert into SPR_JAL_ZAG (ID_JAL, NAME, DW, DH, IS_CAD, COLOR, TEX) values "
                             "(1, 'Жалюзи', 10, 20, 'T', 255, :tex)"),
         {QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)});
    Exec(*db, QStringLiteral("insert into SPR_JAL_CNT (ID_JAL, ID_STR, ID_MAT, HMIN, HMAX, WMIN, WMAX) values "
                             "(1, 1, 801, 0, 3000, 0, 3000)"));
    // The body has markup, escaped signs and a line break of its own, and KOMMENT a CR LF, which
    // an XML parser would change if it stood unescaped in an attribute.
    Exec(*db, QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, IDX, FORM_NAME, FORM_BODY, FORM_TIP, KOMMENT, "
                             "USER_LEVEL, VER, GUID, IS_MOD, IMG) values (1, 1, 'Счет', :body, 1, 'счёт\r\nзаказа', "
                             "0, 3, '{guid}', 0, :img)"),
         {QByteArray("<?xml version=\"1.0\"?><report name=\"Счет\">&lt;&amp;\n</report>"), every});
    Exec(*db, QStringLiteral("insert into SPR_REP_FORMS_VAL (ID_FORM, ID_VAL, TIP_VAL, ID, NAME) values "
                             "(1, 1, 2, 3, 'Поле')"));
    Exec(*db, QStringLiteral("insert into SPR_EVENTS (ID_EVENT, IS_ACT, ID_LANG, NAME, IDX, VID, NEW_ID_STATUS, BODY) "
                             "values (1, 'T', 1, 'При сохранении', 1, 2, 3, :body)"),
         {QByteArray("function run() { return 1; }")});
    Exec(*db, QStringLiteral("insert into SPR_PLUGINS (ID_PLAGIN, NAME, KOMMENT, DESCR, SCRIPT_BODY, VERSION) values "
                             "(1, 'Плагин', 'проверка', :descr, NULL, 2)"),
         {QByteArray("описание")});
    Exec(*db, QStringLiteral("insert into SPR_STATUS (ID_STATUS, IDX, NAME, COLOR) values (1, 1, 'Новый', 255)"));
    // The NULL colour next to the 255 above gives the export both a missing and a filled number in
    // one column.
    Exec(*db, QStringLiteral("insert into SPR_STATUS (ID_STATUS, IDX, NAME, COLOR) values (2, 2, 'Готов', NULL)"));
    Exec(*db, QStringLiteral("insert into SPR_DIFF (ID_DIFF, NAME, KOEFF, TYP_IZD, SQRT_MIN) values "
                             "(1, 'Сложное', 1.25, 2, 0.5)"));
    Exec(*db, QStringLiteral("insert into SPR_RSKL_ZAG (ID_RSKL, NAME, VID, RAZMER, RAZMER_H, MIN_W) values "
                             "(1, 'Раскладка', 1, 18, 26.5, 300)"));
    Exec(*db, QStringLiteral("insert into SPR_TIP_PLAT (ID_TIP_PLAT, NAME) values (1, 'Наличные')"));
    // Columns that older archives did not carry, a one-letter text and an empty flag.
    Exec(*db, QStringLiteral("update SPR_MAT set ZENA = 12.5, ART_ARM = 'A-1', IS_PRECISION_ARM = 'T', OPT_KANT = 2, "
                             "UNIT2 = 'м', IS_MONT = NULL where ID_MAT = 101"));
    // There is no where clause, so every row of the table gets the value.
    Exec(*db, QStringLiteral("update SPR_REP_FORMS set RATING = 4"));
    Exec(*db, QStringLiteral("update SPR_VAL set KURS = 90.5 where ID_VAL = 2"));
    Exec(*db, QStringLiteral("update RSH_SPR_TIP_FURN_VAR set KOL_SIDE = 2, IS_ARCHED = 1"));
    return db;
}

std::unique_ptr<TempDatabase> EmptyDatabase()
{
    return std::make_unique<TempDatabase>(TempDatabase::basaScript());
}

SettingsDocument ExportAll(TempDatabase &db, bool movePred)
{
    fb::Transaction tr(db.connection());
    ExportOptions options;
    options.movePred = movePred;
    options.version = QStringLiteral("4.0.0.1");
    return ExportSettings(tr, options);
}

// Gives one string per element, in document order, with the rows sorted, so two documents match
// even if their databases returned rows in a different order.
QStringList Comparable(const SettingsDocument &document)
{
    QStringList tables;
    for (const ArchiveElement &element : document.elements) {
        QStringList rows;
        const bool consts = element.table().tableName() == QLatin1String("SPR_CONST");
        for (int row = 0; row < element.rowCount(); ++row) {
            if (consts && element.value(row, 0) == QLatin1String("GUID_DATABASE"))
                continue;
            QStringList cells;
            for (int i = 0; i < element.width(); ++i) {
                const AttrKind kind = element.table().attrs[size_t(i)].kind;
                QString value = element.value(row, i);
                // A NULL number and a stored 0 become equal, for the two numeric kinds only.
                if ((kind == AttrKind::I || kind == AttrKind::N) && value.isEmpty())
                    value = QStringLiteral("0");
                // A NULL text arrives as an empty one, which a CHAR column pads.
                if (kind == AttrKind::T)
                    value = value.trimmed();
                // The writer's own supplier key means nothing to the receiver.
                if (QLatin1String(element.table().attrs[size_t(i)].name) == QLatin1String("id_pred"))
                    value.clear();
                // Cleared cells are still added, so each column keeps its place between the
                // separators.
                cells << value;
            }
            rows << cells.join(QLatin1Char('|'));
        }
        // The order is that of text, "10" before "2", which does no harm because both sides are
        // sorted alike. Repeated rows are kept, so a row imported twice still shows.
        rows.sort();
        // The element name leads the string, so a table without rows still appears, as its name
        // and a colon.
        tables << QString::fromLatin1(element.table().element) + QLatin1Char(':') + rows.join(QLatin1Char('\n'));
    }
    return tables;
}

} // namespace exchangetest
