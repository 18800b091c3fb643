/*
 * Takes invoices from the candidate list to a printed cover sheet and then to the stored send
 * date. OtevriKandidaty fills the list to choose from, SestavTiskovouSadu opens the chosen rows
 * and puts the send date into them as cached edits, Tiskni or TiskniDoPdf lays them out through
 * Priprav, and Oznac applies the edits. GetValue, Pole and Oznacovane work on the current row of
 * qrPruvodniListFakturyTisk, so the routines that walk that dataset put it back on its first row.
 * Signatory texts are kept in QSettings per workplace, and PripravKopii uses the same layout for a
 * single invoice.
 */
#include "print/PruvodniList.h"

#include "app/Exception.h"
#include "data/ESpisZurnal.h"
#include "data/MainWindowLink.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "data/backend/EDatabaseError.h"
#include "data/condition/Condition.h"
#include "print/AttachmentText.h"
#include "print/ReportPrinting.h"
#include "print/ReportRenderer.h"
#include "print/ReportTemplates.h"

#include <QSettings>

namespace {

// A column the dataset does not have reads as an empty string, so a mistyped name shows up as a
// blank in the print and not as an error.
QString text(const TDataSet *ds, const char *field)
{
    const TField *f = ds->FindField(QLatin1String(field));
    return f ? f->AsString() : QString();
}

// Backslashes are doubled first; in the other order the backslash put before a semicolon would be
// doubled as well. "A;1\2" becomes "A\;1\\2".
QString qrValue(QString v)
{
    return v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char(';'), QLatin1String("\\;"));
}

// QSettings can be neither copied nor moved. Returning it works because the unnamed object is
// built directly in the caller, so a named local would not compile here.
QSettings uzivatelskeNastaveni()
{
    return QSettings(QStringLiteral("Korval"), QStringLiteral("Ledvora"));
}

} // namespace

PruvodniList::PruvodniList(Tdm &dm) : m_dm(dm), m_tiskarna(&PrintReport) {}

PruvodniList::~PruvodniList()
{
    CloseAll();
}

// The datasets are reached through m_dm, which this object only refers to, so nothing else here
// closes them when it goes. m_dm has to outlive this object for the same reason.
void PruvodniList::CloseAll()
{
    m_dm.qrPruvodniListFaktury->Close();
    m_dm.qrPruvodniListFakturyCekajici->Close();
    ZahodTiskovouSadu();
}

QString PruvodniList::RegSekce() const
{
    // With StrediskoCislo 12 this gives "Konfigurace\12"; the callers add "/" and the name from
    // NazevHodnoty. The number comes from the current row of qrCAdresyUP, so another workplace
    // there means another set of texts.
    return QStringLiteral("%1\\%2").arg(QStringLiteral("Konfigurace")).arg(m_dm.qrCAdresyUP->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger());
}

// These names are the keys of values already stored for users. After a rename UlozenyText no
// longer finds the old value and falls back to the default.
QString PruvodniList::NazevHodnoty(Text t)
{
    switch (t) {
    case Text::VecnouJmeno: return QStringLiteral("VECNOU_A_OBSAHOVOU_JMENO");
    case Text::VecnouFunkce: return QStringLiteral("VECNOU_A_OBSAHOVOU_FUNKCE");
    case Text::PrikazceJmeno: return QStringLiteral("PRIKAZCE_JMENO");
    case Text::PrikazceFunkce: return QStringLiteral("PRIKAZCE_FUNKCE");
    case Text::PrikazceStredisko: return QStringLiteral("PRIKAZCE_STREDISKO_NAZEV");
    }
    return {};
}

