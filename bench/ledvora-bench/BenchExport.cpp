// The XML export of 100,000 invoice-like rows (the recordset format) against writing the same
// values as attributes with QXmlStreamWriter straight from the rows.
#include "Measure.h"

#include "app/Currency.h"
#include "data/dataset/TDataSet.h"
#include "print/export/RecordsetXml.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QXmlStreamWriter>
#include <algorithm>

namespace {

constexpr int kRows = 100000;
constexpr int kTries = 3;

void fill(TDataSet &ds)
{
    using T = TFieldType;
    ds.AddField(QStringLiteral("FakturaGuid"), T::String, 38);
    ds.AddField(QStringLiteral("StrediskoCislo"), T::Integer);
    ds.AddField(QStringLiteral("CisloFaktury"), T::String, 30);
    ds.AddField(QStringLiteral("DatumPrijeti"), T::DateTime);
    ds.AddField(QStringLiteral("DatumSplatnostiFaktury"), T::DateTime);
    ds.AddField(QStringLiteral("Dodavatel"), T::String, 100);
    ds.AddField(QStringLiteral("MestoDodavatele"), T::String, 30);
    ds.AddField(QStringLiteral("Castka"), T::Currency);
    ds.AddField(QStringLiteral("Prilohy"), T::SmallInt);
    ds.AddField(QStringLiteral("Predmet"), T::String, 255);
    ds.AddField(QStringLiteral("FakturaObsahujePozastavku"), T::Boolean);
    ds.AddField(QStringLiteral("DatumOdeslani"), T::DateTime);
    ds.Open();
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = 0; i < kRows; ++i) {
        ds.Append();
        ds.Fields(0)->SetValue(QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0')));
        ds.Fields(1)->SetValue(512201);
        ds.Fields(2)->SetValue(QStringLiteral("FV-%1/2020").arg(i));
        ds.Fields(3)->SetValue(start.addDays(i % 365));
        ds.Fields(4)->SetValue(start.addDays(i % 365 + 14));
        ds.Fields(5)->SetValue(i % 7 ? QStringLiteral("Stavby Kolín s.r.o.") : QStringLiteral("O'Brien & syn"));
        ds.Fields(6)->SetValue(QStringLiteral("Mělník"));
        ds.Fields(7)->SetValue(QVariant::fromValue(Currency::fromScaled(qint64(i) * 12345)));
        ds.Fields(8)->SetValue(i % 8);
        ds.Fields(9)->SetValue(QStringLiteral("Oprava silnice č. %1 – úsek za obcí").arg(i % 300));
        ds.Fields(10)->SetValue(i % 2 == 0);
        if (i % 3 == 0)
            ds.Fields(11)->SetValue(start.addDays(i % 365 + 3));
        ds.Post();
    }
}

// The same values and text forms, through Qt's XML writer.
qint64 direct(const TDataSet &ds)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("xml"));
    w.writeStartElement(QStringLiteral("rs:data"));
    for (int pos = 0; pos < ds.RecordCount(); ++pos) {
        const int row = ds.RowAt(pos);
        w.writeStartElement(QStringLiteral("z:row"));
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const QVariant v = ds.RowValue(row, f);
            if (!v.isValid())
                continue;
            QString text;
            switch (ds.Fields(f)->DataType()) {
            case TFieldType::DateTime: text = v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); break;
            case TFieldType::Currency: text = QString::number(v.value<Currency>().toDouble(), 'f', 4); break;
            case TFieldType::Boolean: text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False"); break;
            default: text = v.toString(); break;
            }
            w.writeAttribute(ds.Fields(f)->FieldName(), text);
        }
        w.writeEndElement();
    }
    w.writeEndDocument();
    return out.size();
}

qint64 ours(const TDataSet &ds)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    RecordsetXml::write(ds, out);
    return out.size();
}

double best(const std::function<qint64()> &run, qint64 *bytes)
{
    double ms = 1e300;
    for (int t = 0; t < kTries; ++t) {
        QElapsedTimer timer;
        timer.start();
        *bytes = run();
        ms = std::min(ms, timer.nsecsElapsed() / 1e6);
    }
    return ms;
}

} // namespace

static RegisterMeasure exportXml{"export-xml", "the XML export of 100,000 rows, against QXmlStreamWriter straight from the rows", [] {
    TDataSet ds;
    fill(ds);
    qint64 oursBytes = 0, rawBytes = 0;
    const double o = best([&] { return ours(ds); }, &oursBytes);
    const double r = best([&] { return direct(ds); }, &rawBytes);
    report(QStringLiteral("export-xml"), o, r,
           QStringLiteral("rows=%1 ours=%2MB raw=%3MB").arg(kRows).arg(oursBytes / 1e6, 0, 'f', 1).arg(rawBytes / 1e6, 0, 'f', 1));
}};
