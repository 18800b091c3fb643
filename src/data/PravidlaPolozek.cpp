#include "data/PravidlaPolozek.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/KonfliktZapisu.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

const QString kOdeslana =
    QStringLiteral("Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).");

void clearFields(TDataSet &ds, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        ds.FieldByName(QLatin1String(name))->Clear();
}

} // namespace

PravidlaPolozek::PravidlaPolozek(Tdm &dm, PravidlaFaktur &faktury) : m_dm(dm), m_faktury(faktury)
{
    TADODataSetPK1 *u = m_dm.qrDfpFakturyUcetniPolozky;
    TADODataSetPK1 *r = m_dm.qrDfpFakturyRozpoctovePolozky;
    const auto zmenil = [this](TDataSet &ds) {
        ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0);
    };
    const auto zamek = [this](TDataSet &) { PolozkyZamekOdeslane(); };

    u->BeforeInsert = [this](TDataSet &) {
        PolozkyBeforeInsert(QStringLiteral("Fakturu je nejprve nutné uložit.\r\nPak lze přidávat nové účetní "
                                           "záznamy.\r\n\r\nUložit fakturu?"));
    };
    u->OnNewRecord = [this](TDataSet &ds) { qrDfpFakturyUcetniPolozkyNewRecord(ds); };
    u->BeforeEdit = u->BeforeDelete = zamek;
    u->AfterEdit = zmenil;
    u->BeforePost = [this](TDataSet &ds) { PolozkyBeforePost(ds, MainWindowLink::Grid::dbGridUcetniPolozky); };
    u->AfterPost = [this, u](TDataSet &) { PolozkyAfterChange(*u, true); };
    u->AfterDelete = [this, u](TDataSet &) { PolozkyAfterChange(*u, false); };

    r->BeforeInsert = [this](TDataSet &) {
        PolozkyBeforeInsert(QStringLiteral("Fakturu je nejprve nutné uložit.\r\nPak lze přidávat nové rozpočtové "
                                           "záznamy.\r\n\r\nUložit fakturu?"));
    };
    r->OnNewRecord = [this](TDataSet &ds) { qrDfpFakturyRozpoctovePolozkyNewRecord(ds); };
    r->BeforeEdit = r->BeforeDelete = zamek;
    r->AfterEdit = zmenil;
    r->BeforePost = [this](TDataSet &ds) { PolozkyBeforePost(ds, MainWindowLink::Grid::dbGridRozpoctovePolozky); };
    r->AfterPost = [this, r](TDataSet &) { PolozkyAfterChange(*r, true); };
    r->AfterCancel = [r](TDataSet &) {
        if (!r->IsEmpty())
            r->Refresh();
    };
    r->AfterDelete = [this, r](TDataSet &) { PolozkyAfterChange(*r, false); };
    NastavOdmitnuteZapisy(*u);
    NastavOdmitnuteZapisy(*r);

    // A parent code changed: the dependent codes are no longer known to be allowed.
    r->FieldByName(S("ParagrafKod"))->OnChange = [](TField &f) {
        clearFields(*f.DataSet(), {"RozpoctovaPolozkaKod", "TypPraceKod"});
    };
    r->FieldByName(S("RozpoctovaPolozkaKod"))->OnChange = [](TField &f) {
        clearFields(*f.DataSet(), {"TypPraceKod"});
    };
}

void PravidlaPolozek::PolozkyBeforeInsert(const QString &otazka)
{
    if (m_dm.qrDfpFaktury->GetState() == TDataSet::State::Insert) {
        if (!dialogs().questionYesNo(otazka))
            throw EAbort();
        m_dm.qrDfpFaktury->Post();
    }
    PolozkyZamekOdeslane();
}

void PravidlaPolozek::PolozkyZamekOdeslane()
{
    if (m_faktury.Odeslana())
        PravidlaFaktur::Odmitnout(kOdeslana);
}