QString PruvodniList::VychoziText(Text t) const
{
    // JeKraj equal to 0 means a branch; it decides both whose head signs and which name is
    // printed: the branch's own, or Pro and NazevUPven of the region's row.
    const TDataSet *pracoviste = m_dm.qrCAdresyUP;
    const bool pobocka = pracoviste->FieldByName(QStringLiteral("JeKraj"))->AsInteger() == 0;
    const TDataSet *vedouci = pobocka ? m_dm.qrVedouciPobocky : m_dm.qrVedouciKraje;
    switch (t) {
    case Text::VecnouJmeno:
    case Text::VecnouFunkce: return {};
    case Text::PrikazceJmeno: return text(vedouci, "PlneJmeno");
    case Text::PrikazceFunkce: return text(vedouci, "Funkce");
    case Text::PrikazceStredisko:
        if (pobocka)
            return text(pracoviste, "NazevUPven");
        return QStringLiteral("%1 %2").arg(text(m_dm.qrCAdresyUPKraj, "Pro"), text(m_dm.qrCAdresyUPKraj, "NazevUPven"));
    }
    return {};
}

QString PruvodniList::UlozenyText(Text t) const
{
    // The default is used just when the key is missing. A text the user saved as empty is a valid
    // value and stays empty.
    const QVariant v = uzivatelskeNastaveni().value(RegSekce() + QLatin1Char('/') + NazevHodnoty(t));
    return v.isValid() ? v.toString() : VychoziText(t);
}

void PruvodniList::UlozText(Text t, const QString &value)
{
    uzivatelskeNastaveni().setValue(RegSekce() + QLatin1Char('/') + NazevHodnoty(t), value);
}

QString PruvodniList::ObnovText(Text t)
{
    // The key is removed instead of being overwritten with the default, so the text goes on
    // following the workplace's current head.
    uzivatelskeNastaveni().remove(RegSekce() + QLatin1Char('/') + NazevHodnoty(t));
    return VychoziText(t);
}

void PruvodniList::OtevriKandidaty(const QDate &od)
{
    const int stredisko = m_dm.qrCAdresyUP->FieldByName(QStringLiteral("StrediskoCislo"))->AsInteger();
    // Both queries take the same workplace and date, the date as midnight at the start of `od`. A
    // query left open by an earlier call is closed first, so that Open runs it with the new
    // values.
    const auto otevri = [&](TSqlDataSet *q) {
        q->Close();
        q->SetParameter(QStringLiteral("StrediskoCislo"), stredisko);
        q->SetParameter(QStringLiteral("DatumPrijeti"), QDateTime(od, QTime(0, 0)));
        q->Open();
    };
    // Emptied before the query runs, so a failed Open does not leave the numbers of an earlier
    // call in Cekajici().
    m_cekajici.clear();
    TSqlDataSet *cekajici = m_dm.qrPruvodniListFakturyCekajici;
    otevri(cekajici);
    for (cekajici->First(); !cekajici->Eof(); cekajici->Next())
        m_cekajici << text(cekajici, "EvidencniCisloFaktury");
    cekajici->Close();
    otevri(m_dm.qrPruvodniListFaktury);
}

void PruvodniList::SestavTiskovouSadu(const QStringList &guids, const QDate &datumOdeslani)
{
    // An earlier set goes first, with its cached dates and counters; otherwise m_odeslane and
    // m_oznacovane would mix two sets.
    ZahodTiskovouSadu();
    TSqlDataSet *q = m_dm.qrPruvodniListFakturyTisk;
    QVariantList keys;
    keys.reserve(guids.size());
    for (const QString &g : guids)
        keys.append(g);
    q->SetBaseCondition(Condition::in(QStringLiteral("FakturaGuid"), ColumnType::String, keys));
    q->SetOrder({{QStringLiteral("StrediskoCislo")}, {QStringLiteral("Cislo")}});
    q->DisableControls();
    // Re-enables the controls also when Open or Post throws.
    struct Enable
    {
        TDataSet *q;
        ~Enable() { q->EnableControls(); }
    } enable{q};
    q->Open();
    TField *datum = q->FieldByName(QStringLiteral("DatumOdeslani"));
    for (q->First(); !q->Eof(); q->Next()) {
        // An invoice that already has a date is noted here because after this loop a date no
        // longer tells sent from unsent; KopieText and Oznacovane rely on the note. Of three
        // invoices with one sent before, m_odeslane holds one key and m_oznacovane ends at 2.
        if (!datum->IsNull()) {
            m_odeslane.insert(q->FieldByName(QStringLiteral("FakturaGuid"))->AsString());
            continue;
        }
        q->Edit();
        datum->SetAsDateTime(QDateTime(datumOdeslani, QTime(0, 0)));
        q->Post();
        ++m_oznacovane;
    }
    q->First();
    m_dm.qrPruvodniListFakturyTiskUcetniPolozky->Open();
    m_dm.qrPruvodniListFakturyTiskRozpoctovePolozky->Open();
}

