/*
 * Translates messages and windows from a language file, or, in capture mode, writes their present
 * texts to a new file instead. Each line has the form section|key|text; messages use the section
 * RESOURCE, and a window uses its class name with component names as keys. SetCaptureMode has to
 * come before InitTranslation, which either opens the capture file or loads the sections and then
 * passes over the messages; windows are handled afterwards, one call each. Both directions walk a
 * window through FormComponents, so they see the same components under the same names. All of it
 * shares one static state.
 */
#include "core/forms/MTranslate.h"

#include "platform/file/PrivateFile.h"
#include "core/Folders.h"
#include "core/MsgBox.h"
#include "core/ValueConv.h"
#include "platform/grid/GridView.h"
#include "platform/grid/RadioGroup.h"
#include "platform/text/Cp1251.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

struct TranslationState
{
    // Read by InitTranslation to choose between the two modes; changing it later neither opens a
    // capture file nor loads a language file.
    bool capture = false;
    // Null outside capture mode and also when the capture file could not be opened, so writers
    // must test it and not just the capture flag.
    std::unique_ptr<QFile> captureFile;
    QList<TLangSection> sections;
    // Key of the "RESOURCE" section, trimmed -> text of its first entry.
    QHash<QString, QString> resources;
};

TranslationState &state()
{
    // Built on first use, so it doesn't depend on the initialisation order of other static
    // objects.
    static TranslationState s;
    return s;
}

const QString kResource = QStringLiteral("RESOURCE");

// Component names are upper-cased in the letters a to z only.
QString asciiUpper(const QString &s)
{
    // Other letters, Cyrillic ones included, pass unchanged, unlike with QString::toUpper.
    QString out = s;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

QString className(const QWidget *form)
{
    // The meta-object gives the most derived class that has Q_OBJECT; a subclass without it would
    // share its base class's section.
    return QString::fromLatin1(form->metaObject()->className());
}

const TLangSection *findSection(const QString &name)
{
    // The comparison is exact. The returned pointer points into the list and is lost when a
    // section is added or the list is cleared, so use it at once.
    for (const TLangSection &section : std::as_const(state().sections))
        if (section.name == name)
            return &section;
    return nullptr;
}

int findOrAddSection(QList<TLangSection> &sections, const QString &name)
{
    // Returns an index rather than a pointer, since appending may move the elements.
    for (int i = 0; i < sections.size(); ++i)
        if (sections.at(i).name == name)
            return i;
    sections.append({name, {}});
    return int(sections.size() - 1);
}

void addLine(QList<TLangSection> &sections, const QString &line)
{
    // Only the first two bars separate: "A|B|C|D" gives section A, key B and text "C|D". "A|B"
    // gives section A, an empty key and text B, and a line without a bar goes whole into the
    // unnamed section.
    const qsizetype bar = line.indexOf(u'|');
    const QString section = bar < 0 ? QString() : line.left(bar);
    const QString rest = bar < 0 ? line : line.mid(bar + 1);
    const qsizetype bar2 = rest.indexOf(u'|');
    TLangEntry entry;
    if (bar2 >= 0) {
        entry.key = rest.left(bar2);
        entry.text = rest.mid(bar2 + 1);
    } else {
        entry.text = rest;
    }
    sections[findOrAddSection(sections, section)].entries.append(entry);
}

void readTranslationFile(const QString &fileName)
{
    state().sections = ReadLangFile(fileName);
    if (const TLangSection *resource = findSection(kResource))
        for (const TLangEntry &entry : resource->entries) {
            const QString key = TrimBlanks(entry.key);
            // The first entry of a key wins; later duplicates are ignored.
            if (!state().resources.contains(key))
                state().resources.insert(key, entry.text);
        }
}

void openCaptureFile()
{
    const QString dataFolder = GetDataFolder();
    const QString folder = dataFolder + QStringLiteral("LNG");
    // Each failure here shows a message and leaves captureFile null, so the program runs on in
    // capture mode without writing anything.
    if (!QDir().mkpath(dataFolder) || !QDir().mkpath(folder)) {
        ShowMessage(QStringLiteral("Error starting translate"));
        return;
    }
    // A name of its own for every run: the reserved temporary name with the
    // capture extension.
    const QString reserved = CreateUniqueTempFile(folder, QStringLiteral("ZB4"));
    // Only the unique name is wanted, so the reserved file is removed before its name is reused
    // with another extension.
    if (reserved.isEmpty() || !QFile::remove(reserved)) {
        ShowMessage(QStringLiteral("Error starting translate"));
        return;
    }
    const QFileInfo info(reserved.trimmed());
    // completeBaseName drops just the last extension: a reserved name ZB41A.tmp becomes ZB41A.~lng
    // in the same folder.
    auto file = std::make_unique<QFile>(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".~lng"));
    if (!privatefile::Open(*file, QIODevice::Append)) {
        ShowMessage(QStringLiteral("Error starting translate"));
        return;
    }
    state().captureFile = std::move(file);
}

