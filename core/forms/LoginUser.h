#pragma once

#include "core/HookTable.h"
#include <QString>
#include <QStringList>

#include <functional>

class TFrmData;

// The staff login: the user picks a name of SPR_SOTR and types the password;
// the data module then holds that user, rights, level and discount limits,
// and the main window is prepared for the user.

// What a login asks of the main window, in the order it asks it. The main
// window fills these at start-up; an empty one is skipped, which is how the
// login runs before there is a main window (and in tests).
struct TLoginHooks
{
    // Loads the user's rights and enables the main window's actions by them;
    // when empty the login loads the rights alone (LoadUserRights).
    std::function<void()> ApplyUserRights;
    std::function<void()> ForgetCopiedProduct;
    std::function<void()> ReadSettings;
    std::function<void()> OpenJournals;
    std::function<void()> BuildReportMenus;
    std::function<void(const QString &caption)> SetMainCaption;
    std::function<void()> BackupReminder;

    // Every member above, once; see core/HookTable.h.
    static constexpr auto Hooks()
    {
        return std::tuple{ZB_HOOK(TLoginHooks, ApplyUserRights),
                          ZB_HOOK(TLoginHooks, ForgetCopiedProduct),
                          ZB_HOOK(TLoginHooks, ReadSettings),
                          ZB_HOOK(TLoginHooks, OpenJournals),
                          ZB_HOOK(TLoginHooks, BuildReportMenus),
                          ZB_HOOK(TLoginHooks, SetMainCaption),
                          ZB_HOOK(TLoginHooks, BackupReminder)};
    }
};

// LoginUser results.
enum { LoginOk = 0, LoginCancelled = 1, LoginChangeDatabase = 2 };

// The answer of one showing of the login window.
struct TEnterPassAnswer
{
    enum Result { Ok, Cancel, ChangeDatabase, Other };
    Result result = Cancel;
    int index = 0; // the chosen entry: the staff row at that position
    QString password;
};

// Shows the login window with the staff users' full names, one entry
// selected, and the change-of-database button when asked for.
using TEnterPassWindow =
    std::function<TEnterPassAnswer(const QStringList &fullNames, int selected, bool showChangeDatabase)>;

// Logs a staff user in: LoginOk, LoginCancelled, or LoginChangeDatabase when
// the user asked for another database (offered only when allowed). An empty
// staff table logs in at once, with no user and every right. A failed or
// cancelled login keeps the previous user. Database errors propagate.
// The hooks are the main window's steps.
int LoginUser(TFrmData &data, const TLoginHooks &hooks, bool allowChangeDatabase);
int LoginUser(TFrmData &data, const TLoginHooks &hooks, bool allowChangeDatabase, const TEnterPassWindow &window);

// The user's rights from SPR_SOTR into the data module: LAW of the user's row
// completed to 100 characters, or every right when there is no staff user
// or no row; then Rights from it.
void LoadUserRights(TFrmData &data);

// The main window's caption for the open database: the program's title, its
// version in brackets and the database name. The one form of that caption.
QString MainCaption(const QString &databaseName);

// Stores the protected form of a new password in the staff row and
// publishes it.
void SetStaffPassword(TFrmData &data, int idSotr, const QString &password);

// The staff row's full name and stored password, read afresh; false when the
// row is gone.
bool ReadStaffPassword(TFrmData &data, int idSotr, QString &fullName, QString &storedPass);
