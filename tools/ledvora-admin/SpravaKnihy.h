#pragma once

#include "packages/TInterniInfo.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

// The administration of a book on PostgreSQL: the server's roles (the owner, the clerks' group,
// one login role per clerk), the book made and upgraded as its owner, and the clerks' rights in
// the book. Connects as the administrator given (a superuser, or a role that may create roles
// and databases and act as the owner). Failures are thrown as Exception with a Czech message.
class SpravaKnihy
{
public:
    static QString skupinaReferentu() { return QStringLiteral("ledvora_referent"); }

    SpravaKnihy(ConnectionParameters spravce, QString vlastnik);
    ~SpravaKnihy();
    SpravaKnihy(const SpravaKnihy &) = delete;
    SpravaKnihy &operator=(const SpravaKnihy &) = delete;

    // The group, the owner (without login) and the database owned by it; then the book's schema.
    void Zalozit();
    // The pending upgrade steps, run as the owner.
    void Aktualizovat();
    // Creates the clerk's login role when missing (with the password when one is given) and
    // writes the clerk's staff number, rights and centres into the book.
    void PridatReferenta(const QString &role, int osc, bool zapis, bool odesilani,
                         const QList<QPair<int, int>> &strediska, const QString &heslo);
    // Removes the clerk from the book; with smazatRoli the login role too.
    void OdebratReferenta(const QString &role, bool smazatRoli);

    // "512201,512300-512399" as ranges; empty with the reason when the text is no list of centres.
    static QList<QPair<int, int>> Strediska(const QString &text, QString *chyba);

    QSqlDatabase kniha(); // the connection to the book, as the owner

private:
    QSqlDatabase pripojit(const QString &databaze, bool jakoVlastnik);
    void provest(QSqlDatabase &db, const QString &sql, const QVariantList &hodnoty = {});
    bool existuje(QSqlDatabase &db, const QString &sql, const QVariantList &hodnoty);
    ConnectionParameters parametryVlastnika() const;

    ConnectionParameters m_spravce;
    QString m_vlastnik;
    QStringList m_spojeni;
};
