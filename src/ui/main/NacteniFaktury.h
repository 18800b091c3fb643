#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class TFMain;
class Tdm;

// New invoices from files: an ISDOC, ISDOC.PDF or ISDOCX (the command "Načíst fakturu ze souboru…" and a
// file dropped on the main window) and a QR Platba from a picture or a PDF ("Načíst QR Platbu…").
// The file is read whole first; only a valid one starts a new invoice through the window's own
// command, so the new-invoice rules run and a refusal leaves nothing half filled. The invoice is
// left for the clerk to check and save. Also warns when the supplier's IČ or DIČ fails its check
// digit on leaving the box, and offers the supplier's name and address from the register of
// economic subjects ("Dodavatel z registru podle IČ", shown only when the site names a register).
class NacteniFaktury : public QObject
{
    Q_OBJECT
public:
    NacteniFaktury(Tdm &dm, TFMain &window);

    // Both return whether a new invoice was filled.
    bool nacistFakturu(const QString &path);
    bool nacistQrPlatbu(const QString &path);
    // Looks the invoice's IČ up in the register and, when the clerk agrees, writes the supplier.
    void dodavatelZRegistru();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename Cteni>
    bool nacist(Cteni cteni);
    void zkontrolovatIdent();

    Tdm &m_dm;
    TFMain &m_window;
    QLineEdit *m_ident = nullptr;
    QWidget *m_identBox = nullptr; // the box the line edit belongs to (or the line edit itself)
    QString m_varovanoPro;
    QString m_registrUrl; // of the site, at the window's start
    int m_registrTimeout = 10;
};
