// ledvora-admin: the roles, grants and policies of an invoice book on PostgreSQL, its clerks and
// the check of an installation.
#include "KontrolaInstalace.h"
#include "SpravaKnihy.h"

#include "app/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from the standard input, not echoed when it is a terminal.
QString nacistHeslo(QTextStream &out)
{
    // The prompt and the echo switch apply only to a terminal. With piped input neither happens,
    // so a script can feed the password on standard input.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios puvodni{};
    if (terminal) {
        out << "Heslo nové role: " << Qt::flush;
        tcgetattr(STDIN_FILENO, &puvodni);
        // The change is made on a copy, so puvodni keeps the settings to put back. Only ECHO is
        // cleared; line editing stays as it was.
        termios tiche = puvodni;
        tiche.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &tiche);
    }
    QTextStream in(stdin);
    // readLine drops the line end and returns a null string at end of input, which main rejects as
    // an empty password.
    const QString heslo = in.readLine();
    if (terminal) {
        // Terminal settings outlive the process, so they must be put back before returning, or the
        // user's shell would stay without echo. The newline is printed because the user's Enter
        // was not shown either.
        tcsetattr(STDIN_FILENO, TCSANOW, &puvodni);
        out << "\n" << Qt::flush;
    }
    return heslo;
}

// Turns the command-line options into connection parameters. Throws Exception on a bad port, so it
// has to be called inside the try block of main.
ConnectionParameters spravce(const QCommandLineParser &parser, const QCommandLineOption &server,
                             const QCommandLineOption &databaze, const QCommandLineOption &uzivatel)
{
    ConnectionParameters p;
    p.Driver = QStringLiteral("QPSQL");
    const QString s = parser.value(server);
    // The last colon separates the port, because an IPv6 address has colons of its own.
    // "[::1]:5433" splits at index 5 into "[::1]" and 5433, while "[::1]" ends with a bracket and
    // so has no port.
    const int dvojtecka = s.lastIndexOf(QLatin1Char(':'));
    p.Host = dvojtecka > 0 && !s.endsWith(QLatin1Char(']')) ? s.left(dvojtecka) : s;
    // The brackets only mark off the address in the option's text; libpq expects it bare, so
    // "[::1]" becomes "::1".
    if (p.Host.startsWith(QLatin1Char('[')) && p.Host.endsWith(QLatin1Char(']')))
        p.Host = p.Host.mid(1, p.Host.size() - 2);
    // Without a port in the text, p.Port keeps the default of ConnectionParameters.
    if (dvojtecka > 0 && !s.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        p.Port = s.mid(dvojtecka + 1).toInt(&ok);
        // toInt clears ok for text such as "db:" or "db:abc"; the range test also refuses 0 and
        // 65536.
        if (!ok || p.Port < 1 || p.Port > 65535)
            throw Exception(QStringLiteral("Server „%1“ není ve tvaru počítač nebo počítač:port.").arg(s));
    }
    p.DatabaseName = parser.value(databaze);
    p.UserName = parser.value(uzivatel);
    // The administrator's password only from the environment (or libpq's own files, or Kerberos).
    p.Password = qEnvironmentVariable("PGPASSWORD");
    return p;
}

} // namespace

