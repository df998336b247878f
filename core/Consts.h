#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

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
// a damaged setting never stops the program. Writers create the key and
// give false when the value did not reach the settings file (a file or
// folder that may not be written, a full disk): the caller tells the user
// with ReportSettingsNotSaved().
int GetRegConstInt(const QString &name, int def);
bool SetRegConstInt(const QString &name, int value);
QString GetRegConstStr(const QString &name, const QString &def);
bool SetRegConstStr(const QString &name, const QString &value);
QString RegReadSubkeyStr(const QString &subKey, const QString &name, const QString &def);
bool RegWriteSubkeyStr(const QString &subKey, const QString &name, const QString &value);
int RegReadSubkeyInt(const QString &subKey, const QString &name, int def);
bool RegWriteSubkeyInt(const QString &subKey, const QString &name, int value);
double RegReadSubkeyFloat(const QString &subKey, const QString &name, double def);
bool RegWriteSubkeyFloat(const QString &subKey, const QString &name, double value);
// "Настройки не сохранены: не удалось записать файл настроек <file>." as an
// error box (on the GUI thread, whichever thread calls), and the same line
// in the log.
void ReportSettingsNotSaved();
// The same when `stored` is false; gives `stored`.
bool CheckSettingsSaved(bool stored);

// Settings of the installation (sub-key "Install"); each has the value the
// program ships with as its default.
QString InstallDefaultBasaUser();
QString InstallDefaultBasaPass();
// The maker's web address named when a database needs the maker's help.
QString InstallMakerAddress();
// The public key (Base64) that stored installers must be signed with; none
// by default, and then no installer is trusted.
QString InstallDistrPublicKey();

// The journal period of the settings, applied to the journal's pickers and
// kept nowhere else.
struct TJournalPeriod
{
    int PER_VID_BEG = 0;
    QDateTime PER_DATE_BEG;
    int PER_VID_END = 0;
    QDateTime PER_DATE_END;
};

struct TCadBackground
{
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};

// The settings: copies of constants and registry values, read whole by
// TSettings::read and made current whole after every login, after the
// settings form and after a settings import. Before the first read every
// setting is 0, false or empty, except the background colour.
struct TSettings
{
    int NEW_MEASURE_STATUS = 0;
    int PREVIEW_SIZE = 0;
    int CLOUD_REFRESH_TIME = 0; // minutes; 0 or less: no cloud refresh
    bool RSH_CHECK_VST = false;
    bool RSH_CHECK_MONT = false;
    int CAD_LEVEL_LINE = 0;
    int CAD_RAZMER = 0;
    int ACC_DAYS_BETWEEN_GOTOV = 0;
    int ACC_VID_GOTOV = 0;
    TCadBackground CAD_BACKGROUND;
    bool CAD_SHOW_HINT = false;
    QString DIVIDE_FORM_ZAPOLN;
    QString ACC_USERDATA1;
    QString ACC_USERSTR1;
    QString ACC_USERDATA2;
    QString ACC_USERDATA3;
    bool AKS_SPLIT_NABOR = false;
    bool AKS_RECALC_FOR_IZD = false;
    int SHEMA_WIDTH_LINE = 0;
    int VAL_BASE = 0;
    int BLANK_DEFAULT = 0;
    int RAZMER_WMF = 0;
    QString IMPORT_RECALC_OTHER_DEPS; // "F" none, "T" prices, "C" products
    bool IMPORT_UPDATE_ACC = false;
    bool IMPORT_UPDATE_ACC_BLOCK_GOTOV = false;
    bool IMPORT_UPDATE_ACC_BLOCK_PLAT = false;
    bool IMPORT_UPDATE_ACC_BLOCK_MOVES = false;
    bool AUTO_FILTER_MAT = false;
    int NSTR_VER = 0;
    QDateTime NSTR_DATETIME;
    // The installation's code name, and in lower case the default password of
    // order-package archives.
    QString CodeName;
    QString PackPassword;
    int ADMIN_PERIOD_BACKUP = 0;
    bool AKS_DEFAULT_WIDTH = false;
    // Layout of the main window, read again by its style refresh.
    int form_vid = 0;
    int izd_vid = 0;
    bool cad_super_draw = false;

    // Reads every setting from the constants and the registry, the code name
    // given by the start-up, and the journal period into `period`. Reading
    // creates no registry key; database errors propagate.
    static TSettings read(fb::Transaction &transaction, const QString &codeName, TJournalPeriod &period);
};

// The settings in force. GUI thread only: the reference is valid until the
// next MakeSettingsCurrent or ChangeSettings, so read the members at once
// and keep copies, not the reference.
const TSettings &Settings();
// Makes `settings` current (the defaults for null) and returns the settings
// it replaces.
std::shared_ptr<const TSettings> MakeSettingsCurrent(std::shared_ptr<const TSettings> settings);
// Makes current a copy of the settings in force that `change` has edited:
// for a setting a window changes for the rest of the run, until the
// settings are read again.
void ChangeSettings(const std::function<void(TSettings &)> &change);

// Settings current for the life of the scope: a copy of the settings in
// force that `change` has edited. The settings it replaced are current
// again when it ends, whatever was made current meanwhile.
class TSettingsScope
{
public:
    explicit TSettingsScope(const std::function<void(TSettings &)> &change = {});
    ~TSettingsScope();
    TSettingsScope(const TSettingsScope &) = delete;
    TSettingsScope &operator=(const TSettingsScope &) = delete;

private:
    std::shared_ptr<const TSettings> m_previous;
};

// Reads the settings (TSettings::read) and makes them current; returns the
// journal period.
TJournalPeriod LoadSettings(fb::Transaction &transaction, const QString &codeName);
