#pragma once

// The program wired in one place: the specification engine, the main window
// with the windows the order code opens, and every seam through which a
// lower library reaches a higher one (the data module's cache load and
// connection wait, the login's main-window steps, the event scripts' and
// the report functions' calls into the main window, the editor, the
// windows of orders/ProgramWindows.h). The program owns the main window's
// hook tables and passes them to it; the data module's are its own, filled
// here once attached. main() builds one; the wiring test builds the same
// and reads EmptySeams().

#include <QStringList>

#include <memory>

class TBanners;
class TFrmData;
class TFrmMainBauart;
struct TCloudState;
struct TMainWindowHooks;

class TProgram
{
public:
    // Makes the engine and builds the main window; creating it touches no
    // database.
    TProgram();
    // Empties every seam it filled.
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    // The data module's seams, once it exists (it is made after the main
    // window, as the start-up shows its splash in between).
    void AttachDataModule(TFrmData &data);

    TFrmMainBauart &MainWindow() const;
    // The banners, read at start and again after each cloud login run.
    TBanners &Banners() const;
    // The tables the main window was given, which the program owns: the
    // start-up's login and first start take theirs from here.
    TMainWindowHooks &MainHooks() const;
    // What the last cloud login found.
    TCloudState &CloudState() const;

    // The seams still empty, by name ("LoginHooks.OpenJournals"): every
    // member of every table each table lists (core/HookTable.h), and the
    // report texts and the engine.
    QStringList EmptySeams() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
