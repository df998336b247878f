/*
 * Checks how translation texts are read from a windows-1251 file of "section|key|text" lines, put
 * into messages and window components, and written back out in capture mode. The probe window
 * gives its components object names, which serve as keys, and its class name serves as the
 * section. The table, the message texts and the capture switch outlive a test, so the fixture
 * resets them after each one. A test first sets the capture mode if it needs it, then calls
 * InitTranslation, and only then translates or captures a window, because InitTranslation is what
 * loads the table or opens the capture file.
 */
#include "core/forms/MTranslate.h"

#include "core/MsgBox.h"
#include "platform/grid/GridView.h"
#include "platform/grid/RadioGroup.h"
#include "tests/core/TempHome.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window with one component of every kind, and some that carry no texts.
class TFrmTranslateProbe : public QWidget
{
    Q_OBJECT

public:
    // The order of creation matters: the capture test expects the lines in this same order, with
    // the hint straight after its component's text. A component added here also needs its line in
    // that test's list if its texts are captured.
    TFrmTranslateProbe()
    {
        setWindowTitle(QStringLiteral("Проба"));
        auto *layout = new QVBoxLayout(this);
        LName = named(new QLabel(QStringLiteral("Имя"), this), "LName");
        LName->setToolTip(QStringLiteral("Имя полностью"));
        AAdd = named(new QAction(QStringLiteral("&Добавить..."), this), "AAdd");
        ADel = named(new QAction(QStringLiteral("Удалить"), this), "ADel");
        ADel->setToolTip(QStringLiteral("Удалить строку"));
        ChkAll = named(new QCheckBox(QStringLiteral("Все"), this), "ChkAll");
        Tabs = named(new QTabWidget(this), "PCMain");
        // Made without a parent because addTab() takes the page over; its object name is the key
        // of the tab's text.
        TSMain = named(new QWidget, "TSMain");
        Tabs->addTab(TSMain, QStringLiteral("Главная"));
        BtnGo = named(new QPushButton(QStringLiteral("Пуск"), TSMain), "BtnGo");
        TBAdd = named(new QToolButton(this), "TBAdd");
        // From here the button shows its action's text, which is why a table line for TBADD has no
        // effect and capture writes none for it.
        TBAdd->setDefaultAction(AAdd);
        RGKind = named(new RadioGroup(this), "RGKind");
        RGKind->setTitle(QStringLiteral("Вид"));
        RGKind->setToolTip(QStringLiteral("не переводится"));
        GBox = named(new QGroupBox(QStringLiteral("Рамка"), this), "GBox");
        RBOne = named(new QRadioButton(QStringLiteral("Один"), GBox), "RBOne");
        LEmpty = named(new QLabel(this), "LEmpty");
        Grd = named(new GridView(this), "GrdList");
        // One column with both name and caption, one without a name and one without a caption.
        // Only the first can be found by a key and has a text, so it alone yields a captured line.
        Grd->setColumns({{QStringLiteral("ColName"), QStringLiteral("Наименование"), 0, {}},
                         {QString(), QStringLiteral("Без имени"), 0, {}},
                         {QStringLiteral("ColEmpty"), QString(), 0, {}}});
        // A dialog is a window of its own even with a parent, so LInner must stay untouched when
        // the probe is translated or captured.
        Child = named(new QDialog(this), "DlgChild");
        LInner = named(new QLabel(QStringLiteral("Внутри"), Child), "LInner");
        for (QWidget *w : std::initializer_list<QWidget *>{LName, ChkAll, Tabs, TBAdd, RGKind, GBox, LEmpty, Grd})
            layout->addWidget(w);
    }

    // Returns the object it was given, so that a component can be created, named and assigned in
    // one expression.
    template <typename T>
    static T *named(T *object, const char *name)
    {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    }

    QLabel *LName, *LEmpty, *LInner;
    QAction *AAdd, *ADel;
    QCheckBox *ChkAll;
    QTabWidget *Tabs;
    QWidget *TSMain;
    QPushButton *BtnGo;
    QToolButton *TBAdd;
    RadioGroup *RGKind;
    QGroupBox *GBox;
    QRadioButton *RBOne;
    GridView *Grd;
    QDialog *Child;
};

