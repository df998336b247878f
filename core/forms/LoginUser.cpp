/*
 * Runs the staff login from the password window to a prepared main window. The staff rows are
 * loaded first, the window is shown until a row's password matches, the matched row is copied into
 * the data module, and only then do the steps that depend on the user run. The user's fields stay
 * untouched until a password has matched or the staff table proves empty, which is how a cancelled
 * login keeps the previous user. The small functions at the end read or write single staff rows
 * through queries of their own.
 */
#include "core/forms/LoginUser.h"

#include "core/Consts.h"
#include "core/forms/EnterPass.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/PasswordHash.h"
#include "core/QXUserLaw.h"
#include "core/forms/SetupUser.h"
#include "core/ValueConv.h"
#include "core/Versions.h"
#include "platform/fb/Query.h"
#include "platform/registry/Registry.h"


namespace {

const QString kLastUser = QStringLiteral("Last_User");

void callHook(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

// Reads from the rows already loaded in QSprSotr, so the value is as fresh as the last Open or
// RefreshRow of that row.
QString field(const TFrmData &data, int row, const char *name)
{
    return VarToStrDef(data.QSprSotr.FieldByName(row, QLatin1String(name)));
}

double limit(const TFrmData &data, int row, const char *name)
{
    return data.QSprSotr.FieldByName(row, QLatin1String(name)).toDouble();
}

int preselectedRow(const TFrmData &data, const QString &lastUser)
{
    // Row 0 stays selected when the remembered name is no longer in the table; of several rows
    // with the same name the last one wins.
    int selected = 0;
    for (int row = 0; row < data.QSprSotr.RecordCount(); ++row)
        if (field(data, row, "NAME") == lastUser)
            selected = row;
    return selected;
}

void takeUser(TFrmData &data, int row)
{
    // Fills the user's fields but not data.Rights, which afterLogin has derived from the law
    // later, by the hook or by LoadUserRights.
    data.UserLevel = data.QSprSotr.FieldByName(row, QStringLiteral("USER_LEVEL")).toInt();
    data.UserName = field(data, row, "NAME");
    data.UserFullName = field(data, row, "FULL_NAME");
    data.UserLaw = CompleteUserLaw(field(data, row, "LAW"));
    data.UserId = data.QSprSotr.Key(row);
    data.MaxSale = limit(data, row, "MAX_SALE");
    data.MaxSaleIzd = limit(data, row, "MAX_SALE_IZD");
    data.MaxSaleAks = limit(data, row, "MAX_SALE_AKS");
    data.MaxSaleJob = limit(data, row, "MAX_SALE_JOB");
    data.MinSale = limit(data, row, "MIN_SALE");
    data.MinSaleIzd = limit(data, row, "MIN_SALE_IZD");
    data.MinSaleAks = limit(data, row, "MIN_SALE_AKS");
    data.MinSaleJob = limit(data, row, "MIN_SALE_JOB");
}

void takeNoUser(TFrmData &data)
{
    // Id 0 marks "no staff user"; LoadUserRights tests for it and then runs no query.
    data.UserId = 0;
    data.UserName.clear();
    data.UserFullName.clear();
    data.UserLevel = 0;
    data.UserLaw = CompleteUserLaw(QString());
    data.MaxSale = data.MaxSaleIzd = data.MaxSaleAks = data.MaxSaleJob = 0;
    data.MinSale = data.MinSaleIzd = data.MinSaleAks = data.MinSaleJob = 0;
}

// Checks the typed password against the row as it is in the database now;
// a password kept in clear is replaced by its protected form at once.
bool verifyRow(TFrmData &data, int row, const QString &typed)
{
    // A row that can't be refreshed counts as a failed password, so the caller shows the same
    // message for both cases.
    if (!data.QSprSotr.RefreshRow(row))
        return false;
    const PasswordCheck check = CheckPassword(typed, field(data, row, "PASS"));
    // The typed password has just matched, so it can be hashed and stored here; this commits
    // before the login itself has finished.
    if (check == PasswordCheck::MatchLegacy)
        SetStaffPassword(data, data.QSprSotr.Key(row), typed);
    return check != PasswordCheck::Wrong;
}

void afterLogin(TFrmData &data, const TLoginHooks &hooks)
{
    // The login goes on without them; the user is told they were not kept.
    bool saved = SaveBasaConnectParams(data.Connection);
    // Rights come before the other hooks, so journals and report menus are built with the new
    // user's rights in place.
    if (hooks.ApplyUserRights)
        hooks.ApplyUserRights();
    else
        LoadUserRights(data);
    callHook(hooks.ForgetCopiedProduct);
    callHook(hooks.ReadSettings);
    data.SetContextVariable(QStringLiteral("QX_USER_NAME"), data.UserName);
    data.SetContextVariable(QStringLiteral("QX_USER_ID"), QString::number(data.UserId));
    reg::Key last = reg::Key::create(QString());
    // The earlier result stands last in the chain on purpose: the user name is still written and
    // synced when saving the connection parameters failed, and one failure of either is enough to
    // make saved false.
    saved = last.writeString(kLastUser, data.UserName) && last.sync() && saved;
    CheckSettingsSaved(saved);
    callHook(hooks.OpenJournals);
    callHook(hooks.BuildReportMenus);
    // The reference books loaded beside since the connection are current
    // from here on, before the user's first action.
    if (data.Hooks.SettleSprBeside)
        data.Hooks.SettleSprBeside();
    data.CommitWork();
    if (hooks.SetMainCaption)
        hooks.SetMainCaption(MainCaption(data.DatabaseName()));
    callHook(hooks.BackupReminder);
}

} // namespace

int LoginUser(TFrmData &data, const TLoginHooks &hooks, bool allowChangeDatabase)
{
    return LoginUser(data, hooks, allowChangeDatabase, EnterPassWindow(data));
}

int LoginUser(TFrmData &data, const TLoginHooks &hooks, bool allowChangeDatabase, const TEnterPassWindow &window)
{
    const QString lastUser = reg::Key::open(QString()).readString(kLastUser);
    data.QSprSotr.Open();
    if (data.QSprSotr.IsEmpty()) {
        takeNoUser(data);
    } else {
        // The button needs both the caller's permission and a constant other than 1.
        const bool showChangeDatabase =
            allowChangeDatabase &&
            GetSprConstInt(data.IBTransaction1, QStringLiteral("AUTHORIZED_DB_CHANGE_ONLY")) != 1;
        int selected = preselectedRow(data, lastUser);
        for (;;) {
            // The names are rebuilt on each round because a failed check may have refreshed the
            // rows; position in this list must equal the row number, as answer.index is used
            // directly as a row.
            QStringList names;
            for (int row = 0; row < data.QSprSotr.RecordCount(); ++row)
                names.append(field(data, row, "FULL_NAME"));
            const TEnterPassAnswer answer = window(names, selected, showChangeDatabase);
            if (answer.result == TEnterPassAnswer::Cancel)
                return LoginCancelled;
            if (answer.result == TEnterPassAnswer::ChangeDatabase)
                return LoginChangeDatabase;
            // Any other way of closing the window, or an index outside the rows, shows the window
            // again without a message.
            if (answer.result != TEnterPassAnswer::Ok || answer.index < 0 ||
                answer.index >= data.QSprSotr.RecordCount())
                continue;
            if (verifyRow(data, answer.index, answer.password)) {
                takeUser(data, answer.index);
                break;
            }
            WriteLog(msg(MsgId::WrongUserNameOrPassword));
            ShowMessage(msg(MsgId::WrongUserNameOrPassword));
            // The row may have gone meanwhile; then the list is shorter.
            if (data.QSprSotr.IsEmpty()) {
                takeNoUser(data);
                break;
            }
            // Keeps the user's choice but stays inside a shortened list: index 4 with 4 rows left
            // gives min(4, 3) = 3.
            selected = qMin(answer.index, data.QSprSotr.RecordCount() - 1);
        }
    }
    afterLogin(data, hooks);
    return LoginOk;
}

void LoadUserRights(TFrmData &data)
{
    QString law;
    bool found = false;
    if (data.UserId != 0) {
        // LAW is read from the database again instead of taken from the loaded rows, so calling
        // this later picks up rights changed since the login.
        fb::Query q(data.IBTransaction1, QStringLiteral("select LAW from spr_sotr where id_sotr = :id_sotr"));
        q.setParam(QStringLiteral("id_sotr"), data.UserId);
        q.execute();
        if (q.next()) {
            law = VarToStrDef(q.value(0));
            found = true;
        }
    }
    data.UserLaw = CompleteUserLaw(found ? law : QString());
    data.Rights = UserLawToRights(data.UserLaw);
}

QString MainCaption(const QString &databaseName)
{
    // With title T, version 1.0 and database "shop " the caption is "T [1.0] shop".
    return msg(MsgId::MainTitle) + QStringLiteral(" [") + ProgramVersion + QStringLiteral("] ") + databaseName.trimmed();
}

void SetStaffPassword(TFrmData &data, int idSotr, const QString &password)
{
    fb::Query q(data.IBTransaction1, QStringLiteral("update SPR_SOTR set PASS = :PASS where ID_SOTR = :ID_SOTR"));
    // The clear password is hashed before it becomes a parameter, so the update never carries it.
    q.setParam(QStringLiteral("PASS"), HashPassword(password));
    q.setParam(QStringLiteral("ID_SOTR"), idSotr);
    q.execute();
    // The commit covers whatever else is pending in the data module's work, so don't call this in
    // the middle of a change that may still be rolled back.
    data.CommitWork();
}

bool ReadStaffPassword(TFrmData &data, int idSotr, QString &fullName, QString &storedPass)
{
    fb::Query q(data.IBTransaction1,
                QStringLiteral("select FULL_NAME, PASS from SPR_SOTR where ID_SOTR = :ID_SOTR"));
    q.setParam(QStringLiteral("ID_SOTR"), idSotr);
    q.execute();
    // The output arguments are left as they were when there is no row, so the caller must test the
    // result first.
    if (!q.next())
        return false;
    fullName = VarToStrDef(q.value(0));
    storedPass = VarToStrDef(q.value(1));
    return true;
}
