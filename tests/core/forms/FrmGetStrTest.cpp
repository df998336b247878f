/*
 * Checks the dialog that asks for one string: which of its texts a translation file replaces, what
 * has the focus and selection once shown, and what is left after OK. Each test works in a
 * temporary folder of its own, and a translation loaded by one is dropped before the next.
 */
#include "core/forms/FrmGetStr.h"

#include "core/forms/MTranslate.h"
#include "core/forms/localize_dev.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>

namespace {

// A registry and a translation of the test's own.
class FrmGetStr : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Names a file that is not written here, so the strings a test loaded do not stay for later
    // ones.
    void TearDown() override { InitTranslation(m_dir.filePath(QStringLiteral("none.lng"))); }

    void translate(const QString &lines)
    {
        const QString path = m_dir.filePath(QStringLiteral("program.lng"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringEncoder("windows-1251").encode(lines));
        // Closed first, so that the buffered text is on disk when the translation is read.
        f.close();
        InitTranslation(path);
    }

    TempRegistry m_dir{QStringLiteral("FrmGetStr")};
};

TEST_F(FrmGetStr, PromptSurvivesTheTranslationAndTheEditTakesTheFocus)
{
    // The LSTR entry is there to be ignored: the caller's prompt must win over it.
    translate(QStringLiteral("TFRMGETSTR|LSTR|Prompt of the file\r\n"
                             "TFRMGETSTR|HIDECHECKBOX|Hide this parameter\r\n"
                             "TFRMGETSTR|CAPTION|Input\r\n"));
    // The form starts with its Russian texts; the translation takes effect when it is shown.
    TFrmGetStr form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ввод строки"));
    EXPECT_EQ(form.HideCheckBox->text(), QStringLiteral("Скрывать этот параметр"));
    form.LStr->setText(QStringLiteral("Наименование группы"));
    form.EStr->setText(QStringLiteral("Рамы"));
    form.show();

    EXPECT_EQ(form.LStr->text(), QStringLiteral("Наименование группы"));
    EXPECT_TRUE(form.LStr->font().bold());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Input"));
    EXPECT_EQ(form.HideCheckBox->text(), QStringLiteral("Hide this parameter"));
    EXPECT_TRUE(form.HideCheckBox->isHidden());
    EXPECT_EQ(form.focusWidget(), form.EStr);
    // The whole text is selected, so typing replaces it.
    EXPECT_EQ(form.EStr->selectedText(), QStringLiteral("Рамы"));

    form.EStr->setText(QStringLiteral("Створки"));
    form.Buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.EStr->text(), QStringLiteral("Створки"));
}

// Shows the dialog as the program does, with Qt's Russian texts; with
// ZB_DIALOG_PICTURE set it saves a picture of it there.
TEST_F(FrmGetStr, ShowsItsRussianTexts)
{
    // Comes before the form is built, so that its standard buttons get the Russian texts.
    LocalizeDevExpress();
    TFrmGetStr form;
    form.LStr->setText(QStringLiteral("Наименование нового параметра"));
    form.EStr->setText(QStringLiteral("Цвет уплотнения"));
    // Shown by hand, since the dialog keeps this box hidden by default.
    form.HideCheckBox->show();
    form.show();
    EXPECT_EQ(form.Buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    const QString picture = qEnvironmentVariable("ZB_DIALOG_PICTURE");
    if (!picture.isEmpty()) {
        EXPECT_TRUE(form.grab().save(picture));
    }
}

} // namespace
