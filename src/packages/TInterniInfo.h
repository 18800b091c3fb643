#pragma once

#include <QString>
#include <QtGlobal>

// Parameters of a database connection for the engine of the site.
struct ConnectionParameters
{
    QString Driver;       // Qt SQL driver: QSQLITE or QPSQL
    QString DatabaseName; // file of SQLite, database of PostgreSQL
    QString Host;
    int Port = -1;
    QString UserName;
    QString Password;     // never logged or shown
    QString Options;
    bool Integrated = false;
};

// Run state of the program: who the user is, the rights and the chosen cost centre.
class TInterniInfo
{
public:
    explicit TInterniInfo(bool test) : m_test(test) {}

    bool Test() const { return m_test; }

    QString Engine = QStringLiteral("sqlite"); // sqlite | postgresql
    QString Server;      // database server (host[:port]) or the SQLite file
    bool Trusted = false;
    QString Principal; // the Kerberos principal of the clerk's ticket when Trusted
    int Osc = 0;
    QString PlneJmeno;
    quint8 Opravneni = 0;
    int VybraneStredisko = 0;
    QString VybraneStrediskoNazev;
    int PocetStredisek = 0;

    // Connection to the catalogue on Server. Trusted: on PostgreSQL GSSAPI with the clerk's Kerberos
    // ticket, as the principal's account (the server maps it), no password from anywhere; else the
    // given login and password.
    ConnectionParameters GetConnectionString(const QString &catalogue, const QString &login,
                                             const QString &password) const;

private:
    bool m_test;
};

// Display names of the rights levels (at most 18 characters), indexed by Opravneni.
QString sAplikaceRealneOpravneni(quint8 opravneni);
