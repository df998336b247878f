#pragma once

#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportVariables.h"
#include "platform/wmf/WmfFormat.h"
#include "platform/wmf/WmfWriter.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <functional>

namespace reporttest {

// Rows from the test's own tables; each call is logged with the parameters
// the engine bound.
class MemorySource : public report::DataSource
{
public:
    using Handler = std::function<report::Table(const QString &dataset, const ParamResolver &param)>;

    explicit MemorySource(Handler handler) : m_handler(std::move(handler)) {}

    report::Table select(const QString &dataset, const QString &, const ParamResolver &param) override
    {
        ++calls;
        return m_handler(dataset, param);
    }

    int calls = 0;

private:
    Handler m_handler;
};

// A red placeable metafile and a blue PNG, the pictures of the fixture order.
inline QByteArray redMetafile()
{
    WmfWriter w;
    w.setPlaceableHeader(QRect(0, 0, 400, 300), 96);
    w.setMapMode(wmf::MmAnisotropic);
    w.setWindowOrg(QPoint(0, 0));
    w.setWindowExt(QSize(400, 300));
    const int brush = w.createBrush(wmf::BsSolid, 0x0000FF);
    w.selectObject(brush);
    w.rectangle(QRect(0, 0, 400, 300));
    return w.data();
}

inline QByteArray bluePng()
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fixture order: number 2026-17, 35 lines in group A and 25 in group B;
// line i has quantity i % 3 + 1 and price 10.25 * i.
constexpr int OrderId = 17;
constexpr int LineCount = 60;
constexpr int GroupA = 35;

inline double lineSum(int i)
{
    return (i % 3 + 1) * 10.25 * i;
}

inline report::Table orderRows(const QString &dataset, const report::DataSource::ParamResolver &param)
{
    report::Table t;
    if (dataset == QLatin1String("Zag")) {
        t.fields = QStringList{"ID_DOC", "NUM", "CUSTOMER", "LOGO", "PHOTO"};
        if (param(QStringLiteral("ID_DOC")).toInt() == OrderId)
            t.rows << QVariantList{OrderId, QStringLiteral("2026-17"), QStringLiteral("Иванов и сыновья"),
                                   redMetafile(), bluePng()};
        return t;
    }
    t.fields = QStringList{"NAME", "GRP", "QTY", "PRICE", "SUMMA"};
    if (param(QStringLiteral("ID_DOC")).toInt() != OrderId)
        return t;
    for (int i = 1; i <= LineCount; ++i)
        t.rows << QVariantList{QStringLiteral("Окно %1").arg(i), i <= GroupA ? QStringLiteral("A") : QStringLiteral("B"),
                               i % 3 + 1, 10.25 * i, lineSum(i)};
    return t;
}

inline QByteArray fixtureTemplate()
{
    QFile f(TempDatabase::fixturePath(QStringLiteral("report_invoice.xml")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The variables a report of an order gets; the order's id comes from the
// handler, as the main window gives it.
inline report::Variables orderVariables()
{
    report::Variables v;
    v.add(QStringLiteral(" Общие"));
    v.add(QStringLiteral("Пользователь_Имя"), QStringLiteral("Петров"));
    v.add(QStringLiteral(" Контекстные"));
    v.add(QStringLiteral("Код_Счета"), QStringLiteral("''"));
    v.setValueHandler([](const QString &name, QVariant *value) {
        if (name.compare(QStringLiteral("код_счета"), Qt::CaseInsensitive) != 0)
            return false;
        *value = OrderId;
        return true;
    });
    return v;
}

// The footer line that every page of a "Page" template page carries: the
// page footer grows by 12 units and the text sits at its bottom.
inline void injectFooter(report::Template &t, const QString &text)
{
    for (report::Page &page : t.pages) {
        if (page.baseName() != QLatin1String("Page"))
            continue;
        report::Band *footer = page.band(report::Band::PageFooter);
        if (footer) {
            footer->height += 12;
        } else {
            page.bands << report::Band{report::Band::PageFooter, QStringLiteral("Footer"), 12, {}, {}, false, {}};
            footer = &page.bands.last();
        }
        report::ReportObject o;
        o.rect = QRectF(0, footer->height - 12, page.contentWidth(), 12);
        o.fontSize = 6;
        o.text = text;
        footer->objects << o;
    }
}

inline const QString FooterText = QStringLiteral("Подготовлено в системе Zelko Bauart https://example.org, версия 4.0");

// The fixture prepared with the footer injected.
inline report::PreparedReport prepareFixture()
{
    report::Template t = report::Template::parse(fixtureTemplate());
    injectFooter(t, FooterText);
    report::SimpleEvaluator evaluator;
    report::Engine engine(t, evaluator);
    MemorySource source(orderRows);
    return engine.prepare(source, orderVariables());
}

} // namespace reporttest
