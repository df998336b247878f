#pragma once

#include "core/Messages.h"

#include <QList>
#include <QObjectList>
#include <QString>

class QWidget;

// Translation of the program's texts by the translation file beside the
// program ("<program name>.lng", Windows-1251, one "section|key|text" a line):
// section "RESOURCE" replaces entries of the message table, found by their
// upper-cased text; a window's section (its class name upper-cased) replaces
// the texts and hints of its components, found by their upper-cased names,
// and its caption (key "CAPTION").
//
// In capture mode ("/TRANS") nothing is translated: every message text and
// the texts of every window shown are written to a new file in the folder LNG
// of the per-user data folder, which translators turn into a translation file.
//
// A window's components are its descendants with an object name (names
// starting with "qt_" are Qt's own), depth first in the order of their
// parents' children, not descending into child windows; the named columns of
// a named grid view follow the view. Actions count when the window owns
// them. Kinds, each with its text and, where marked, its hint (tool tip):
//   QLabel (text, hint; a translated label takes the font "Arial"),
//   QAction (text, hint), QCheckBox (text, hint), a page of a QTabWidget
//   (tab text), QPushButton and QToolButton without a default action (text,
//   hint), RadioGroup (title), QGroupBox (title, hint), grid columns (caption).
// A tool button with a default action carries nothing: the action has the texts.

struct TLangEntry
{
    QString key;
    QString text;
};

struct TLangSection
{
    QString name; // as the file spells it
    QList<TLangEntry> entries;
};

// The capture switch of the whole run: set by the start-up before
// InitTranslation, never changed afterwards.
void SetCaptureMode(bool on);
bool CaptureMode();
// True while the capture file is open for appending.
bool CaptureFileOpen();

// The translation file: the program file's name with the extension ".lng",
// in the program's folder.
QString TranslationFileName();

// Called once by the start-up before any window exists. In capture mode it
// opens a new capture file ("Error starting translate" when it cannot) and
// writes the message table into it; otherwise it reads the translation file
// (a missing one changes nothing) and translates the message table. The
// start-up then builds the rights catalogue again, whose names come from the
// message table. The report layer's own ".frc" texts are read by the report
// layer (InstallReportTexts).
void InitTranslation(const QString &fileName = TranslationFileName());

// Translates one entry of the message table in place, or writes its capture
// line. Entries that are not translated are left alone.
void TranslateText(MsgId id);
// Applies the translation table to a window or a frame (a widget that is no
// window: it has no caption).
void TranslateForm(QWidget *form);
// Writes the texts of a window or frame to the capture file and flushes it.
void CaptureFormTexts(QWidget *form);

// Index of the first section named exactly `name`; a new empty section of that
// name is appended when there is none.
int FindOrAddLangSection(const QString &name);
// The translation table as read.
const QList<TLangSection> &LangSections();

// Reads a file of "section|key|text" lines (Windows-1251, any line ends) into
// sections in file order, each line joining the first section of its exact
// name, as the translation file is read; a missing file gives none. Other
// files of the same form (the report layer's ".frc") read through it.
QList<TLangSection> ReadLangFile(const QString &fileName);

// The window's components as listed above. A label without a name whose
// buddy has one (the label a form layout makes for a row) is named first:
// the buddy's name and "Label", unless a component is called so already.
QObjectList FormComponents(QWidget *form);
