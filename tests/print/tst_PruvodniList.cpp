// Cover sheets over a real book on both engines: which invoices are offered, the print set chosen
// by long key lists, KOPIE on a sheet already sent, the send dates written all or none under an
// injected failure, and the QR code read back from the printed page.
#include "PruvodniListFixture.h"

#include "ReportFixture.h"
#include "app/Currency.h"
#include "app/Exception.h"
#include "print/ReportRenderer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// A printer for the tests that prints nothing: each call adds its number of copies and of pages to
// the lists, so their length is the number of print jobs.
struct Tisky
{
    QList<int> copies;
    QList<int> pages;
    // The returned function holds this pointer, so the Tisky must still exist whenever Tiskni is
    // called with it.
    PruvodniList::Tiskarna tiskarna()
    {
        return [this](const ReportDocument &doc, const QString &, int n, ProgressWindow *) {
            copies << n;
            pages << int(doc.pages.size());
        };
    }
};

// Reads the current record, so the caller has to position the data set first.
QString guid(TDataSet *ds)
{
    return ds->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
}

} // namespace

class tst_PruvodniList : public QObject
{
    Q_OBJECT

private slots:
    // An invoice is offered only when complete in both kinds of items, received from the date
    // on, of the workplace and not sent.
    void candidates_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("offered");
        for (const char *engine : {"sqlite", "postgresql"}) {
            auto row = [&](const char *change, bool offered) {
                // The change text is both part of the row name and the key that candidates()
                // compares, so the two lists of texts must stay the same.
                QTest::addRow("%s %s", engine, change) << QString::fromLatin1(engine) << QString::fromLatin1(change) << offered;
            };
            row("complete", true);
            row("budget items off", false);
            row("accounting items off", false);
            row("no items", false);
            row("received before", false);
            row("other cost centre", false);
            row("sent", false);
        }
    }
    void candidates()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        QFETCH(bool, offered);
        PruvodniListFixture x;
        // Without a started database the slot has to end here, because x.m is used on the next
        // line.
        if (!x.start(engine))
            return;
        PruvodniList p(*x.m);
        // The keys are read before the change, so g is known to have been offered and its absence
        // later is the work of the change alone.
        const QStringList before = x.kandidati(p);
        QVERIFY(before.size() >= 3);
        const QString g = before.first();
        // Early enough to let the sample invoices through; only "received before" moves it.
        QDate od(2000, 1, 1);
        // Adding 1 to each budget line of the invoice shifts their total while the accounting
        // lines stay as they were, so only one of the two kinds is wrong.
        if (change == QLatin1String("budget items off"))
            x.run(QStringLiteral("UPDATE \"DfpFakturyRozpoctovePolozky\" SET \"Castka\" = \"Castka\" + 1 WHERE \"FakturaGuid\" = ?"), {g});
        else if (change == QLatin1String("accounting items off"))
            x.run(QStringLiteral("UPDATE \"DfpFakturyUcetniPolozky\" SET \"Castka\" = \"Castka\" + 1 WHERE \"FakturaGuid\" = ?"), {g});
        else if (change == QLatin1String("no items")) {
            // Having no lines differs from having a wrong total: in SQL the sum of no rows is
            // NULL, not 0, and a comparison with it is neither true nor false.
            x.run(QStringLiteral("DELETE FROM \"DfpFakturyUcetniPolozky\" WHERE \"FakturaGuid\" = ?"), {g});
            x.run(QStringLiteral("DELETE FROM \"DfpFakturyRozpoctovePolozky\" WHERE \"FakturaGuid\" = ?"), {g});
        } else if (change == QLatin1String("received before")) {
            // The first record is g, because before.first() came from the same list. Its date plus
            // one day is the nearest limit that must shut it out: received on the 10th, asked for
            // from the 11th.
            x.m->qrPruvodniListFaktury->First();
            od = x.m->qrPruvodniListFaktury->FieldByName(QStringLiteral("DatumPrijeti"))->AsDateTime().date().addDays(1);
        } else if (change == QLatin1String("other cost centre"))
            x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"StrediskoCislo\" = 512202, \"Cislo\" = 990001 WHERE \"FakturaGuid\" = ?"), {g});
        else if (change == QLatin1String("sent"))
            x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = \"DatumPrijeti\" WHERE \"FakturaGuid\" = ?"), {g});
        // The list is opened again after the change, as the earlier result would still hold the
        // old rows.
        p.OtevriKandidaty(od);
        QCOMPARE(x.m->qrPruvodniListFaktury->Locate(QStringLiteral("FakturaGuid"), g), offered);
    }

    // 2,500 keys (three of them real) select the three invoices in the order of the book; the one
    // already sent prints as KOPIE and is not dated again.
    void printSetOfManyKeys_data() { DbFixture::engineRows(); }
    void printSetOfManyKeys()
    {
        QFETCH(QString, engine);
        PruvodniListFixture x;
        if (!x.start(engine))
            return;
        PruvodniList p(*x.m);
        const QStringList kandidati = x.kandidati(p);
        QVERIFY(kandidati.size() >= 3);
        // The invoice is marked as sent only after the candidates were read, otherwise it would
        // not be among them. A print set may still contain it.
        x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = \"DatumPrijeti\" WHERE \"FakturaGuid\" = ?"),
              {kandidati[1]});
        QStringList keys;
        // 2497 random keys match no invoice and must be passed over without an error; with the
        // three real ones they make 2500.
        for (int i = 0; i < 2497; ++i)
            keys << QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        // The real keys go in as third, first, second and far apart, so the order of the book
        // checked below cannot come from the order of the keys.
        keys.insert(100, kandidati[2]);
        keys.insert(1500, kandidati[0]);
        keys.append(kandidati[1]);
        p.SestavTiskovouSadu(keys, QDate(2024, 3, 5));
        TDataSet *tisk = x.m->qrPruvodniListFakturyTisk;
        QCOMPARE(tisk->RecordCount(), 3);
        QStringList order;
        for (tisk->First(); !tisk->Eof(); tisk->Next())
            order << guid(tisk);
        QCOMPARE(order, kandidati.mid(0, 3));
        // Three sheets are printed but only two get a date, as the third already has one.
        QCOMPARE(p.PocetOznacovanych(), 2);
        // Dates and money print as dates and money on both engines (SQLite hands over text and REAL).
        QCOMPARE(tisk->FieldByName(QStringLiteral("DatumPrijeti"))->DataType(), TFieldType::DateTime);
        // The detail data set has to be converted as well, not only the invoices.
        QCOMPARE(x.m->qrPruvodniListFakturyTiskUcetniPolozky->FieldByName(QStringLiteral("Castka"))->DataType(),
                 TFieldType::Currency);

        const QString dump = ReportRenderer::textDump(p.Priprav());
        // The quotes are part of the search, so only an item whose whole text is KOPIE counts.
        QCOMPARE(dump.count(QStringLiteral("\"KOPIE\"")), 1);
        QCOMPARE(dump.count(QStringLiteral("qr ")), 3);

        Tisky t;
        p.SetTiskarna(t.tiskarna());
        p.Tiskni(QString(), 3);
        // One entry with the value 3 means one job with three copies, not three jobs and not one
        // job for each invoice.
        QCOMPARE(t.copies, QList<int>{3});
        p.Oznac();
        // The two invoices dated now and the one dated beforehand make three.
        QCOMPARE(x.odeslane(kandidati.mid(0, 3)), 3);
        // Counting the whole cost centre shows that no invoice outside the set was dated.
        QCOMPARE(x.scalar(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"DatumOdeslani\" IS NOT NULL AND \"StrediskoCislo\" = 512201")).toInt(), 3);
    }

    // A batch of three invoices with different item counts: every sheet carries its own invoice's
    // accounting and budget lines and no other's.
    void batchSheetsCarryTheirOwnItems_data() { DbFixture::engineRows(); }
    void batchSheetsCarryTheirOwnItems()
    {
        QFETCH(QString, engine);
        PruvodniListFixture x;
        if (!x.start(engine))
            return;
        PruvodniList p(*x.m);
        const QStringList vybrane = x.kandidati(p).mid(0, 3);
        QCOMPARE(vybrane.size(), 3);
        // Invoice k gets k + 1 accounting and 3 - k budget lines with amounts found nowhere else.
        QList<QStringList> castky(3);
        for (int k = 0; k < 3; ++k) {
            // The sample lines go first, so that the sheets can carry only the amounts made below.
            x.run(QStringLiteral("DELETE FROM \"DfpFakturyUcetniPolozky\" WHERE \"FakturaGuid\" = ?"), {vybrane[k]});
            x.run(QStringLiteral("DELETE FROM \"DfpFakturyRozpoctovePolozky\" WHERE \"FakturaGuid\" = ?"), {vybrane[k]});
            auto pridej = [&](const char *table, const char *key, int i) {
                // Amounts are whole numbers of ten-thousandths. For k = 1 and i = 0 this is (2000
                // + 0 + 7) * 10000 + 2500 = 20072500, that is 2007.25. The thousands tell the
                // invoice and the hundreds the line. The fraction .25 is exact in binary, so
                // passing it as a double loses nothing.
                const qint64 scaled = qint64(1000 * (k + 1) + 100 * i + 7) * 10000 + 2500;
                x.run(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"FakturaGuid\", \"Castka\") VALUES (?, ?, ?)")
                          .arg(QLatin1String(table), QLatin1String(key)),
                      {QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), vybrane[k], double(scaled) / 10000});
                // Kept in the form in which a currency field prints, because it is looked for in
                // the dump.
                castky[k] << TField::FormatValue(TFieldType::Currency, QVariant::fromValue(Currency::fromScaled(scaled)));
            };
            for (int i = 0; i <= k; ++i)
                pridej("DfpFakturyUcetniPolozky", "FakturaUcetniPolozkaGuid", i);
            // Budget lines start at 5, while accounting lines reach 2 at most, so the two kinds
            // never share an amount: invoice 0 has 1007.25 in accounting and 1507.25, 1607.25 and
            // 1707.25 in the budget.
            for (int i = 0; i < 3 - k; ++i)
                pridej("DfpFakturyRozpoctovePolozky", "FakturaRozpoctovaPolozkaGuid", 5 + i);
        }
        p.SestavTiskovouSadu(vybrane, QDate(2024, 3, 5));
        const QString dump = ReportRenderer::textDump(p.Priprav());
        // The dump is cut at its "page N" lines. The piece before the first of them belongs to no
        // page and is dropped, so pages[0] is the first sheet.
        const QStringList pages = dump.split(QRegularExpression(QStringLiteral("\\npage \\d+\\n"))).mid(1);
        QCOMPARE(pages.size(), 3);
        TDataSet *tisk = x.m->qrPruvodniListFakturyTisk;
        int page = 0;
        // The page number moves along with the record, which relies on one sheet for each invoice
        // in the order of the print set.
        for (tisk->First(); !tisk->Eof(); tisk->Next(), ++page) {
            // The print set follows the book rather than vybrane, so the invoice is found by its
            // key and not by its position.
            const int k = int(vybrane.indexOf(guid(tisk)));
            QVERIFY(k >= 0);
            // Each invoice has four amounts, and all twelve are looked for on each sheet: they
            // must be there when j == k and missing otherwise. The quotes keep one amount from
            // matching inside a longer one.
            for (int j = 0; j < 3; ++j)
                for (const QString &castka : castky[j])
                    QVERIFY2(pages[page].contains(QLatin1Char('"') + castka + QLatin1Char('"')) == (j == k),
                             qPrintable(QStringLiteral("sheet %1: %2 of invoice %3").arg(page + 1).arg(castka).arg(j + 1)));
        }
    }

    // A failure while writing the send dates after the printout writes none of them and names
    // every printed invoice; the cached dates stay and a second attempt writes them all.
    void markingAllOrNone_data() { DbFixture::engineRows(); }
    void markingAllOrNone()
    {
        QFETCH(QString, engine);
        PruvodniListFixture x;
        if (!x.start(engine))
            return;
        PruvodniList p(*x.m);
        const QStringList vybrane = x.kandidati(p).mid(0, 3);
        QCOMPARE(vybrane.size(), 3);
        p.SestavTiskovouSadu(vybrane, QDate::currentDate());
        Tisky t;
        p.SetTiskarna(t.tiskarna());
        p.Tiskni(QString(), 1);
        // Oznac works from this list of printed invoices, so it has to be full before the failure
        // is tried.
        QCOMPARE(p.Vytistene().size(), 3);
        x.selhaniZapisu(vybrane.last()); // the last one written: the first two already went through
        try {
            p.Oznac();
            // QFAIL ends the slot, so a marking that wrongly succeeds does not get to the checks
            // below.
            QFAIL("the marking went through");
        } catch (const EAbort &) {
            // An abort is told apart from other exceptions, because here the user has to see a
            // message: the sheets are already on paper.
            QFAIL("abort instead of the message");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("Zkouška: zápis odmítnut")), qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QStringLiteral("Žádná z těchto faktur proto není označena jako odeslaná")));
            for (const QString &cislo : p.Vytistene())
                QVERIFY2(e.Message().contains(cislo), qPrintable(cislo));
        }
        // The dates of the first two, written before the refusal, must have been taken back too.
        QCOMPARE(x.odeslane(vybrane), 0);
        x.zrusSelhaniZapisu();
        // Nothing is prepared or printed again; the second call can succeed only if the first one
        // kept its list and its dates.
        p.Oznac();
        QCOMPARE(x.odeslane(vybrane), 3);
    }

    // A printer that fails leaves nothing printed, so nothing to mark.
    void failingPrinter()
    {
        PruvodniListFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        PruvodniList p(*x.m);
        p.SestavTiskovouSadu(x.kandidati(p).mid(0, 2), QDate::currentDate());
        // The exception starts inside the printing function and must come out of Tiskni unchanged
        // in type, with Vytisteno() still false.
        p.SetTiskarna([](const ReportDocument &, const QString &, int, ProgressWindow *) {
            throw Exception(QStringLiteral("Tiskárna Zkouška není k dispozici."));
        });
        QVERIFY_THROWS_EXCEPTION(Exception, p.Tiskni(QStringLiteral("Zkouška"), 1));
        QVERIFY(!p.Vytisteno());
    }

    // The QR code of the printed page reads back (zbarimg on the page rendered by pdftoppm) as
    // the invoice's registration number and eSpis UID.
    void qrCodeReadsBack()
    {
        // The tools are looked up first, so a machine without them skips the test before a
        // database is started.
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (pdftoppm.isEmpty() || zbarimg.isEmpty())
            QSKIP("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
        PruvodniListFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        PruvodniList p(*x.m);
        const QString g = x.kandidati(p).first();
        // The UID is ESPIS;A\7 once C++ has read the literal. The semicolon separates the parts of
        // the QR text and the backslash escapes, so both have to be escaped there. The change
        // comes before the print set, which reads the invoice.
        x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DokumentUID\" = 'ESPIS;A\\7' WHERE \"FakturaGuid\" = ?"), {g});
        p.SestavTiskovouSadu({g}, QDate::currentDate());
        p.SetPodpisy({QStringLiteral("5.3.2024"), QStringLiteral("Ing. Šárka Dvořáková"), QStringLiteral("referentka"),
                      QStringLiteral("5.3.2024"), QStringLiteral("Mgr. Petr Řehoř"), QStringLiteral("ředitel"),
                      QStringLiteral("Pobočka Třebíč")});
        const QString ec = x.m->qrPruvodniListFakturyTisk->FieldByName(QStringLiteral("EvidencniCisloFaktury"))->AsString();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("pruvodni-list.pdf"));
        ReportRenderer::writePdf(p.Priprav(), pdf);
        // Only page 1 is drawn, at 150 dpi. With -singlefile the picture is named strana.png,
        // without a page number added.
        QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("1"),
                                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                     pdf, dir.filePath(QStringLiteral("strana"))});
        const QString png = dir.filePath(QStringLiteral("strana.png"));
        // QFile::copy does not overwrite, so a picture left by an earlier run has to go first.
        QFile::remove(QStringLiteral("/tmp/pruvodni-list-strana-1.png"));
        QFile::copy(png, QStringLiteral("/tmp/pruvodni-list-strana-1.png"));
        QProcess z;
        // With --raw the output is the bare text without the kind of code before it, and -q leaves
        // out the statistics. The line end is trimmed below.
        z.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(z.waitForFinished(30000));
        const QString read = QString::fromUtf8(z.readAllStandardOutput()).trimmed();
        QCOMPARE(read, QStringLiteral("PLF1;EC=%1;UID=ESPIS\\;A\\\\7").arg(ec));
        QCOMPARE(read, PruvodniList::QrKodText(ec, QStringLiteral("ESPIS;A\\7")));
    }

    // The variables that put texts together.
    void dodavatelText_data()
    {
        // The parts are name, street, postcode and city, in the order of the parameters of
        // DodavatelText.
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("text");
        QTest::newRow("all") << QStringList{"Stavby Novák", "Hlavní 5", "67401", "Třebíč"} << "Stavby Novák, Hlavní 5, 67401 Třebíč";
        QTest::newRow("no street") << QStringList{"Stavby Novák", "", "67401", "Třebíč"} << "Stavby Novák, 67401 Třebíč";
        // With neither street nor postcode the city follows the name after a space, without a
        // comma.
        QTest::newRow("city only") << QStringList{"Stavby Novák", "", "", "Třebíč"} << "Stavby Novák Třebíč";
        QTest::newRow("bare name") << QStringList{"Stavby Novák", "", "", ""} << "Stavby Novák";
    }
    void dodavatelText()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, text);
        QCOMPARE(PruvodniList::DodavatelText(parts[0], parts[1], parts[2], parts[3]), text);
    }

    // A branch workplace: the delivery address names the regional office, then the branch and its
    // street; the authorising person defaults to the branch head and the branch's name; saved
    // texts win over the defaults until "restore" deletes them.
    void branchTextsAndSavedValues()
    {
        PruvodniListFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        PruvodniList p(*x.m);
        TDataSet *up = x.m->qrCAdresyUP, *kraj = x.m->qrCAdresyUPKraj;
        // The fixture's workplace has to be a branch, otherwise the expectations below belong to
        // regionalOfficeTexts.
        QCOMPARE(up->FieldByName(QStringLiteral("JeKraj"))->AsInteger(), 0);
        auto t = [](TDataSet *ds, const char *f) { return ds->FieldByName(QLatin1String(f))->AsString(); };
        // The first arg() call fills %1 to %7 in one pass, so a percent sign in a name is not
        // taken for a place among them. The closing space is part of the expected address.
        QCOMPARE(p.DorucovaciAdresa(),
                 QStringLiteral("%1, %2 %3 %4, %5 %6, %7, %8 %9 ")
                     .arg(x.m->NazevOrganizace, t(kraj, "Utvar"), t(kraj, "Pro"), t(kraj, "NazevUPven"), t(up, "Utvar"),
                          t(up, "NazevUPven"), t(up, "Ulice"))
                     .arg(up->FieldByName(QStringLiteral("PSC"))->AsInteger())
                     .arg(t(up, "Mesto")));
        QCOMPARE(p.RegSekce(), QStringLiteral("Konfigurace\\512201"));
        QCOMPARE(p.VychoziText(PruvodniList::Text::PrikazceStredisko), t(up, "NazevUPven"));
        QCOMPARE(p.VychoziText(PruvodniList::Text::PrikazceJmeno), t(x.m->qrVedouciPobocky, "PlneJmeno"));
        // This name has no default, so the user starts with an empty field.
        QVERIFY(p.VychoziText(PruvodniList::Text::VecnouJmeno).isEmpty());
        p.UlozText(PruvodniList::Text::PrikazceJmeno, QStringLiteral("Mgr. Petr Řehoř"));
        // A new PruvodniList does the reading, so the text must come from storage and not from
        // something p remembers.
        QCOMPARE(PruvodniList(*x.m).UlozenyText(PruvodniList::Text::PrikazceJmeno), QStringLiteral("Mgr. Petr Řehoř"));
        QCOMPARE(p.ObnovText(PruvodniList::Text::PrikazceJmeno), t(x.m->qrVedouciPobocky, "PlneJmeno"));
        // With the saved text deleted, UlozenyText falls back to the default instead of returning
        // an empty text.
        QCOMPARE(p.UlozenyText(PruvodniList::Text::PrikazceJmeno), t(x.m->qrVedouciPobocky, "PlneJmeno"));
    }

    // The regional office itself: the delivery address has no branch part, and the authorising
    // person's cost-centre name defaults to the office's Pro and NazevUPven.
    void regionalOfficeTexts()
    {
        PruvodniListFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        // The address query is closed and opened again to read the row of the newly selected
        // workplace; the check of JeKraj below confirms that it did.
        x.m->InterniInfo->VybraneStredisko = 512100;
        x.m->qrCAdresyUP->Close();
        x.m->qrCAdresyUP->Open();
        TDataSet *up = x.m->qrCAdresyUP, *kraj = x.m->qrCAdresyUPKraj;
        QCOMPARE(up->FieldByName(QStringLiteral("JeKraj"))->AsInteger(), 1);
        auto t = [](TDataSet *ds, const char *f) { return ds->FieldByName(QLatin1String(f))->AsString(); };
        PruvodniList p(*x.m);
        // ObnovText deletes a saved text before returning the default, so the result does not
        // depend on what was stored for this workplace.
        QCOMPARE(p.ObnovText(PruvodniList::Text::PrikazceStredisko),
                 QStringLiteral("%1 %2").arg(t(kraj, "Pro"), t(kraj, "NazevUPven")));
        QCOMPARE(p.VychoziText(PruvodniList::Text::PrikazceJmeno), t(x.m->qrVedouciKraje, "PlneJmeno"));
        // Here the street follows the regional office directly; the branch's Utvar and NazevUPven
        // are left out.
        QCOMPARE(p.DorucovaciAdresa(), QStringLiteral("%1, %2 %3 %4, %5, %6 %7 ")
                                           .arg(x.m->NazevOrganizace, t(kraj, "Utvar"), t(kraj, "Pro"), t(kraj, "NazevUPven"),
                                                t(up, "Ulice"))
                                           .arg(up->FieldByName(QStringLiteral("PSC"))->AsInteger())
                                           .arg(t(up, "Mesto")));
    }

    // The sheet of an invoice already sent, again: the original as printed and marked, the mark
    // "KOPIE" its only difference (the approval dates and the signatories included); nothing
    // cached, nothing written.
    void copyOfSentSheetIsTheOriginalMarked()
    {
        PruvodniListFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        // The PruvodniList used for choosing the invoice ends with this block, so nothing it holds
        // reaches the printing below.
        const QString g = [&] {
            PruvodniList p(*x.m);
            return x.kandidati(p).first();
        }();
        QString original;
        {
            PruvodniList p(*x.m);
            Tisky tisky;
            p.SetTiskarna(tisky.tiskarna());
            p.SestavTiskovouSadu({g}, QDate(2024, 3, 5));
            p.SetPodpisy({QStringLiteral("5.3.2024"), QStringLiteral("Ing. Šárka Dvořáková"), QStringLiteral("referentka"),
                          QStringLiteral("5.3.2024"), QStringLiteral("Mgr. Petr Řehoř"), QStringLiteral("ředitel"),
                          QStringLiteral("Pobočka Třebíč")});
            // The dump is taken before Oznac, while the invoice is still unsent, so it carries no
            // KOPIE.
            original = ReportRenderer::textDump(p.Priprav());
            p.Tiskni(QString(), 1);
            p.Oznac();
        }
        // The date and the version are joined into one text, so a change of either shows when it
        // is read again at the end.
        const QString sql = QStringLiteral("SELECT \"DatumOdeslani\" || ' ' || \"Verze\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?");
        const QVariant before = x.scalar(sql, {g});
        // This object was given neither a print set nor signatories, so the names and approval
        // dates on the copy cannot come from its memory.
        PruvodniList p(*x.m);
        QString kopie = ReportRenderer::textDump(p.PripravKopii(g));
        QCOMPARE(kopie.count(QStringLiteral("\"KOPIE\"")), 1);
        // On the original the place of the mark is an item with empty text. Emptying the mark must
        // therefore give the same dump, positions included as far as textDump prints them. The
        // count above has to come first, since replace() changes kopie itself.
        QCOMPARE(kopie.replace(QStringLiteral("\"KOPIE\""), QStringLiteral("\"\"")), original);
        // Makes sure the approval date was on the original at all; two sheets both lacking it
        // would also be equal.
        QVERIFY(original.contains(QStringLiteral("\"5.3.2024\"")));
        // The copy must leave the shared print set closed and without pending changes, or a later
        // Oznac could write them.
        QVERIFY(!x.m->qrPruvodniListFakturyTisk->Active());
        QCOMPARE(x.m->qrPruvodniListFakturyTisk->PendingUpdates(), 0);
        QCOMPARE(x.scalar(sql, {g}), before);
    }

    // A long subject (300 characters) wraps inside its cell: the row grows, the rows below move
    // down, no two texts of the sheet overlap, and each sign-off has its own signature line under
    // its rows.
    void longSubjectWrapsInsideItsCell()
    {
        PruvodniListFixture x;
        if (!x.start(QStringLiteral("sqlite")))
            return;
        PruvodniList p(*x.m);
        const QString g = x.kandidati(p).first();
        QString predmet;
        // Nine pieces of 31 characters make 279, the tenth has 32 and brings 311, and the cut
        // below leaves exactly 300. The running numbers make a lost or repeated piece visible.
        for (int i = 1; predmet.size() < 300; ++i)
            predmet += QStringLiteral("oprava střechy budovy číslo %1, ").arg(i);
        predmet = predmet.left(300);
        x.run(QStringLiteral("UPDATE \"DfpFaktury\" SET \"Predmet\" = ? WHERE \"FakturaGuid\" = ?"), {predmet, g});
        p.SestavTiskovouSadu({g}, QDate(2024, 3, 5));
        p.SetPodpisy({QStringLiteral("5.3.2024"), QStringLiteral("Ing. Šárka Dvořáková"), QStringLiteral("referentka"),
                      QStringLiteral("5.3.2024"), QStringLiteral("Mgr. Petr Řehoř"), QStringLiteral("ředitel"),
                      QStringLiteral("Pobočka Třebíč")});
        const ReportDocument doc = p.Priprav();
        // The sheet has to stay on one page even with the taller row, and the rectangles below are
        // compared within that page.
        QCOMPARE(doc.pages.size(), 1);
        const QList<ReportItem> &items = doc.pages[0].items;
        // Pointers into doc, which is const and lives to the end of the slot, so they stay valid.
        QList<const ReportItem *> texts;
        const ReportItem *subject = nullptr;
        for (const ReportItem &it : items) {
            // Items without visible text are left out of the overlap check, as they may share
            // their place with a text.
            if (!it.lines.join(QString()).trimmed().isEmpty())
                texts << &it;
            // The lines are joined first, so the subject is recognised even if its first line is
            // shorter than the 20 characters compared.
            if (it.lines.join(QLatin1Char(' ')).startsWith(predmet.left(20)))
                subject = &it;
        }
        QVERIFY(subject);
        QVERIFY(subject->lines.size() >= 3);
        // Breaking into lines may change the spaces at the breaks, so both sides are simplified;
        // the words themselves must all be there in order.
        QCOMPARE(subject->lines.join(QLatin1Char(' ')).simplified(), predmet.simplified());
        // The bottom of the last line is compared with the bottom of the cell, with 0.01 allowed
        // for rounding.
        QVERIFY(subject->lineRect(int(subject->lines.size()) - 1).bottom() <= subject->rect.bottom() + 0.01);
        const auto text = [](const ReportItem *it) { return it->lines.join(QLatin1Char('|')); };
        // j starts behind i, so each pair is compared once and no item with itself.
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const QRectF both = texts[i]->rect.intersected(texts[j]->rect);
                // Neighbouring cells share an edge, so a common strip thinner than 0.05 in either
                // direction is not an overlap.
                QVERIFY2(both.width() < 0.05 || both.height() < 0.05,
                         qPrintable(QStringLiteral("„%1“ overlaps „%2“").arg(text(texts[i]), text(texts[j]))));
            }
        // The subject's label grows with it.
        const auto find = [&](const QString &start) -> const ReportItem * {
            for (const ReportItem *it : std::as_const(texts))
                if (it->lines.value(0).startsWith(start))
                    return it;
            return nullptr;
        };
        QVERIFY(find(QStringLiteral("Předmět")));
        // The expected rectangle takes its corner from the label itself, so only the size is
        // tested: the width stays 45 and the height equals that of the subject's grown row.
        QCOMPARE(find(QStringLiteral("Předmět"))->rect, QRectF(find(QStringLiteral("Předmět"))->rect.topLeft(),
                                                               QSizeF(45, subject->rect.height())));
        QList<const ReportItem *> podpisy;
        for (const ReportItem *it : std::as_const(texts))
            if (it->lines.value(0).startsWith(QStringLiteral("Podpis:")))
                podpisy << it;
        QCOMPARE(podpisy.size(), 2);
        const ReportItem *schvalil = find(QStringLiteral("Schválil:")), *souhlasil = find(QStringLiteral("Souhlasil:"));
        const ReportItem *souhlas = find(QStringLiteral("Souhlas s provedením úhrady"));
        // find() returns a null pointer when no text matches, so all three are checked before
        // their rectangles are read.
        QVERIFY(schvalil && souhlasil && souhlas);
        // Vertical positions grow downwards. The first signature line must lie wholly between the
        // "Schválil:" row and the heading of the second sign-off, so it cannot be taken for the
        // other one's.
        QVERIFY(podpisy[0]->rect.top() >= schvalil->rect.bottom() && podpisy[0]->rect.bottom() <= souhlas->rect.top());
        QVERIFY(podpisy[1]->rect.top() >= souhlasil->rect.bottom());
        // LEDVORA_PRUVODNI_LIST_PDF=<file.pdf> keeps the sheet to look at.
        if (const QString pdf = qEnvironmentVariable("LEDVORA_PRUVODNI_LIST_PDF"); !pdf.isEmpty())
            ReportRenderer::writePdf(doc, pdf);
    }
};

QTEST_MAIN(tst_PruvodniList)
#include "tst_PruvodniList.moc"