// Exit codes: 0 for success, 1 for an Exception or for problems found by zkontrolovat, 2 for an
// unknown command or a wrong number of arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ledvora-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Správa knihy faktur Ledvora na serveru PostgreSQL.\n\n"
        "Příkazy:\n"
        "  zalozit                založí skupinu referentů, vlastníka a databázi knihy a schéma knihy\n"
        "  aktualizovat           provede čekající kroky aktualizace knihy (jako její vlastník)\n"
        "  pridat <role>          založí nebo upraví referenta (--osc, --strediska, --zapis, --odesilani, --heslo)\n"
        "  odebrat <role>         odebere referenta z knihy (s --smazat-roli i jeho roli na serveru)\n"
        "  zkontrolovat           vypíše, kdo smí co, a ověří práva instalace (návratový kód 1 při problému)\n\n"
        "Přihlašuje se jako --uzivatel (superuživatel nebo role, která smí zakládat role a jednat za vlastníka);\n"
        "heslo bere z proměnné PGPASSWORD, ze souboru ~/.pgpass nebo z lístku Kerberos, nikdy z příkazové řádky."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("prikaz"),
                                 QStringLiteral("zalozit, aktualizovat, pridat, odebrat nebo zkontrolovat"));
    parser.addPositionalArgument(QStringLiteral("role"),
                                 QStringLiteral("přihlašovací role referenta (u pridat a odebrat)"),
                                 QStringLiteral("[role]"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Databázový server (počítač[:port])."),
                                    QStringLiteral("server"), QStringLiteral("localhost"));
    const QCommandLineOption databaze(QStringLiteral("databaze"), QStringLiteral("Databáze knihy faktur."),
                                      QStringLiteral("jmeno"), QStringLiteral("Dravek"));
    const QCommandLineOption uzivatel(QStringLiteral("uzivatel"), QStringLiteral("Přihlašovací jméno správce."),
                                      QStringLiteral("role"), QStringLiteral("postgres"));
    const QCommandLineOption vlastnik(QStringLiteral("vlastnik"), QStringLiteral("Role, která knihu vlastní."),
                                      QStringLiteral("role"), QStringLiteral("ledvora_vlastnik"));
    const QCommandLineOption osc(QStringLiteral("osc"), QStringLiteral("Osobní číslo referenta (jako v adresáři)."),
                                 QStringLiteral("cislo"));
    const QCommandLineOption strediska(QStringLiteral("strediska"),
                                       QStringLiteral("Střediska referenta: čísla a rozsahy oddělené čárkou, např. "
                                                      "512201,512300-512399."),
                                       QStringLiteral("seznam"));
    // Declared without a value name, so it is a plain switch read with isSet, as are odesilani,
    // heslo and smazat-roli.
    const QCommandLineOption zapis(QStringLiteral("zapis"),
                                   QStringLiteral("Referent smí faktury zapisovat (jinak jen čte)."));
    const QCommandLineOption odesilani(QStringLiteral("odesilani"),
                                       QStringLiteral("Referent smí faktury odesílat (vyplnit Datum odeslání)."));
    const QCommandLineOption heslo(QStringLiteral("heslo"),
                                   QStringLiteral("Nastaví roli referenta heslo, přečtené ze standardního vstupu."));
    const QCommandLineOption smazatRoli(QStringLiteral("smazat-roli"),
                                        QStringLiteral("Při odebrání smaže i roli na serveru."));
    parser.addOptions({server, databaze, uzivatel, vlastnik, osc, strediska, zapis, odesilani, heslo, smazatRoli});
    // Handles --help and unknown options by ending the process itself, so nothing below runs in
    // those cases.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string when there are no arguments, which matches no command and
    // ends in the usage error.
    const QString prikaz = args.value(0);
    try {
        // Built before the command is recognised, so a malformed --server is reported with code 1
        // even when the command is wrong too.
        SpravaKnihy sprava(spravce(parser, server, databaze, uzivatel), parser.value(vlastnik));
        // Each command also checks the exact argument count, which is what makes args[1] valid in
        // pridat and odebrat.
        if (prikaz == QLatin1String("zalozit") && args.size() == 1) {
            sprava.Zalozit();
            out << "Kniha faktur " << parser.value(databaze) << " je založena a aktuální.\n";
        } else if (prikaz == QLatin1String("aktualizovat") && args.size() == 1) {
            sprava.Aktualizovat();
            out << "Kniha faktur " << parser.value(databaze) << " je aktuální.\n";
        } else if (prikaz == QLatin1String("pridat") && args.size() == 2) {
            bool ok = false;
            // A missing --osc yields an empty string, which fails the conversion just as
            // non-numeric text does, so one test covers both.
            const int cislo = parser.value(osc).toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Zadejte osobní číslo referenta (--osc)."));
            QString chyba;
            // An empty list signals failure, and chyba then holds the reason shown to the user.
            const auto rozsahy = SpravaKnihy::Strediska(parser.value(strediska), &chyba);
            if (rozsahy.isEmpty())
                throw Exception(chyba);
            // The password is asked for only after the staff number and centres have passed, so a
            // mistake in them fails without a prompt.
            const QString noveHeslo = parser.isSet(heslo) ? nacistHeslo(out) : QString();
            // Refusing an empty entry here means that PridatReferenta gets an empty password only
            // when --heslo was not given.
            if (parser.isSet(heslo) && noveHeslo.isEmpty())
                throw Exception(QStringLiteral("Heslo nesmí být prázdné."));
            sprava.PridatReferenta(args[1], cislo, parser.isSet(zapis), parser.isSet(odesilani), rozsahy, noveHeslo);
            out << "Referent " << args[1] << " je zapsán v knize faktur.\n";
        } else if (prikaz == QLatin1String("odebrat") && args.size() == 2) {
            sprava.OdebratReferenta(args[1], parser.isSet(smazatRoli));
            out << "Referent " << args[1] << " je z knihy faktur odebrán.\n";
        } else if (prikaz == QLatin1String("zkontrolovat") && args.size() == 1) {
            // The check runs over the connection that sprava opens to the book, not over one of
            // its own.
            KontrolaInstalace kontrola(sprava.kniha(), SpravaKnihy::skupinaReferentu());
            kontrola.Provest();
            for (const QString &line : kontrola.Prehled())
                out << line << "\n";
            // The listing above is printed either way; only the verdict and the exit code depend
            // on the problems found.
            if (kontrola.Problemy().isEmpty()) {
                out << "Instalace je v pořádku.\n";
                return 0;
            }
            out << "Problémy:\n";
            for (const QString &line : kontrola.Problemy())
                out << "  " << line << "\n";
            return 1;
        } else {
            err << "Neznámý příkaz nebo chybný počet argumentů. Nápověda: ledvora-admin --help\n";
            return 2;
        }
    } catch (const Exception &e) {
        // Errors go to standard error, while the findings of zkontrolovat go to standard output,
        // which tells apart the two cases that return 1.
        err << e.Message() << "\n";
        return 1;
    }
    // Reached only after zalozit, aktualizovat, pridat or odebrat has finished without throwing;
    // the other branches return by themselves.
    return 0;
}
