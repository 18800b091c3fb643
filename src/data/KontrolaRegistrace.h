#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class Tdm;

// The check of a year of the book against eSpis: for every invoice of the centre received that
// year with a document, the document's state; the result lists the invoices whose document is
// cancelled, no longer valid or not found, and the invoices without eSpis values. One invoice per
// turn of the event loop, so that the window stays responsive and can stop it. eSpis failing
// stops the check with the reason and what was checked so far. The check changes nothing in the
// book; a registration again is the clerk's command (ZaregistrovatZnovu).
class KontrolaRegistrace : public QObject
{
    Q_OBJECT
public:
    enum class Zjisteni { Zrusena, Neplatna, Nenalezena, BezRegistrace };

    struct Nalez
    {
        QString guid, evidencniCislo, cisloFaktury, dodavatel, cisloJednaci, stav;
        qint64 sid = 0;
        Zjisteni zjisteni = Zjisteni::BezRegistrace;
        bool odeslana = false;
        bool oznacena = false; // an eSpis journal mark is pending
        QVariant verze;
        QString popis() const;
    };

    KontrolaRegistrace(Tdm &dm, int rok, QObject *parent = nullptr);

    int Rok() const { return m_rok; }
    // Reads the year's invoices and starts; false (with Chyba()) when eSpis is not there.
    bool Spustit();
    // Stops after the invoice being asked about now.
    void Zastavit();
    bool Bezi() const { return m_bezi; }
    bool Zastaveno() const { return m_zastaveno; }
    int Celkem() const { return int(m_faktury.size()); }
    int Hotovo() const { return m_hotovo; }
    const QList<Nalez> &Nalezy() const { return m_nalezy; }
    // Why the check stopped before the end (eSpis failing); empty otherwise.
    QString Chyba() const { return m_chyba; }

    // Whether the rules let the clerk register that invoice again: full rights, eSpis logged in,
    // not sent, no pending journal mark, not already settled.
    bool LzeZaregistrovat(const Nalez &n) const;
    // Marks the invoice "registration pending" and lets the recovery register it (or take over a
    // live document of the invoice that eSpis holds); the recovery tells the clerk the outcome.
    // False when the invoice changed since the check (it is then left as it is).
    bool ZaregistrovatZnovu(int index);

signals:
    void postup(int hotovo, int celkem);
    void skonceno();

private:
    void Krok();
    void Skoncit();

    Tdm &m_dm;
    int m_rok;
    QList<Nalez> m_faktury; // the year's invoices, in number order
    QList<Nalez> m_nalezy;
    int m_hotovo = 0;
    bool m_bezi = false;
    bool m_zastaveno = false;
    QString m_chyba;
};
