/*
 * Drives the filling of a new invoice in the running main window from files, pictures, a drop and
 * a register of suppliers, and checks the IČ box. Input is mostly written to a temporary folder
 * and handed to NacteniFaktury or to an action of the window; the tests then read the fields and
 * state of qrDfpFaktury and the texts collected by ScriptedDialogs. A successful import leaves the
 * dataset in Insert with nothing stored until UlozitFakturu2 is triggered, while Cancel drops it.
 * Every test makes ScriptedDialogs before the window and calls start() before using it.
 */
#include "MainWinFixture.h"
#include "../import/IsdocPriklady.h"
#include "../import/QrObrazek.h"
#include "../import/RegistrNahrada.h"
#include "app/ProgressWindow.h"
#include "app/SiteSettings.h"
#include "support/ScriptedDialogs.h"

#include "app/ProgramSettings.h"
#include "data/KontaktniAdresy.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "espis/TESpis.h"
#include "support/EspisSimulator.h"
#include "ui/controls/TDBEdit.h"
#include "ui/main/NacteniFaktury.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

using Answer = Dialogs::Answer;
using S = TDataSet::State;

namespace {

// Reads the current record, so the result depends on where the dataset stands; during an import
// that is the invoice not yet saved.
QString pole(MainWinFixture &x, const char *n) { return x.m->qrDfpFaktury->FieldByName(QLatin1String(n))->AsString(); }

// Counts in the database, not in the dataset, so an invoice still being written is not included. A
// failed query gives -1, which no expected count can equal.
int ulozenych(MainWinFixture &x, const QString &cislo)
{
    QSqlQuery q(x.m->Backend()->database());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM \"DfpFaktury\" WHERE \"CisloFaktury\" = ?"));
    q.addBindValue(cislo);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Pictures are saved only when the environment variable is set; an empty result skips them and
// leaves the checks as they are.
QString screenshotDir() { return qEnvironmentVariable("LEDVORA_SCREENSHOT_DIR"); }

} // namespace

// New invoices from an ISDOC file, an ISDOC.PDF, a dropped file and a QR Platba, in the main window.
class tst_NacteniFaktury : public QObject
{
    Q_OBJECT

    static bool start(MainWinFixture &x)
    {
        if (!x.start(QStringLiteral("sqlite")))
            return false;
        // A TESpis marked as logged in, with no server behind it. AktualizujPovoleni comes after
        // the flag and before the window shows, so it already runs with the application logged in.
        x.m->Espis.ESpis = std::make_unique<TESpis>();
        x.m->Espis.ESpis->PrihlasenAplikace = true;
        x.m->Faktury().AktualizujPovoleni();
        x.w->show();
        // The window logs in to eSpis shortly after it shows: here eSpis is stood in for above.
        if (auto *login = x.w->findChild<QTimer *>(QStringLiteral("TimerInitESpis")))
            login->stop();
        return QTest::qWaitForWindowExposed(x.w.get());
    }
    static NacteniFaktury *nacteni(MainWinFixture &x) { return x.w->findChild<NacteniFaktury *>(QStringLiteral("NacteniFaktury")); }

private slots:
    // QtTest calls this before every test and every data row, so that a setting changed by one of
    // them, such as ULOZADRESU, does not carry over to the next.
    void init() { DefaultSettings(); }