void PravidlaPolozek::NastavOdmitnuteZapisy(TADODataSetPK1 &items)
{
    KonfliktZapisu konflikt{
        QStringLiteral("Položku mezitím změnil jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                       "Načíst položku znovu (Vaše úpravy se ztratí)?"),
        QStringLiteral("Položku mezitím smazal jiný uživatel. Vaše úpravy zůstaly neuložené v okně.\r\n\r\n"
                       "Načíst položky znovu (Vaše úpravy se ztratí)?"),
        QStringLiteral("Položku mezitím změnil jiný uživatel, proto nebyla smazána.\r\n\r\nNačíst položku znovu?"),
        QStringLiteral("Položku mezitím smazal jiný uživatel."),
        {}};
    items.OnKonfliktVerze = [konflikt](TADODataSetPK1 &ds, const EKonfliktVerze &e, bool mazani) {
        konflikt.Ohlasit(ds, e, mazani);
    };
    // The invoice was sent elsewhere: read it again, so that it shows as sent; the typing stays.
    items.OnOdeslanaFaktura = [this](TADODataSetPK1 &) {
        TADODataSetPK1 *f = m_dm.qrDfpFaktury;
        if (f->Active() && !f->IsEmpty() && f->GetState() == TDataSet::State::Browse)
            f->Resync();
        PravidlaFaktur::Odmitnout(kOdeslana);
    };
}

void PravidlaPolozek::qrDfpFakturyUcetniPolozkyNewRecord(TDataSet &ds)
{
    const int osc = m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0;
    ds.FieldByName(S("FakturaGuid"))->SetValue(m_dm.qrDfpFaktury->FieldByName(S("FakturaGuid"))->Value());
    ds.FieldByName(S("FakturaUcetniPolozkaGuid"))->SetAsString(m_dm.GetNewId());
    ds.FieldByName(S("VytvorilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("Castka"))->SetAsCurrency(m_faktury.RozdilUcetni());
    ds.FieldByName(S("StrediskoKod"))->SetValue(m_dm.qrDfpFaktury->FieldByName(S("StrediskoCislo"))->Value());
}

void PravidlaPolozek::qrDfpFakturyRozpoctovePolozkyNewRecord(TDataSet &ds)
{
    const int osc = m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0;
    ds.FieldByName(S("FakturaGuid"))->SetValue(m_dm.qrDfpFaktury->FieldByName(S("FakturaGuid"))->Value());
    ds.FieldByName(S("FakturaRozpoctovaPolozkaGuid"))->SetAsString(m_dm.GetNewId());
    ds.FieldByName(S("VytvorilOSC"))->SetAsInteger(osc);
    ds.FieldByName(S("ZmenilOSC"))->SetAsInteger(osc);
    const int jednotka = m_dm.qrDfpFaktury->FieldByName(S("StrediskoCislo"))->AsInteger() / 1000;
    if (m_dm.qrCfpRozpoctoveJednotky->Active()
        && m_dm.qrCfpRozpoctoveJednotky->Lookup(S("RozpoctovaJednotkaKod"), {jednotka}, S("RozpoctovaJednotkaKod")).isValid())
        ds.FieldByName(S("RozpoctovaJednotkaKod"))->SetAsInteger(jednotka);
    ds.FieldByName(S("Castka"))->SetAsCurrency(m_faktury.RozdilRozpoctovy());
    m_dm.MainWindow().PrevzitUcetniPolozku();
}

void PravidlaPolozek::PolozkyBeforePost(TDataSet &ds, MainWindowLink::Grid grid)
{
    struct Povinna
    {
        const char *field;
        const char *column;
        const char *message;
    };
    static const Povinna ucetni[] = {
        {"Castka", "Castka", "Částka není vyplněna."},
        {"StrediskoKod", "StediskoKodLookup", "Středisko není vyplněno."},
        {"UcetKod", "UcetKodLookup", "Účet není vyplněn."},
        {"TypCinnostiKod", "TypCinnostiKodLookup", "Typ činnosti není vyplněn."},
        {"ZdrojFinancovaniKod", "ZdrojFinancovaniKodLookup", "Zdroj financování není vyplněn."},
    };
    static const Povinna rozpoctove[] = {
        {"Castka", "Castka", "Částka není vyplněna."},
        {"RozpoctovaJednotkaKod", "RozpoctovaJednotkaKodLookup", "Rozpočtová jednotka není vyplněna."},
        {"ParagrafKod", "ParagrafKodLookup", "Paragraf není vyplněn."},
        {"RozpoctovaPolozkaKod", "RozpoctovaPolozkaKodLookup", "Rozpočtová položka není vyplněna."},
        {"CisloJednaciZPRK", "CisloJednaciZPRK", "Číslo jednací ZKŘP není vyplněno."},
    };
    const bool isUcetni = grid == MainWindowLink::Grid::dbGridUcetniPolozky;
    const Povinna *begin = isUcetni ? std::begin(ucetni) : std::begin(rozpoctove);
    const Povinna *end = isUcetni ? std::end(ucetni) : std::end(rozpoctove);
    for (const Povinna *p = begin; p != end; ++p) {
        if (!ds.FieldByName(QLatin1String(p->field))->IsNull())
            continue;
        m_dm.MainWindow().SelectGridColumn(grid, QLatin1String(p->column));
        PravidlaFaktur::Odmitnout(QString::fromUtf8(p->message));
    }
}

void PravidlaPolozek::PolozkyAfterChange(TADODataSetPK1 &items, bool refreshItems)
{
    if (refreshItems)
        items.Refresh();
    if (m_dm.qrDfpFaktury->Active() && !m_dm.qrDfpFaktury->IsEmpty() && m_dm.qrDfpFaktury->GetState() == TDataSet::State::Browse)
        m_dm.qrDfpFaktury->Resync();
    m_dm.MainWindow().SetVisibleRozsirenePolozkyOdeslano();
}
