/*
 * Reads and writes settings kept in two stores: the SPR_CONST table, with a column for each type
 * of value, and the registry of the workstation. TSettings::read gathers both into one object, and
 * LoadSettings makes that object the current one, which Settings() hands out. The current object
 * is not edited in place: a change copies it, alters the copy and swaps the shared pointer.
 * Registry reads fall back to a default, while registry writes report success as a bool that
 * CheckSettingsSaved can turn into a message to the user.
 */
#include "core/Consts.h"

#include "core/DbUtils.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QThread>

namespace {

const QString kConsts = QStringLiteral("Consts");
const QString kInstall = QStringLiteral("Install");

// Reads and writes of SPR_CONST by name both pass through here, so "cad_razmer" and "CAD_RAZMER"
// reach the same row.
QString constName(const QString &name)
{
    return QLocale().toUpper(name);
}

// A plain date becomes the start of that day, and null becomes an invalid QDateTime, which
// SetSprConst in turn stores as null.
QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

// Built on first use with the default settings, so Settings() has an object to return even before
// LoadSettings has run. It is returned by reference so that MakeSettingsCurrent can swap the
// pointer itself.
std::shared_ptr<const TSettings> &CurrentSettings()
{
    static std::shared_ptr<const TSettings> current = std::make_shared<const TSettings>();
    return current;
}

// A setting of the wrong type is logged and read as absent.
template <typename T, typename Read>
T readSetting(const QString &subKey, const QString &name, const T &def, Read read)
{
    // Opened outside the try block: only an error raised while reading the value turns into the
    // default.
    const reg::Key key = reg::Key::open(subKey);
    try {
        return read(key);
    } catch (const reg::Error &e) {
        WriteLogCode(QLatin1Char('E'), QStringLiteral("Registry value %1\\%2: %3")
                                           .arg(subKey, name, QString::fromStdString(e.what())));
        return def;
    }
}

// The constants table read once, for the settings read: the values that
// the typed read and SP_CONST_GET give, a null column reading as 0 or empty.
class SettingsConstants
{
public:
    explicit SettingsConstants(fb::Transaction &transaction)
    {
        fb::Query query(transaction, QStringLiteral("select name, s_value, i_value, d_value from SPR_CONST"));
        query.execute();
        while (query.next()) {
            // The database compares names without their trailing blanks.
            QString name = query.value(0).toString();
            while (name.endsWith(QLatin1Char(' ')))
                name.chop(1);
            // Should two rows end up under the same trimmed name, the later one read replaces the
            // earlier. F_VALUE is not fetched, as no accessor here returns it.
            m_rows.insert(name, Row{query.value(1).toString(), query.value(2).toInt(), toDateTime(query.value(3))});
        }
    }

    // `missing` applies only when there is no row; a row with a null I_VALUE still gives 0. The
    // lookup is exact, so callers pass the name in upper case.
    int number(const char *name, int missing = 0) const
    {
        const auto it = m_rows.constFind(QLatin1String(name));
        return it == m_rows.cend() ? missing : it->i_value;
    }
    // A missing name yields a default Row: an empty text here, an invalid date in date().
    QString text(const char *name) const { return m_rows.value(QLatin1String(name)).s_value; }
    QDateTime date(const char *name) const { return m_rows.value(QLatin1String(name)).d_value; }

private:
    struct Row
    {
        QString s_value;
        int i_value = 0;
        QDateTime d_value;
    };
    QHash<QString, Row> m_rows;
};

} // namespace

