#include "data/PravidlaFaktur.h"

#include "app/AppErrorHandler.h"
#include "app/Clock.h"
#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/FormatSettings.h"
#include "app/ProgramSettings.h"
#include "data/DuvodSmazaniProvider.h"
#include "data/HistorieZmen.h"
#include "data/ESpisZurnal.h"
#include "data/KonfliktZapisu.h"
#include "data/KontrolaDuplicit.h"
#include "data/dataset/EKonfliktVerze.h"
#include "data/Tdm.h"
#include "espis/ESpisStart.h"
#include "espis/FakturaVESpis.h"

namespace {

constexpr int kProgramId = 37;

const QString kOdeslana =
    QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");

QString S(const char *name) { return QString::fromLatin1(name); }

// Runs a step and then `always`, also when the step throws.
template <typename Step, typename Always> void withFinally(Step step, Always always)
{
    try {
        step();
    } catch (...) {
        always();
        throw;
    }
    always();
}

} // namespace

bool PravidlaFaktur::Odeslana() const
{
    const TADODataSetPK1 *f = m_dm.qrDfpFaktury;
    return f->Active() && !f->IsEmpty() && !f->FieldByName(S("DatumOdeslani"))->IsNull();
}

void PravidlaFaktur::Odmitnout(const QString &text)
{
    dialogs().error(text);
    throw EAbort();
}

bool PravidlaFaktur::HodnotaZmenena(const TField *field)
{
    const QVariant now = field->Value();
    const QVariant old = field->OldValue();
    const bool nowNull = !now.isValid() || now.isNull();
    const bool oldNull = !old.isValid() || old.isNull();
    if (nowNull || oldNull)
        return nowNull != oldNull;
    return now != old;
}

Condition PravidlaFaktur::PodminkaCislaFaktury() const
{
    if (!m_dm.qrDfpFaktury->Active())
        return {};
    const TField *cislo = m_dm.qrDfpFaktury->FieldByName(S("CisloFaktury"));
    if (cislo->IsNull())
        return {};
    return Condition::all(
        Condition::equal(S("StrediskoCislo"), ColumnType::Integer, m_dm.qrDfpFaktury->FieldByName(S("StrediskoCislo"))->Value()),
        Condition::equal(S("CisloFaktury"), ColumnType::String, cislo->AsString()),
        Condition::notEqual(S("FakturaGuid"), ColumnType::String, m_dm.qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString()));
}

bool PravidlaFaktur::ExistujeCisloFaktury()
{
    const Condition podminka = PodminkaCislaFaktury();
    return !podminka.isEmpty() && m_dm.RecordExists(S("DfpFaktury"), podminka);
}

void PravidlaFaktur::RefreshFaktura()
{
    const QString guid = m_dm.qrDfpFaktury->Active() && !m_dm.qrDfpFaktury->IsEmpty()
        ? m_dm.qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString()
        : QString();
    m_dm.qrDfpFaktury->Close();
    m_neprejitNaKonec = true;
    m_dm.qrDfpFaktury->Open();
    if (!guid.isEmpty())
        m_dm.qrDfpFaktury->Locate(S("FakturaGuid"), guid);
}

void PravidlaFaktur::ObnovitFaktury(const QStringList &guids)
{
    TADODataSetPK1 *f = m_dm.qrDfpFaktury;
    if (guids.isEmpty() || !f->Active() || f->IsEmpty() || f->GetState() != TDataSet::State::Browse)
        return;
    const TDataSet::Bookmark zpet = f->GetBookmark();
    f->DisableControls();
    withFinally([&] {
        for (const QString &guid : guids)
            if (f->Locate(S("FakturaGuid"), guid))
                f->Resync();
    }, [&] {
        if (f->BookmarkValid(zpet))
            f->GotoBookmark(zpet);
        f->EnableControls();
    });
}

void PravidlaFaktur::SetriditFaktury()
{
    if (!m_raditFaktury || !m_dm.qrDfpFaktury->Active())
        return;
    const QString guid = m_dm.qrDfpFaktury->IsEmpty() ? QString() : m_dm.qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString();
    m_dm.qrDfpFaktury->DisableControls();
    withFinally([&] {
        m_dm.qrDfpFaktury->SetSort(S("StrediskoCislo,Cislo"));
        if (!guid.isEmpty() && m_dm.qrDfpFaktury->FieldByName(S("FakturaGuid"))->AsString() != guid)
            m_dm.qrDfpFaktury->Locate(S("FakturaGuid"), guid);
    }, [&] { m_dm.qrDfpFaktury->EnableControls(); });
}