// The item datasets are closed before the invoices they belong to. The list of printed numbers is
// emptied too, so a caller that needs Vytistene() has to read it before this runs. The sign-offs
// in m_podpisy stay.
void PruvodniList::ZahodTiskovouSadu()
{
    m_dm.qrPruvodniListFakturyTiskUcetniPolozky->Close();
    m_dm.qrPruvodniListFakturyTiskRozpoctovePolozky->Close();
    m_dm.qrPruvodniListFakturyTisk->Close();
    m_dm.qrPruvodniListFakturyTisk->CancelUpdates();
    m_odeslane.clear();
    m_oznacovane = 0;
    m_vytistene.clear();
}

bool PruvodniList::MaTiskovouSadu() const
{
    // An open set counts even if its keys matched no row.
    return m_dm.qrPruvodniListFakturyTisk->Active();
}

int PruvodniList::PocetOznacovanych() const
{
    return m_oznacovane;
}

QString PruvodniList::Pole(const char *name) const
{
    return text(m_dm.qrPruvodniListFakturyTisk, name);
}

// "Alfa", "Dlouhá 5", "11000" and "Praha" give "Alfa, Dlouhá 5, 11000 Praha"; with no street it is
// "Alfa, 11000 Praha".
QString PruvodniList::DodavatelText(const QString &nazev, const QString &ulice, const QString &psc, const QString &mesto)
{
    QString s = nazev;
    if (!ulice.isEmpty())
        s += QStringLiteral(", ") + ulice;
    if (!psc.isEmpty())
        s += QStringLiteral(", ") + psc;
    if (!mesto.isEmpty())
        s += QLatin1Char(' ') + mesto;
    return s;
}

// Both values go into one arg call, which fills the placeholders in a single pass, so a "%2"
// inside the number is not replaced. Number "12;3" and UID "X\1" give "PLF1;EC=12\;3;UID=X\\1".
QString PruvodniList::QrKodText(const QString &evidencniCislo, const QString &dokumentUid)
{
    return QStringLiteral("PLF1;EC=%1;UID=%2").arg(qrValue(evidencniCislo), qrValue(dokumentUid));
}

QString PruvodniList::DorucovaciAdresa() const
{
    const TDataSet *p = m_dm.qrCAdresyUP, *k = m_dm.qrCAdresyUPKraj;
    QString s = QStringLiteral("%1, %2 %3 %4, ")
                    .arg(m_dm.NazevOrganizace, text(k, "Utvar"), text(k, "Pro"), text(k, "NazevUPven"));
    // The region's part is there for both kinds of workplace; a branch adds its own Utvar and name
    // before the street.
    if (p->FieldByName(QStringLiteral("JeKraj"))->AsInteger() == 0)
        s += QStringLiteral("%1 %2, ").arg(text(p, "Utvar"), text(p, "NazevUPven"));
    s += QStringLiteral("%1, %2 %3 ")
             .arg(text(p, "Ulice"))
             .arg(p->FieldByName(QStringLiteral("PSC"))->AsInteger())
             .arg(text(p, "Mesto"));
    return s;
}