    void isdoc_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("ISDOC") << false;
        QTest::newRow("ISDOC.PDF") << true;
    }

    // Every field lands in its box; nothing is saved; the rules of a typed invoice still run:
    // the required attachments, then the region's duplicate question.
    void isdoc()
    {
        QFETCH(bool, pdf);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QSqlQuery q(x.m->Backend()->database());
        // Gives the existing invoice 'G' the supplier and number of the sample file. This is the
        // match the duplicate question finds later, and the reason why the stored count is 1
        // before anything is saved.
        QVERIFY(q.exec(QStringLiteral("UPDATE \"DfpFaktury\" SET \"Ident\" = '25596641', \"CisloFaktury\" = 'FV-2021-0042' "
                                      "WHERE \"CisloFaktury\" = 'G'")));
        QTemporaryDir dir;
        const QByteArray xml = IsdocPriklad().xml();
        // The PDF row packs the same XML as an attachment, so both rows must end with the same
        // values. Empty data means the PDF could not be made, and only that row is skipped.
        const QByteArray data = pdf ? pdfSPrilohou(xml, QStringLiteral("faktura.isdoc")) : xml;
        if (data.isEmpty())
            QSKIP("qpdf is not installed");
        const QString path = zapsat(dir, pdf ? QStringLiteral("faktura.isdoc.pdf") : QStringLiteral("faktura.isdoc"), data);
        const int predtim = x.m->qrDfpFaktury->RecordCount();

        QVERIFY(nacteni(x)->nacistFakturu(path));
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        // What the clerk sees, not what the field holds: the postal code is shown as "280 02",
        // while the register test reads PscDodavatele as "28002".
        const struct { const char *box, *text; } boxy[] = {
            {"DBCisloFaktury", "FV-2021-0042"}, {"DBDodavatel", "Stavby Kolín s.r.o."}, {"DBIdent", "25596641"},
            {"DBUliceDodavatele", "Pražská 112/4"}, {"DBMestoDodavatele", "Kolín"}, {"DBVyberPSC", "280 02"},
            {"DBPredmet", "Oprava střechy budovy B"}};
        for (const auto &b : boxy) {
            auto *box = x.w->findChild<QWidget *>(QLatin1String(b.box));
            QVERIFY2(box, b.box);
            // The boxes are of different classes, so the text is taken from the first property
            // that exists: text of a line edit, currentText of a combo box, else plainText of a
            // longer text box.
            const QString text = box->property("text").isValid()          ? box->property("text").toString()
                                 : box->property("currentText").isValid() ? box->property("currentText").toString()
                                                                          : box->property("plainText").toString();
            QCOMPARE(text, QString::fromUtf8(b.text));
        }
        // scaled() counts ten-thousandths, so 121005000 stands for 12 100.50.
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("Castka"))->AsCurrency().scaled(), qint64(121005000));
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("DatumVystaveniFaktury"))->AsDateTime().date(), QDate(2021, 3, 1));
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("DatumSplatnostiFaktury"))->AsDateTime().date(), QDate(2021, 3, 15));
        QCOMPARE(pole(x, "Poznamka"), QStringLiteral("Variabilní symbol 2021042"));
        QCOMPARE(pole(x, "StrediskoCislo"), QStringLiteral("512201")); // the new-invoice defaults ran
        // The whole list is compared, so this also proves that the import showed one message and
        // no other.
        QCOMPARE(d.texts(), QStringList{QStringLiteral(
                                "Tyto údaje ze souboru nemají na faktuře své místo, zapište je podle potřeby jinam:\r\n\r\n"
                                "Datum uskutečnění zdanitelného plnění: 1.3.2021\r\nDIČ dodavatele: CZ25596641\r\n"
                                "Číslo účtu: 123456789/0100")});
        QCOMPARE(ulozenych(x, QStringLiteral("FV-2021-0042")), 1); // only the one of the other centre
        if (!screenshotDir().isEmpty())
            QVERIFY(x.w->grab().save(screenshotDir() + QStringLiteral("/isdoc-nactena-faktura.png")));

        // The file is the invoice: "Faktura" is ticked in Přílohy, so the first save goes on to the
        // region's duplicate question.
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("Prilohy"))->AsInteger(), 1);
        // Forgets the import's message, so the counts below concern the save alone. The answer
        // must be ready before the trigger, because the question comes up while the action runs.
        d.clear();
        d.answer({Answer::No});
        x.w->Akce(QStringLiteral("UlozitFakturu2"))->trigger();
        QCOMPARE(d.texts().size(), 1);
        // The compared beginning stops before the registration number, which is not a fixed value;
        // the centre and the date of receipt are looked for separately.
        QVERIFY2(d.texts().first().startsWith(QStringLiteral("Faktura dodavatele s IČ 25596641 číslo 'FV-2021-0042' "
                                                             "vystavená v roce 2021 je v knize kraje již zapsaná "
                                                             "(evidenční číslo ")),
                 qPrintable(d.texts().first()));
        QVERIFY(d.texts().first().contains(QStringLiteral("středisko 512202, přijata 12.3.2021")));
        // Answering No gives up the save but not the invoice: it stays open in Insert and the
        // database still holds one row.
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        QCOMPARE(ulozenych(x, QStringLiteral("FV-2021-0042")), 1);
        if (!screenshotDir().isEmpty()) {
            // A real box made for the picture alone from the text of the scripted question. It is
            // opened with show(), as exec() would wait for a clerk.
            QMessageBox box(QMessageBox::Question, QStringLiteral("Ledvora"), d.texts().first(),
                            QMessageBox::Yes | QMessageBox::No, x.w.get());
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(box.grab().save(screenshotDir() + QStringLiteral("/isdoc-duplicita.png")));
        }
        x.m->qrDfpFaktury->Cancel();
        QCOMPARE(x.m->qrDfpFaktury->RecordCount(), predtim);
    }

    // With eSpis at hand, one save stores the imported invoice and registers it: nothing is
    // refused, nothing else is asked.
    void importedInvoiceSavedAtTheFirstTry()
    {
        ScriptedDialogs d;
        // Declared before the window, so the simulator is still there when the window and its
        // eSpis connection are destroyed.
        EspisSimulator sim;
        if (!sim.start())
            QSKIP(qPrintable(QStringLiteral("eSpis simulator: ") + sim.errorString()));
        MainWinFixture x;
        QVERIFY(start(x));
        Tdm &dm = *x.m;
        // Has to follow start(), which puts in a TESpis of its own without a connection.
        x.prihlasitKESpis(sim);
        Konfigurace.ULOZADRESU = 1; // "Ulož adresu" ticked for a new invoice
        QTemporaryDir dir;
        QVERIFY(nacteni(x)->nacistFakturu(zapsat(dir, QStringLiteral("faktura.isdoc"), IsdocPriklad().xml())));
        // Drops what the import itself said, so the empty list after the save means that the save
        // asked and refused nothing.
        d.clear();
        x.w->Akce(QStringLiteral("UlozitFakturu2"))->trigger();
        QCOMPARE(d.texts(), QStringList());
        // Browse shows that the record was posted. The filled CisloJednaciPosty below is what the
        // test takes as proof of the registration.
        QCOMPARE(dm.qrDfpFaktury->GetState(), S::Browse);
        QCOMPARE(ulozenych(x, QStringLiteral("FV-2021-0042")), 1);
        QCOMPARE(pole(x, "Prilohy"), QStringLiteral("1"));
        QVERIFY(!pole(x, "CisloJednaciPosty").isEmpty());
        // The supplier's address is saved with the IČ, DIČ and account of the file.
        TDataSet *a = dm.qrDfpKontaktniAdresy;
        // Opened again to read the address as it was stored. Locate must succeed first, since
        // AktualniAdresa takes the record the dataset stands on.
        a->Close();
        a->Open();
        QVERIFY(a->Locate(QStringLiteral("Nazev"), QStringLiteral("Stavby Kolín s.r.o.")));
        const KontaktniAdresy::Adresa ulozena = KontaktniAdresy::AktualniAdresa(*a);
        QCOMPARE(ulozena.psc, QStringLiteral("28002"));
        QCOMPARE(ulozena.ico, QStringLiteral("25596641"));
        // The DIČ and the account, which the import reports as having no place on the invoice, are
        // not lost when the address is saved: they are kept here.
        QCOMPARE(ulozena.dic, QStringLiteral("CZ25596641"));
        QCOMPARE(ulozena.ucet, QStringLiteral("123456789/0100"));
    }

    // The open dialog of "Načíst fakturu ze souboru" starts where the last invoice was read.
    void fileDialogStartsInTheLastFolder()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QTemporaryDir dir;
        const QString path = zapsat(dir, QStringLiteral("faktura.isdoc"), IsdocPriklad().xml());
        QString slozka;
        // Runs the command once. The handler is set before the trigger, because the dialog holds
        // up the action until it is closed. It notes the folder the dialog opened in, then enters
        // the given file, or rejects the dialog when the name is empty.
        auto vyber = [&](const QString &soubor) {
            naDialogu([&, soubor](QDialog *dlg) {
                auto *fd = qobject_cast<QFileDialog *>(dlg);
                QVERIFY(fd);
                slozka = fd->directory().absolutePath();
                if (soubor.isEmpty()) {
                    fd->reject();
                } else {
                    // The name goes into the line edit inside Qt's own file dialog. accept() is
                    // protected in QFileDialog, so it is called by name through the meta-object.
                    fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(soubor);
                    QMetaObject::invokeMethod(fd, "accept");
                }
            }, x.w.get());
            x.w->Akce(QStringLiteral("aNacistFakturu"))->trigger();
        };
        // The first call reads an invoice and so sets the last folder. The invoice is cancelled
        // before the second call, which picks nothing and only overwrites slozka with the folder
        // offered.
        vyber(path);
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        x.m->qrDfpFaktury->Cancel();
        vyber(QString());
        QCOMPARE(slozka, dir.path());
    }

    // A bad file, or a file while another invoice is being written, changes nothing.
    void odmitnuti_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("rozepsana");
        QTest::addColumn<QString>("zprava");
        // A complete sample in which only the version differs, so the refusal can have no other
        // cause. The second row breaks off inside the XML, and the third is a good file refused
        // for the state of the dataset.
        IsdocPriklad v5;
        v5.verze = QStringLiteral("5.2");
        QTest::newRow("verze") << v5.xml() << false << "Soubor ISDOC má verzi „5.2”; program čte jen verzi 6.";
        QTest::newRow("poškozený") << QByteArray("<Invoice xmlns=\"http://isdoc.cz/namespace/2013\" version=\"6.0.2\"><ID>")
                                   << false << "Soubor ISDOC je poškozený";
        QTest::newRow("rozepsaná faktura") << IsdocPriklad().xml() << true
                                           << "Rozepsanou fakturu nejprve uložte nebo zrušte.";
    }

    void odmitnuti()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, rozepsana);
        QFETCH(QString, zprava);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QTemporaryDir dir;
        if (rozepsana)
            x.m->qrDfpFaktury->Edit();
        // State and GUID are noted before the attempt and compared after it. The state is Edit in
        // the row with an unfinished invoice, so a fixed value would not do; the GUID shows that
        // the dataset did not move to another record.
        const S stav = x.m->qrDfpFaktury->GetState();
        const QString guid = pole(x, "FakturaGuid");
        QVERIFY(!nacteni(x)->nacistFakturu(zapsat(dir, QStringLiteral("f.isdoc"), data)));
        QCOMPARE(d.texts().size(), 1);
        QVERIFY2(d.texts().first().startsWith(zprava), qPrintable(d.texts().first()));
        QCOMPARE(x.m->qrDfpFaktury->GetState(), stav);
        QCOMPARE(pole(x, "FakturaGuid"), guid);
        // Holds in the Edit row too: the refused file must not have written its number into the
        // invoice the clerk has open.
        QVERIFY(!PravidlaFaktur::HodnotaZmenena(x.m->qrDfpFaktury->FieldByName(QStringLiteral("CisloFaktury"))));
    }

    // The data folder's files: the symbols and a foreign currency in the note, the references in
    // their fields, the notices before the list of what has no place.
    void isdocUdaje_data()
    {
        QTest::addColumn<QString>("soubor");
        QTest::addColumn<bool>("isdocx");
        QTest::addColumn<QString>("poznamka");
        QTest::addColumn<QString>("zprava"); // its beginning
        // Shared by all rows: the symbols in this order, parted by semicolons, with the leading
        // zero of 0308 kept. The foreign-currency row adds the currency, the rate and the original
        // amount behind them.
        const QString symboly = QStringLiteral("Variabilní symbol 20240117; konstantní symbol 0308; specifický symbol 3105");
        QTest::newRow("faktura") << "faktura.isdoc" << false << symboly
                                 << "Tyto údaje ze souboru nemají na faktuře své místo";
        QTest::newRow("faktura v ISDOCX") << "faktura.isdoc" << true << symboly
                                          << "Tyto údaje ze souboru nemají na faktuře své místo";
        QTest::newRow("dobropis") << "dobropis.isdoc" << false << symboly
                                  << "Druh dokladu: opravný daňový doklad – dobropis; částka je zapsána záporně, odečítá se."
                                     "\r\n\r\nTyto údaje ze souboru";
        QTest::newRow("cizí měna") << "cizi-mena.isdoc" << false
                                   << symboly + QStringLiteral("; měna EUR, kurz 25,125 CZK za 1 EUR, částka 144,50 EUR")
                                   << "Doklad je v cizí měně EUR: kurz 25,125 CZK za 1 EUR";
    }

    void isdocUdaje()
    {
        QFETCH(QString, soubor);
        QFETCH(bool, isdocx);
        QFETCH(QString, poznamka);
        QFETCH(QString, zprava);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        // The path starts at the source folder known at build time, so the test does not depend on
        // the folder it is run from.
        QFile f(QStringLiteral(LEDVORA_SOURCE_DIR "/tests/import/data/isdoc/") + soubor);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray data = f.readAll();
        // The manifest names the main document, so the name in it and the name of the second entry
        // must stay the same.
        if (isdocx)
            data = zipArchiv({{QStringLiteral("manifest.xml"),
                               "<manifest xmlns=\"http://isdoc.cz/namespace/2013/manifest\"><maindocument filename=\"f.isdoc\"/></manifest>"},
                              {QStringLiteral("f.isdoc"), data}});
        QTemporaryDir dir;
        QVERIFY(nacteni(x)->nacistFakturu(zapsat(dir, isdocx ? QStringLiteral("f.isdocx") : soubor, data)));
        QCOMPARE(pole(x, "Poznamka"), poznamka);
        QCOMPARE(pole(x, "CisloObjednavky"), QStringLiteral("OBJ/2024/031"));
        QCOMPARE(pole(x, "CisloSmlouvy"), QStringLiteral("SML-2023-12"));
        QCOMPARE(d.texts().size(), 1);
        QVERIFY2(d.texts().first().startsWith(zprava), qPrintable(d.texts().first()));
        // The invoice has one field for an order and it took OBJ/2024/031; the further order is
        // told to the clerk in the message.
        QVERIFY(d.texts().first().contains(QStringLiteral("Další objednávka: ZAK-881")));
        x.m->qrDfpFaktury->Cancel();
    }

    // A file dropped on the window is read as a file given to the command.
    void pretazeni()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QTemporaryDir dir;
        IsdocPriklad p;
        // A number other than the sample's usual one, so the field proves that the dropped file
        // was read.
        p.cislo = QStringLiteral("FV-DROP-1");
        // The events only borrow the data, so it must outlive both of them and is deleted by the
        // test at the end.
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(zapsat(dir, QStringLiteral("drop.isdoc"), p.xml()))});
        // Sent first, as in a real drag, where a window gets the drop only after accepting the
        // entry. sendEvent returns when the event has been handled, so the result can be checked
        // right away.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(x.w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(x.w.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        QCOMPARE(pole(x, "CisloFaktury"), QStringLiteral("FV-DROP-1"));
        x.m->qrDfpFaktury->Cancel();
        delete mime;
    }

    void qrPlatba()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QTemporaryDir dir;
        // AM gives the amount, 1530.00 or 15300000 in ten-thousandths, DT the due date 30.3.2021,
        // and X-VS goes to the note. The payment carries no invoice number, so CisloFaktury stays
        // empty for the clerk to fill in.
        const QImage img = qrObrazek(QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:1530.00*DT:20210330*X-VS:77001"), 5);
        const QString path = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(img.save(path));
        QVERIFY(nacteni(x)->nacistQrPlatbu(path));
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("Castka"))->AsCurrency().scaled(), qint64(15300000));
        QCOMPARE(x.m->qrDfpFaktury->FieldByName(QStringLiteral("DatumSplatnostiFaktury"))->AsDateTime().date(), QDate(2021, 3, 30));
        QCOMPARE(pole(x, "Poznamka"), QStringLiteral("Variabilní symbol 77001"));
        QVERIFY(pole(x, "CisloFaktury").isEmpty());
        x.m->qrDfpFaktury->Cancel();

        // A picture without a payment starts no invoice.
        d.clear();
        // Saved over the same file, so the second reading meets a blank picture under the name
        // used before.
        QImage prazdny(200, 200, QImage::Format_Grayscale8);
        prazdny.fill(Qt::white);
        QVERIFY(prazdny.save(path));
        QVERIFY(!nacteni(x)->nacistQrPlatbu(path));
        QCOMPARE(d.texts(), QStringList{QStringLiteral("V souboru „qr.png” není žádný QR kód.")});
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Browse);

        // Two different payments in one picture: the clerk is asked which, one after another.
        QImage dve(700, 350, QImage::Format_Grayscale8);
        dve.fill(Qt::white);
        {
            // The block ends the painter before the picture is saved. The codes lie side by side,
            // the second starting at x = 360, with different accounts and amounts so that they
            // count as two payments.
            QPainter p(&dve);
            p.drawImage(QPointF(10, 10), qrObrazek(QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:100.00*X-VS:1"), 4));
            p.drawImage(QPointF(360, 10), qrObrazek(QStringLiteral("SPD*1.0*ACC:CZ7801000000000000000123*AM:900.00*X-VS:2"), 4));
        }
        QVERIFY(dve.save(path));
        d.clear();
        // The first payment offered is declined and the second taken.
        d.answer({Answer::No, Answer::Yes});
        QVERIFY(nacteni(x)->nacistQrPlatbu(path));
        QCOMPARE(d.texts().size(), 3); // the two questions and what the invoice has no place for
        QVERIFY2(d.texts().at(0).startsWith(QStringLiteral("V souboru „qr.png” je více různých QR Plateb (2). Načíst tuto, 1. z nich?")),
                 qPrintable(d.texts().at(0)));
        const qint64 druha = x.m->qrDfpFaktury->FieldByName(QStringLiteral("Castka"))->AsCurrency().scaled();
        // The test does not rely on which code is found first. If the first question offered
        // symbol 1, worth 100.00, the payment taken is the other one, 900.00 or 9000000; otherwise
        // it is 100.00 or 1000000.
        const bool prvniNabidnutaPrvni = d.texts().at(0).contains(QStringLiteral("Variabilní symbol: 1"));
        QCOMPARE(druha, prvniNabidnutaPrvni ? qint64(9000000) : qint64(1000000));
        x.m->qrDfpFaktury->Cancel();
        // Neither taken: nothing started, nothing said.
        d.clear();
        d.answer({Answer::No, Answer::No});
        QVERIFY(!nacteni(x)->nacistQrPlatbu(path));
        QCOMPARE(d.texts().size(), 2);
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Browse);
    }

    // Storno in the wait window stops the search of a long PDF: no invoice, nothing said.
    void qrPlatbaStorno()
    {
        // A wait window that shows nothing and reports Storno from the first time it is asked, so
        // the test needs no timing.
        class Storno final : public ProgressWindow
        {
        public:
            void setText(const QString &) override {}
            QString text() const override { return {}; }
            void showAndPaint() override {}
            void hide() override {}
            bool isVisible() const override { return false; }
            bool cancelRequested() const override { return true; }
        };
        class Okna final : public ProgressWindowFactory
        {
        public:
            ProgressWindow *create() override { return new Storno; }
        } okna;
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dlouha.pdf"));
        // The file does hold a payment, so an unsuccessful reading comes from the Storno. The
        // empty list of texts confirms it, as a search that found nothing would report a missing
        // QR code.
        pdfSQr(path, QStringLiteral("SPD*1.0*ACC:CZ5855000000001265098001*AM:1530.00"), 20);
        setProgressWindowFactory(&okna);
        const bool nacteno = nacteni(x)->nacistQrPlatbu(path);
        // Put back before the checks: a failed check returns at once, and the factory is a local
        // object that must not stay set after that.
        setProgressWindowFactory(nullptr);
        QVERIFY(!nacteno);
        QCOMPARE(d.texts(), QStringList());
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Browse);
    }

    // With the site's register the IČ box offers the supplier from it; without one the command is
    // hidden.
    void registr()
    {
        ScriptedDialogs d;
        RegistrNahrada r;
        QVERIFY(r.start());
        // The answer given for this IČ. House number 112 and orientation number 4 are expected as
        // "Pražská 112/4" in the question and on the invoice.
        r.subjekty.insert(QStringLiteral("25596641"),
                          R"({"ico":"25596641","obchodniJmeno":"Stavby Kolín s.r.o.","sidlo":{"nazevObce":"Kolín",
                              "nazevUlice":"Pražská","cisloDomovni":112,"cisloOrientacni":4,"psc":28002}})");
        const SiteSettings puvodni = siteSettings();
        SiteSettings s = puvodni;
        s.RegistryUrl = r.url();
        setSiteSettings(s);
        MainWinFixture x;
        const bool started = start(x);
        // The register's address has to be set while the window starts. The result is kept and the
        // settings put back before it is checked, so a failed start cannot leave the address to
        // later tests.
        setSiteSettings(puvodni);
        QVERIFY(started);
        QAction *a = x.w->Akce(QStringLiteral("aDodavatelZRegistru"));
        QVERIFY(a->isVisible());
        QVERIFY(!a->isEnabled()); // browsing
        x.w->Akce(QStringLiteral("NovaFaktura2"))->trigger();
        QVERIFY(a->isEnabled());
        // The command is also offered inside the IČ box itself, as an action of the line edit in
        // the combo box.
        QVERIFY(ovladac<QComboBox>(*x.w, "DBIdent")->lineEdit()->actions().contains(a));
        auto *ico = ovladac<QComboBox>(*x.w, "DBIdent")->lineEdit();
        ico->setFocus();
        // The cursor stays in the box when the command is triggered, so the number must be taken
        // as typed, without leaving the box first.
        QTest::keyClicks(ico, QStringLiteral("25596641"));
        d.answer({Answer::No});
        a->trigger();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("V registru ekonomických subjektů je IČ 25596641 zapsáno:\r\n\r\n"
                                                       "Stavby Kolín s.r.o.\r\nPražská 112/4\r\n28002 Kolín\r\n\r\n"
                                                       "Převzít název a adresu dodavatele na fakturu?")});
        // After No the supplier stays empty; the same command run again with Yes fills the name
        // and the whole address.
        QVERIFY(pole(x, "Dodavatel").isEmpty());
        d.answer({Answer::Yes});
        a->trigger();
        QCOMPARE(pole(x, "Dodavatel"), QStringLiteral("Stavby Kolín s.r.o."));
        QCOMPARE(pole(x, "UliceDodavatele"), QStringLiteral("Pražská 112/4"));
        QCOMPARE(pole(x, "MestoDodavatele"), QStringLiteral("Kolín"));
        QCOMPARE(pole(x, "PscDodavatele"), QStringLiteral("28002"));
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        // A name longer than the invoice keeps is cut and told, not cut silently.
        const QString dlouhe = QStringLiteral("Stavby Kolín a okolí, projekce, inženýring a správa budov, s.r.o.");
        // The same IČ now has a name of 65 characters and no address. The invoice keeps the first
        // 50, ending in "správ", and the second message gives the whole name.
        r.subjekty.insert(QStringLiteral("25596641"), R"({"ico":"25596641","obchodniJmeno":")" + dlouhe.toUtf8() + R"("})");
        d.clear();
        d.answer({Answer::Yes});
        a->trigger();
        QCOMPARE(d.texts().size(), 2);
        QVERIFY2(d.texts().at(1).contains(QStringLiteral("(celý text): ") + dlouhe), qPrintable(d.texts().at(1)));
        QCOMPARE(pole(x, "Dodavatel"), dlouhe.left(50));
        x.m->qrDfpFaktury->Cancel();

        // A second window, started after the settings were put back, so without the address of the
        // register set above.
        MainWinFixture bez;
        QVERIFY(start(bez));
        QVERIFY(!bez.w->Akce(QStringLiteral("aDodavatelZRegistru"))->isVisible());
        QVERIFY(!ovladac<QComboBox>(*bez.w, "DBIdent")->lineEdit()->actions().contains(bez.w->Akce(QStringLiteral("aDodavatelZRegistru"))));
    }

    // Leaving the IČ box with a failing check digit warns once; the clerk may keep the number.
    void icoPriOdchodu()
    {
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.w->Akce(QStringLiteral("NovaFaktura2"))->trigger();
        QCOMPARE(x.m->qrDfpFaktury->GetState(), S::Insert);
        auto *ico = ovladac<QComboBox>(*x.w, "DBIdent")->lineEdit();
        auto *predmet = ovladac<QWidget>(*x.w, "DBPredmet");
        // Selecting everything makes the typed text replace the old one, and moving the focus to
        // another box is the leaving that starts the check.
        const auto napsat = [&](const QString &text) {
            ico->setFocus();
            ico->selectAll();
            QTest::keyClicks(ico, text);
            predmet->setFocus();
        };
        // The check digit follows from the first seven digits with weights 8 to 2. For 2559664 the
        // sum is 176, remainder 0 after division by 11, so 1 is right. For 2559661 it is 170,
        // remainder 5, so 6 would be right and the 4 typed below fails.
        napsat(QStringLiteral("25596641"));
        QCOMPARE(d.count(), 0);
        napsat(QStringLiteral("25596614"));
        QCOMPARE(d.texts(), QStringList{QStringLiteral("IČ „25596614” nemá správnou kontrolní číslici.\r\n\r\n"
                                                       "Zkontrolujte je; u zahraničního dodavatele je můžete ponechat.")});
        // Leaving again with the same number does not repeat the warning, while the new text after
        // it is checked afresh. The messages are not cleared in between, so the count goes 0, 1,
        // 1, 2.
        ico->setFocus();
        predmet->setFocus();
        QCOMPARE(d.count(), 1);
        napsat(QStringLiteral("CZ25596642"));
        QCOMPARE(d.count(), 2);
        QVERIFY(d.texts().last().startsWith(QStringLiteral("DIČ „CZ25596642”")));
        // The warning does not change or clear the box: the number stays as written.
        QCOMPARE(ico->text(), QStringLiteral("CZ25596642"));
        x.m->qrDfpFaktury->Cancel();
    }

    // A message box or a menu that takes the focus from the IČ box is no leaving of it: the check
    // waits for the clerk to go to another box, so no second message stacks on the first.
    void icoNotCheckedWhenAWindowTakesTheFocus_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("warned");
        QTest::newRow("message box over it") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("menu") << int(Qt::PopupFocusReason) << false;
        QTest::newRow("Tab to the next box") << int(Qt::TabFocusReason) << true;
    }
    void icoNotCheckedWhenAWindowTakesTheFocus()
    {
        QFETCH(int, reason);
        QFETCH(bool, warned);
        ScriptedDialogs d;
        MainWinFixture x;
        QVERIFY(start(x));
        x.w->Akce(QStringLiteral("NovaFaktura2"))->trigger();
        auto *box = ovladac<QComboBox>(*x.w, "DBIdent");
        box->setFocus();
        // A number with a wrong check digit: the sum for 2635904 is 145, remainder 2, so 9 would
        // be right, not 5. Whether a warning comes therefore depends on the focus reason alone.
        QTest::keyClicks(box->lineEdit(), QStringLiteral("26359045"));
        d.clear();
        // The event is made by hand, so the reason is exactly the one in the row. It goes to the
        // combo box, not to its line edit, and is handled before sendEvent returns.
        QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
        QApplication::sendEvent(box, &out);
        QCOMPARE(d.count(), warned ? 1 : 0);
        x.m->qrDfpFaktury->Cancel();
    }
};

QTEST_MAIN(tst_NacteniFaktury)
#include "tst_NacteniFaktury.moc"