// ASSERT_TRUE leaves only this function when the file can't be opened: the failure is recorded,
// but the calling test runs on.
void writeCp1251(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The encoder is a temporary and its result is converted lazily, so the conversion has to
    // happen within this one expression.
    f.write(QStringEncoder("windows-1251").encode(text));
}

// Gives an empty list if the file can't be opened, so the callers' checks for contained lines fail
// instead of crashing.
QStringList readCp1251Lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Naming the type QString forces the decoding here; with auto the lazy result would outlive
    // the temporary decoder it refers to.
    const QString text = QStringDecoder("windows-1251").decode(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The last line ends with a line break too, which leaves an empty item after the split:
    // "a\r\nb\r\n" gives "a", "b" and "". Just that one item is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Starts and ends with the default texts, no capture and an empty table.
class MTranslate : public TempHome
{
protected:
    // The capture mode has to go off first, or InitTranslation would start another capture file.
    // The file none.lng is not created by these tests, so the table ends up empty. The loop then
    // puts back message texts a test replaced, and the base class cleans up last.
    void TearDown() override
    {
        SetCaptureMode(false);
        InitTranslation(m_dir.filePath(QStringLiteral("none.lng")));
        for (int i = 0; i < Messages::count(); ++i)
            Messages::setText(MsgId(i), Messages::defaultText(MsgId(i)));
        TempHome::TearDown();
    }

    // Writes to the same path on each call, so a second call in a test replaces the first table.
    QString lngFile(const QString &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("program.lng"));
        writeCp1251(path, text);
        return path;
    }

    QString captureFolder() const { return appData() + QStringLiteral("/Orvanex/LNG"); }

    QTemporaryDir m_dir;
};

TEST_F(MTranslate, FileLivesBesideTheProgramUnderItsName)
{
    EXPECT_EQ(TranslationFileName(), QCoreApplication::applicationDirPath() + QStringLiteral("/test_core_forms.lng"));
}

TEST_F(MTranslate, LinesSplitIntoSectionKeyAndTextAsTheyStand)
{
    // The lines end in "\r\n", "\n", "\r" or nothing, and each form has to count as one line end.
    // The first bar ends the section and the second ends the key; later bars belong to the text,
    // so the first line gives the text " Имя | с чертой" with its leading blank.
    InitTranslation(lngFile(QStringLiteral("TFRMX|LNAME| Имя | с чертой\r\n"
                                           "RESOURCE|KEY|text\n"
                                           "no bar at all\r"
                                           "one|bar\r\n"
                                           "TFRMX|CAPTION|Окно\r\n"
                                           "tfrmx|LNAME|lower\r\n"
                                           "\r\n"
                                           "RESOURCE|LAST|without line end")));
    const QList<TLangSection> &sections = LangSections();
    // Sections stand in the order they first appear: TFRMX, RESOURCE, the nameless one, one,
    // tfrmx. Later lines of a known section join it, and names differing only in case stay apart.
    // The assertion also guards the indexing below.
    ASSERT_EQ(sections.size(), 5);
    EXPECT_EQ(sections.at(0).name, QStringLiteral("TFRMX"));
    ASSERT_EQ(sections.at(0).entries.size(), 2);
    EXPECT_EQ(sections.at(0).entries.at(0).key, QStringLiteral("LNAME"));
    EXPECT_EQ(sections.at(0).entries.at(0).text, QStringLiteral(" Имя | с чертой"));
    EXPECT_EQ(sections.at(0).entries.at(1).text, QStringLiteral("Окно"));
    EXPECT_EQ(sections.at(1).name, QStringLiteral("RESOURCE"));
    EXPECT_EQ(sections.at(1).entries.size(), 2);
    EXPECT_EQ(sections.at(1).entries.at(1).text, QStringLiteral("without line end"));
    // Without a bar: empty section and key; with one bar: empty key.
    EXPECT_EQ(sections.at(2).name, QString());
    ASSERT_EQ(sections.at(2).entries.size(), 2);
    EXPECT_EQ(sections.at(2).entries.at(0).key, QString());
    EXPECT_EQ(sections.at(2).entries.at(0).text, QStringLiteral("no bar at all"));
    EXPECT_EQ(sections.at(2).entries.at(1).key, QString()); // the empty line
    EXPECT_EQ(sections.at(3).name, QStringLiteral("one"));
    EXPECT_EQ(sections.at(3).entries.at(0).key, QString());
    EXPECT_EQ(sections.at(3).entries.at(0).text, QStringLiteral("bar"));
    EXPECT_EQ(sections.at(4).name, QStringLiteral("tfrmx"));

    // A known name gives its index. "Resource" differs in case, so it is appended behind the five
    // existing sections and gets index 5.
    EXPECT_EQ(FindOrAddLangSection(QStringLiteral("RESOURCE")), 1);
    EXPECT_EQ(FindOrAddLangSection(QStringLiteral("Resource")), 5);
}