void GetSprConst(fb::Transaction &transaction, const QString &name, QChar vid, QVariant &value)
{
    const QString upper = constName(name);
    fb::Query query(transaction, QStringLiteral("select first 1 * from SPR_CONST where name = :name"));
    query.setParam(QStringLiteral("name"), upper);
    query.execute();
    if (query.next()) {
        switch (vid.unicode()) {
        case 'D':
            value = toDateTime(query.value(QStringLiteral("D_VALUE")));
            break;
        case 'F':
            value = query.value(QStringLiteral("F_VALUE")).toDouble();
            break;
        case 'I':
            value = query.value(QStringLiteral("I_VALUE")).toInt();
            break;
        case 'S':
            value = query.value(QStringLiteral("S_VALUE")).toString();
            break;
        default:
            break;
        }
        // A row that exists ends the search even when its column is null, so the defaults below
        // are for missing rows only.
        return;
    }
    // This default is the integer 1 whatever vid asks for; GetSprConstStr, for instance, returns
    // "1" for a missing CAD_RAZMER.
    if (upper == QLatin1String("CAD_RAZMER")) {
        value = 1;
        return;
    }
    switch (vid.unicode()) {
    case 'D':
        value = QDateTime();
        break;
    case 'F':
        value = 0.0;
        break;
    case 'I':
        value = 0;
        break;
    case 'S':
        value = QString();
        break;
    default:
        break;
    }
}

// A missing row, a null column and a stored 0 all come back as 0 and cannot be told apart here;
// only a missing CAD_RAZMER gives 1.
int GetSprConstInt(fb::Transaction &transaction, const QString &name)
{
    QVariant v;
    GetSprConst(transaction, name, QLatin1Char('I'), v);
    return v.toInt();
}

QString GetSprConstStr(fb::Transaction &transaction, const QString &name)
{
    QVariant v;
    GetSprConst(transaction, name, QLatin1Char('S'), v);
    return v.toString();
}

QDateTime GetSprConstDate(fb::Transaction &transaction, const QString &name)
{
    QVariant v;
    GetSprConst(transaction, name, QLatin1Char('D'), v);
    return v.toDateTime();
}

// Writes all four value columns on every call. vid is only recorded in vid_value and does not
// limit what is stored, so values passed for the other types replace what the row held.
void SetSprConst(fb::Transaction &transaction, const QString &name, QChar vid, const QString &sValue,
                 int iValue, double fValue, const QDateTime &dValue)
{
    TUnitOfWork unit(transaction);
    // One statement, so two workstations writing a new name at once still
    // leave one row.
    fb::Query query(transaction,
                    QStringLiteral("update or insert into SPR_CONST (name, vid_value, s_value, i_value, f_value, d_value) "
                                   "values (:name, :vid_value, :s_value, :i_value, :f_value, :d_value) matching (name)"));
    query.setParam(QStringLiteral("name"), constName(name));
    query.setParam(QStringLiteral("vid_value"), QString(vid));
    query.setParam(QStringLiteral("s_value"), sValue);
    query.setParam(QStringLiteral("i_value"), iValue);
    query.setParam(QStringLiteral("f_value"), fValue);
    query.setParam(QStringLiteral("d_value"), dValue.isValid() ? QVariant(dValue) : QVariant());
    query.execute();
    // Reached only when the statement succeeded; an exception from execute() skips the commit.
    unit.Commit();
}

// The values come from the output row of the procedure, read right after execute() without next().
// What a missing name gives is up to the procedure, not to the defaults of GetSprConst.
TSpConstValue SpConstGet(fb::Transaction &transaction, const QString &name)
{
    fb::Query query(transaction, QStringLiteral("execute procedure SP_CONST_GET(:name)"));
    query.setParam(QStringLiteral("name"), constName(name));
    query.execute();
    TSpConstValue result;
    result.i_value = query.value(QStringLiteral("I_VALUE")).toInt();
    result.s_value = query.value(QStringLiteral("S_VALUE")).toString();
    result.d_value = toDateTime(query.value(QStringLiteral("D_VALUE")));
    return result;
}

// These constants live in the registry, not in SPR_CONST, and the name is used as given, without
// upper-casing.
int GetRegConstInt(const QString &name, int def)
{
    return RegReadSubkeyInt(kConsts, name, def);
}

bool SetRegConstInt(const QString &name, int value)
{
    return RegWriteSubkeyInt(kConsts, name, value);
}

QString GetRegConstStr(const QString &name, const QString &def)
{
    return RegReadSubkeyStr(kConsts, name, def);
}

