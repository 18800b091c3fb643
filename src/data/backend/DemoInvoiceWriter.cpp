/*
 * Fixes the column order in which demonstration invoices and their items are handed over, and
 * picks the writer that takes them. A value's place in its row is its column's place in the list
 * here, so the generator, the SQL made by quotedColumns() and the positions in the InvoiceValue
 * and ItemValue enums all depend on the same order.
 */
#include "data/backend/DemoInvoiceWriter.h"

#include "data/backend/PostgresDemoWriter.h"
#include "data/backend/SqlBackend.h"
#include "data/backend/SqliteDemoWriter.h"

const QStringList &DemoInvoiceWriter::invoiceColumns()
{
    // The enum positions point into this list: Amount = 13 is Castka, SentAt = 23 is DatumOdeslani
    // and ChangedAt = 25 is DatumZmeny. A column inserted before one of them shifts it, so the
    // enum has to change too.
    static const QStringList c{
        QStringLiteral("FakturaGuid"), QStringLiteral("StrediskoCislo"), QStringLiteral("Cislo"), QStringLiteral("DatumPrijeti"),
        QStringLiteral("DatumVystaveniFaktury"), QStringLiteral("DatumSplatnostiFaktury"), QStringLiteral("CisloFaktury"),
        QStringLiteral("Dodavatel"), QStringLiteral("UliceDodavatele"), QStringLiteral("MestoDodavatele"),
        QStringLiteral("PscDodavatele"), QStringLiteral("Ident"), QStringLiteral("Predmet"), QStringLiteral("Castka"),
        QStringLiteral("Prilohy"), QStringLiteral("PocetPriloh"), QStringLiteral("VyrizovalOSC"),
        QStringLiteral("CisloJednaciPosty"), QStringLiteral("DokumentSID"), QStringLiteral("DokumentUID"),
        QStringLiteral("SystemoveCisloVZ"), QStringLiteral("CisloObjednavky"), QStringLiteral("FakturaObsahujePozastavku"),
        QStringLiteral("DatumOdeslani"), QStringLiteral("DatumVytvoreni"), QStringLiteral("DatumZmeny"),
        QStringLiteral("VytvorilOSC"), QStringLiteral("ZmenilOSC"), QStringLiteral("ProgramId")};
    return c;
}

const QStringList &DemoInvoiceWriter::accountingColumns()
{
    // ItemValue serves both item lists, so the key, FakturaGuid, Castka (2) and DatumVytvoreni (7)
    // must keep the same places here and in budgetColumns().
    static const QStringList c{QStringLiteral("FakturaUcetniPolozkaGuid"), QStringLiteral("FakturaGuid"), QStringLiteral("Castka"),
                               QStringLiteral("StrediskoKod"), QStringLiteral("UcetKod"), QStringLiteral("TypCinnostiKod"),
                               QStringLiteral("ZdrojFinancovaniKod"), QStringLiteral("DatumVytvoreni"), QStringLiteral("VytvorilOSC")};
    return c;
}

const QStringList &DemoInvoiceWriter::budgetColumns()
{
    static const QStringList c{QStringLiteral("FakturaRozpoctovaPolozkaGuid"), QStringLiteral("FakturaGuid"), QStringLiteral("Castka"),
                               QStringLiteral("RozpoctovaJednotkaKod"), QStringLiteral("ParagrafKod"),
                               QStringLiteral("RozpoctovaPolozkaKod"), QStringLiteral("AkceKod"), QStringLiteral("DatumVytvoreni"),
                               QStringLiteral("VytvorilOSC")};
    return c;
}

QByteArray DemoInvoiceWriter::quotedColumns(const QStringList &columns)
{
    QByteArray out;
    // Names are quoted but not escaped, so a name must not contain a double quote. An empty list
    // gives an empty text.
    for (const QString &c : columns)
        out += (out.isEmpty() ? "\"" : ", \"") + c.toUtf8() + '"';
    return out;
}

std::unique_ptr<DemoInvoiceWriter> DemoInvoiceWriter::bulk(SqlBackend &backend, int rows)
{
    if (backend.engine() == SqlBackend::Engine::PostgreSql)
        return PostgresDemoWriter::open(backend.database(), rows);
    // Every engine but PostgreSQL ends here, so a further engine needs its own branch above.
    return SqliteDemoWriter::open(backend.database(), rows);
}