void writeCaptureLine(const QString &line)
{
    // The caller must have checked that captureFile is open; it is dereferenced below without a
    // test.
    QByteArray bytes = cp1251::encode(line);
    // Characters outside the code page come out as SUB; '?' reads better.
    bytes.replace('\x1a', '?');
    state().captureFile->write(bytes + "\r\n");
}

enum class Kind { None, Label, Action, CheckBox, TabSheet, ActionButton, Button, RadioGroup, GroupBox };

QTabWidget *tabWidgetOf(QWidget *page)
{
    // A page lives in the tab widget's stacked widget.
    QWidget *stack = page->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    // The index test confirms that the widget really is a page, as other children of the stacked
    // widget's parent chain would otherwise pass.
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

Kind kindOf(QObject *o)
{
    // The order of the tests decides the kind. A check box is also an abstract button, so it comes
    // first; a tab page may itself be a group box, and its tab text is then what gets translated.
    if (qobject_cast<QLabel *>(o))
        return Kind::Label;
    if (qobject_cast<QAction *>(o))
        return Kind::Action;
    if (qobject_cast<QCheckBox *>(o))
        return Kind::CheckBox;
    auto *w = qobject_cast<QWidget *>(o);
    if (w && tabWidgetOf(w))
        return Kind::TabSheet;
    // Such a button takes its text from its default action, which is translated as a component
    // itself; setting text here as well would be a second source.
    if (auto *tool = qobject_cast<QToolButton *>(o); tool && tool->defaultAction())
        return Kind::ActionButton;
    if (qobject_cast<QAbstractButton *>(o) && !qobject_cast<QRadioButton *>(o))
        return Kind::Button;
    // Tested before the group box because textOf treats both as QGroupBox; the separate kind is
    // what leaves a radio group without a hint.
    if (qobject_cast<RadioGroup *>(o))
        return Kind::RadioGroup;
    if (qobject_cast<QGroupBox *>(o))
        return Kind::GroupBox;
    return Kind::None;
}

bool hasHint(Kind kind)
{
    // hintOf and setHintOf both ask here, so a kind whose hint isn't captured isn't given one
    // either.
    switch (kind) {
    case Kind::Label:
    case Kind::Action:
    case Kind::CheckBox:
    case Kind::Button:
    case Kind::GroupBox:
        return true;
    default:
        return false;
    }
}

// What QAction shows as its tool tip when none was set.
QString strippedActionText(QString s)
{
    s.remove(QStringLiteral("..."));
    // After a removal the loop steps over the character that moved into the gap, so a doubled
    // ampersand keeps one: "Save && E&xit..." becomes "Save & Exit".
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) == u'&')
            s.remove(i, 1);
    return s.trimmed();
}