void PravidlaFaktur::SpoctiRozdily()
{
    if (!m_dm.qrDfpFaktury->Active() || m_dm.qrDfpFaktury->IsEmpty())
        return;
    const Currency castka = m_dm.qrDfpFaktury->FieldByName(S("Castka"))->AsCurrency();
    const auto soucet = [](TDataSet *items) {
        Currency s;
        if (!items->Active())
            return s;
        const int f = items->FieldByName(S("Castka"))->Index();
        for (int i = 0; i < items->RecordCount(); ++i)
            s += Currency::fromVariant(items->ValueAt(i, f));
        return s;
    };
    m_rozdilUcetni = castka - soucet(m_dm.qrDfpFakturyUcetniPolozky);
    m_rozdilRozpoctovy = castka - soucet(m_dm.qrDfpFakturyRozpoctovePolozky);
}

PravidlaFaktur::PravidlaFaktur(Tdm &dm) : m_dm(dm)
{
    TADODataSetPK1 *f = m_dm.qrDfpFaktury;
    f->BeforeOpen = [this](TDataSet &ds) { qrDfpFakturyBeforeOpen(ds); };
    f->AfterOpen = [this](TDataSet &ds) { qrDfpFakturyAfterOpen(ds); };
    f->AfterScroll = [this](TDataSet &ds) { qrDfpFakturyAfterScroll(ds); };
    f->BeforeInsert = [this](TDataSet &ds) { qrDfpFakturyBeforeInsert(ds); };
    f->OnNewRecord = [this](TDataSet &ds) { qrDfpFakturyNewRecord(ds); };
    f->AfterInsert = [this](TDataSet &) { m_vlozenaFaktura = true; };
    f->BeforeEdit = [this](TDataSet &ds) { qrDfpFakturyBeforeEdit(ds); };
    f->AfterEdit = [this](TDataSet &ds) {
        ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0);
    };
    f->BeforePost = [this](TDataSet &ds) { qrDfpFakturyBeforePost(ds); };
    f->AfterPost = [this](TDataSet &ds) { qrDfpFakturyAfterPost(ds); };
    f->AfterCancel = [this](TDataSet &ds) { qrDfpFakturyAfterCancel(ds); };
    f->BeforeDelete = [this](TDataSet &ds) { qrDfpFakturyBeforeDelete(ds); };
    f->AfterDelete = [this](TDataSet &ds) { qrDfpFakturyAfterDelete(ds); };
    NastavOdmitnuteZapisy();

    // Handlers of signals: an error must not leave through the emission, the error handler shows it.
    connect(m_dm.dsDfpFaktury, &TDataSource::dataChanged, this,
            [this](TField *field) { AppErrorHandler::guard([&] { dsDfpFakturyDataChange(field); }); });
    connect(m_dm.dsDfpFaktury, &TDataSource::stateChanged, this,
            [this] { AppErrorHandler::guard([&] { dsDfpFakturyStateChange(); }); });
    const auto polozkyZmeneny = [this] {
        AppErrorHandler::guard([&] {
            NastavPovoleniDat();
            PouzitPovoleni();
        });
    };
    for (TDataSource *items : {m_dm.dsDfpFakturyUcetniPolozky, m_dm.dsDfpFakturyRozpoctovePolozky}) {
        connect(items, &TDataSource::dataChanged, this, polozkyZmeneny);
        connect(items, &TDataSource::stateChanged, this, polozkyZmeneny);
    }
}

