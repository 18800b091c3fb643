/*
 * Keeps the invoice dataset consistent while it is opened, edited, saved and deleted. The dataset
 * events are wired to handlers here: the Before handlers check a step and stop it by throwing, and
 * the After handlers bring the order, the footers and the eSpis document up to date. A save passes
 * from BeforePost, which records the dataset state and the address decision, to AfterPost, which
 * acts on them and registers a new invoice in eSpis when none was picked beforehand. Every change
 * of data or state also recalculates the shared Enabling record, which is then handed to the main
 * window.
 */
#include "data/Tdm.h"

#include "app/Clock.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "data/DuvodSmazaniProvider.h"
#include "espis/ESpisStart.h"
#include "espis/FakturaVESpis.h"

#include <QDomElement>
#include <QSqlError>
#include <QSqlQuery>

// The rules of the invoice dataset qrDfpFaktury.

namespace {

constexpr int kProgramId = 37;

const QString kOdeslana =
    QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");
const QString kDuvodNeulozene = QStringLiteral("Faktura se nepodařilo uložit v programu Ledvora.");

QString S(const char *name) { return QString::fromLatin1(name); }

// Runs a step and then `always`, also when the step throws.
template <typename Step, typename Always> void withFinally(Step step, Always always)
{
    // The success path calls always() outside the try block, so an exception thrown by always()
    // itself cannot make it run a second time. If it throws while a failed step is being handled,
    // its exception replaces the one from the step.
    try {
        step();
    } catch (...) {
        always();
        throw;
    }
    always();
}

} // namespace

bool Tdm::ESpisPripraven() const { return Espis.ESpis && Espis.ESpis->PrihlasenAplikace; }

bool Tdm::Odeslana() const
{
    return qrDfpFaktury->Active() && !qrDfpFaktury->IsEmpty() && !qrDfpFaktury->FieldByName(S("DatumOdeslani"))->IsNull();
}

// Does not return: it shows the message and then throws EAbort. Callers rely on this and go on
// below the call as if the refused case could not occur.
void Tdm::Odmitnout(const QString &text)
{
    dialogs().error(text);
    throw EAbort();
}

// Compares the field with its value before the edit. An invalid variant counts as null, two nulls
// count as unchanged, and a null on one side only is a change. So null to null gives false, while
// null to an empty but non-null text gives true.
bool Tdm::HodnotaZmenena(const TField *field)
{
    const QVariant now = field->Value();
    const QVariant old = field->OldValue();
    const bool nowNull = !now.isValid() || now.isNull();
    const bool oldNull = !old.isValid() || old.isNull();
    if (nowNull || oldNull)
        return nowNull != oldNull;
    return now != old;
}

bool Tdm::RecordExists(const QString &table, const Condition &condition)
{
    const SqlCondition where = condition.toSql(dbFaktury->Engine());
    QSqlQuery q(Backend()->database());
    q.setForwardOnly(true);
    // The table name becomes part of the SQL text, because placeholders can bind values but not
    // identifiers; pass a fixed name here. The condition values are bound separately below. An
    // empty condition drops the WHERE clause, so the question becomes whether the table has any
    // row.
    if (!q.prepare(QStringLiteral("SELECT 1 FROM \"%1\"%2 LIMIT 1")
                       .arg(table, where.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql)))
        throw Exception(q.lastError().text());
    for (qsizetype i = 0; i < where.placeholders.size(); ++i)
        q.bindValue(where.placeholders[i], where.values[i]);
    if (!q.exec())
        throw Exception(q.lastError().text());
    return q.next();
}

bool Tdm::ExistujeCisloFaktury()
{
    if (!qrDfpFaktury->Active())
        return false;
    const TField *cislo = qrDfpFaktury->FieldByName(S("CisloFaktury"));
    if (cislo->IsNull())
        return false;
    // A number is a duplicate only within the same cost centre. The current FakturaGuid is left
    // out so that a stored invoice being edited does not find itself: invoice "15" saved again
    // under its own guid gives false, while a second "15" in that centre gives true.
    return RecordExists(
        S("DfpFaktury"),
        Condition::all(
            Condition::equal(S("StrediskoCislo"), ColumnType::Integer, qrDfpFaktury->FieldByName(S("StrediskoCislo"))->Value()),
            Condition::equal(S("CisloFaktury"), ColumnType::String, cislo->AsString()),
            Condition::notEqual(S("FakturaGuid"), ColumnType::String, qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString())));
}