QString textOf(QObject *o, Kind kind)
{
    switch (kind) {
    case Kind::Label:
        return static_cast<QLabel *>(o)->text();
    case Kind::Action:
        return static_cast<QAction *>(o)->text();
    case Kind::CheckBox:
    case Kind::Button:
        return static_cast<QAbstractButton *>(o)->text();
    case Kind::TabSheet: {
        auto *page = static_cast<QWidget *>(o);
        QTabWidget *tabs = tabWidgetOf(page);
        // The caption belongs to the tab widget and not to the page, so the page's index has to be
        // looked up.
        return tabs->tabText(tabs->indexOf(page));
    }
    case Kind::RadioGroup:
    case Kind::GroupBox:
        return static_cast<QGroupBox *>(o)->title();
    case Kind::None:
    case Kind::ActionButton:
        break;
    }
    return QString();
}

QString hintOf(QObject *o, Kind kind)
{
    if (!hasHint(kind))
        return QString();
    if (kind == Kind::Action) {
        auto *action = static_cast<QAction *>(o);
        const QString tip = action->toolTip();
        const QString shown = action->text().isEmpty() ? action->iconText() : action->text();
        // QAction derives a tool tip from its text when none is set; such a derived tip is
        // reported as no hint, so that it isn't captured as a text of its own.
        return tip == strippedActionText(shown) ? QString() : tip;
    }
    return static_cast<QWidget *>(o)->toolTip();
}

void setTextOf(QObject *o, Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Label: {
        auto *label = static_cast<QLabel *>(o);
        label->setText(text);
        // Only the family is replaced; size, weight and the other attributes of the label's font
        // are kept.
        QFont font = label->font();
        font.setFamily(QStringLiteral("Arial"));
        label->setFont(font);
        break;
    }
    case Kind::Action:
        static_cast<QAction *>(o)->setText(text);
        break;
    case Kind::CheckBox:
    case Kind::Button:
        static_cast<QAbstractButton *>(o)->setText(text);
        break;
    case Kind::TabSheet: {
        auto *page = static_cast<QWidget *>(o);
        QTabWidget *tabs = tabWidgetOf(page);
        tabs->setTabText(tabs->indexOf(page), text);
        break;
    }
    case Kind::RadioGroup:
    case Kind::GroupBox:
        static_cast<QGroupBox *>(o)->setTitle(text);
        break;
    case Kind::None:
    case Kind::ActionButton:
        break;
    }
}

void setHintOf(QObject *o, Kind kind, const QString &hint)
{
    if (!hasHint(kind))
        return;
    if (kind == Kind::Action)
        static_cast<QAction *>(o)->setToolTip(hint);
    else
        static_cast<QWidget *>(o)->setToolTip(hint);
}

bool isComponentName(const QString &name)
{
    // Qt gives its internal child widgets names beginning with "qt_"; they are not components of
    // the window.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The descendants of a window, depth first, without descending into child
// windows.
void forEachDescendant(QObject *parent, const std::function<void(QObject *)> &visit)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // A child window has a class name, and so a section, of its own; its whole subtree is left
        // out here.
        if (w && w->isWindow())
            continue;
        visit(child);
        forEachDescendant(child, visit);
    }
}