bool SetRegConstStr(const QString &name, const QString &value)
{
    return RegWriteSubkeyStr(kConsts, name, value);
}

QString RegReadSubkeyStr(const QString &subKey, const QString &name, const QString &def)
{
    // def serves twice: the key returns it for an absent value, and readSetting returns it when
    // the stored value has the wrong type.
    return readSetting(subKey, name, def, [&](const reg::Key &key) { return key.readString(name, def); });
}

bool RegWriteSubkeyStr(const QString &subKey, const QString &name, const QString &value)
{
    reg::Key key = reg::Key::create(subKey);
    // True needs both the write and the sync to succeed; after a failed write the sync is not
    // tried. The integer and real versions follow the same rule.
    return key.writeString(name, value) && key.sync();
}

int RegReadSubkeyInt(const QString &subKey, const QString &name, int def)
{
    return readSetting(subKey, name, def, [&](const reg::Key &key) { return key.readInteger(name, def); });
}

bool RegWriteSubkeyInt(const QString &subKey, const QString &name, int value)
{
    reg::Key key = reg::Key::create(subKey);
    return key.writeInteger(name, value) && key.sync();
}

double RegReadSubkeyFloat(const QString &subKey, const QString &name, double def)
{
    return readSetting(subKey, name, def, [&](const reg::Key &key) { return key.readReal(name, def); });
}

bool RegWriteSubkeyFloat(const QString &subKey, const QString &name, double value)
{
    reg::Key key = reg::Key::create(subKey);
    return key.writeReal(name, value) && key.sync();
}

void ReportSettingsNotSaved()
{
    const QString text = msgFormat(MsgId::SettingsNotSaved, QDir::toNativeSeparators(reg::fileName()));
    // Logged at once on the calling thread, so the failure is on record even if the queued box is
    // never shown.
    WriteLogCode(QLatin1Char('E'), text);
    // Boxes belong to the GUI thread: a writer on another hands it the message.
    QCoreApplication *app = QCoreApplication::instance();
    // The call is queued, so the other thread does not wait for the user, and the lambda carries
    // its own copy of the text because this function has returned by then. Without an application
    // object the box is shown directly.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [text] { ShowError(text); }, Qt::QueuedConnection);
    else
        ShowError(text);
}

// Hands the result through, so it can wrap a write: CheckSettingsSaved(SetRegConstInt(name, 5))
// reports a failure and still returns false.
bool CheckSettingsSaved(bool stored)
{
    if (!stored)
        ReportSettingsNotSaved();
    return stored;
}

// Also the fallback of LoadBasaConnectParams when the workstation has no user of its own stored.
QString InstallDefaultBasaUser()
{
    return RegReadSubkeyStr(kInstall, QStringLiteral("default_user"), QStringLiteral("sysdba"));
}

QString InstallDefaultBasaPass()
{
    return RegReadSubkeyStr(kInstall, QStringLiteral("default_pass"), QStringLiteral("pinecodex"));
}

QString InstallMakerAddress()
{
    return RegReadSubkeyStr(kInstall, QStringLiteral("maker_address"), QString());
}

QString InstallDistrPublicKey()
{
    return RegReadSubkeyStr(kInstall, QStringLiteral("distr_public_key"), QString());
}

