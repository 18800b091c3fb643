/*
 * Decides what a command line asks for and renders the Czech help as plain text and as a man page.
 * Both texts draw on the same kSummary, Options, keys() and kSections, so an entry added to keys()
 * or kSections appears in both, while a new option must also be added to parse() and to the two
 * option loops. parse() only classifies the arguments: it prints nothing and does not interpret
 * the key=value words.
 */
#include "app/ProgramUsage.h"

#include <QCommandLineParser>

namespace {
const char kSummary[] = "Kniha přijatých faktur regionálních pracovišť a jejich poboček: faktury se evidují, "
                        "rozepisují do účetních a rozpočtových položek, zapisují do spisové služby eSpis "
                        "a tisknou na průvodní list.";

// Lines of the text are separated by a newline. Within a line, the first two adjacent spaces
// divide a term from its description for manPage(), so running text must not contain a double
// space.
struct Section
{
    const char *title, *text;
};

// Sections of the help after the keys.
const Section kSections[] = {
    {"Prostředí",
     "LEDVORA_SITE  soubor nastavení pracoviště (jinak /etc/ledvora/site.ini); bez něj program pracuje "
     "s vestavěnou knihou SQLite, místním adresářem a simulátorem eSpis."},
    {"Soubory",
     "/etc/ledvora/site.ini  nastavení pracoviště (databáze, adresář, eSpis)\n"
     "~/.config/Korval/Ledvora.conf  předvolby uživatele\n"
     "~/.local/share/Korval/Ledvora/  vestavěná kniha, její adresář zaměstnanců a místní adresář"},
};

// Each option lists its short name first and its long name second; optionLine() relies on that
// order.
struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("vypíše tuto nápovědu a skončí")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("vypíše verzi programu a skončí")};
};

QString optionLine(const QCommandLineOption &o)
{
    return QStringLiteral("-%1, --%2").arg(o.names().value(0), o.names().value(1));
}

// Roff text: a backslash doubled, a leading dot or quote kept from being read as a request.
QString roff(const QString &text)
{
    QString out = text;
    // Backslashes go first. Done after the hyphens, this step would also change the backslash of
    // each inserted \- and spoil the escape.
    out.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    // Roff may set a bare hyphen as a typographic one; \- keeps the character that options and
    // paths are typed with.
    out.replace(QLatin1Char('-'), QLatin1String("\\-"));
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QLatin1String("\\&"));
    return out;
}
} // namespace

QList<ProgramUsage::Key> ProgramUsage::keys()
{
    const auto k = [](const char *name, const char *value, const char *meaning) {
        return Key{QString::fromUtf8(name), QString::fromUtf8(value), QString::fromUtf8(meaning)};
    };
    return {
        k("URL", "adresa", "jeden aplikační server eSpis místo seznamu serverů ze služby seznamu"),
        k("Skol", "1", "školicí servery eSpis místo ostrých"),
        k("server", "server", "databázový server místo nastaveného v souboru pracoviště"),
        k("trusted", "1", "přihlášení k databázi a adresáři vlastní identitou uživatele (Kerberos), bez hesla"),
        k("Test", "číslo", "nenulové číslo zapne testovací režim"),
        k("Opravneni", "číslo", "úroveň oprávnění pro tento běh; jen pro člena skupiny programu v adresáři"),
        k("UserName", "účet", "účet, podle něhož se určí uživatel; jen pro člena skupiny programu v adresáři"),
        k("StrediskoCislo", "číslo", "středisko pro tento běh; jen pro člena skupiny programu v adresáři"),
    };
}

ProgramUsage::Request ProgramUsage::parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    // By default Qt reads -help as the separate short options h, e, l and p. In this mode it is
    // the long option help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Options o;
    parser.addOption(o.help);
    parser.addOption(o.version);
    parser.addPositionalArgument(QStringLiteral("klíč=hodnota"), QString());
    // parse() only reports a failure, whereas process() would print its own message and end the
    // program.
    if (!parser.parse(arguments)) {
        if (error) {
            // The word as written, dashes and all.
            const QString name = parser.unknownOptionNames().value(0);
            QString word = QLatin1Char('-') + name;
            // The parser reports an unknown name without its dashes, so the arguments are searched
            // for the original word: --foo=1 is reported as foo and shown as --foo. The program's
            // path is skipped.
            for (const QString &a : arguments.mid(1))
                if (a.startsWith(QLatin1Char('-')) && a.section(QLatin1Char('='), 0, 0).mid(a.startsWith(QLatin1String("--")) ? 2 : 1) == name) {
                    word = a.section(QLatin1Char('='), 0, 0);
                    break;
                }
            *error = QStringLiteral("Neznámá volba: %1. Nápovědu vypíše „ledvora --help“.").arg(word);
        }
        return Request::Error;
    }
    // Help wins when both options are given; an unknown option has already led to Error before
    // either is looked at.
    if (parser.isSet(o.help))
        return Request::Help;
    if (parser.isSet(o.version))
        return Request::Version;
    return Request::Run;
}