bool PruvodniList::GetValue(const QString &name, QString *value)
{
    const TDataSet *f = m_dm.qrPruvodniListFakturyTisk;
    if (name == QLatin1String("Telefon")) {
        *value = QStringLiteral("Telefon");
    } else if (name == QLatin1String("PrilohyText")) {
        *value = AttachmentText(f->FieldByName(QStringLiteral("Prilohy"))->AsInteger());
    } else if (name == QLatin1String("DodavatelText")) {
        *value = DodavatelText(Pole("Dodavatel"), Pole("UliceDodavatele"), Pole("PscDodavatele"), Pole("MestoDodavatele"));
    } else if (name == QLatin1String("Schvalil")) {
        *value = QStringLiteral("Schválil");
    } else if (name == QLatin1String("Souhlasil")) {
        *value = QStringLiteral("Souhlasil");
    } else if (name == QLatin1String("DorucovaciAdresa")) {
        *value = DorucovaciAdresa();
    } else if (name == QLatin1String("FakturaObsahujePozastavkuText")) {
        *value = f->FieldByName(QStringLiteral("FakturaObsahujePozastavku"))->AsBoolean() ? QStringLiteral("Ano")
                                                                                          : QStringLiteral("Ne");
    } else if (name == QLatin1String("EvidencniCisloFakturyText")) {
        // The number and UID are remembered for EvidencniCisloText and DokumentUIDText. In a
        // template that starts a page per invoice, Layout has already moved to the next row when
        // it lays out the footer of the page before; reading the fields there would give the next
        // invoice's number, while the remembered ones still belong to the finished sheet. They
        // change only when EvidencniCisloFakturyText is evaluated, so it has to come before the
        // other two on a sheet.
        FEvidencniCislo = Pole("EvidencniCisloFaktury");
        FDokumentUID = Pole("DokumentUID");
        *value = FEvidencniCislo;
    } else if (name == QLatin1String("EvidencniCisloText")) {
        *value = FEvidencniCislo;
    } else if (name == QLatin1String("DokumentUIDText")) {
        *value = FDokumentUID;
    } else if (name == QLatin1String("CisloVerejneZakazkyText")) {
        *value = Pole("CisloVerejneZakazky");
        // Without a number of its own the invoice shows the contract's fields, empty ones left
        // out: "12", "" and "VZ5" give "12, VZ5".
        if (value->isEmpty()) {
            QStringList parts;
            for (const char *n : {"CZakazkyFakturyCislo", "CZakazkyFakturyTypProVykazy", "SystemoveCisloVZ"})
                if (const QString s = Pole(n); !s.isEmpty())
                    parts << s;
            *value = parts.join(QStringLiteral(", "));
        }
    } else if (name == QLatin1String("VecnouAObsahovouDatum")) {
        *value = m_podpisy.VecnouDatum;
    } else if (name == QLatin1String("VecnouAObsahovouText")) {
        *value = m_podpisy.VecnouJmeno;
        // The space goes in only after a name, so a function without a name does not start with a
        // blank.
        if (!value->isEmpty())
            *value += QLatin1Char(' ');
        *value += m_podpisy.VecnouFunkce;
    } else if (name == QLatin1String("PrikazceOperaceDatum")) {
        *value = m_podpisy.PrikazceDatum;
    } else if (name == QLatin1String("PrikazceOperaceText")) {
        *value = m_podpisy.PrikazceJmeno;
        for (const QString &part : {m_podpisy.PrikazceFunkce, m_podpisy.PrikazceStredisko}) {
            if (!value->isEmpty())
                *value += QLatin1Char(' ');
            *value += part;
        }
    } else if (name == QLatin1String("QrKodText")) {
        *value = QrKodText(Pole("EvidencniCisloFaktury"), Pole("DokumentUID"));
    } else if (name == QLatin1String("KopieText")) {
        *value = m_odeslane.contains(Pole("FakturaGuid")) ? QStringLiteral("KOPIE") : QString();
    } else {
        // False sends Layout on to the variables set on the report; if the name is not there
        // either, it stops with EReportTemplate.
        return false;
    }
    return true;
}

