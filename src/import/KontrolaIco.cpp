#include "import/KontrolaIco.h"

#include <QDate>

namespace {

// The number without the blanks it may be written with ("255 96 641").
QString bezMezer(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            s += c;
    return s;
}

// A birth number of before 1954: yymmdd and three digits, the month of a woman raised by 50.
bool rodneCisloPred1954(const QString &s)
{
    const int rok = s.left(2).toInt(), den = s.mid(4, 2).toInt();
    int mesic = s.mid(2, 2).toInt();
    if (mesic > 50)
        mesic -= 50;
    return rok <= 53 && QDate(1900 + rok, mesic, den).isValid();
}

bool cislice(const QString &s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

int vazenySoucet(const QString &s, int from, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += s.at(from + i).digitValue() * (8 - i);
    return sum;
}

bool icoPlatne(const QString &s)
{
    const int r = vazenySoucet(s, 0, 7) % 11;
    const int c = (11 - r) % 10;
    return s.at(7).digitValue() == c;
}

} // namespace

KontrolaIco::Vysledek KontrolaIco::ico(const QString &text)
{
    QString s = bezMezer(text);
    if (s.size() == 7 && cislice(s))
        s.prepend(QLatin1Char('0')); // written without its leading zero
    if (s.size() != 8 || !cislice(s))
        return Vysledek::Neni;
    return icoPlatne(s) ? Vysledek::Platne : Vysledek::Neplatne;
}

KontrolaIco::Vysledek KontrolaIco::dic(const QString &text)
{
    const QString t = bezMezer(text);
    if (!t.startsWith(QLatin1String("CZ"), Qt::CaseInsensitive))
        return Vysledek::Neni;
    const QString s = t.mid(2);
    if (s.size() < 8 || s.size() > 10 || !cislice(s))
        return Vysledek::Neni;
    bool ok = true;
    if (s.size() == 8) {
        ok = icoPlatne(s);
    } else if (s.size() == 10) {
        const qlonglong n = s.toLongLong();
        ok = n % 11 == 0 || (s.left(9).toLongLong() % 11 == 10 && s.at(9) == QLatin1Char('0'));
    } else if (s.at(0) == QLatin1Char('6')) {
        static const int tabulka[] = {8, 7, 6, 5, 4, 3, 2, 1, 0, 9, 8};
        const int r = vazenySoucet(s, 1, 7) % 11;
        ok = s.at(8).digitValue() == tabulka[(11 - r) % 11 == 0 ? 10 : (11 - r) - 1];
    } else {
        ok = rodneCisloPred1954(s);
    }
    return ok ? Vysledek::Platne : Vysledek::Neplatne;
}

KontrolaIco::Vysledek KontrolaIco::ident(const QString &text)
{
    const Vysledek v = ico(text);
    return v != Vysledek::Neni ? v : dic(text);
}

QString KontrolaIco::varovani(const QString &text)
{
    const QString s = text.trimmed();
    if (ico(s) == Vysledek::Neplatne)
        return QStringLiteral("IČ „%1” nemá správnou kontrolní číslici.\r\n\r\nZkontrolujte je; "
                              "u zahraničního dodavatele je můžete ponechat.")
            .arg(s);
    if (dic(s) == Vysledek::Neplatne)
        return QStringLiteral("DIČ „%1” nemá správnou kontrolní číslici.\r\n\r\nZkontrolujte je; "
                              "u zahraničního dodavatele je můžete ponechat.")
            .arg(s);
    return {};
}