void Tdm::RefreshFaktura()
{
    // The guid has to be read before Close, since the current row is gone afterwards.
    // NeprejitNaKonec is set before Open because qrDfpFakturyAfterOpen runs during it and would
    // otherwise jump to the last row; that handler clears the flag again.
    const QString guid = qrDfpFaktury->Active() && !qrDfpFaktury->IsEmpty()
        ? qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString()
        : QString();
    qrDfpFaktury->Close();
    NeprejitNaKonec = true;
    qrDfpFaktury->Open();
    if (!guid.isEmpty())
        qrDfpFaktury->Locate(S("FakturaGuid"), guid);
}

void Tdm::SetriditFaktury()
{
    if (!RaditFaktury || !qrDfpFaktury->Active())
        return;
    const QString guid = qrDfpFaktury->IsEmpty() ? QString() : qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString();
    // Sorting can change which row is current, so the invoice is found again by its guid. Controls
    // stay disabled meanwhile, and withFinally enables them even when the sort or the search
    // throws.
    qrDfpFaktury->DisableControls();
    withFinally([&] {
        qrDfpFaktury->SetSort(S("StrediskoCislo,Cislo"));
        if (!guid.isEmpty())
            qrDfpFaktury->Locate(S("FakturaGuid"), guid);
    }, [&] { qrDfpFaktury->EnableControls(); });
}

// Works out how much of the invoice amount is not yet covered by its items. With Castka 1000 and
// accounting items of 600 and 150, RozdilUcetni is 250; a negative result means the items exceed
// the invoice. A closed item dataset adds up to zero, so the whole amount remains. New items take
// these differences as their default amount.
void Tdm::SpoctiRozdily()
{
    if (!qrDfpFaktury->Active() || qrDfpFaktury->IsEmpty())
        return;
    const Currency castka = qrDfpFaktury->FieldByName(S("Castka"))->AsCurrency();
    const auto soucet = [](TDataSet *items) {
        Currency s;
        if (!items->Active())
            return s;
        const int f = items->FieldByName(S("Castka"))->Index();
        for (int i = 0; i < items->RecordCount(); ++i)
            s += Currency::fromVariant(items->ValueAt(i, f));
        return s;
    };
    RozdilUcetni = castka - soucet(qrDfpFakturyUcetniPolozky);
    RozdilRozpoctovy = castka - soucet(qrDfpFakturyRozpoctovePolozky);
}