ReportDocument PruvodniList::Priprav(ProgressWindow *progress)
{
    if (!m_sablona)
        m_sablona = ReportTemplates::load(m_dm, ReportTemplates::kPruvodniList);
    TSqlDataSet *q = m_dm.qrPruvodniListFakturyTisk;
    Report r;
    r.setTemplate(*m_sablona);
    r.setGetValue([this](const QString &name, QString *value) { return GetValue(name, value); });
    r.bindDataSet(QStringLiteral("PruvodniList"), q);
    r.bindDataSet(QStringLiteral("UcetniPolozky"), m_dm.qrPruvodniListFakturyTiskUcetniPolozky);
    r.bindDataSet(QStringLiteral("RozpoctovePolozky"), m_dm.qrPruvodniListFakturyTiskRozpoctovePolozky);
    // Numbers remembered from an earlier layout must not show up before the first sheet sets its
    // own.
    FEvidencniCislo.clear();
    FDokumentUID.clear();
    q->DisableControls();
    struct Restore
    {
        TDataSet *q;
        ~Restore()
        {
            // Back on the first row before the controls wake up, so that they do not show where
            // the layout stopped. This also runs after an error or a cancel.
            q->First();
            q->EnableControls();
        }
    } restore{q};
    return r.prepare(progress);
}

void PruvodniList::Vytiskni(const std::function<void(const ReportDocument &)> &vystup, ProgressWindow *progress)
{
    // Emptied first and filled last: an exception from the layout or from `vystup` skips
    // everything after it, so the signatories are not remembered either and Vytisteno() stays
    // false.
    m_vytistene.clear();
    vystup(Priprav(progress));
    ZapamatujPodpisy();
    TSqlDataSet *q = m_dm.qrPruvodniListFakturyTisk;
    for (q->First(); !q->Eof(); q->Next())
        m_vytistene << Pole("EvidencniCisloFaktury");
    q->First();
}

void PruvodniList::Tiskni(const QString &printer, int copies, ProgressWindow *progress)
{
    // The number of copies is held between 1 and 9999, so 0 prints one copy.
    Vytiskni([&](const ReportDocument &doc) { m_tiskarna(doc, printer, qBound(1, copies, 9999), progress); }, progress);
}

void PruvodniList::TiskniDoPdf(const QString &path, ProgressWindow *progress)
{
    Vytiskni([&](const ReportDocument &doc) { ReportRenderer::writePdf(doc, path); }, progress);
}

QStringList PruvodniList::Oznacovane(const char *pole)
{
    // Moves the print set's cursor and leaves it on the first row, so it cannot be called from
    // inside another walk over the set.
    TSqlDataSet *q = m_dm.qrPruvodniListFakturyTisk;
    QStringList hodnoty;
    for (q->First(); !q->Eof(); q->Next())
        if (!m_odeslane.contains(Pole("FakturaGuid")))
            hodnoty << Pole(pole);
    q->First();
    return hodnoty;
}

