/*
 * Builds an in-memory dataset of three invoices with a TDataSource on top, for tests that bind
 * controls to it. The constructor defines the fields, opens the dataset, fills it through add()
 * and returns to the first row, so a test starts in browse state on invoice 1.
 */
#pragma once

#include "app/Currency.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"

#include <QDateTime>
#include <memory>

// A small invoice list held in memory, with a data source.
struct InvoiceRows
{
    std::unique_ptr<TDataSet> ds = std::make_unique<TDataSet>();
    // Declared after ds because it is built from ds.get(); it is also destroyed first.
    std::unique_ptr<TDataSource> src = std::make_unique<TDataSource>(ds.get());

    explicit InvoiceRows(bool autoEdit = true)
    {
        src->SetAutoEdit(autoEdit);
        ds->AddField(QStringLiteral("Cislo"), TFieldType::Integer);
        ds->AddField(QStringLiteral("Dodavatel"), TFieldType::String, 10);
        ds->AddField(QStringLiteral("Castka"), TFieldType::Currency);
        ds->AddField(QStringLiteral("DatumPrijeti"), TFieldType::DateTime);
        ds->AddField(QStringLiteral("Prilohy"), TFieldType::SmallInt);
        ds->AddField(QStringLiteral("Pozastavka"), TFieldType::Boolean);
        ds->AddField(QStringLiteral("VyrizovalOSC"), TFieldType::SmallInt);
        ds->Open();
        add(1, QStringLiteral("Stavby"), 100, QDate(2021, 3, 8));
        add(2, QStringLiteral("Kovo"), 250, QDate(2021, 3, 9));
        add(3, QStringLiteral("stavitel"), 75, QDate(2021, 3, 15));
        ds->First();
    }
    // Leaves the dataset on the new row. Pozastavka and VyrizovalOSC are not set and stay null.
    void add(int cislo, const QString &dodavatel, int castka, const QDate &datum)
    {
        ds->Append();
        ds->FieldByName(QStringLiteral("Cislo"))->SetAsInteger(cislo);
        ds->FieldByName(QStringLiteral("Dodavatel"))->SetAsString(dodavatel);
        // Currency counts in ten-thousandths: 100 becomes 1000000. The cast comes first so that
        // the product is computed in 64 bits.
        ds->FieldByName(QStringLiteral("Castka"))->SetAsCurrency(Currency::fromScaled(qint64(castka) * 10000));
        ds->FieldByName(QStringLiteral("DatumPrijeti"))->SetAsDateTime(QDateTime(datum, QTime(0, 0)));
        ds->FieldByName(QStringLiteral("Prilohy"))->SetAsInteger(0);
        ds->Post();
    }
    TField *field(const char *name) const { return ds->FieldByName(QLatin1String(name)); }
};