void Tdm::ConnectFakturyEvents()
{
    TADODataSetPK1 *f = qrDfpFaktury;
    f->BeforeOpen = [this](TDataSet &ds) { qrDfpFakturyBeforeOpen(ds); };
    f->AfterOpen = [this](TDataSet &ds) { qrDfpFakturyAfterOpen(ds); };
    f->AfterScroll = [this](TDataSet &ds) { qrDfpFakturyAfterScroll(ds); };
    f->BeforeInsert = [this](TDataSet &ds) { qrDfpFakturyBeforeInsert(ds); };
    f->OnNewRecord = [this](TDataSet &ds) { qrDfpFakturyNewRecord(ds); };
    f->AfterInsert = [this](TDataSet &) { VlozenaFaktura = true; };
    f->BeforeEdit = [this](TDataSet &ds) { qrDfpFakturyBeforeEdit(ds); };
    // Each edit stamps the current user as the one who changed the row, or 0 when no user
    // information is loaded.
    f->AfterEdit = [this](TDataSet &ds) {
        ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(InterniInfo ? InterniInfo->Osc : 0);
    };
    f->BeforePost = [this](TDataSet &ds) { qrDfpFakturyBeforePost(ds); };
    f->AfterPost = [this](TDataSet &ds) { qrDfpFakturyAfterPost(ds); };
    f->AfterCancel = [this](TDataSet &ds) { qrDfpFakturyAfterCancel(ds); };
    f->BeforeDelete = [this](TDataSet &ds) { qrDfpFakturyBeforeDelete(ds); };
    f->AfterDelete = [this](TDataSet &ds) { qrDfpFakturyAfterDelete(ds); };

    connect(dsDfpFaktury, &TDataSource::dataChanged, this, &Tdm::dsDfpFakturyDataChange);
    connect(dsDfpFaktury, &TDataSource::stateChanged, this, &Tdm::dsDfpFakturyStateChange);
    // Both item datasets recalculate the data-dependent permissions, because the insert, edit and
    // delete flags of the items depend on their own row count and on whether they can be modified.
    for (TDataSource *items : {dsDfpFakturyUcetniPolozky, dsDfpFakturyRozpoctovePolozky}) {
        connect(items, &TDataSource::dataChanged, this, [this] { NastavPovoleniDat(); PouzitPovoleni(); });
        connect(items, &TDataSource::stateChanged, this, [this] { NastavPovoleniDat(); PouzitPovoleni(); });
    }
}

void Tdm::qrDfpFakturyBeforeOpen(TDataSet &)
{
    if (!SplashForm && Espis.OknoPrubehu) {
        Espis.OknoPrubehu->setText(ESpisTexty::VybiramVety);
        Espis.OknoPrubehu->showAndPaint();
    }
}

void Tdm::qrDfpFakturyAfterOpen(TDataSet &ds)
{
    if (Espis.OknoPrubehu && Espis.OknoPrubehu->isVisible())
        Espis.OknoPrubehu->hide();
    SetriditFaktury();
    // A plain open ends on the last row in the sorted order, so sorting has to come first. The
    // flag suppresses the jump for one open and is then cleared, which makes the next open go to
    // the end again.
    if (!NeprejitNaKonec)
        ds.Last();
    NeprejitNaKonec = false;
}

void Tdm::NastavPaticky()
{
    if (!MainWindow)
        return;
    const TField *castka = qrDfpFaktury->Active() && !qrDfpFaktury->IsEmpty() ? qrDfpFaktury->FieldByName(S("Castka"))
                                                                                : nullptr;
    // A missing row and a null amount both give an empty footer, not a zero.
    MainWindow->SetCastkaFooters(castka && !castka->IsNull() ? castka->DisplayText() : QString());
}

void Tdm::qrDfpFakturyAfterScroll(TDataSet &)
{
    if (!MainWindow)
        return;
    MainWindow->SetVisibleRozsirenePolozkyOdeslano();
    NastavPaticky();
    MainWindow->AktualizujOdkazyPolozek();
    MainWindow->ZapnoutKontroluObcePsc();
}

void Tdm::qrDfpFakturyBeforeInsert(TDataSet &ds)
{
    // Adding an invoice needs a modifiable dataset, rights equal to 1 and a logged-in eSpis
    // application, because saving may have to register the invoice there. The refusal shows no
    // dialog.
    const bool mayEdit = ds.Active() && ds.CanModify();
    if (!mayEdit || !InterniInfo || InterniInfo->Opravneni != 1 || !ESpisPripraven())
        throw EAbort();
}

