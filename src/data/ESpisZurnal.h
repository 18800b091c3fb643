#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class QSqlQuery;

// The eSpis journal of the invoices in the book: an invoice whose change in eSpis has two steps
// (the document, then the book) carries a mark from before the request until the book has
// caught up. Registration: the mark comes with the insert and goes with the write-back of the
// document's numbers, in the same UPDATE. Deletion: the mark is committed before the document is
// cancelled and goes with the invoice. While the mark is set the book refuses the invoice's send date.
class ESpisZurnal
{
public:
    static inline const QString Zalozeni = QStringLiteral("Z");
    static inline const QString Zruseni = QStringLiteral("R");
    static inline const QString Operace = QStringLiteral("ESpisOperace");
    static inline const QString Cas = QStringLiteral("ESpisOperaceCas");
    static inline const QString Server = QStringLiteral("ESpisOperaceServer");

    explicit ESpisZurnal(QSqlDatabase db) : m_db(std::move(db)) {}

    // The server's refusal of a send date while the invoice has a mark.
    static QString ZpravaOdeslaniCekajici()
    {
        return QStringLiteral("Fakturu nelze označit jako odeslanou, protože čeká na dokončení práce s eSpisem "
                              "(založení nebo zrušení písemnosti).");
    }

    // A pending invoice: every column of its row.
    struct Cekajici
    {
        QVariantMap radek;
        QString guid() const { return radek.value(QStringLiteral("FakturaGuid")).toString(); }
        QString operace() const { return radek.value(Operace).toString(); }
    };

    // Marks the invoice "cancellation pending" (committed when no transaction is open). With a
    // version the row must still have it; otherwise the row changed meanwhile and false is returned.
    bool OznacitZruseni(const QString &guid, const QString &server, int osc, const QVariant &verze = {});
    // Marks an invoice without a live document "registration pending" again, so that the
    // recovery registers it; only when the row still has that version and no mark.
    bool OznacitZalozeni(const QString &guid, const QString &server, int osc, const QVariant &verze);
    // Clears a mark of that kind; whether the row had it.
    bool ZrusitOznaceni(const QString &guid, const QString &operace);
    // The invoices of the centre with a mark.
    QList<Cekajici> CekajiciFaktury(int stredisko);
    // Writes the document's numbers into an invoice pending registration and clears the mark;
    // false when the invoice is no longer pending.
    bool ZapsatCisla(const QString &guid, qint64 sid, const QString &cisloJednaci, const QString &uid, int osc);
    // Deletes an invoice pending cancellation; false when it is not (any more).
    bool SmazatFakturu(const QString &guid);

private:
    bool Oznacit(const QString &operace, const QString &guid, const QString &server, int osc, const QVariant &verze,
                 bool bezZnacky);
    int Provest(const QString &sql, const QVariantList &values);
    // Throws the failure of the statement as EDatabaseError with a Czech message.
    [[noreturn]] void Selhani(const QSqlQuery &q) const;

    QSqlDatabase m_db;
};
