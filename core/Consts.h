#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace fb {
class Transaction;
}

// Program-wide constants live in SPR_CONST, one row per upper-case name,
// shared by every workstation; workstation settings live in the registry.

// Reads one constant in the transaction, by the type letter: 'D' d_value as
// a date-time (null: an invalid QDateTime), 'F' f_value, 'I' i_value, 'S'
// s_value (a null column reads as 0 or empty). Another letter leaves value
// as it was. A missing constant reads as 0 or empty text, except CAD_RAZMER
// (1). Database errors propagate.
void GetSprConst(fb::Transaction &transaction, const QString &name, QChar vid, QVariant &value);
int GetSprConstInt(fb::Transaction &transaction, const QString &name);
QString GetSprConstStr(fb::Transaction &transaction, const QString &name);
QDateTime GetSprConstDate(fb::Transaction &transaction, const QString &name);

// Writes one constant under its upper-case name (one row per name, updated
// when present) with all four values, the letter saying which one counts;
// an invalid date is stored as null. A unit of work (TUnitOfWork): published
// with a retaining commit on its own, part of the caller's unit inside one.
void SetSprConst(fb::Transaction &transaction, const QString &name, QChar vid, const QString &sValue,
                 int iValue, double fValue, const QDateTime &dValue);

// The outputs of SP_CONST_GET; a missing constant gives 0, empty text and
// an invalid date.
struct TSpConstValue
{
    int i_value = 0;
    QString s_value;
    QDateTime d_value;
};
TSpConstValue SpConstGet(fb::Transaction &transaction, const QString &name);

// Registry values under the program's root key. Readers open the key without
// creating it and give the default when the key or the value is absent; a
// value of another type also gives the default (and a line in the log), so
// a damaged setting never stops the program. Writers create the key.
int GetRegConstInt(const QString &name, int def);
void SetRegConstInt(const QString &name, int value);
QString GetRegConstStr(const QString &name, const QString &def);
void SetRegConstStr(const QString &name, const QString &value);
QString RegReadSubkeyStr(const QString &subKey, const QString &name, const QString &def);
bool RegWriteSubkeyStr(const QString &subKey, const QString &name, const QString &value);
int RegReadSubkeyInt(const QString &subKey, const QString &name, int def);
void RegWriteSubkeyInt(const QString &subKey, const QString &name, int value);
double RegReadSubkeyFloat(const QString &subKey, const QString &name, double def);
void RegWriteSubkeyFloat(const QString &subKey, const QString &name, double value);

// Settings of the installation (sub-key "Install"); each has the value the
// program ships with as its default.
QString InstallDefaultBasaUser();
QString InstallDefaultBasaPass();
// The maker's web address named when a database needs the maker's help.
QString InstallMakerAddress();
// The public key (Base64) that stored installers must be signed with; none
// by default, and then no installer is trusted.
QString InstallDistrPublicKey();

// The settings globals: copies of constants and registry values, replaced
// wholesale by ReadSettingsGlobals after every login and after the settings
// form. 0, false or empty until then, except the background colour.
extern int NEW_MEASURE_STATUS;
extern int PREVIEW_SIZE;
extern int CLOUD_REFRESH_TIME; // minutes; 0 or less: no cloud refresh
extern bool RSH_CHECK_VST;
extern bool RSH_CHECK_MONT;
extern int CAD_LEVEL_LINE;
extern int CAD_RAZMER;
extern int ACC_DAYS_BETWEEN_GOTOV;
extern int ACC_VID_GOTOV;
struct TCadBackground
{
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};
extern TCadBackground CAD_BACKGROUND;
extern bool CAD_SHOW_HINT;
extern QString DIVIDE_FORM_ZAPOLN;
extern QString ACC_USERDATA1;
extern QString ACC_USERSTR1;
extern QString ACC_USERDATA2;
extern QString ACC_USERDATA3;
extern bool AKS_SPLIT_NABOR;
extern bool AKS_RECALC_FOR_IZD;
extern int SHEMA_WIDTH_LINE;
extern int VAL_BASE;
extern int BLANK_DEFAULT;
extern int RAZMER_WMF;
extern QString IMPORT_RECALC_OTHER_DEPS; // "F" none, "T" prices, "C" products
extern bool IMPORT_UPDATE_ACC;
extern bool IMPORT_UPDATE_ACC_BLOCK_GOTOV;
extern bool IMPORT_UPDATE_ACC_BLOCK_PLAT;
extern bool IMPORT_UPDATE_ACC_BLOCK_MOVES;
extern bool AUTO_FILTER_MAT;
extern int NSTR_VER;
extern QDateTime NSTR_DATETIME;
// The installation's code name, and in lower case the default password of
// order-package archives.
extern QString CodeName;
extern QString PackPassword;
extern int ADMIN_PERIOD_BACKUP;
extern bool AKS_DEFAULT_WIDTH;
// Layout of the main window, read by its style refresh.
extern int form_vid;
extern int izd_vid;
extern bool cad_super_draw;

// The journal period of the settings, applied to the journal's pickers and
// kept nowhere else.
struct TJournalPeriod
{
    int PER_VID_BEG = 0;
    QDateTime PER_DATE_BEG;
    int PER_VID_END = 0;
    QDateTime PER_DATE_END;
};

// Reads every settings global in turn, the code name given by the start-up,
// and returns the journal period.
TJournalPeriod ReadSettingsGlobals(fb::Transaction &transaction, const QString &codeName);