TEST_F(MTranslate, ResourceLinesReplaceMessagesByTheirUpperCasedText)
{
    // Blanks and tabs around a key don't count when it is matched. The filter line shows why a
    // message containing a bar is out of reach: it splits into the key "ФИЛЬТРЫ (*.FLT)" and the
    // text "*.FLT|Filters", while the message's own upper-cased text goes on after the bar.
    InitTranslation(lngFile(QStringLiteral(
        "RESOURCE|  ОПЕРАЦИЯ ОТМЕНЕНА \t|  Operation cancelled \r\n"
        "RESOURCE|ОПЕРАЦИЯ ОТМЕНЕНА|second one loses\r\n"
        "RESOURCE|ВЕРСИЯ СТРУКТУРЫ БАЗЫ ДАННЫХ [%S] ВЫШЕ ВЕРСИИ ПРОГРАММЫ [%S]|Structure %d newer than %s\r\n"
        "RESOURCE|ВЕРСИЯ СТРУКТУРЫ БАЗЫ ДАННЫХ [%S] НИЖЕ ВЕРСИИ ПРОГРАММЫ [%S]|Structure [%s] older than [%s]\r\n"
        "RESOURCE|РАЗВЕРНУТЫЙ|Expanded\r\n"
        "RESOURCE|ФИЛЬТРЫ (*.FLT)|*.FLT|Filters\r\n"
        "resource|ДА|yes in a section of another name\r\n"
        "RESOURCE|НЕТ|No\r\n")));

    // The first line of a key wins and its text is taken with its blanks.
    EXPECT_EQ(msg(MsgId::OperationCancelled), QStringLiteral("  Operation cancelled "));
    // Other placeholders would take arguments the caller never passes.
    EXPECT_EQ(msg(MsgId::DbStructureNewerThanProgram), Messages::defaultText(MsgId::DbStructureNewerThanProgram));
    // Accepted because it has the same two %s placeholders, in the same order, as the default
    // text.
    EXPECT_EQ(msg(MsgId::DbStructureOlderThanProgram), QStringLiteral("Structure [%s] older than [%s]"));
    // The table has a line for this message, yet the default stays; the capture test expects no
    // line for it either.
    EXPECT_EQ(msg(MsgId::OptionsExpanded), QStringLiteral("Развернутый"));
    // A text with "|" cannot be named by a key.
    EXPECT_EQ(msg(MsgId::UiFilterFiles), QStringLiteral("Фильтры (*.flt)|*.flt"));
    // Its line stands under "resource", and the section name is matched with its case.
    EXPECT_EQ(msg(MsgId::Yes), QStringLiteral("Да"));
    EXPECT_EQ(msg(MsgId::No), QStringLiteral("No"));
}