// The labels of the rows of a form layout, and others given a buddy, carry
// no name of their own: such a label takes its field's name and "Label",
// unless a component of the window is called so already (the file finds
// names whatever their letter case).
void nameRowLabels(QWidget *form)
{
    // Names are gathered over the whole window before any is given, because a clashing component
    // may come later in the walk than the label.
    QSet<QString> taken;
    QList<QPair<QLabel *, const QWidget *>> unnamed;
    const auto unnamedLabel = [](QWidget *w) {
        auto *label = qobject_cast<QLabel *>(w);
        return label && label->objectName().isEmpty() ? label : nullptr;
    };
    forEachDescendant(form, [&](QObject *o) {
        if (isComponentName(o->objectName()))
            taken.insert(asciiUpper(o->objectName()));
        // A label with a buddy is taken here, and the form layout branch below skips it, so it
        // isn't listed twice.
        if (QLabel *label = unnamedLabel(qobject_cast<QWidget *>(o)); label && label->buddy())
            unnamed.append({label, label->buddy()});
        if (auto *rows = qobject_cast<QFormLayout *>(o))
            for (int row = 0; row < rows->rowCount(); ++row) {
                const QLayoutItem *labelItem = rows->itemAt(row, QFormLayout::LabelRole);
                const QLayoutItem *fieldItem = rows->itemAt(row, QFormLayout::FieldRole);
                // Rows whose label or field is missing, or whose field is a nested layout, have no
                // widget to take a name from and are passed over.
                if (QLabel *label = labelItem ? unnamedLabel(labelItem->widget()) : nullptr;
                    label && fieldItem && fieldItem->widget() && !label->buddy())
                    unnamed.append({label, fieldItem->widget()});
            }
    });
    for (const auto &[label, field] : unnamed) {
        // The label's name is tested again because an earlier pair in the list may have named it
        // already.
        if (!isComponentName(field->objectName()) || !label->objectName().isEmpty())
            continue;
        // A field EName gives its label the name ENameLabel, compared as ENAMELABEL. If that is
        // taken the label stays unnamed and so is neither captured nor translated.
        const QString name = field->objectName() + QStringLiteral("Label");
        if (taken.contains(asciiUpper(name)))
            continue;
        taken.insert(asciiUpper(name));
        label->setObjectName(name);
    }
}

} // namespace

void SetCaptureMode(bool on)
{
    state().capture = on;
}

bool CaptureMode()
{
    return state().capture;
}

bool CaptureFileOpen()
{
    // Tells whether capture really works, as opposed to CaptureMode, which tells only that it was
    // asked for.
    return state().captureFile != nullptr;
}

QString TranslationFileName()
{
    // The language file lies beside the program and shares its base name: zb4.exe looks for
    // zb4.lng.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return QCoreApplication::applicationDirPath() + u'/' + program.completeBaseName() + QStringLiteral(".lng");
}

void InitTranslation(const QString &fileName)
{
    TranslationState &s = state();
    // Everything from an earlier call is dropped first; destroying the old QFile closes it.
    s.captureFile.reset();
    s.sections.clear();
    s.resources.clear();
    if (s.capture)
        openCaptureFile();
    else
        readTranslationFile(fileName);
    // Must follow the loading above, since TranslateText looks into resources or writes to the
    // capture file.
    for (int i = 0; i < Messages::count(); ++i)
        TranslateText(MsgId(i));
    if (s.captureFile)
        s.captureFile->flush();
}

void TranslateText(MsgId id)
{
    if (!Messages::isTranslatable(id))
        return;
    TranslationState &s = state();
    if (s.capture) {
        if (s.captureFile) {
            const QString text = Messages::text(id);
            // The upper-cased text serves as the key, so a message "Not found" is written as
            // RESOURCE|NOT FOUND|Not found.
            writeCaptureLine(kResource + u'|' + text.toUpper() + u'|' + text);
        }
        return;
    }
    // A message without an entry keeps the text it has at the moment.
    const auto found = s.resources.constFind(Messages::translationKey(id));
    if (found != s.resources.constEnd())
        Messages::setText(id, found.value());
}

