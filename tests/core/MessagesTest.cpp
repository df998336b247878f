/*
 * Checks the table of message texts: exact defaults, replacement by translations, the keys made
 * from the defaults, and the filling of placeholders with arguments. The texts, the revision and
 * the number format are reached without any object, so they are state shared by the whole test
 * program. A text set in one test would still be there in the next, which is why the fixture puts
 * everything back after each test. Within a test the order counts: a text is set first, then read
 * back through msg(), text() or msgFormat().
 */
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Relies on the ids being consecutive from 0, so that every index below Messages::count() is a
// valid id and loops can walk the whole table.
MsgId idAt(int i)
{
    return static_cast<MsgId>(i);
}

// Every test starts and ends with the default texts and number format.
class MessagesTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so one failing test does not leave its texts to the next.
    void TearDown() override
    {
        // Goes through the untranslatable entries as well; setText() refuses those, which does no
        // harm because they still hold their default.
        for (int i = 0; i < Messages::count(); ++i)
            Messages::setText(idAt(i), Messages::defaultText(idAt(i)));
        // Needed because one test switches to the American format, while the others expect a
        // decimal comma and "р." after an amount.
        Messages::setNumberFormat(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("р."));
    }
};

TEST_F(MessagesTest, TableHasAllEntriesWithTheUntranslatedOnesMarked)
{
    // The component-pack group closes the table.
    EXPECT_EQ(int(MsgId::UiExportFileCreateError) + 1, Messages::count());
    // Both ends belong to the group, hence the + 1. An entry added to or removed from this range
    // changes the 213, and one added after its last id breaks the check above.
    EXPECT_EQ(int(MsgId::UiExportFileCreateError) - int(MsgId::UiRegistryKeyError) + 1, 213);

    int untranslated = 0;
    for (int i = 0; i < Messages::count(); ++i) {
        if (!Messages::isTranslatable(idAt(i)))
            ++untranslated;
        // With nothing translated the current text must equal the default. The streamed index
        // names the entry that differs.
        EXPECT_EQ(Messages::text(idAt(i)), Messages::defaultText(idAt(i))) << i;
    }
    EXPECT_EQ(untranslated, 40);
    EXPECT_FALSE(Messages::isTranslatable(MsgId::OptionsExpanded));
    EXPECT_FALSE(Messages::isTranslatable(MsgId::ExchangeUsersAttached));
    EXPECT_TRUE(Messages::isTranslatable(MsgId::MaterialsOperationDone));
    EXPECT_FALSE(Messages::isTranslatable(MsgId::ExchangeOperationDone));
}