QString ProgramUsage::helpText()
{
    const Options o;
    QString t = QStringLiteral("Použití: ledvora [volby] [klíč=hodnota ...]\n\n") + QString::fromUtf8(kSummary)
        + QStringLiteral("\n\nVolby:\n");
    for (const QCommandLineOption *opt : {&o.help, &o.version})
        t += QStringLiteral("  %1  %2\n").arg(optionLine(*opt).leftJustified(16), opt->description());
    t += QStringLiteral("\nKlíče spuštění (velikost písmen klíče nerozhoduje, hodnota nesmí obsahovat mezeru):\n");
    // Pads name=value to 22 columns so the meanings line up; the longest, StrediskoCislo=číslo,
    // takes 20. A longer one would not be cut but would push its meaning to the right.
    for (const Key &k : keys())
        t += QStringLiteral("  %1  %2\n").arg((k.name + QLatin1Char('=') + k.value).leftJustified(22), k.meaning);
    // The indent is repeated after each newline inside the text, so the later lines of a section
    // align with its first.
    for (const Section &s : kSections)
        t += QStringLiteral("\n%1:\n  %2\n").arg(QString::fromUtf8(s.title),
                                                QString::fromUtf8(s.text).replace(QLatin1Char('\n'), QLatin1String("\n  ")));
    return t;
}

QString ProgramUsage::manPage(const QString &version, const QString &date)
{
    const Options o;
    QString m = QStringLiteral(".TH LEDVORA 1 \"%1\" \"Ledvora %2\" \"Příručka uživatele\"\n").arg(date, version);
    m += QStringLiteral(".SH NÁZEV\nledvora \\- kniha přijatých faktur\n");
    m += QStringLiteral(".SH POUŽITÍ\n.B ledvora\n[\\fIvolby\\fR] [\\fIklíč\\fR=\\fIhodnota\\fR ...]\n");
    m += QStringLiteral(".SH POPIS\n") + roff(QString::fromUtf8(kSummary)) + QLatin1Char('\n');
    m += QStringLiteral(".SH VOLBY\n");
    // After .TP the next line is the hanging tag and the one after it the indented description, so
    // each must stay on a single line.
    for (const QCommandLineOption *opt : {&o.help, &o.version})
        m += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(optionLine(*opt)), roff(opt->description()));
    m += QStringLiteral(".SH KLÍČE SPUŠTĚNÍ\nVelikost písmen klíče nerozhoduje, hodnota nesmí obsahovat mezeru.\n");
    // .BI alternates bold and italic and joins its arguments without a space: the name with = is
    // bold, the value italic.
    for (const Key &k : keys())
        m += QStringLiteral(".TP\n.BI %1= %2\n%3\n").arg(roff(k.name), roff(k.value), roff(k.meaning));
    for (const Section &s : kSections) {
        // Upper case is applied after decoding, so accented letters change too: Prostředí becomes
        // PROSTŘEDÍ.
        m += QStringLiteral(".SH %1\n").arg(roff(QString::fromUtf8(s.title).toUpper()));
        for (const QString &line : QString::fromUtf8(s.text).split(QLatin1Char('\n'))) {
            // In the LEDVORA_SITE line the gap is at 12: the 12 characters before it become the
            // tag, the trimmed rest the description. A line without a gap is written as plain
            // text.
            const qsizetype gap = line.indexOf(QLatin1String("  "));
            m += gap > 0 ? QStringLiteral(".TP\n.I %1\n%2\n").arg(roff(line.left(gap)), roff(line.mid(gap).trimmed()))
                         : roff(line) + QLatin1Char('\n');
        }
    }
    return m;
}
