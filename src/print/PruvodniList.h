#pragma once

#include "print/Report.h"
#include "print/ReportDocument.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ProgressWindow;
class Tdm;

// What the wizard collects for the two sign-offs of the cover sheet.
struct PodpisyPruvodnihoListu
{
    QString VecnouDatum, VecnouJmeno, VecnouFunkce;
    QString PrikazceDatum, PrikazceJmeno, PrikazceFunkce, PrikazceStredisko;
};

// The cover sheets of the chosen cost centre's complete, unsent invoices: the candidate list
// (qrPruvodniListFaktury), the print set (qrPruvodniListFakturyTisk with the send dates cached),
// the report of template 1 with its variables, the printout and the marking of the printed
// invoices as sent in one transaction. The windows drive it; nothing here shows a window.
class PruvodniList
{
public:
    // Prints a prepared report on the named printer with that many copies, its pages shown on the
    // progress window (PrintReport).
    using Tiskarna =
        std::function<void(const ReportDocument &doc, const QString &printer, int copies, ProgressWindow *progress)>;

    explicit PruvodniList(Tdm &dm);
    // Closes the candidates, the print set and its item datasets; cached dates are dropped.
    ~PruvodniList();
    PruvodniList(const PruvodniList &) = delete;
    PruvodniList &operator=(const PruvodniList &) = delete;

    // Saved signatory texts, under "Konfigurace\<StrediskoCislo>" of the user's preferences.
    enum class Text { VecnouJmeno, VecnouFunkce, PrikazceJmeno, PrikazceFunkce, PrikazceStredisko };
    QString RegSekce() const;
    static QString NazevHodnoty(Text text); // "VECNOU_A_OBSAHOVOU_JMENO", …
    // The default of a text: empty for the approving person; the head of the branch (branch
    // workplace) or of the region (regional office) for the authorising person.
    QString VychoziText(Text text) const;
    QString UlozenyText(Text text) const; // the stored value, else the default
    void UlozText(Text text, const QString &value);
    // Deletes the stored value and gives the default.
    QString ObnovText(Text text);

    // Reopens the candidates of the workplace received on or after `od`. An invoice whose change in
    // eSpis is pending (registration or cancellation) is not a candidate; those left out for that
    // reason are in Cekajici().
    void OtevriKandidaty(const QDate &od);
    // Registration numbers of the invoices the last OtevriKandidaty left out for eSpis, in order.
    const QStringList &Cekajici() const { return m_cekajici; }

    // The print set: the invoices with these keys (one IN list per 1,000 keys), ordered by cost
    // centre and serial number; each invoice not sent yet gets `datumOdeslani` in the cache, an
    // invoice already sent keeps its date and prints as "KOPIE".
    void SestavTiskovouSadu(const QStringList &guids, const QDate &datumOdeslani);
    // Drops the cached send dates and closes the print set.
    void ZahodTiskovouSadu();
    bool MaTiskovouSadu() const;
    // Invoices of the print set that the marking will date.
    int PocetOznacovanych() const;

    void SetPodpisy(const PodpisyPruvodnihoListu &podpisy) { m_podpisy = podpisy; }
    // The report's variables for the current row of the print set (frPruvodniListGetValue).
    bool GetValue(const QString &name, QString *value);
    QString DorucovaciAdresa() const;
    static QString DodavatelText(const QString &nazev, const QString &ulice, const QString &psc, const QString &mesto);
    // The text of the QR code: "PLF1;EC=<EvidencniCisloFaktury>;UID=<DokumentUID>", with "\" and
    // ";" inside a value written "\\" and "\;".
    static QString QrKodText(const QString &evidencniCislo, const QString &dokumentUid);

    // Lays the print set out with template 1 (loaded on first use). EAbort when cancelled.
    ReportDocument Priprav(ProgressWindow *progress = nullptr);
    // Prepares and prints; afterwards Vytistene() lists the registration numbers printed and the
    // signatory texts printed are remembered for the next time (a default left as it was stays a
    // default). A failure or a cancel leaves the list empty.
    void Tiskni(const QString &printer, int copies, ProgressWindow *progress = nullptr);
    // The same into a PDF file (written whole or not at all): printed once the file is written whole.
    void TiskniDoPdf(const QString &path, ProgressWindow *progress = nullptr);
    bool Vytisteno() const { return !m_vytistene.isEmpty(); }
    const QStringList &Vytistene() const { return m_vytistene; }
    void SetTiskarna(Tiskarna tiskarna) { m_tiskarna = std::move(tiskarna); }

    // Writes the cached send dates in one transaction: all of them or none. A failure throws
    // Exception naming the printed invoices and saying that none of them was marked; the cache
    // stays as it was. The server refuses the date of an invoice whose change in eSpis became
    // pending meanwhile, and the message names it. Afterwards the marked invoices are read again
    // into the invoice list (their send date and version) and the main window recoloured.
    void Oznac();

    // The printed cover sheet of one invoice already sent, marked "KOPIE": the remembered
    // signatories with both approval dates on the invoice's send date; nothing is written.
    ReportDocument PripravKopii(const QString &fakturaGuid, ProgressWindow *progress = nullptr);

private:
    QString Pole(const char *name) const;
    void CloseAll();
    void ZapamatujPodpisy();
    // Prepares the report, hands it to `vystup` and then lists the invoices printed.
    void Vytiskni(const std::function<void(const ReportDocument &)> &vystup, ProgressWindow *progress);
    // A field of each invoice of the print set that the marking dates.
    QStringList Oznacovane(const char *pole);

    Tdm &m_dm;
    PodpisyPruvodnihoListu m_podpisy;
    std::optional<ReportTemplate> m_sablona;
    QString FEvidencniCislo, FDokumentUID;
    QSet<QString> m_odeslane; // print-set invoices sent before: their sheets are copies
    int m_oznacovane = 0;
    QStringList m_vytistene;
    QStringList m_cekajici;
    Tiskarna m_tiskarna;
};
