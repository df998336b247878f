/*
 * Each function here returns SQL text rather than a finished string: a Firebird expression that
 * computes the words and numbers from the integer expression it is given. The word choices go
 * through pick(), which takes a remainder by the list's length. The callers divide the number
 * first, so that each part reads another digit of it, as in a number written in mixed bases. The
 * list lengths and the divisors therefore belong together: a word added to or taken from a list
 * calls for new divisors, or texts start to repeat. The number must be a nonnegative integer, and
 * the divisions must drop the remainder.
 */
#pragma once

// The texts of a workshop's orders as SQL expressions of an integer (an
// order's number in an execute block), for the benchmarks that fill a
// database: customers' names and addresses, delivery addresses, comments and
// notes as people write them. Every number below 400,000 gets texts of its
// own, so that no reader gains from texts repeated across rows.

#include <QString>
#include <QStringList>

namespace workshoptexts {

// One of the words by the remainder of `index` (an SQL expression) by their count.
inline QString pick(const QString &index, const QStringList &words)
{
    // For the index n and two words a and b the result is decode(mod(n, 2), 0, 'a', 1, 'b'). The
    // index is put in first and the count is then looked for in the result, so the index must hold
    // no place marker such as %2. An empty list would give a division by zero in SQL.
    QString sql = QStringLiteral("decode(mod(%1, %2)").arg(index).arg(words.size());
    // The words go between the quotes unescaped, so a word with an apostrophe would end the SQL
    // literal early.
    for (qsizetype i = 0; i < words.size(); ++i)
        sql += QStringLiteral(", %1, '%2'").arg(i).arg(words.at(i));
    // There is no default value: a negative index gives a negative remainder, which matches no
    // word and yields NULL, and one NULL makes a whole text joined with || NULL.
    return sql + QLatin1Char(')');
}

// Address() divides by 25, the length of this list, to get past the street to the house number.
// The list is built once, at the first call, and the reference stays valid until the program ends.
inline const QStringList &streets()
{
    static const QStringList s{
        QStringLiteral("Садовая"),     QStringLiteral("Лесная"),       QStringLiteral("Центральная"),
        QStringLiteral("Молодёжная"),  QStringLiteral("Школьная"),     QStringLiteral("Заречная"),
        QStringLiteral("Полевая"),     QStringLiteral("Набережная"),   QStringLiteral("Советская"),
        QStringLiteral("Первомайская"), QStringLiteral("Гагарина"),    QStringLiteral("Мира"),
        QStringLiteral("Пушкина"),     QStringLiteral("Строителей"),   QStringLiteral("Луговая"),
        QStringLiteral("Солнечная"),   QStringLiteral("Победы"),       QStringLiteral("Октябрьская"),
        QStringLiteral("Новая"),       QStringLiteral("Комсомольская"), QStringLiteral("Зелёная"),
        QStringLiteral("Кирова"),      QStringLiteral("Чехова"),       QStringLiteral("Береговая"),
        QStringLiteral("Светлая")};
    return s;
}

// CustomerName() and Address() both choose the town by i / 40000, so for the same number the town
// in the name and the town in the address agree.
inline const QStringList &towns()
{
    static const QStringList t{QStringLiteral("Зеленоград"), QStringLiteral("Подольск"), QStringLiteral("Химки"),
                               QStringLiteral("Мытищи"),     QStringLiteral("Коломна"),  QStringLiteral("Серпухов"),
                               QStringLiteral("Клин"),       QStringLiteral("Дмитров"),  QStringLiteral("Истра"),
                               QStringLiteral("Руза")};
    return t;
}

// "Фамилия Имя Отчество (Город)": 40 x 40 x 25 x 10 names.
inline QString CustomerName(const QString &i)
{
    static const QStringList surnames{
        QStringLiteral("Иванов"),   QStringLiteral("Петров"),    QStringLiteral("Сидоров"),  QStringLiteral("Кузнецов"),
        QStringLiteral("Смирнов"),  QStringLiteral("Попов"),     QStringLiteral("Васильев"), QStringLiteral("Соколов"),
        QStringLiteral("Михайлов"), QStringLiteral("Новиков"),   QStringLiteral("Фёдоров"),  QStringLiteral("Морозов"),
        QStringLiteral("Волков"),   QStringLiteral("Алексеев"),  QStringLiteral("Лебедев"),  QStringLiteral("Семёнов"),
        QStringLiteral("Егоров"),   QStringLiteral("Павлов"),    QStringLiteral("Козлов"),   QStringLiteral("Степанов"),
        QStringLiteral("Николаев"), QStringLiteral("Орлов"),     QStringLiteral("Андреев"),  QStringLiteral("Макаров"),
        QStringLiteral("Никитин"),  QStringLiteral("Захаров"),   QStringLiteral("Зайцев"),   QStringLiteral("Соловьёв"),
        QStringLiteral("Борисов"),  QStringLiteral("Яковлев"),   QStringLiteral("Григорьев"), QStringLiteral("Романов"),
        QStringLiteral("Воробьёв"), QStringLiteral("Сергеев"),   QStringLiteral("Кузьмин"),  QStringLiteral("Фролов"),
        QStringLiteral("Александров"), QStringLiteral("Дмитриев"), QStringLiteral("Королёв"), QStringLiteral("Гусев")};
    static const QStringList names{
        QStringLiteral("Александр"), QStringLiteral("Сергей"),   QStringLiteral("Дмитрий"),  QStringLiteral("Андрей"),
        QStringLiteral("Алексей"),   QStringLiteral("Максим"),   QStringLiteral("Евгений"),  QStringLiteral("Иван"),
        QStringLiteral("Михаил"),    QStringLiteral("Артём"),    QStringLiteral("Николай"),  QStringLiteral("Владимир"),
        QStringLiteral("Павел"),     QStringLiteral("Роман"),    QStringLiteral("Олег"),     QStringLiteral("Игорь"),
        QStringLiteral("Юрий"),      QStringLiteral("Виктор"),   QStringLiteral("Константин"), QStringLiteral("Егор"),
        QStringLiteral("Анна"),      QStringLiteral("Елена"),    QStringLiteral("Ольга"),    QStringLiteral("Наталья"),
        QStringLiteral("Татьяна"),   QStringLiteral("Ирина"),    QStringLiteral("Светлана"), QStringLiteral("Мария"),
        QStringLiteral("Юлия"),      QStringLiteral("Екатерина"), QStringLiteral("Галина"),  QStringLiteral("Марина"),
        QStringLiteral("Людмила"),   QStringLiteral("Надежда"),  QStringLiteral("Валентина"), QStringLiteral("Оксана"),
        QStringLiteral("Вера"),      QStringLiteral("Дарья"),    QStringLiteral("Алёна"),    QStringLiteral("Ксения")};
    static const QStringList patronymics{
        QStringLiteral("Александрович"), QStringLiteral("Сергеевич"),  QStringLiteral("Дмитриевич"),
        QStringLiteral("Андреевич"),     QStringLiteral("Алексеевич"), QStringLiteral("Иванович"),
        QStringLiteral("Михайлович"),    QStringLiteral("Николаевич"), QStringLiteral("Владимирович"),
        QStringLiteral("Павлович"),      QStringLiteral("Викторович"), QStringLiteral("Юрьевич"),
        QStringLiteral("Олегович"),      QStringLiteral("Игоревич"),   QStringLiteral("Петрович"),
        QStringLiteral("Борисович"),     QStringLiteral("Васильевич"), QStringLiteral("Геннадьевич"),
        QStringLiteral("Анатольевич"),   QStringLiteral("Евгеньевич"), QStringLiteral("Романович"),
        QStringLiteral("Фёдорович"),     QStringLiteral("Степанович"), QStringLiteral("Григорьевич"),
        QStringLiteral("Константинович")};
    // The divisors are the products of the lengths before them: 40, 40 x 40 = 1600 and 1600 x 25 =
    // 40000. The number 123456 takes surname 16, name 3086 mod 40 = 6, patronymic 77 mod 25 = 2
    // and town 3, counted from zero. The parentheses around %1 keep an index such as n + 1 whole
    // when it is divided.
    return pick(i, surnames) + QStringLiteral(" || ' ' || ") + pick(QStringLiteral("(%1) / 40").arg(i), names)
           + QStringLiteral(" || ' ' || ") + pick(QStringLiteral("(%1) / 1600").arg(i), patronymics)
           + QStringLiteral(" || ' (' || ") + pick(QStringLiteral("(%1) / 40000").arg(i), towns())
           + QStringLiteral(" || ')'");
}

// "г. Город, ул. Улица, д. 12, кв. 34": 25 x 160 x 100 addresses in ten towns.
inline QString Address(const QString &i)
{
    // Street, house and flat alone tell 25 x 160 x 100 = 400,000 numbers apart; the town follows
    // from the same digits as the flat, so the first town has flats 1 to 10, the next 11 to 20.
    // The number 123456 gives town 3, street 6, house 139, flat 31. The three arguments are put in
    // by one arg() call, which doesn't search the inserted text for markers.
    return QStringLiteral("'г. ' || %1 || ', ул. ' || %2 || ', д. ' || (1 + mod((%3) / 25, 160)) || ', кв. ' || "
                          "(1 + mod((%3) / 4000, 100))")
        .arg(pick(QStringLiteral("(%1) / 40000").arg(i), towns()), pick(i, streets()), i);
}

// Where the products go: another street than the customer's, with the entrance and floor.
inline QString DeliveryAddress(const QString &i)
{
    // House and flat fix i / 7 for numbers below 7 x 220 x 300 = 462,000, and the street tells the
    // seven numbers that share it apart, since 7 and 25 have no common factor. Entrance and floor
    // aren't needed for that.
    return QStringLiteral("'ул. ' || %1 || ', д. ' || (1 + mod((%2) / 7, 220)) || ', под. ' || (1 + mod(%2, 6)) || "
                          "', эт. ' || (1 + mod((%2) / 3, 17)) || ', кв. ' || (1 + mod((%2) / 1540, 300))")
        .arg(pick(QStringLiteral("(%1) * 7 + 3").arg(i), streets()), i);
}

// What the manager writes about the order, with the order's own particulars.
inline QString Comment(const QString &i)
{
    static const QStringList what{
        QStringLiteral("Окна в кухню и зал"),          QStringLiteral("Балконный блок с остеклением лоджии"),
        QStringLiteral("Остекление балкона, вынос 300"), QStringLiteral("Два окна в спальню, одно глухое"),
        QStringLiteral("Входная дверь ПВХ с доводчиком"), QStringLiteral("Окно в ванную, стекло матовое"),
        QStringLiteral("Замена окон во всей квартире"), QStringLiteral("Арочное окно в холл"),
        QStringLiteral("Окна на дачу, без монтажа"),    QStringLiteral("Витраж в магазин, ламинация")};
    static const QStringList how{
        QStringLiteral("монтаж с откосами"),  QStringLiteral("самовывоз"),           QStringLiteral("доставка до подъезда"),
        QStringLiteral("подъём на этаж"),     QStringLiteral("демонтаж старых окон"), QStringLiteral("москитные сетки на все"),
        QStringLiteral("подоконники 300 мм"), QStringLiteral("отливы коричневые")};
    // The order's number at the end makes each comment unique, whatever the other parts repeat.
    // The day stays within 28, so it exists in every month, and the minutes run from 10 to 59, so
    // they need no leading zero. The number 123456 gives the measuring date 1.6 at 15:38.
    return QStringLiteral("%1 || ', ' || %2 || ', замер ' || (1 + mod((%3) * 7, 28)) || '.' || (1 + mod((%3) / 28, 12)) "
                          "|| ' в ' || (9 + mod(%3, 10)) || ':' || (10 + mod((%3) * 13, 50)) || ', заказ ' || (%3)")
        .arg(pick(i, what), pick(QStringLiteral("(%1) / 10").arg(i), how), i);
}

// A longer note of a few lines.
inline QString Note(const QString &i)
{
    // Adding 10 or 100 to the remainders keeps each group of the phone number at two or three
    // digits without padding. The last three groups repeat together only after 899 x 89 x 89
    // numbers, about seven million, so the phone alone keeps the notes apart. The line feeds from
    // ascii_char(10) split the note into three lines.
    return QStringLiteral("'Позвонить за день до доставки: +7 9' || (10 + mod((%1) * 37, 89)) || ' ' || "
                          "(100 + mod((%1) * 7919, 899)) || '-' || (10 + mod(%1, 89)) || '-' || (10 + mod((%1) / 89, 89)) || "
                          "ascii_char(10) || 'Подъезд ' || (1 + mod(%1, 6)) || ', код домофона ' || (100 + mod((%1) * 31, 899)) || "
                          "ascii_char(10) || 'Оплата ' || %2")
        .arg(i, pick(QStringLiteral("(%1) / 3").arg(i),
                     {QStringLiteral("наличными при доставке"), QStringLiteral("по счёту"),
                      QStringLiteral("картой в офисе"), QStringLiteral("в рассрочку, первый взнос внесён")}));
}

} // namespace workshoptexts