TEST_F(MessagesTest, DefaultTextsAreExact)
{
    EXPECT_EQ(int(MsgId::LanguageCode), 0);
    // Texts are compared character by character, including the spaces at either end, the "\r\n"
    // and the spelling as it stands. A change to one of these entries in the table has to be made
    // here too.
    const struct
    {
        MsgId id;
        const char16_t *text;
    } cases[] = {
        {MsgId::LanguageCode, u"RU"},
        {MsgId::TempFolderCreationError, u"Ошибка создания временной папки "},
        {MsgId::ConnectingToDatabase, u"Попытка подключения к базе "},
        {MsgId::ErrorWithMessage, u" ошибка с сообщением : "},
        {MsgId::WordTwenty, u"двадцать "},
        {MsgId::WordZero, u"ноль"},
        {MsgId::InspForProduct, u"] для изделия"},
        {MsgId::GroupAdministration, u"Администирование"},
        {MsgId::EditorEqualizeGeometryFailed, u"Уравние по геометрии не выполнено"},
        {MsgId::CloudDocSelectToLoad, u"Для загрузки документов необхоимо выделить их в списке"},
        {MsgId::UiThird, u"трерий"},
        {MsgId::UiSum, u"Cумма"},
        {MsgId::RightEditPaymentsNotReady, u"Редактирование оплат без статуса \"Готов\""},
        {MsgId::CanEditNoRightReady, u"У вас нет права на редактирование счетов в статусе \"Готов\"."},
        {MsgId::SquareMatTintFilm, u"Тонировочная плёнка"},
        {MsgId::MainAccountDepartmentProduct, u"Счет № %d Отдел № %d Изделие № %d"},
        {MsgId::UiRegistryKeyError, u"Невозможно создать ключ в реестре: \\%s"},
        {MsgId::UiPageIndexRange, u"0 и %d"},
        {MsgId::UiMissingIntermediary, u"Пропущен промежуточный компонент!\r\nДобавьте %s компонент на форму."},
        {MsgId::UiFilterFiles, u"Фильтры (*.flt)|*.flt"},
        {MsgId::MainReportFooter, u"Подготовлено в системе Zelko Bauart %s, версия"},
        {MsgId::NameColumn, u"Наименование"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(msg(c.id), QString::fromUtf16(c.text)) << int(c.id);
    // "(two entries)": two identities, one text.
    EXPECT_NE(MsgId::EditorBadGridStep, MsgId::EditorBadGridStep2);
    // The ids stay distinct although the texts agree, so each of the two can be addressed on its
    // own.
    EXPECT_EQ(msg(MsgId::EditorBadGridStep), msg(MsgId::EditorBadGridStep2));
}

TEST_F(MessagesTest, EveryDefaultTextFitsWindows1251)
{
    QStringEncoder encoder("windows-1251");
    // Windows-1251 is not among the encodings built into QStringConverter, so its presence depends
    // on how Qt was built. Without this stop each entry of the loop would fail.
    ASSERT_TRUE(encoder.isValid()) << "this Qt has no Windows-1251 codec";
    QStringDecoder decoder("windows-1251");
    for (int i = 0; i < Messages::count(); ++i) {
        const QString text = Messages::defaultText(idAt(i));
        // encode() returns a proxy that converts only when it is turned into a byte array. Storing
        // the result here runs the conversion, so hasError() below already knows its outcome.
        const QByteArray bytes = encoder.encode(text);
        EXPECT_FALSE(encoder.hasError()) << i;
        // The way back must give the same text, which also catches a character that was replaced
        // by a similar one or by a question mark.
        EXPECT_EQ(decoder.decode(bytes), text) << i;
    }
}

TEST_F(MessagesTest, TranslationKeysAreTrimmedUpperCaseDefaults)
{
    EXPECT_EQ(Messages::translationKey(MsgId::ConnectingToDatabase), QStringLiteral("ПОПЫТКА ПОДКЛЮЧЕНИЯ К БАЗЕ"));
    // The default has a space at both ends and both go, while the space before the colon stays.
    EXPECT_EQ(Messages::translationKey(MsgId::ErrorWithMessage), QStringLiteral("ОШИБКА С СООБЩЕНИЕМ :"));
    EXPECT_EQ(Messages::translationKey(MsgId::SquareMatTintFilm), QStringLiteral("ТОНИРОВОЧНАЯ ПЛЁНКА"));
    // Upper-casing reaches the placeholder too: "%d" is "%D" in the key.
    EXPECT_EQ(Messages::translationKey(MsgId::AboutSettingsVersion), QStringLiteral("ВЕРСИЯ НАСТРОЕК %D ОТ"));
    // Entries with the same default share one key, so a translation looked up by key serves all of
    // them.
    EXPECT_EQ(Messages::translationKey(MsgId::NameCaption), Messages::translationKey(MsgId::NameColumn));
    EXPECT_EQ(Messages::translationKey(MsgId::CounterpartyName), Messages::translationKey(MsgId::NameColumn));
    EXPECT_EQ(Messages::translationKey(MsgId::BackupCompressing),
              Messages::translationKey(MsgId::PackageSendCompressing));
    // A key comes from the default text, not from a translation already applied.
    ASSERT_TRUE(Messages::setText(MsgId::NameCaption, QStringLiteral("Name")));
    EXPECT_EQ(Messages::translationKey(MsgId::NameCaption), QStringLiteral("НАИМЕНОВАНИЕ"));
}

TEST_F(MessagesTest, TranslationReplacesTextExactly)
{
    // Unlike a key, a translation is not trimmed: the two leading spaces and the trailing one come
    // back as given.
    EXPECT_TRUE(Messages::setText(MsgId::ConnectingToDatabase, QStringLiteral("  Connecting to ")));
    EXPECT_EQ(msg(MsgId::ConnectingToDatabase), QStringLiteral("  Connecting to "));
    EXPECT_TRUE(Messages::setText(MsgId::LanguageCode, QStringLiteral("EN")));
    EXPECT_EQ(msg(MsgId::LanguageCode), QStringLiteral("EN"));
    // setText() changes only the current text. The default survives, and the fixture depends on
    // that to restore the table.
    EXPECT_EQ(Messages::defaultText(MsgId::LanguageCode), QStringLiteral("RU"));
}

TEST_F(MessagesTest, UntranslatedEntriesKeepTheirDefault)
{
    // A refusal is reported by the return value only, and the entry keeps its text.
    EXPECT_FALSE(Messages::setText(MsgId::OptionsExpanded, QStringLiteral("Expanded")));
    EXPECT_EQ(msg(MsgId::OptionsExpanded), QStringLiteral("Развернутый"));
    // Same default text, one translatable and one not: only the first changes.
    EXPECT_TRUE(Messages::setText(MsgId::MaterialsOperationDone, QStringLiteral("Done")));
    EXPECT_FALSE(Messages::setText(MsgId::ExchangeOperationDone, QStringLiteral("Done")));
    EXPECT_EQ(msg(MsgId::ExchangeOperationDone), QStringLiteral("Операция завершена"));
}

// Readers that keep texts made from the table see by the revision whether
// a text was replaced since.
TEST_F(MessagesTest, RevisionMovesWithEveryReplacedText)
{
    // The rows run in order on one table with no reset between them, so the second row really sets
    // a text that is already there. The "%s" row is refused because that entry's default has no
    // placeholder.
    const struct
    {
        MsgId id;
        const char *text;
        bool moves;
    } cases[] = {
        {MsgId::ConnectingToDatabase, "Connecting to ", true},
        {MsgId::ConnectingToDatabase, "Connecting to ", true}, // the same text again is set again
        {MsgId::OptionsExpanded, "Expanded", false},           // not translated
        {MsgId::ProgramAlreadyRunning, "Already running %s", false},
        {MsgId::LanguageCode, "EN", true},
    };
    for (const auto &c : cases) {
        // Taken anew before each call, so a row is judged by its own effect. Only a difference is
        // checked, not the size of the step.
        const quint64 before = Messages::revision();
        Messages::setText(c.id, QString::fromUtf8(c.text));
        EXPECT_EQ(Messages::revision() != before, c.moves) << c.text;
    }
}

TEST_F(MessagesTest, TranslationWithOtherPlaceholdersIsRefused)
{
    const MsgId id = MsgId::MainAccountDepartmentProduct; // "... %d ... %d ... %d"
    // A translation is accepted when its placeholders have the same kinds in the same order as the
    // default, here "ddd". Case does not matter and "%%" does not count, so the second and third
    // rows pass. Two or four "%d", or "%s" in first place, give another sequence and are refused,
    // as is "%n" in the place of the third "%d".
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {
        {"Account %d department %d product %d", true},
        {"Account %D department %D product %D", true},
        {"100%% account %d department %d product %d", true},
        {"Account %d department %d", false},
        {"Account %d department %d product %d %d", false},
        {"Account %s department %d product %d", false},
        {"Account %d department %d product %n", false},
        {"Account", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Messages::setText(id, QString::fromUtf8(c.text)), c.accepted) << c.text;
        // A refused text must leave the previous one untouched, which is the default here only
        // because of the reset at the end of each round.
        EXPECT_EQ(msg(id), c.accepted ? QString::fromUtf8(c.text) : Messages::defaultText(id)) << c.text;
        Messages::setText(id, Messages::defaultText(id));
    }
    // A text without placeholders must not gain one.
    EXPECT_FALSE(Messages::setText(MsgId::ProgramAlreadyRunning, QStringLiteral("Already running %s")));
    // placeholders() returns one letter for each placeholder, in order of appearance. In the next
    // line "%d%% of %s, %f" gives "dsf", the "%%" adding nothing.
    EXPECT_EQ(Messages::placeholders(msg(MsgId::MainAskSaveRate)), QStringLiteral("mm"));
    EXPECT_EQ(Messages::placeholders(QStringLiteral("%d%% of %s, %f")), QStringLiteral("dsf"));
}

TEST_F(MessagesTest, FormatsEachPlaceholderKind)
{
    // The Russian format puts a no-break space between thousands and before the currency; an
    // ordinary space in the expected text would not match.
    const QString nbsp(QChar(0x00A0));
    // The third number does not fit into 32 bits, so it shows that whole numbers keep 64 bits on
    // their way through the argument. "%d" groups no thousands.
    EXPECT_EQ(msgFormat(MsgId::MainAccountDepartmentProduct, 12, 3, qint64(9'000'000'000)),
              QStringLiteral("Счет № 12 Отдел № 3 Изделие № 9000000000"));
    EXPECT_EQ(msgFormat(MsgId::AboutUsersConnected, -1), QStringLiteral("Подключено -1 пользователей"));
    EXPECT_EQ(msgFormat(MsgId::DbStructureNewerThanProgram, QStringLiteral("4.1"), QStringLiteral("4.0")),
              QStringLiteral("Версия структуры базы данных [4.1] выше версии программы [4.0]"));
    // "%f" gives two decimals and no grouping, so 1234.5 becomes "1234,50".
    EXPECT_EQ(msgFormat(MsgId::InspBadFillingAdjacency, 1234.5),
              QStringLiteral("Неправильно настроено прилегание заполнения толщиной 1234,50 и профилем"));
    // "%m" adds grouping and the currency, and takes a whole number as well: -2 becomes "-2,00"
    // and "р.". The double dot is the currency's own dot followed by the one that ends the
    // sentence.
    EXPECT_EQ(msgFormat(MsgId::MainAskSaveRate, 1234.5, -2),
              "Старый курс 1" + nbsp + "234,50" + nbsp + "р., новый курс -2,00" + nbsp +
                  "р.. Цены будут пересчитаны. Сохранить новый курс?");

    // The format applies to later calls at once, and the locale also decides where the currency
    // stands: before the amount here, after it in Russian.
    Messages::setNumberFormat(QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("$"));
    EXPECT_EQ(Messages::format(QStringLiteral("%f / %m"), std::array<MsgArg, 2>{1234.5, 1234.5}),
              QStringLiteral("1234.50 / $1,234.50"));
}

TEST_F(MessagesTest, FormatNeverReadsMissingArguments)
{
    // Each pattern gets the single argument 7. A placeholder with no argument left stays as
    // written, and so does a percent sign that starts no known placeholder. Such a sign uses up no
    // argument: in "%x %d" the 7 still goes to "%d".
    const struct
    {
        const char *pattern;
        const char *result;
    } cases[] = {
        {"%d and %d", "7 and %d"},
        {"%s", "7"},
        {"%d%%", "7%"},
        {"50% off %d", "50% off 7"},
        {"%x %d", "%x 7"},
        {"trailing %", "trailing %"},
        {"none", "none"},
    };
    const std::array<MsgArg, 1> one{7};
    for (const auto &c : cases)
        EXPECT_EQ(Messages::format(QString::fromUtf8(c.pattern), one), QString::fromUtf8(c.result)) << c.pattern;
    // Extra arguments are ignored; a number for "%s" shows as a number, a text for "%d" as text.
    EXPECT_EQ(Messages::format(QStringLiteral("%s|%d"), std::array<MsgArg, 3>{2.5, QStringLiteral("x"), 3}),
              QStringLiteral("2,50|x"));
}

TEST_F(MessagesTest, FormatUsesTheTranslatedPattern)
{
    // msgFormat() takes the pattern from the current text at the moment of the call, so a
    // translation works without further steps.
    ASSERT_TRUE(Messages::setText(MsgId::AboutUsersConnected, QStringLiteral("%d users connected")));
    EXPECT_EQ(msgFormat(MsgId::AboutUsersConnected, 4), QStringLiteral("4 users connected"));
}

} // namespace