TEST_F(MTranslate, WindowSectionSetsTextsHintsAndCaptionOfTheKindsItKnows)
{
    TFrmTranslateProbe form;
    // Section and key must be the upper-cased class and object names. Of two lines for one
    // component the last wins, so BTNGO ends as "Start"; this is the reverse of the messages,
    // where the first wins. The line with the key LName comes after LNAME and would therefore show
    // up if case were ignored. The caption differs on both points: its key matches in any case,
    // and its first line wins.
    InitTranslation(lngFile(QStringLiteral(
        "TFrmTranslateProbe|LNAME|mixed-case section: never\r\n"
        "TFRMTRANSLATEPROBE|LNAME|Name\r\n"
        "TFRMTRANSLATEPROBE|LNAME.HINT|Full name\r\n"
        "TFRMTRANSLATEPROBE|AADD|&Add\r\n"
        "TFRMTRANSLATEPROBE|ADEL.HINT|Delete the row\r\n"
        "TFRMTRANSLATEPROBE|CHKALL|All\r\n"
        "TFRMTRANSLATEPROBE|TSMAIN|Main\r\n"
        "TFRMTRANSLATEPROBE|BTNGO|Go\r\n"
        "TFRMTRANSLATEPROBE|BTNGO|Start\r\n"
        "TFRMTRANSLATEPROBE|TBADD|tool button of an action\r\n"
        "TFRMTRANSLATEPROBE|RGKIND|Kind\r\n"
        "TFRMTRANSLATEPROBE|RGKIND.HINT|no hint here\r\n"
        "TFRMTRANSLATEPROBE|GBOX|Frame\r\n"
        "TFRMTRANSLATEPROBE|COLNAME|Name column\r\n"
        "TFRMTRANSLATEPROBE|RBONE|radio button\r\n"
        "TFRMTRANSLATEPROBE|LINNER|another window's\r\n"
        "TFRMTRANSLATEPROBE|LName|key not upper-cased\r\n"
        "TFRMTRANSLATEPROBE|Caption|Probe\r\n"
        "TFRMTRANSLATEPROBE|CAPTION|second caption\r\n")));
    TranslateForm(&form);

    EXPECT_EQ(form.LName->text(), QStringLiteral("Name"));
    EXPECT_EQ(form.LName->toolTip(), QStringLiteral("Full name"));
    // A label that gets its text from the table is also switched to Arial. LEmpty has no line and
    // keeps its font, so the next check relies on a default font other than Arial.
    EXPECT_EQ(form.LName->font().family(), QStringLiteral("Arial"));
    EXPECT_NE(form.LEmpty->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(form.AAdd->text(), QStringLiteral("&Add"));
    EXPECT_EQ(form.ADel->toolTip(), QStringLiteral("Delete the row"));
    EXPECT_EQ(form.ChkAll->text(), QStringLiteral("All"));
    EXPECT_EQ(form.Tabs->tabText(0), QStringLiteral("Main"));
    EXPECT_EQ(form.BtnGo->text(), QStringLiteral("Start"));
    // iconText() is the action's text without the mnemonic mark, here "Add" from "&Add".
    EXPECT_EQ(form.TBAdd->text(), form.AAdd->iconText()); // from its action
    EXPECT_EQ(form.RGKind->title(), QStringLiteral("Kind"));
    EXPECT_EQ(form.RGKind->toolTip(), QStringLiteral("не переводится"));
    EXPECT_EQ(form.GBox->title(), QStringLiteral("Frame"));
    EXPECT_EQ(form.Grd->columnCaption(0), QStringLiteral("Name column"));
    // Radio buttons are not among the translated kinds, so the RBONE line is passed over.
    EXPECT_EQ(form.RBOne->text(), QStringLiteral("Один"));
    EXPECT_EQ(form.LInner->text(), QStringLiteral("Внутри"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Probe"));

    // A frame (no window) has no caption.
    InitTranslation(lngFile(QStringLiteral("QTABWIDGET|CAPTION|Tabs\r\nQTABWIDGET|TSMAIN|Frame page\r\n")));
    const QString before = form.Tabs->windowTitle();
    // Any widget can be the root: the section then comes from its own class, QTABWIDGET. Tabs has
    // a parent and is no window, so the CAPTION line must leave its title alone.
    TranslateForm(form.Tabs);
    EXPECT_EQ(form.Tabs->tabText(0), QStringLiteral("Frame page"));
    EXPECT_EQ(form.Tabs->windowTitle(), before);
}

TEST_F(MTranslate, CaptureWritesTheMessageTableAndEveryShownWindowToANewFile)
{
    MsgRecorder recorder;
    // Has to precede InitTranslation, which creates the capture file only if the mode is already
    // on.
    SetCaptureMode(true);
    InitTranslation(lngFile(QStringLiteral("RESOURCE|ДА|Yes\r\n")));
    ASSERT_TRUE(CaptureFileOpen());
    EXPECT_EQ(msg(MsgId::Yes), QStringLiteral("Да")); // nothing is translated
    TFrmTranslateProbe form;
    CaptureFormTexts(&form);
    // The second capture differs from the first only in its empty title. That shows that CAPTION
    // is written even when empty, whereas a component without a text, such as LEmpty, gets no
    // line.
    form.setWindowTitle(QString());
    CaptureFormTexts(&form);

    const QStringList files = QDir(captureFolder()).entryList({QStringLiteral("ZB4*.~lng")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(QDir(captureFolder()).entryList(QDir::Files).size(), 1); // the reserved name is gone
    const QStringList lines = readCp1251Lines(captureFolder() + u'/' + files.first());

    EXPECT_TRUE(lines.contains(QStringLiteral("RESOURCE|ДА|Да")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RESOURCE| ОШИБКА С СООБЩЕНИЕМ : | ошибка с сообщением : ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RESOURCE|ФИЛЬТРЫ (*.FLT)|*.FLT|Фильтры (*.flt)|*.flt")));
    // A text with a line break runs over two lines.
    EXPECT_TRUE(lines.contains(QStringLiteral("RESOURCE|ПРОПУЩЕН ПРОМЕЖУТОЧНЫЙ КОМПОНЕНТ!")));
    EXPECT_FALSE(lines.contains(QStringLiteral("RESOURCE|РАЗВЕРНУТЫЙ|Развернутый")));
    // Counts messages, not file lines: a text with a line break continues on a line that does not
    // begin with "RESOURCE|". The total must match the number of messages marked translatable.
    int resources = 0;
    for (const QString &line : lines)
        resources += line.startsWith(QStringLiteral("RESOURCE|"));
    int translatable = 0;
    for (int i = 0; i < Messages::count(); ++i)
        translatable += Messages::isTranslatable(MsgId(i));
    EXPECT_EQ(resources, translatable);

    // Captured names keep their own case, unlike the upper-cased ones the table is searched for.
    // TBAdd, RBOne, LEmpty, LInner, the hint of RGKind and the two incomplete columns are missing
    // on purpose.
    const QStringList window{
        QStringLiteral("TFrmTranslateProbe|LName|Имя"),
        QStringLiteral("TFrmTranslateProbe|LName.hint|Имя полностью"),
        QStringLiteral("TFrmTranslateProbe|AAdd|&Добавить..."),
        QStringLiteral("TFrmTranslateProbe|ADel|Удалить"),
        QStringLiteral("TFrmTranslateProbe|ADel.hint|Удалить строку"),
        QStringLiteral("TFrmTranslateProbe|ChkAll|Все"),
        QStringLiteral("TFrmTranslateProbe|TSMain|Главная"),
        QStringLiteral("TFrmTranslateProbe|BtnGo|Пуск"),
        QStringLiteral("TFrmTranslateProbe|RGKind|Вид"),
        QStringLiteral("TFrmTranslateProbe|GBox|Рамка"),
        QStringLiteral("TFrmTranslateProbe|ColName|Наименование"),
    };
    // The two captures are the last thing in the file, each with 11 component lines and a caption:
    // 2 * (11 + 1) = 24 lines counted back from the end. The check that follows keeps a short file
    // from being indexed below zero.
    const qsizetype start = lines.size() - 2 * (window.size() + 1);
    ASSERT_GE(start, 0);
    EXPECT_EQ(lines.mid(start, window.size()), window);
    EXPECT_EQ(lines.at(start + window.size()), QStringLiteral("TFrmTranslateProbe|CAPTION|Проба"));
    EXPECT_EQ(lines.mid(start + window.size() + 1, window.size()), window);
    EXPECT_EQ(lines.last(), QStringLiteral("TFrmTranslateProbe|CAPTION|"));
    EXPECT_TRUE(recorder.shown().isEmpty());

    // Every run in capture mode has a file of its own.
    InitTranslation();
    EXPECT_EQ(QDir(captureFolder()).entryList(QDir::Files).size(), 2);
}

TEST_F(MTranslate, CaptureFolderThatCannotBeMadeIsReportedOnce)
{
    // The parent folder must exist, or the blocking file below could not be created in it.
    QDir().mkpath(appData());
    // A plain file under the name of the folder makes it impossible to create Orvanex/LNG beneath
    // it.
    QFile blocker(appData() + QStringLiteral("/Orvanex"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MsgRecorder recorder;
    SetCaptureMode(true);
    InitTranslation();
    EXPECT_FALSE(CaptureFileOpen());
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("Error starting translate")});
    TFrmTranslateProbe form;
    // With no capture file open this must neither crash nor show a second message, hence the count
    // of one below.
    CaptureFormTexts(&form);
    EXPECT_EQ(recorder.shown().size(), 1);
    EXPECT_EQ(msg(MsgId::Yes), QStringLiteral("Да"));
}

TEST_F(MTranslate, RowLabelsOfAFormLayoutAreNamedByTheirFields)
{
    QWidget form;
    auto *rows = new QFormLayout(&form);
    // Creates a line edit under the given object name; the names the row labels are expected to
    // get derive from these.
    const auto field = [&form](const char *name) {
        auto *edit = new QLineEdit(&form);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    rows->addRow(QStringLiteral("Ширина"), field("EWidth"));
    rows->addRow(QStringLiteral("Без имени"), field(""));
    // This label would become EKolLabel, but the label below already bears EKOLLABEL. Names that
    // differ only in case collide, since keys are upper-cased.
    rows->addRow(QStringLiteral("Занято"), field("EKol"));
    rows->addRow(new QLabel(QStringLiteral("Пароль"), &form), field("EPass"));
    auto *taken = new QLabel(QStringLiteral("Своя"), &form);
    taken->setObjectName(QStringLiteral("EKOLLABEL"));
    // Added as a single widget, it spans the row and has no label item, so the lambda below may be
    // asked only about rows 0 to 3.
    rows->addRow(taken);
    const auto label = [rows](int row) {
        return qobject_cast<QLabel *>(rows->itemAt(row, QFormLayout::LabelRole)->widget());
    };

    InitTranslation(lngFile(QStringLiteral("QWIDGET|EWIDTHLABEL|Width\r\nQWIDGET|EKOLLABEL|Own\r\n")));
    TranslateForm(&form);
    EXPECT_EQ(label(0)->objectName(), QStringLiteral("EWidthLabel"));
    EXPECT_EQ(label(0)->text(), QStringLiteral("Width"));
    // A field without a name gives its label none.
    EXPECT_TRUE(label(1)->objectName().isEmpty());
    EXPECT_EQ(label(1)->text(), QStringLiteral("Без имени"));
    // A name another component has stays with it.
    EXPECT_TRUE(label(2)->objectName().isEmpty());
    // The EKOLLABEL text goes to the component that owns the name and not to the label of the EKol
    // row.
    EXPECT_EQ(label(2)->text(), QStringLiteral("Занято"));
    EXPECT_EQ(taken->text(), QStringLiteral("Own"));
    // A label the form made itself.
    EXPECT_EQ(label(3)->objectName(), QStringLiteral("EPassLabel"));

    SetCaptureMode(true);
    // Empties the table and opens the capture file. The window keeps the texts it was given above,
    // so the captured line reads "Width" and not the original caption.
    InitTranslation(lngFile(QString()));
    ASSERT_TRUE(CaptureFileOpen());
    CaptureFormTexts(&form);
    const QStringList files = QDir(captureFolder()).entryList({QStringLiteral("ZB4*.~lng")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QStringList lines = readCp1251Lines(captureFolder() + u'/' + files.first());
    EXPECT_TRUE(lines.contains(QStringLiteral("QWidget|EWidthLabel|Width")));
    // A label left without a name has no key to be found by, so it is not written at all.
    EXPECT_FALSE(lines.contains(QStringLiteral("QWidget||Без имени")));
}

} // namespace

#include "MTranslateTest.moc"