// Builds a new object and leaves the current settings alone; the journal period goes out through
// its own parameter because it is not part of TSettings. The table is read once at the start, and
// the lookups after that are served from memory.
TSettings TSettings::read(fb::Transaction &transaction, const QString &codeName, TJournalPeriod &period)
{
    const SettingsConstants consts(transaction);
    TSettings s;
    // Only exactly 1 switches a flag on; 0, 2, null and a missing row all mean off.
    const auto flag = [&](const char *name) { return consts.number(name) == 1; };
    const auto number = [&](const char *name) { return consts.number(name); };
    const auto text = [&](const char *name) { return consts.text(name); };

    s.NEW_MEASURE_STATUS = number("NEW_MEASURE_STATUS");
    s.PREVIEW_SIZE = number("PREVIEW_SIZE");
    // 0 stands for a missing row, a null or a stored 0, and each becomes 200. A negative number
    // passes unchanged.
    if (s.PREVIEW_SIZE == 0)
        s.PREVIEW_SIZE = 200;
    // Comes from the registry, so it belongs to the workstation, unlike its neighbours, which all
    // users of the database share.
    s.CLOUD_REFRESH_TIME = GetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 5);
    s.RSH_CHECK_VST = flag("RSH_CHECK_VST");
    s.RSH_CHECK_MONT = flag("RSH_CHECK_MONT");
    s.CAD_LEVEL_LINE = number("CAD_LEVEL_LINE");
    // The typed read gives a missing CAD_RAZMER as 1.
    s.CAD_RAZMER = consts.number("CAD_RAZMER", 1);
    s.ACC_DAYS_BETWEEN_GOTOV = number("ACC_DAYS_BETWEEN_GOTOV");
    s.ACC_VID_GOTOV = number("ACC_VID_GOTOV");
    const QString cad = QStringLiteral("CAD");
    // Each component falls back on its own: with only green stored, as 0.5, the colour is 1.0,
    // 0.5, 1.0.
    s.CAD_BACKGROUND.red = static_cast<float>(RegReadSubkeyFloat(cad, QStringLiteral("CAD_BACKGROUND_RED"), 1.0));
    s.CAD_BACKGROUND.green = static_cast<float>(RegReadSubkeyFloat(cad, QStringLiteral("CAD_BACKGROUND_GREEN"), 1.0));
    s.CAD_BACKGROUND.blue = static_cast<float>(RegReadSubkeyFloat(cad, QStringLiteral("CAD_BACKGROUND_BLUE"), 1.0));
    s.CAD_SHOW_HINT = flag("CAD_SHOW_HINT");
    s.DIVIDE_FORM_ZAPOLN = text("DIVIDE_FORM_ZAPOLN");
    // The trimming is only for the test. A text of blanks becomes "x", while " / " keeps its
    // blanks.
    if (s.DIVIDE_FORM_ZAPOLN.trimmed().isEmpty())
        s.DIVIDE_FORM_ZAPOLN = QStringLiteral("x");
    s.ACC_USERDATA1 = text("ACC_USERDATA1");
    s.ACC_USERSTR1 = text("ACC_USERSTR1");
    s.ACC_USERDATA2 = text("ACC_USERDATA2");
    s.ACC_USERDATA3 = text("ACC_USERDATA3");
    s.AKS_SPLIT_NABOR = flag("AKS_SPLIT_NABOR");
    s.AKS_RECALC_FOR_IZD = flag("AKS_RECALC_FOR_IZD");
    s.SHEMA_WIDTH_LINE = number("SHEMA_WIDTH_LINE");
    s.VAL_BASE = number("VAL_BASE");
    s.BLANK_DEFAULT = number("BLANK_DEFAULT");
    s.RAZMER_WMF = number("RAZMER_WMF");
    // The stored number becomes a letter: 1 gives T, 2 gives C, and anything else, a missing row
    // included, gives F.
    switch (number("IMPORT_RECALC_OTHER_DEPS")) {
    case 1:
        s.IMPORT_RECALC_OTHER_DEPS = QStringLiteral("T");
        break;
    case 2:
        s.IMPORT_RECALC_OTHER_DEPS = QStringLiteral("C");
        break;
    default:
        s.IMPORT_RECALC_OTHER_DEPS = QStringLiteral("F");
        break;
    }
    s.IMPORT_UPDATE_ACC = flag("IMPORT_UPDATE_ACC");
    s.IMPORT_UPDATE_ACC_BLOCK_GOTOV = flag("IMPORT_UPDATE_ACC_BLOCK_GOTOV");
    s.IMPORT_UPDATE_ACC_BLOCK_PLAT = flag("IMPORT_UPDATE_ACC_BLOCK_PLAT");
    s.IMPORT_UPDATE_ACC_BLOCK_MOVES = flag("IMPORT_UPDATE_ACC_BLOCK_MOVES");
    // Kept as text rather than as a number, so flag() would not see it; the match is exact and "t"
    // counts as off.
    s.AUTO_FILTER_MAT = text("AUTO_FILTER_MAT") == QLatin1String("T");

    // Cleared first, so nothing the caller had in period survives.
    period = {};
    period.PER_VID_BEG = number("PER_VID_BEG");
    period.PER_DATE_BEG = consts.date("PER_DATE_BEG");
    period.PER_VID_END = number("PER_VID_END");
    period.PER_DATE_END = consts.date("PER_DATE_END");

    s.NSTR_VER = number("NSTR_VER");
    s.NSTR_DATETIME = consts.date("NSTR_DATETIME");
    s.CodeName = codeName;
    s.PackPassword = QLocale().toLower(codeName);
    s.ADMIN_PERIOD_BACKUP = number("ADMIN_PERIOD_BACKUP");
    // The same rule as for PREVIEW_SIZE: 0 cannot be chosen and reads as 7.
    if (s.ADMIN_PERIOD_BACKUP == 0)
        s.ADMIN_PERIOD_BACKUP = 7;
    s.AKS_DEFAULT_WIDTH = flag("AKS_DEFAULT_WIDTH");

    const QString forms = QStringLiteral("Forms\\default");
    s.form_vid = RegReadSubkeyInt(forms, QStringLiteral("form_vid"), 0);
    s.izd_vid = RegReadSubkeyInt(forms, QStringLiteral("izd_vid"), 0);
    // On when absent, and any value but 0 keeps it on, whereas flag() asks for exactly 1.
    s.cad_super_draw = RegReadSubkeyInt(forms, QStringLiteral("cad_super_draw"), 1) != 0;
    return s;
}