void TranslateForm(QWidget *form)
{
    if (!form)
        return;
    // The class name is upper-cased but the file's section name is not, so only a section written
    // in upper case is found. Without one the window keeps its texts.
    const TLangSection *section = findSection(className(form).toUpper());
    if (!section)
        return;
    const auto apply = [section](const QString &name, const std::function<void(const QString &)> &setText,
                                 const std::function<void(const QString &)> &setHint) {
        const QString key = asciiUpper(name);
        const QString hintKey = key + QStringLiteral(".HINT");
        // Runs through all entries without stopping, so of several entries with the same key the
        // last one stays. Keys in the file must be in upper case to match.
        for (const TLangEntry &entry : section->entries) {
            if (entry.key == key)
                setText(entry.text);
            else if (entry.key == hintKey && setHint)
                setHint(entry.text);
        }
    };
    for (QObject *o : FormComponents(form)) {
        const Kind kind = kindOf(o);
        // An action button is left alone here because its action is in the list separately.
        if (kind != Kind::None && kind != Kind::ActionButton)
            apply(
                o->objectName(), [o, kind](const QString &t) { setTextOf(o, kind, t); },
                [o, kind](const QString &t) { setHintOf(o, kind, t); });
        // Columns are not objects of the window, so they are looked up by column name, in the same
        // section as the components; they take a caption but no hint.
        if (auto *grid = qobject_cast<GridView *>(o))
            for (int c = 0; c < grid->columnCount(); ++c)
                if (!grid->columnName(c).isEmpty())
                    apply(grid->columnName(c), [grid, c](const QString &t) { grid->setColumnCaption(c, t); }, nullptr);
    }
    // A widget embedded in another window has no title to set. Here the first CAPTION entry wins,
    // in any letter case.
    if (form->isWindow())
        for (const TLangEntry &entry : section->entries)
            if (entry.key.toUpper() == QLatin1String("CAPTION")) {
                form->setWindowTitle(entry.text);
                break;
            }
}

void CaptureFormTexts(QWidget *form)
{
    TranslationState &s = state();
    if (!form || !s.capture || !s.captureFile)
        return;
    // The class name is written as it is spelled in the code, without the upper-casing
    // TranslateForm applies to it.
    const QString prefix = className(form) + u'|';
    for (QObject *o : FormComponents(form)) {
        const Kind kind = kindOf(o);
        const QString text = textOf(o, kind);
        // Empty texts and hints give no line; a component of no known kind gets an empty text from
        // textOf and so drops out here too.
        if (!text.isEmpty())
            writeCaptureLine(prefix + o->objectName() + u'|' + text);
        const QString hint = hintOf(o, kind);
        if (!hint.isEmpty())
            writeCaptureLine(prefix + o->objectName() + QStringLiteral(".hint|") + hint);
        if (auto *grid = qobject_cast<GridView *>(o))
            for (int c = 0; c < grid->columnCount(); ++c)
                if (!grid->columnName(c).isEmpty() && !grid->columnCaption(c).isEmpty())
                    writeCaptureLine(prefix + grid->columnName(c) + u'|' + grid->columnCaption(c));
    }
    if (form->isWindow())
        writeCaptureLine(prefix + QStringLiteral("CAPTION|") + form->windowTitle());
    // Flushing after each window keeps the lines written so far on disk even if the program ends
    // abnormally later.
    s.captureFile->flush();
}

int FindOrAddLangSection(const QString &name)
{
    // The index stays valid until the next InitTranslation, because sections are otherwise only
    // appended.
    return findOrAddSection(state().sections, name);
}

QList<TLangSection> ReadLangFile(const QString &fileName)
{
    QList<TLangSection> sections;
    QFile file(fileName);
    // A missing or unreadable file gives an empty list, which means no translation and not an
    // error.
    if (!file.open(QIODevice::ReadOnly))
        return sections;
    const QString text = cp1251::decode(file.readAll());
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        addLine(sections, text.mid(start, i - start));
        // Lines may end in CR, LF or CR LF; the pair is taken as one ending, so it adds no empty
        // line between two entries.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line needs no line ending; when the file does end with one, no extra empty entry is
    // added.
    if (start < text.size())
        addLine(sections, text.mid(start));
    return sections;
}

const QList<TLangSection> &LangSections()
{
    // A reference to the live list: it changes with FindOrAddLangSection and is emptied by
    // InitTranslation.
    return state().sections;
}

QObjectList FormComponents(QWidget *form)
{
    QObjectList list;
    if (!form)
        return list;
    // This call changes the window by naming its unnamed row labels, and it must precede the walk
    // below, which leaves out objects without a name.
    nameRowLabels(form);
    forEachDescendant(form, [&list](QObject *o) {
        if (isComponentName(o->objectName()))
            list.append(o);
    });
    return list;
}