void PravidlaFaktur::NastavOdmitnuteZapisy()
{
    KonfliktZapisu konflikt{
        QStringLiteral("Fakturu mezitím změnil jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                       "Načíst fakturu znovu (Vaše úpravy se ztratí)?"),
        QStringLiteral("Fakturu mezitím smazal jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                       "Načíst seznam faktur znovu (Vaše úpravy se ztratí)?"),
        QStringLiteral("Fakturu mezitím změnil jiný uživatel, proto nebyla smazána.\r\n\r\nNačíst fakturu znovu?"),
        QStringLiteral("Fakturu mezitím smazal jiný uživatel."),
        [this] { RefreshFaktura(); }};
    m_dm.qrDfpFaktury->OnKonfliktVerze = [konflikt](TADODataSetPK1 &ds, const EKonfliktVerze &e, bool mazani) {
        konflikt.Ohlasit(ds, e, mazani);
    };
    m_dm.qrDfpFaktury->OnOdeslanaFaktura = [](TADODataSetPK1 &) { Odmitnout(kOdeslana); };
}

void PravidlaFaktur::KontrolaAktualnostiPredZrusenim()
{
    // The document must not be cancelled for a delete the row's version will refuse.
    try {
        m_dm.qrDfpFaktury->CheckRowCurrent();
    } catch (const EKonfliktVerze &e) {
        m_dm.qrDfpFaktury->OnKonfliktVerze(*m_dm.qrDfpFaktury, e, true);
        RefreshFaktura(); // gone already
        throw EAbort();
    }
}

void PravidlaFaktur::VychoziPriznaky()
{
    m_raditFaktury = true;
    m_obnovitPoUlozeni = false;
    m_neprejitNaKonec = false;
    m_resyncPoChybe = false;
    m_obnovitPoSmazani = false;
}

void PravidlaFaktur::qrDfpFakturyBeforeOpen(TDataSet &)
{
    if (!m_dm.SplashForm() && m_dm.Espis.OknoPrubehu) {
        m_dm.Espis.OknoPrubehu->setText(ESpisTexty::VybiramVety);
        m_dm.Espis.OknoPrubehu->showAndPaint();
    }
}

void PravidlaFaktur::qrDfpFakturyAfterOpen(TDataSet &ds)
{
    if (m_dm.Espis.OknoPrubehu && m_dm.Espis.OknoPrubehu->isVisible())
        m_dm.Espis.OknoPrubehu->hide();
    SetriditFaktury();
    if (!m_neprejitNaKonec)
        ds.Last();
    m_neprejitNaKonec = false;
}

void PravidlaFaktur::NastavPaticky()
{
    const TField *castka = m_dm.qrDfpFaktury->Active() && !m_dm.qrDfpFaktury->IsEmpty() ? m_dm.qrDfpFaktury->FieldByName(S("Castka"))
                                                                                : nullptr;
    m_dm.MainWindow().SetCastkaFooters(castka && !castka->IsNull() ? castka->DisplayText() : QString());
}

void PravidlaFaktur::qrDfpFakturyAfterScroll(TDataSet &)
{
    m_dm.MainWindow().SetVisibleRozsirenePolozkyOdeslano();
    NastavPaticky();
    m_dm.MainWindow().AktualizujOdkazyPolozek();
    m_dm.MainWindow().ZapnoutKontroluObcePsc();
}

void PravidlaFaktur::qrDfpFakturyBeforeInsert(TDataSet &ds)
{
    const bool mayEdit = ds.Active() && ds.CanModify();
    if (!mayEdit || !m_dm.InterniInfo || m_dm.InterniInfo->Opravneni != 1 || !m_dm.ESpisPripraven())
        throw EAbort();
}

void PravidlaFaktur::qrDfpFakturyNewRecord(TDataSet &ds)
{
    const int osc = m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0;
    ds.FieldByName(S("FakturaGuid"))->SetAsString(m_dm.GetNewId());
    ds.FieldByName(S("StrediskoCislo"))->SetValue(m_dm.qrCAdresyUP->FieldByName(S("StrediskoCislo"))->Value());
    ds.FieldByName(S("VytvorilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(osc);
    if (Konfigurace.PREDVYPLNIT_VYRIZOVAL_FAKTURA && m_dm.InterniInfo && !m_dm.InterniInfo->PlneJmeno.isEmpty())
        ds.FieldByName(S("VyrizovalOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("DatumPrijeti"))->SetAsDateTime(QDateTime(Clock::today(), QTime(0, 0)));
    ds.FieldByName(S("ProgramId"))->SetAsInteger(kProgramId);
    ds.FieldByName(S("FakturaObsahujePozastavku"))->SetAsBoolean(false);
    VychoziZakazka(ds);
    m_dm.MainWindow().FocusControl(MainWindowLink::Control::DBCisloFaktury);
}

void PravidlaFaktur::qrDfpFakturyBeforeEdit(TDataSet &ds)
{
    const bool povoleno = m_povolitUpravuOdeslane;
    m_povolitUpravuOdeslane = false;
    if (!povoleno && !ds.FieldByName(S("DatumOdeslani"))->IsNull())
        Odmitnout(kOdeslana);
}

void PravidlaFaktur::KontrolaPovinnychPolozek()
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
        const TField *field = m_dm.qrDfpFaktury->FieldByName(QLatin1String(p.field));
        bool chybi;
        if (p.control == C::eCisloJednaci) {
            if (!m_dm.MainWindow().ESpisChecked())
                continue;
            chybi = m_dm.MainWindow().CisloJednaciText().isEmpty();
        } else if (p.control == C::DBPredano) {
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
        m_dm.MainWindow().ShowMissingItem(item);
        throw EAbort();
    }
}

// The contract box offers "Nepodléhá VZ" first; a new invoice holds it until another is chosen.
void PravidlaFaktur::VychoziZakazka(TDataSet &ds)
{
    ds.FieldByName(S("SystemoveCisloVZ"))->SetAsString(NepodlehaVZ());
}

// Dates that are possible but hardly right are asked about, each once; No keeps the invoice in
// its state with the date box focused.
void PravidlaFaktur::KontrolaDat(TDataSet &ds, bool inserting)
{
    using C = MainWindowLink::Control;
    const TField *prijeti = ds.FieldByName(S("DatumPrijeti"));
    const TField *vystaveni = ds.FieldByName(S("DatumVystaveniFaktury"));
    const TField *splatnost = ds.FieldByName(S("DatumSplatnostiFaktury"));
    if (!inserting && !HodnotaZmenena(prijeti) && !HodnotaZmenena(vystaveni) && !HodnotaZmenena(splatnost))
        return;
    const QDate p = prijeti->AsDateTime().date();
    const QDate v = vystaveni->AsDateTime().date();
    const QDate s = splatnost->AsDateTime().date();
    const auto text = [](const QDate &d) { return formatSettings().formatDate(d); };
    const auto zeptat = [&](const QString &otazka, C control) {
        m_dm.MainWindow().ActivateTab(MainWindowLink::Tab::tsFaktura);
        if (dialogs().questionYesNo(otazka + QStringLiteral("\r\n\r\nPřejete si i přesto fakturu uložit?")))
            return;
        m_dm.MainWindow().FocusControl(control);
        throw EAbort();
    };
    const QDate dnes = Clock::today();
    if (p.isValid() && p > dnes)
        zeptat(QStringLiteral("Datum přijetí faktury %1 je pozdější než dnešní datum %2.").arg(text(p), text(dnes)),
               C::DBDatumPrijeti);
    if (p.isValid() && v.isValid() && v > p)
        zeptat(QStringLiteral("Datum vystavení faktury %1 je pozdější než datum přijetí faktury %2.")
                   .arg(text(v), text(p)),
               C::DBVystaveniFaktury);
    if (v.isValid() && s.isValid() && s < v)
        zeptat(QStringLiteral("Datum splatnosti faktury %1 je dřívější než datum vystavení faktury %2.")
                   .arg(text(s), text(v)),
               C::DBDatumSplatnostiFaktury);
    if (v.isValid() && s.isValid() && s > v.addYears(1))
        zeptat(QStringLiteral("Datum splatnosti faktury %1 je víc než rok po datu vystavení faktury %2.")
                   .arg(text(s), text(v)),
               C::DBDatumSplatnostiFaktury);
}

KontrolaDuplicit::Faktura PravidlaFaktur::FakturaKeKontrole(TDataSet &ds)
{
    KontrolaDuplicit::Faktura f;
    f.guid = ds.FieldByName(S("FakturaGuid"))->AsString();
    f.strediskoCislo = ds.FieldByName(S("StrediskoCislo"))->AsInteger();
    f.ident = ds.FieldByName(S("Ident"))->AsString().trimmed();
    f.cisloFaktury = ds.FieldByName(S("CisloFaktury"))->AsString();
    f.datumVystaveni = ds.FieldByName(S("DatumVystaveniFaktury"))->AsDateTime().date();
    const TField *castka = ds.FieldByName(S("Castka"));
    f.maCastku = !castka->IsNull();
    f.castka = castka->AsCurrency();
    return f;
}

// Before the first post: the same invoice entered anywhere in the region. The number question is
// left out when the clerk has just answered the one about the same number in the cost centre.
void PravidlaFaktur::KontrolaDuplicitKraje(const KontrolaDuplicit::Faktura &f, KontrolaDuplicit::Nalezene n,
                                           bool podleCisla)
{
    const auto zeptat = [this](const QString &otazka) {
        m_dm.MainWindow().ActivateTab(MainWindowLink::Tab::tsFaktura);
        if (!dialogs().questionYesNo(otazka))
            throw EAbort();
    };
    if (!podleCisla)
        n.stejneCislo.clear();
    // A number question already asked (here or for the cost centre) covers that invoice.
    bool cisloHlaseno = !podleCisla;
    if (!n.stejneCislo.isEmpty()) {
        zeptat(KontrolaDuplicit::otazkaCislo(f, n.stejneCislo));
        cisloHlaseno = true;
    }
    if (!n.stejnaCastka.isEmpty()
        && !(cisloHlaseno && n.stejnaCastka.value(S("CisloFaktury")).toString() == f.cisloFaktury))
        zeptat(KontrolaDuplicit::otazkaCastka(f, n.stejnaCastka));
}

Condition PravidlaFaktur::PodminkaDokumentu() const
{
    const TField *sid = m_dm.qrDfpFaktury->FieldByName(S("DokumentSID"));
    return sid->IsNull() ? Condition() : Condition::equal(S("DokumentSID"), ColumnType::Integer, sid->AsLargeInt());
}

void PravidlaFaktur::KontrolaFakturyVESpisu(bool dokumentZadany)
{
    const QString cj = m_dm.MainWindow().CisloJednaciText();
    const auto chyba = [this](const QString &text) {
        m_dm.MainWindow().ActivateTab(MainWindowLink::Tab::tsFaktura);
        Odmitnout(text);
    };
    const TField *sidField = m_dm.qrDfpFaktury->FieldByName(S("DokumentSID"));
    if (sidField->IsNull())
        chyba(QStringLiteral("Je zadáno Číslo jednací=%1, ale není podle něj vybraná faktura z eSpisu.\r\n\r\n"
                             "Vyberte fakturu z eSpisu a akci opakujte.")
                  .arg(cj));
    const qint64 sid = sidField->AsLargeInt();
    if (!m_dm.Espis.ESpis)
        throw Exception(QStringLiteral("Aplikace eSpis není dostupná."));
    int pocet = 0;
    QString cjESpis;
    if (!m_dm.Espis.ESpis->JePisemnostPlatna(sid, pocet, cjESpis))
        chyba(QStringLiteral("Vybraná Faktura sid=%1 v eSpisu neexistuje.\r\n\r\n"
                             "Vyberte existující fakturu z eSpisu a akci opakujte.")
                  .arg(sid));
    if (cjESpis != cj)
        chyba(QStringLiteral("Vybraná Faktura sid=%1 má v eSpisu Číslo jednací=%2.\r\nVy však máte zadané Číslo "
                             "jednací=%3.\r\n\r\nVyberte existující fakturu z eSpisu a akci opakujte.")
                  .arg(sid)
                  .arg(cjESpis, cj));
    if (dokumentZadany)
        chyba(QStringLiteral("Vybraná Faktura sid=%1 Číslo jednací=%2 je již v \r\nprogramu Ledvora zadaná,\r\n\r\n"
                             "Vyberte jinou fakturu z eSpisu a akci opakujte.")
                  .arg(sid)
                  .arg(cjESpis));
}

void PravidlaFaktur::qrDfpFakturyBeforePost(TDataSet &ds)
{
    m_stavPredUlozenim = ds.GetState();
    const bool inserting = m_stavPredUlozenim == TDataSet::State::Insert;
    KontrolaPovinnychPolozek();

    // The lookups of the questions below in one request, before the first question is asked.
    const TField *cislo = ds.FieldByName(S("CisloFaktury"));
    const Condition podminkaCisla = inserting || HodnotaZmenena(cislo) ? PodminkaCislaFaktury() : Condition();
    std::vector<PreparedQuery::Run> dotazy;
    if (!podminkaCisla.isEmpty())
        dotazy.push_back(m_dm.RecordExistsRun(S("DfpFaktury"), podminkaCisla));
    KontrolaDuplicit::Faktura faktura;
    KontrolaDuplicit::Hledani hledani;
    int dokument = -1; // the document chosen from eSpis in another invoice
    if (inserting) {
        faktura = FakturaKeKontrole(ds);
        hledani = KontrolaDuplicit(m_dm).pridej(faktura, true, dotazy);
        if (const Condition podminka = PodminkaDokumentu(); m_dm.MainWindow().ESpisChecked() && !podminka.isEmpty()) {
            dokument = int(dotazy.size());
            dotazy.push_back(m_dm.RecordExistsRun(S("DfpFaktury"), podminka));
        }
    }
    const std::vector<QList<QVariantList>> vysledky = PreparedQuery::rowsOfEach(dotazy);
    const bool stejneCisloStrediska = !podminkaCisla.isEmpty() && !vysledky.front().isEmpty();
    if (stejneCisloStrediska) {
        m_dm.MainWindow().ActivateTab(MainWindowLink::Tab::tsFaktura);
        if (!dialogs().questionYesNo(QStringLiteral("Číslo faktury '%1' je v tabulce faktur již zapsané!\r\n\r\n"
                                                    "Přejete si i přesto, fakturu uložit?")
                                         .arg(cislo->AsString())))
            throw EAbort();
    }
    if (inserting)
        KontrolaDuplicitKraje(faktura, KontrolaDuplicit::nalezene(hledani, vysledky), !stejneCisloStrediska);

    KontrolaDat(ds, inserting);

    if (inserting && ds.FieldByName(S("Cislo"))->IsNull()) {
        ds.FieldByName(S("Cislo"))->SetAsInteger(0);
        m_obnovitPoUlozeni = true;
    }

    if (inserting && m_dm.MainWindow().ESpisChecked())
        KontrolaFakturyVESpisu(dokument >= 0 && !vysledky[size_t(dokument)].isEmpty());

    const TField *vz = ds.FieldByName(S("SystemoveCisloVZ"));
    if (HodnotaZmenena(vz) && !vz->IsNull()) {
        const QVariant blocked =
            m_dm.qrCZakazkyFaktury->Active()
                ? m_dm.qrCZakazkyFaktury->Lookup(S("SystemoveCisloVZ"), {vz->AsString()}, S("Blocked"))
                : QVariant();
        if (blocked.isValid() && !blocked.isNull() && blocked.toInt() > 0) {
            dialogs().error(QStringLiteral("Číslo zakázky je blokované."));
            m_dm.MainWindow().ActivateTab(MainWindowLink::Tab::tsFaktura);
            m_dm.MainWindow().FocusControl(MainWindowLink::Control::eCisloVerejneZakazky);
            throw EAbort();
        }
    }

    bool adresaZmenena = false;
    for (const char *name : {"Dodavatel", "MestoDodavatele", "UliceDodavatele", "PscDodavatele"})
        adresaZmenena = adresaZmenena || HodnotaZmenena(ds.FieldByName(QLatin1String(name)));
    const bool zaskrtnuto = m_dm.MainWindow().UlozAdresuChecked();
    m_ulozitAdresu = zaskrtnuto && (inserting || (m_stavPredUlozenim == TDataSet::State::Edit && adresaZmenena));

    if (inserting && m_dm.MainWindow().ZalozitVESpisu())
        OznacitRegistraci(ds);
}

QString PravidlaFaktur::ServerESpisu() const
{
    const TESpisStav &e = m_dm.Espis;
    return (e.ESpis ? e.ESpis->Urls : e.EspisUrls).value(0).left(300);
}

void PravidlaFaktur::OznacitRegistraci(TDataSet &ds)
{
    // Written with the insert: the invoice is known to wait for its document before eSpis is asked.
    ds.FieldByName(ESpisZurnal::Operace)->SetAsString(ESpisZurnal::Zalozeni);
    ds.FieldByName(ESpisZurnal::Cas)->SetAsDateTime(QDateTime::currentDateTime());
    ds.FieldByName(ESpisZurnal::Server)->SetAsString(ServerESpisu());
}

void PravidlaFaktur::ResetESpisOvladacu()
{
    m_dm.MainWindow().ResetESpisControls();
}

void PravidlaFaktur::ZaregistrovatVESpisu()
{
    const PoleFaktury pole = [this](const QString &name) { return m_dm.qrDfpFaktury->FieldByName(name)->Value(); };
    const auto zapsat = [&](qint64 sid, const QString &cj, const QString &uid) {
        TADODataSetPK1 *f = m_dm.qrDfpFaktury;
        withFinally([&] {
            f->Edit();
            f->FieldByName(S("CisloJednaciPosty"))->SetAsString(cj);
            f->FieldByName(S("DokumentSID"))->SetAsLargeInt(sid);
            f->FieldByName(S("DokumentUID"))->SetAsString(uid);
            // the numbers and the end of the mark in one UPDATE
            for (const QString &journal : {ESpisZurnal::Operace, ESpisZurnal::Cas, ESpisZurnal::Server})
                f->FieldByName(journal)->Clear();
            f->Post();
        }, [&] {
            // A refused write-back leaves the row as the book has it, mark and all.
            if (f->GetState() != TDataSet::State::Browse)
                f->Cancel();
        });
    };
    const auto smazat = [&] {
        if (m_dm.qrDfpFaktury->GetState() != TDataSet::State::Browse)
            m_dm.qrDfpFaktury->Cancel();
        m_bezDuvoduSmazani = true;
        withFinally([&] { m_dm.qrDfpFaktury->Delete(); }, [&] { m_bezDuvoduSmazani = false; });
    };
    ZalozitFakturuVESpis(m_dm.Espis, pole, zapsat, smazat);
}

void PravidlaFaktur::qrDfpFakturyAfterPost(TDataSet &)
{
    const TDataSet::State stav = m_stavPredUlozenim;
    withFinally([&] {
        if (m_ulozitAdresu)
            m_dm.MainWindow().UlozAdresuFaktury();
        m_resyncPoChybe = m_resyncPoChybe || m_dm.qrDfpFaktury->ChybaViceRadku();
        if (m_obnovitPoUlozeni || m_resyncPoChybe) {
            m_dm.qrDfpFaktury->ResyncPosted();
            if (m_vlozenaFaktura)
                SetriditFaktury();
        }
        if (stav == TDataSet::State::Insert && m_dm.MainWindow().ZalozitVESpisu())
            ZaregistrovatVESpisu();
    }, [&] {
        ResetESpisOvladacu();
        m_obnovitPoUlozeni = false;
        NastavPaticky();
        m_dm.MainWindow().AktualizujOdkazyPolozek();
    });
}

void PravidlaFaktur::qrDfpFakturyAfterCancel(TDataSet &) { ResetESpisOvladacu(); }

void PravidlaFaktur::qrDfpFakturyBeforeDelete(TDataSet &ds)
{
    const TField *sidField = ds.FieldByName(S("DokumentSID"));
    if (m_bezDuvoduSmazani || sidField->IsNull())
        return;
    KontrolaAktualnostiPredZrusenim();
    QString duvod;
    if (!m_dm.DuvodSmazaniDialog() || !m_dm.DuvodSmazaniDialog()->ask(duvod))
        throw EAbort();
    m_duvodSmazani = duvod;
    HistorieZmen(*m_dm.Backend()).NastavitDuvodSmazani(ds.FieldByName(S("FakturaGuid"))->AsString(), duvod);
    if (!m_dm.Espis.ESpis || !m_dm.Espis.ESpis->HttpKlient)
        throw Exception(QStringLiteral("Aplikace eSpis není dostupná."));
    ZrusitDokument(ds.FieldByName(S("FakturaGuid"))->AsString(), sidField->AsLargeInt());
}

void PravidlaFaktur::ZrusitDokument(const QString &guid, qint64 sid)
{
    ESpisZurnal zurnal(m_dm.Backend()->database());
    TADODataSetPK1 &faktury = *m_dm.qrDfpFaktury;
    const QVariant verze = faktury.CurrentVersion();
    if (!zurnal.OznacitZruseni(guid, ServerESpisu(), m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0, verze)) {
        KontrolaAktualnostiPredZrusenim(); // tells the clerk what changed
        throw EAbort();
    }
    faktury.VersionBumpedOutside();
    TESpis &espis = *m_dm.Espis.ESpis;
    QString stav;
    try {
        espis.ZrusitPisemnost(sid, m_duvodSmazani, stav);
    } catch (const Exception &) {
        // A lost answer or a resend may hide a cancellation that happened: the document decides.
        // Not readable: the mark stays for the recovery after the next login.
        QString timestamp;
        if (!espis.NacistStavPisemnosti(sid, timestamp, stav))
            throw;
        if (!TESpis::JeStavUzavreny(stav)) {
            if (zurnal.ZrusitOznaceni(guid, ESpisZurnal::Zruseni))
                faktury.VersionBumpedOutside();
            throw;
        }
        // cancelled after all: the invoice goes
    }
}

void PravidlaFaktur::qrDfpFakturyAfterDelete(TDataSet &)
{
    m_obnovitPoSmazani = m_obnovitPoSmazani || m_dm.qrDfpFaktury->ChybaViceRadku();
    if (m_obnovitPoSmazani)
        withFinally([&] { RefreshFaktura(); }, [&] { m_obnovitPoSmazani = false; });
}

void PravidlaFaktur::dsDfpFakturyDataChange(TField *field)
{
    const TDataSet::State stav = m_dm.qrDfpFaktury->GetState();
    if (!field || field->FieldName() == QLatin1String("CisloFaktury")) {
        if (stav == TDataSet::State::Edit || stav == TDataSet::State::Insert)
            m_enabling.DBCisloFakturyButton = ExistujeCisloFaktury();
    }
    if (!field || field->FieldName() == QLatin1String("Dodavatel"))
        m_obnovitPoUlozeni = true;
    NastavPovoleniDat();
    PouzitPovoleni();
}

void PravidlaFaktur::dsDfpFakturyStateChange()
{
    NastavPovoleniStavu();
    NastavPovoleniDat();
    PouzitPovoleni();
}

void PravidlaFaktur::NastavPovoleniDat()
{
    FakturyEnabling &e = m_enabling;
    const bool open = m_dm.qrDfpFaktury->Active();
    const bool filled = open && !m_dm.qrDfpFaktury->IsEmpty();
    const bool mayEdit = open && m_dm.qrDfpFaktury->CanModify();
    const bool sent = Odeslana();
    const int rights = m_dm.InterniInfo ? m_dm.InterniInfo->Opravneni : 0;
    const TDataSet::State stav = m_dm.qrDfpFaktury->GetState();

    e.DBCisloVerejneZakazkyVisible = filled && !m_dm.qrDfpFaktury->FieldByName(S("CisloVerejneZakazky"))->AsString().isEmpty();
    e.eCisloVerejneZakazkyVisible = !e.DBCisloVerejneZakazkyVisible;
    e.OpravitFakturu2 = filled && mayEdit && stav == TDataSet::State::Browse && !sent;
    e.VymazatFakturu2 = filled && mayEdit && m_dm.ESpisPripraven() && !sent;

    const auto items = [&](TDataSet *ds, bool &insert, bool &edit, bool &del) {
        insert = ds->Active() && ds->CanModify() && rights == 1 && !sent;
        edit = del = insert && !ds->IsEmpty();
    };
    items(m_dm.qrDfpFakturyUcetniPolozky, e.navupInsert, e.navupEdit, e.navupDelete);
    items(m_dm.qrDfpFakturyRozpoctovePolozky, e.navrpInsert, e.navrpEdit, e.navrpDelete);

    bool adresaZmenena = false;
    if (stav == TDataSet::State::Edit || stav == TDataSet::State::Insert)
        for (const char *name : {"Dodavatel", "MestoDodavatele", "UliceDodavatele", "PscDodavatele"})
            adresaZmenena = adresaZmenena || HodnotaZmenena(m_dm.qrDfpFaktury->FieldByName(QLatin1String(name)));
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

    e.RozpoctovePolozkyDoplnitButton = m_dm.qrDfpFakturyRozpoctovePolozky->GetState() == TDataSet::State::Insert;
}

void PravidlaFaktur::NastavPovoleniStavu()
{
    FakturyEnabling &e = m_enabling;
    const bool open = m_dm.qrDfpFaktury->Active();
    const bool filled = open && !m_dm.qrDfpFaktury->IsEmpty();
    const bool mayEdit = open && m_dm.qrDfpFaktury->CanModify();
    const int rights = m_dm.InterniInfo ? m_dm.InterniInfo->Opravneni : 0;
    const TDataSet::State stav = m_dm.qrDfpFaktury->GetState();
    e.NovaFaktura2 = mayEdit && m_dm.ESpisPripraven();
    e.UlozitFakturu2 = e.StornoFaktury2 = mayEdit && stav != TDataSet::State::Browse;
    e.FiltrFaktura2 = open && stav == TDataSet::State::Browse;
    e.Tisk = filled && (rights == 1 || rights == 2);
    e.cbESpis = mayEdit && (rights == 1 || rights == 2) && stav == TDataSet::State::Insert;
    if (stav == TDataSet::State::Browse || stav == TDataSet::State::Inactive)
        e.DBCisloFakturyButton = false;
}

void PravidlaFaktur::AktualizujPovoleni() { dsDfpFakturyStateChange(); }

void PravidlaFaktur::PouzitPovoleni()
{
    m_dm.MainWindow().ApplyEnabling(m_enabling);
}