// The reference points into the current object and holds only while that object is alive. Do not
// keep it across ChangeSettings or LoadSettings, which drop the replaced object.
const TSettings &Settings()
{
    return *CurrentSettings();
}

// After the swap the parameter holds the former settings, which are returned so that a caller can
// put them back. A null pointer installs the defaults, because Settings() dereferences without a
// test.
std::shared_ptr<const TSettings> MakeSettingsCurrent(std::shared_ptr<const TSettings> settings)
{
    if (!settings)
        settings = std::make_shared<const TSettings>();
    CurrentSettings().swap(settings);
    return settings;
}

void ChangeSettings(const std::function<void(TSettings &)> &change)
{
    auto changed = std::make_shared<TSettings>(Settings());
    // Works on the copy before the swap, so if change throws, the current settings stay as they
    // were. An empty function is not accepted here, unlike in TSettingsScope.
    change(*changed);
    MakeSettingsCurrent(std::move(changed));
}

// Makes an altered copy current until the scope ends; with an empty change the copy is identical.
TSettingsScope::TSettingsScope(const std::function<void(TSettings &)> &change)
{
    auto settings = std::make_shared<TSettings>(Settings());
    if (change)
        change(*settings);
    // Holding the former object keeps it alive, so references taken from Settings() before the
    // scope stay valid during it.
    m_previous = MakeSettingsCurrent(std::move(settings));
}

// Puts back the object found at the start, so changes made meanwhile through ChangeSettings or
// LoadSettings are lost. Nested scopes must end in reverse order: an outer one ending first would
// let the inner one bring the outer one's settings back.
TSettingsScope::~TSettingsScope()
{
    MakeSettingsCurrent(std::move(m_previous));
}

TJournalPeriod LoadSettings(fb::Transaction &transaction, const QString &codeName)
{
    TJournalPeriod period;
    // read() finishes before the swap, so an error from the database leaves the previous settings
    // current. It also fills period, which is returned for the caller to apply.
    MakeSettingsCurrent(std::make_shared<const TSettings>(TSettings::read(transaction, codeName, period)));
    return period;
}