void Tdm::qrDfpFakturyNewRecord(TDataSet &ds)
{
    const int osc = InterniInfo ? InterniInfo->Osc : 0;
    ds.FieldByName(S("FakturaGuid"))->SetAsString(GetNewId());
    ds.FieldByName(S("StrediskoCislo"))->SetValue(qrCAdresyUP->FieldByName(S("StrediskoCislo"))->Value());
    ds.FieldByName(S("VytvorilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(osc);
    if (Konfigurace.PREDVYPLNIT_VYRIZOVAL_FAKTURA && InterniInfo && !InterniInfo->PlneJmeno.isEmpty())
        ds.FieldByName(S("VyrizovalOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("DatumPrijeti"))->SetAsDateTime(QDateTime(Clock::today(), QTime(0, 0)));
    ds.FieldByName(S("ProgramId"))->SetAsInteger(kProgramId);
    ds.FieldByName(S("FakturaObsahujePozastavku"))->SetAsBoolean(false);
    if (MainWindow)
        MainWindow->FocusControl(MainWindowLink::Control::DBCisloFaktury);
}

void Tdm::qrDfpFakturyBeforeEdit(TDataSet &ds)
{
    // The permission to edit a sent invoice is good for one attempt. It is copied and cleared
    // before the check, so it cannot leak into a later edit, whatever the outcome of this one.
    const bool povoleno = PovolitUpravuOdeslane;
    PovolitUpravuOdeslane = false;
    if (!povoleno && !ds.FieldByName(S("DatumOdeslani"))->IsNull())
        Odmitnout(kOdeslana);
}

// Stops at the first missing item, so the order of the table is the order in which the user is
// told about them. It throws EAbort after reporting the item, through the window when there is one
// and through a dialog otherwise.
void Tdm::KontrolaPovinnychPolozek()
{
    using C = MainWindowLink::Control;
    struct Povinna
    {
        const char *field;
        C control;
        const char *caption;
        bool nullOnly; // missing when null (dates, amount); otherwise when the text is empty
    };
    static const Povinna povinne[] = {
        {"CisloFaktury", C::DBCisloFaktury, "Číslo faktury", false},
        {"CisloJednaciPosty", C::eCisloJednaci, "Číslo jednací pošty", false},
        {"DatumPrijeti", C::DBDatumPrijeti, "Datum přijetí faktury", true},
        {"DatumVystaveniFaktury", C::DBVystaveniFaktury, "Datum vystavení faktury", true},
        {"DatumSplatnostiFaktury", C::DBDatumSplatnostiFaktury, "Datum splatnosti faktury", true},
        {"Dodavatel", C::DBDodavatel, "Dodavatel", false},
        {"MestoDodavatele", C::DBMestoDodavatele, "Obec", false},
        {"PscDodavatele", C::DBVyberPSC, "PSČ", false},
        {"Predmet", C::DBPredmet, "Předmět", false},
        {"Castka", C::DBCastka, "Částka", true},
        {"SystemoveCisloVZ", C::eCisloVerejneZakazky, "Číslo veřejné zakázky", false},
        {"Prilohy", C::DBPredano, "Přílohy", true},
    };
    for (const Povinna &p : povinne) {
        const TField *field = qrDfpFaktury->FieldByName(QLatin1String(p.field));
        bool chybi;
        // The reference number is required only when the user has ticked the eSpis choice, and it
        // is read from the window control, not from the field. Without the tick, the number is
        // written by the registration that follows the save.
        if (p.control == C::eCisloJednaci) {
            if (!MainWindow || !MainWindow->ESpisChecked())
                continue;
            chybi = MainWindow->CisloJednaciText().isEmpty();
        } else if (p.control == C::DBPredano) {
            // Zero attachments count as missing, as null does. This differs from the amount, where
            // the nullOnly test accepts a stored 0 as filled in.
            chybi = field->IsNull() || field->AsInteger() == 0;
        } else {
            chybi = p.nullOnly ? field->IsNull() : field->AsString().isEmpty();
        }
        if (!chybi)
            continue;
        MainWindowLink::MissingItem item;
        item.field = field->FieldName();
        item.caption = QString::fromUtf8(p.caption);
        item.text = QStringLiteral("Položka název „%1” není vyplněna.").arg(item.caption);
        item.control = p.control;
        if (MainWindow)
            MainWindow->ShowMissingItem(item);
        else
            dialogs().error(item.text);
        throw EAbort();
    }
}

// Checks that the eSpis document picked for a new invoice exists, carries the reference number
// shown in the window and is not used by another invoice. It needs MainWindow; the caller tests
// that first. Each chyba call throws, so the later checks can rely on the earlier ones having
// passed.
void Tdm::KontrolaFakturyVESpisu()
{
    const QString cj = MainWindow->CisloJednaciText();
    const auto chyba = [this](const QString &text) {
        MainWindow->ActivateTab(MainWindowLink::Tab::tsFaktura);
        Odmitnout(text);
    };
    const TField *sidField = qrDfpFaktury->FieldByName(S("DokumentSID"));
    if (sidField->IsNull())
        chyba(QStringLiteral("Je zadáno Číslo jednací=%1, ale není podle něj vybraná faktura z eSpisu.\r\n\r\n"
                             "Vyberte fakturu z eSpisu a akci opakujte.")
                  .arg(cj));
    const qint64 sid = sidField->AsLargeInt();
    if (!Espis.ESpis)
        throw Exception(QStringLiteral("Aplikace eSpis není dostupná."));
    int pocet = 0;
    QDomElement koren;
    QString cjESpis;
    if (!Espis.ESpis->JePisemnostPlatna(sid, pocet, koren, cjESpis))
        chyba(QStringLiteral("Vybraná Faktura sid=%1 v eSpisu neexistuje.\r\n\r\n"
                             "Vyberte existující fakturu z eSpisu a akci opakujte.")
                  .arg(sid));
    if (cjESpis != cj)
        chyba(QStringLiteral("Vybraná Faktura sid=%1 má v eSpisu Číslo jednací=%2.\r\nVy však máte zadané Číslo "
                             "jednací=%3.\r\n\r\nVyberte existující fakturu z eSpisu a akci opakujte.")
                  .arg(sid)
                  .arg(cjESpis, cj));
    // This runs only for an insert, before the row is stored, so any match belongs to a different
    // invoice and the query needs no exclusion by guid.
    if (RecordExists(S("DfpFaktury"), Condition::equal(S("DokumentSID"), ColumnType::Integer, sid)))
        chyba(QStringLiteral("Vybraná Faktura sid=%1 Číslo jednací=%2 je již v \r\nprogramu Ledvora zadaná,\r\n\r\n"
                             "Vyberte jinou fakturu z eSpisu a akci opakujte.")
                  .arg(sid)
                  .arg(cjESpis));
}

void Tdm::qrDfpFakturyBeforePost(TDataSet &ds)
{
    // The state is kept because the dataset has left Insert or Edit by the time AfterPost runs,
    // and that handler must still know whether the row was new.
    StavPredUlozenim = ds.GetState();
    const bool inserting = StavPredUlozenim == TDataSet::State::Insert;
    KontrolaPovinnychPolozek();

    const TField *cislo = ds.FieldByName(S("CisloFaktury"));
    // The duplicate query runs for a new row or a changed number, so saving other changes does not
    // repeat the question. A duplicate is allowed if the user confirms it; refusing cancels the
    // save.
    if ((inserting || HodnotaZmenena(cislo)) && ExistujeCisloFaktury()) {
        if (MainWindow)
            MainWindow->ActivateTab(MainWindowLink::Tab::tsFaktura);
        if (!dialogs().questionYesNo(QStringLiteral("Číslo faktury '%1' je v tabulce faktur již zapsané!\r\n\r\n"
                                                    "Přejete si i přesto, fakturu uložit?")
                                         .arg(cislo->AsString())))
            throw EAbort();
    }

    if (inserting && ds.FieldByName(S("Cislo"))->IsNull()) {
        // The empty number is filled with 0 for the insert, and the flag makes AfterPost
        // resynchronise the row instead of leaving this 0 as the last word.
        ds.FieldByName(S("Cislo"))->SetAsInteger(0);
        ObnovitPoUlozeni = true;
    }

    if (inserting && MainWindow && MainWindow->ESpisChecked())
        KontrolaFakturyVESpisu();

    const TField *vz = ds.FieldByName(S("SystemoveCisloVZ"));
    // Checked only when the contract number changes, so an invoice whose contract was blocked
    // later can still be saved. Blocked equal to 1 refuses the save, while 0, null, no matching
    // row or a closed lookup dataset lets it pass.
    if (HodnotaZmenena(vz) && !vz->IsNull()) {
        const QVariant blocked =
            qrCZakazkyFaktury->Active()
                ? qrCZakazkyFaktury->Lookup(S("SystemoveCisloVZ"), {vz->AsString()}, S("Blocked"))
                : QVariant();
        if (blocked.isValid() && !blocked.isNull() && blocked.toInt() > 0) {
            dialogs().error(QStringLiteral("Číslo zakázky je blokované."));
            if (MainWindow) {
                MainWindow->ActivateTab(MainWindowLink::Tab::tsFaktura);
                MainWindow->FocusControl(MainWindowLink::Control::eCisloVerejneZakazky);
            }
            throw EAbort();
        }
    }

    bool adresaZmenena = false;
    for (const char *name : {"Dodavatel", "MestoDodavatele", "UliceDodavatele", "PscDodavatele"})
        adresaZmenena = adresaZmenena || HodnotaZmenena(ds.FieldByName(QLatin1String(name)));
    const bool zaskrtnuto = MainWindow && MainWindow->UlozAdresuChecked();
    // The address is stored when the box is ticked and the invoice is new or one of the four
    // address fields changed. The decision is taken now, while old values can still be compared,
    // and AfterPost carries it out.
    UlozitAdresu = zaskrtnuto && (inserting || (StavPredUlozenim == TDataSet::State::Edit && adresaZmenena));
}

void Tdm::ResetESpisOvladacu()
{
    if (MainWindow)
        MainWindow->ResetESpisControls();
}

// Hands the eSpis routine three callbacks: one reads invoice fields, one writes the assigned
// numbers back and one removes the invoice again. The callbacks use local variables by reference,
// so they must not be called after this method returns.
void Tdm::ZaregistrovatVESpisu()
{
    qint64 zalozenySid = 0;
    const PoleFaktury pole = [this](const QString &name) { return qrDfpFaktury->FieldByName(name)->Value(); };
    const auto zapsat = [&](qint64 sid, const QString &cj, const QString &uid) {
        // The sid is remembered before the invoice is edited. If Edit or Post then throws, smazat
        // still knows which document has to be cancelled.
        zalozenySid = sid;
        qrDfpFaktury->Edit();
        qrDfpFaktury->FieldByName(S("CisloJednaciPosty"))->SetAsString(cj);
        qrDfpFaktury->FieldByName(S("DokumentSID"))->SetAsLargeInt(sid);
        qrDfpFaktury->FieldByName(S("DokumentUID"))->SetAsString(uid);
        qrDfpFaktury->Post();
    };
    const auto smazat = [&] {
        // A pending edit is dropped first, so the deletion below works on the stored row.
        if (qrDfpFaktury->GetState() != TDataSet::State::Browse)
            qrDfpFaktury->Cancel();
        // A document made for an invoice that could not keep its numbers must not stay live.
        if (zalozenySid != 0) {
            try {
                QString stav;
                if (!Espis.ESpis || !Espis.ESpis->HttpKlient)
                    throw Exception(QStringLiteral("Aplikace eSpis není dostupná."));
                Espis.ESpis->ZrusitPisemnost(zalozenySid, kDuvodNeulozene, stav);
            } catch (const Exception &e) {
                dialogs().error(QStringLiteral("Písemnost sid=%1 se nepodařilo v eSpisu zrušit, proto faktura "
                                               "zůstává v programu Ledvora.\r\n\r\n%2")
                                    .arg(zalozenySid)
                                    .arg(e.Message()));
                // When cancelling the document fails, the invoice is kept on purpose: deleting it
                // would leave a live document with no invoice belonging to it.
                return;
            }
        }
        // The flag makes qrDfpFakturyBeforeDelete skip both the question about the reason and the
        // second cancellation, as the document has been dealt with above. It is reset even if
        // Delete throws, so later deletions by the user ask again.
        m_bezDuvoduSmazani = true;
        withFinally([&] { qrDfpFaktury->Delete(); }, [&] { m_bezDuvoduSmazani = false; });
    };
    ZalozitFakturuVESpis(Espis, pole, zapsat, smazat);
}

void Tdm::qrDfpFakturyAfterPost(TDataSet &)
{
    // Copied first because registration posts the same row again and overwrites StavPredUlozenim.
    // That inner save is an Edit, so its own AfterPost does not register the invoice a second
    // time.
    const TDataSet::State stav = StavPredUlozenim;
    withFinally([&] {
        if (MainWindow && UlozitAdresu)
            MainWindow->UlozAdresuFaktury();
        ResyncPoChybe = ResyncPoChybe || qrDfpFaktury->ChybaViceRadku();
        if (ObnovitPoUlozeni || ResyncPoChybe) {
            qrDfpFaktury->Resync();
            if (VlozenaFaktura)
                SetriditFaktury();
        }
        if (stav == TDataSet::State::Insert && MainWindow && !MainWindow->ESpisChecked())
            ZaregistrovatVESpisu();
    }, [&] {
        // This part also runs when saving the address, resynchronising or registering fails. The
        // refresh flag is cleared after the step, since data changes during it can set the flag
        // again through dsDfpFakturyDataChange.
        ResetESpisOvladacu();
        ObnovitPoUlozeni = false;
        NastavPaticky();
        if (MainWindow)
            MainWindow->AktualizujOdkazyPolozek();
    });
}

void Tdm::qrDfpFakturyAfterCancel(TDataSet &) { ResetESpisOvladacu(); }

void Tdm::qrDfpFakturyBeforeDelete(TDataSet &ds)
{
    const TField *sidField = ds.FieldByName(S("DokumentSID"));
    // An invoice without an eSpis document is deleted without asking for a reason. Otherwise the
    // document is cancelled before the row goes, and a cancelled dialog or an exception from eSpis
    // stops the deletion.
    if (m_bezDuvoduSmazani || sidField->IsNull())
        return;
    QString duvod;
    if (!DuvodSmazaniDialog || !DuvodSmazaniDialog->ask(duvod))
        throw EAbort();
    DuvodSmazani = duvod;
    if (!Espis.ESpis || !Espis.ESpis->HttpKlient)
        throw Exception(QStringLiteral("Aplikace eSpis není dostupná."));
    QString stav;
    Espis.ESpis->ZrusitPisemnost(sidField->AsLargeInt(), DuvodSmazani, stav);
}

void Tdm::qrDfpFakturyAfterDelete(TDataSet &)
{
    ObnovitPoSmazani = ObnovitPoSmazani || qrDfpFaktury->ChybaViceRadku();
    if (ObnovitPoSmazani)
        withFinally([&] { RefreshFaktura(); }, [&] { ObnovitPoSmazani = false; });
}

void Tdm::dsDfpFakturyDataChange(TField *field)
{
    const TDataSet::State stav = qrDfpFaktury->GetState();
    if (!field || field->FieldName() == QLatin1String("CisloFaktury")) {
        // The duplicate query runs only while the row is being edited or inserted, and only for a
        // change of the number or an unspecified field. Browsing through rows therefore does not
        // cost a query here.
        if (stav == TDataSet::State::Edit || stav == TDataSet::State::Insert)
            Enabling.DBCisloFakturyButton = ExistujeCisloFaktury();
    }
    if (!field || field->FieldName() == QLatin1String("Dodavatel"))
        ObnovitPoUlozeni = true;
    NastavPovoleniDat();
    PouzitPovoleni();
}

// State permissions are set first, then the data-dependent ones, and the window receives the
// complete record once. A mere data change skips the first part.
void Tdm::dsDfpFakturyStateChange()
{
    NastavPovoleniStavu();
    NastavPovoleniDat();
    PouzitPovoleni();
}

void Tdm::NastavPovoleniDat()
{
    FakturyEnabling &e = Enabling;
    const bool open = qrDfpFaktury->Active();
    const bool filled = open && !qrDfpFaktury->IsEmpty();
    const bool mayEdit = open && qrDfpFaktury->CanModify();
    const bool sent = Odeslana();
    const int rights = InterniInfo ? InterniInfo->Opravneni : 0;
    const TDataSet::State stav = qrDfpFaktury->GetState();

    e.DBCisloVerejneZakazkyVisible = filled && !qrDfpFaktury->FieldByName(S("CisloVerejneZakazky"))->AsString().isEmpty();
    e.eCisloVerejneZakazkyVisible = !e.DBCisloVerejneZakazkyVisible;
    e.OpravitFakturu2 = filled && mayEdit && stav == TDataSet::State::Browse && !sent;
    e.VymazatFakturu2 = filled && mayEdit && ESpisPripraven() && !sent;

    const auto items = [&](TDataSet *ds, bool &insert, bool &edit, bool &del) {
        insert = ds->Active() && ds->CanModify() && rights == 1 && !sent;
        // Editing and deleting need everything that inserting needs, plus at least one row. An
        // empty but modifiable item list thus allows insert alone.
        edit = del = insert && !ds->IsEmpty();
    };
    items(qrDfpFakturyUcetniPolozky, e.navupInsert, e.navupEdit, e.navupDelete);
    items(qrDfpFakturyRozpoctovePolozky, e.navrpInsert, e.navrpEdit, e.navrpDelete);

    bool adresaZmenena = false;
    if (stav == TDataSet::State::Edit || stav == TDataSet::State::Insert)
        for (const char *name : {"Dodavatel", "MestoDodavatele", "UliceDodavatele", "PscDodavatele"})
            adresaZmenena = adresaZmenena || HodnotaZmenena(qrDfpFaktury->FieldByName(QLatin1String(name)));
    // Settings 0 and 1 offer the address box for a new invoice, and 2 offers it once an address
    // field differs from its old value. The box starts ticked for 1 and 2 when it is visible; any
    // other setting hides it.
    switch (Konfigurace.ULOZADRESU) {
    case 0:
    case 1:
        e.cbUlozAdresuFakturyVisible = stav == TDataSet::State::Insert;
        break;
    case 2:
        e.cbUlozAdresuFakturyVisible = adresaZmenena;
        break;
    default:
        e.cbUlozAdresuFakturyVisible = false;
    }
    e.cbUlozAdresuFakturyChecked =
        e.cbUlozAdresuFakturyVisible && (Konfigurace.ULOZADRESU == 1 || Konfigurace.ULOZADRESU == 2);
    e.DBDatumOdeslaniButton = mayEdit && filled && rights == 1 && sent;

    e.RozpoctovePolozkyDoplnitButton = qrDfpFakturyRozpoctovePolozky->GetState() == TDataSet::State::Insert;
}

void Tdm::NastavPovoleniStavu()
{
    FakturyEnabling &e = Enabling;
    const bool open = qrDfpFaktury->Active();
    const bool filled = open && !qrDfpFaktury->IsEmpty();
    const bool mayEdit = open && qrDfpFaktury->CanModify();
    const int rights = InterniInfo ? InterniInfo->Opravneni : 0;
    const TDataSet::State stav = qrDfpFaktury->GetState();
    e.NovaFaktura2 = mayEdit && ESpisPripraven();
    e.UlozitFakturu2 = e.StornoFaktury2 = mayEdit && stav != TDataSet::State::Browse;
    e.FiltrFaktura2 = open && stav == TDataSet::State::Browse;
    e.Tisk = filled && (rights == 1 || rights == 2);
    e.cbESpis = mayEdit && (rights == 1 || rights == 2) && stav == TDataSet::State::Insert;
    // Outside editing the duplicate mark is cleared, because its query is not repeated there and
    // an old result would stay on the button.
    if (stav == TDataSet::State::Browse || stav == TDataSet::State::Inactive)
        e.DBCisloFakturyButton = false;
}

void Tdm::AktualizujPovoleni() { dsDfpFakturyStateChange(); }

void Tdm::PouzitPovoleni()
{
    if (MainWindow)
        MainWindow->ApplyEnabling(Enabling);
}