void PruvodniList::Oznac()
{
    TSqlDataSet *q = m_dm.qrPruvodniListFakturyTisk;
    if (!q->Active())
        return;
    // The keys are taken before the update, as both the search for a pending invoice and the
    // refresh at the end need them.
    const QStringList oznacovane = Oznacovane("FakturaGuid");
    try {
        q->ApplyUpdates();
    } catch (const EAbort &) {
        // Stands before the general handler so that a cancel passes on as it is and does not turn
        // into the message below.
        throw;
    } catch (const Exception &e) {
        QString duvod = e.Message();
        const auto *odmitnuti = dynamic_cast<const EDatabaseError *>(&e);
        // The refusal is recognised by its text, so the server's wording has to contain what
        // ZpravaOdeslaniCekajici returns.
        if (odmitnuti && odmitnuti->EngineText().contains(ESpisZurnal::ZpravaOdeslaniCekajici())) {
            // Pending in eSpis since the list was read: name it, the server's text says no more.
            const QVariantMap cekajici =
                m_dm.FirstRecord(QStringLiteral("DfpFaktury"), {QStringLiteral("EvidencniCisloFaktury")},
                                 Condition::all(Condition::in(QStringLiteral("FakturaGuid"), ColumnType::String,
                                                              QVariantList(oznacovane.begin(), oznacovane.end())),
                                                Condition::in(QStringLiteral("ESpisOperace"), ColumnType::String,
                                                              {ESpisZurnal::Zalozeni, ESpisZurnal::Zruseni})),
                                 {QStringLiteral("Cislo")});
            // One invoice is named, the first by Cislo, even if several are pending. If the
            // pending work ended before this query ran, there is no number and the general message
            // is used.
            const QString cislo = cekajici.value(QStringLiteral("EvidencniCisloFaktury")).toString();
            duvod = cislo.isEmpty()
                ? ESpisZurnal::ZpravaOdeslaniCekajici()
                : QStringLiteral("Faktura %1 mezitím začala čekat na dokončení práce s eSpisem (založení nebo "
                                 "zrušení písemnosti), proto ji nelze označit jako odeslanou. Průvodce ji nabídne, "
                                 "až se práce s eSpisem dokončí.")
                      .arg(cislo);
        }
        throw Exception(
            QStringLiteral("Průvodní listy faktur %1 byly vytištěny, ale datum odeslání se nepodařilo zapsat."
                           "\r\n\r\nŽádná z těchto faktur proto není označena jako odeslaná a průvodce "
                           "ji příště nabídne znovu.\r\n\r\n%2")
                .arg(Oznacovane("EvidencniCisloFaktury").join(QStringLiteral(", ")), duvod));
    }
    // The set stays open and m_odeslane is left alone, so the invoices marked here print as copies
    // only once a set is assembled again.
    m_oznacovane = 0;
    m_dm.Faktury().ObnovitFaktury(oznacovane);
    m_dm.MainWindow().SetVisibleRozsirenePolozkyOdeslano();
}

ReportDocument PruvodniList::PripravKopii(const QString &fakturaGuid, ProgressWindow *progress)
{
    // Replaces any print set in progress, and m_podpisy is overwritten below. The current date
    // would fill only an empty send date; an invoice already sent keeps its own, which is then
    // printed beside both signatures.
    SestavTiskovouSadu({fakturaGuid}, QDate::currentDate());
    struct Zahod
    {
        PruvodniList *p;
        // Runs after the returned document is built; its items hold finished texts, so the set can
        // be closed.
        ~Zahod() { p->ZahodTiskovouSadu(); }
    } zahod{this};
    // The sign-offs as the wizard prints them: dated on the day the invoice was sent, signed by
    // the names it remembered when printing.
    const QString datum = m_dm.qrPruvodniListFakturyTisk->FieldByName(QStringLiteral("DatumOdeslani"))->DisplayText();
    // The values follow the order of the members in PodpisyPruvodnihoListu. They are all strings,
    // so a change of that order would compile and print them in the wrong places.
    m_podpisy = {datum, UlozenyText(Text::VecnouJmeno), UlozenyText(Text::VecnouFunkce), datum,
                 UlozenyText(Text::PrikazceJmeno), UlozenyText(Text::PrikazceFunkce), UlozenyText(Text::PrikazceStredisko)};
    return Priprav(progress);
}

void PruvodniList::ZapamatujPodpisy()
{
    const std::pair<Text, const QString *> texty[] = {
        {Text::VecnouJmeno, &m_podpisy.VecnouJmeno},       {Text::VecnouFunkce, &m_podpisy.VecnouFunkce},
        {Text::PrikazceJmeno, &m_podpisy.PrikazceJmeno},   {Text::PrikazceFunkce, &m_podpisy.PrikazceFunkce},
        {Text::PrikazceStredisko, &m_podpisy.PrikazceStredisko},
    };
    QSettings nastaveni = uzivatelskeNastaveni();
    for (const auto &[t, hodnota] : texty) {
        const QString klic = RegSekce() + QLatin1Char('/') + NazevHodnoty(t);
        // A default not chosen by the clerk stays a default, so a new head of the branch shows up.
        if (nastaveni.contains(klic) || *hodnota != VychoziText(t))
            nastaveni.setValue(klic, *hodnota);
    }
}
