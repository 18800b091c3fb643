#include "ReportFixture.h"

#include "app/Currency.h"
#include "print/AttachmentText.h"
#include "print/KnihaFaktur.h"
#include "print/PruvodniList.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const char *const kDodavatele[] = {"Stavby Čížek s.r.o.", "Žluťoučký kůň a.s.", "Úřad práce Ústí", "Řezníci Šťastní",
                                   "Elektro Ďábel"};
const char *const kUlice[] = {"Husova 12", "", "Dlouhá 1", "Příční 777/3", ""};
const char *const kMesta[] = {"Brno", "Jihlava", "", "Třebíč", ""};
const char *const kPsc[] = {"602 00", "586 01", "400 01", "", ""};

QString guid(int i) { return QStringLiteral("{F-%1}").arg(i, 4, 10, QLatin1Char('0')); }

void addFields(TDataSet &ds, std::initializer_list<std::pair<const char *, TFieldType>> fields)
{
    for (const auto &[name, type] : fields)
        ds.AddField(QLatin1String(name), type);
}

void set(TDataSet &ds, const char *field, const QVariant &v) { ds.FieldByName(QLatin1String(field))->SetValue(v); }

} // namespace

QString ReportFixture::templateFile(const QString &name)
{
    return sourceDir() + QStringLiteral("/src/print/templates/") + name;
}

QByteArray ReportFixture::readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ReportTemplate ReportFixture::loadTemplate(const QString &name)
{
    return ReportTemplate::parse(readFile(templateFile(name)), name);
}

std::unique_ptr<TDataSet> ReportFixture::faktury(int count)
{
    using T = TFieldType;
    auto ds = std::make_unique<TDataSet>();
    addFields(*ds, {{"FakturaGuid", T::String}, {"StrediskoCislo", T::Integer}, {"Cislo", T::Integer},
                    {"EvidencniCisloFaktury", T::String}, {"DatumPrijeti", T::DateTime},
                    {"DatumVystaveniFaktury", T::DateTime}, {"DatumSplatnostiFaktury", T::DateTime},
                    {"CisloFaktury", T::String}, {"Dodavatel", T::String}, {"UliceDodavatele", T::String},
                    {"MestoDodavatele", T::String}, {"PscDodavatele", T::String}, {"Ident", T::String},
                    {"Predmet", T::String}, {"Castka", T::Currency}, {"Prilohy", T::SmallInt},
                    {"PocetPriloh", T::Integer}, {"CisloJednaciPosty", T::String}, {"DokumentUID", T::String},
                    {"CisloObjednavky", T::String}, {"CisloSmlouvy", T::String}, {"DatumOdeslani", T::DateTime},
                    {"FakturaObsahujePozastavku", T::Boolean}, {"VyrizovalPlneJmeno", T::String},
                    {"VyrizovalTelefonLinka", T::String}, {"VyrizovalEMail", T::String}});
    ds->Open();
    const QDate start(2024, 3, 1);
    for (int i = 1; i <= count; ++i) {
        ds->Append();
        const int k = i % 5;
        set(*ds, "FakturaGuid", guid(i));
        set(*ds, "StrediskoCislo", 512201);
        set(*ds, "Cislo", i);
        set(*ds, "EvidencniCisloFaktury", QStringLiteral("512201/2024/%1").arg(i, 5, 10, QLatin1Char('0')));
        set(*ds, "DatumPrijeti", QDateTime(start.addDays(i / 3), QTime(0, 0)));
        set(*ds, "DatumVystaveniFaktury", QDateTime(start.addDays(i / 3 - 2), QTime(0, 0)));
        set(*ds, "DatumSplatnostiFaktury", QDateTime(start.addDays(i / 3 + 14), QTime(0, 0)));
        set(*ds, "CisloFaktury", QStringLiteral("FV-%1").arg(20240000 + i * 7));
        set(*ds, "Dodavatel", QString::fromUtf8(kDodavatele[k]));
        set(*ds, "UliceDodavatele", QString::fromUtf8(kUlice[k]));
        set(*ds, "MestoDodavatele", QString::fromUtf8(kMesta[k]));
        set(*ds, "PscDodavatele", QString::fromUtf8(kPsc[k]));
        set(*ds, "Ident", QString::number(25000000 + i));
        set(*ds, "Predmet", i % 7 == 0 ? QStringLiteral("Oprava střechy budovy úřadu, výměna žlabů a svodů, "
                                                        "nátěr klempířských prvků a úklid ěščřžýáíéůú")
                                       : QStringLiteral("Kancelářské potřeby %1").arg(i));
        set(*ds, "Castka", QVariant::fromValue(Currency::fromScaled(qint64(i) * 1234567)));
        set(*ds, "Prilohy", i % 128);
        set(*ds, "PocetPriloh", i % 4);
        set(*ds, "CisloJednaciPosty", QStringLiteral("UP/%1/2024").arg(i));
        set(*ds, "DokumentUID", QStringLiteral("UPCR%1").arg(i, 8, 10, QLatin1Char('0')));
        set(*ds, "CisloObjednavky", QStringLiteral("OBJ-%1").arg(i));
        set(*ds, "CisloSmlouvy", QString());
        if (i % 4 == 0)
            set(*ds, "DatumOdeslani", QDateTime(start.addDays(i / 3 + 3), QTime(0, 0)));
        set(*ds, "FakturaObsahujePozastavku", i % 2 == 0);
        set(*ds, "VyrizovalPlneJmeno", QStringLiteral("Nováková Jiřina, Ing."));
        set(*ds, "VyrizovalTelefonLinka", QStringLiteral("950123456, linka 12"));
        set(*ds, "VyrizovalEMail", QStringLiteral("jirina.novakova@example.cz"));
        ds->Post();
    }
    ds->First();
    return ds;
}

std::unique_ptr<TDataSet> ReportFixture::ucetniPolozky(int invoices)
{
    using T = TFieldType;
    auto ds = std::make_unique<TDataSet>();
    addFields(*ds, {{"FakturaGuid", T::String}, {"StrediskoKod", T::Integer}, {"StrediskoNazev", T::String},
                    {"UcetKod", T::String}, {"UcetNazev", T::String}, {"TypCinnostiKod", T::String},
                    {"ZdrojFinancovaniKod", T::String}, {"MajetekId", T::String}, {"Castka", T::Currency}});
    ds->Open();
    for (int i = 1; i <= invoices; ++i)
        for (int j = 0; j <= i % 3; ++j) {
            ds->Append();
            set(*ds, "FakturaGuid", guid(i));
            set(*ds, "StrediskoKod", 5122 + j);
            set(*ds, "StrediskoNazev", QStringLiteral("Pobočka Třebíč"));
            set(*ds, "UcetKod", QStringLiteral("50%1").arg(1300 + j));
            set(*ds, "UcetNazev", QStringLiteral("Spotřeba materiálu – kancelářské potřeby"));
            set(*ds, "TypCinnostiKod", QStringLiteral("0%1").arg(j + 1));
            set(*ds, "ZdrojFinancovaniKod", QStringLiteral("SR"));
            set(*ds, "MajetekId", j == 1 ? QStringLiteral("DHM-%1").arg(i) : QString());
            set(*ds, "Castka", QVariant::fromValue(Currency::fromScaled(qint64(i) * 1000000 + j * 50000)));
            ds->Post();
        }
    return ds;
}

std::unique_ptr<TDataSet> ReportFixture::rozpoctovePolozky(int invoices)
{
    using T = TFieldType;
    auto ds = std::make_unique<TDataSet>();
    addFields(*ds, {{"FakturaGuid", T::String}, {"RozpoctovaJednotkaKod", T::Integer}, {"ParagrafKod", T::String},
                    {"RozpoctovaPolozkaKod", T::String}, {"AkceKod", T::String}, {"TypPraceKod", T::String},
                    {"CisloJednaciZPRK", T::String}, {"Castka", T::Currency}});
    ds->Open();
    for (int i = 1; i <= invoices; ++i)
        for (int j = 0; j < 2; ++j) {
            ds->Append();
            set(*ds, "FakturaGuid", guid(i));
            set(*ds, "RozpoctovaJednotkaKod", 101 + j);
            set(*ds, "ParagrafKod", QStringLiteral("6171"));
            set(*ds, "RozpoctovaPolozkaKod", QStringLiteral("513%1").arg(6 + j));
            set(*ds, "AkceKod", QStringLiteral("A%1").arg(i));
            set(*ds, "TypPraceKod", QStringLiteral("10%1").arg(j));
            set(*ds, "CisloJednaciZPRK", QStringLiteral("ZKŘP-%1/2024").arg(i));
            set(*ds, "Castka", QVariant::fromValue(Currency::fromScaled(qint64(i) * 617283 + j)));
            ds->Post();
        }
    return ds;
}

void ReportFixture::follow(TDataSet &master, TDataSet &detail)
{
    TDataSet *d = &detail;
    master.AfterScroll = [d](TDataSet &m) {
        const QString key = m.IsEmpty() ? QString() : m.FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        const int field = d->FieldByName(QStringLiteral("FakturaGuid"))->Index();
        d->SetFilterPredicate([key, field](const TDataSet &ds, int row) { return ds.RowValue(row, field).toString() == key; });
        d->SetFiltered(true);
    };
    master.AfterScroll(master);
}

Report::GetValue ReportFixture::knihaFakturValues(TDataSet &faktury)
{
    TDataSet *f = &faktury;
    return [f](const QString &name, QString *value) {
        return KnihaFaktur::Value(name, *f, QStringLiteral("512201, Krajská pobočka v Jihlavě pro Kraj Vysočina"), value);
    };
}

Report::GetValue ReportFixture::pruvodniListValues(TDataSet &faktury)
{
    TDataSet *f = &faktury;
    return [f](const QString &name, QString *value) {
        static const QHash<QString, QString> fixed{
            {QStringLiteral("Telefon"), QStringLiteral("Telefon")},
            {QStringLiteral("Schvalil"), QStringLiteral("Schválil")},
            {QStringLiteral("Souhlasil"), QStringLiteral("Souhlasil")},
            {QStringLiteral("DorucovaciAdresa"),
             QStringLiteral("Úřad práce České republiky, Ekonomické oddělení KoP Jihlava, Kraj Vysočina, "
                            "Pobočka Třebíč, Komenského 1, 67401 Třebíč ")},
            {QStringLiteral("CisloVerejneZakazkyText"), QStringLiteral("VZ-2024-017")},
            {QStringLiteral("VecnouAObsahovouDatum"), QStringLiteral("4.3.2024")},
            {QStringLiteral("VecnouAObsahovouText"), QStringLiteral("Ing. Šárka Dvořáková vedoucí oddělení")},
            {QStringLiteral("PrikazceOperaceDatum"), QStringLiteral("5.3.2024")},
            {QStringLiteral("PrikazceOperaceText"), QStringLiteral("Mgr. Petr Řehoř ředitel Pobočka Třebíč")}};
        auto field = [f](const char *n) { return f->FieldByName(QLatin1String(n))->AsString(); };
        if (fixed.contains(name))
            *value = fixed.value(name);
        else if (name == QLatin1String("PrilohyText"))
            *value = AttachmentText(f->FieldByName(QStringLiteral("Prilohy"))->AsInteger());
        else if (name == QLatin1String("DodavatelText"))
            *value = KnihaFaktur::Dodavatel(field("Dodavatel"), field("UliceDodavatele"), field("PscDodavatele"),
                                            field("MestoDodavatele"));
        else if (name == QLatin1String("FakturaObsahujePozastavkuText"))
            *value = f->FieldByName(QStringLiteral("FakturaObsahujePozastavku"))->AsBoolean() ? QStringLiteral("Ano")
                                                                                              : QStringLiteral("Ne");
        else if (name == QLatin1String("EvidencniCisloFakturyText") || name == QLatin1String("EvidencniCisloText"))
            *value = field("EvidencniCisloFaktury");
        else if (name == QLatin1String("DokumentUIDText"))
            *value = field("DokumentUID");
        else if (name == QLatin1String("QrKodText"))
            *value = PruvodniList::QrKodText(field("EvidencniCisloFaktury"), field("DokumentUID"));
        else if (name == QLatin1String("KopieText"))
            *value = QString();
        else
            return false;
        return true;
    };
}

QString ReportFixture::pdfText(const QString &pdf, QString *whyNot)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        *whyNot = QStringLiteral("pdftotext (poppler-utils) is not installed");
        return {};
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *whyNot = QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool ReportFixture::matchesReference(const QString &name, const QString &actual, QString *difference)
{
    const QString path = sourceDir() + QStringLiteral("/tests/print/reference/") + name;
    if (qEnvironmentVariableIntValue("LEDVORA_REGENERATE_REFERENCE") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(actual.toUtf8());
        return true;
    }
    const QString expected = QString::fromUtf8(readFile(path));
    if (expected == actual)
        return true;
    const QStringList e = expected.split(QLatin1Char('\n')), a = actual.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i)
        if (e.value(i) != a.value(i)) {
            *difference = QStringLiteral("%1 line %2:\n expected: %3\n actual:   %4\n(LEDVORA_REGENERATE_REFERENCE=1 "
                                         "writes the reference anew)")
                              .arg(path)
                              .arg(i + 1)
                              .arg(e.value(i), a.value(i));
            break;
        }
    return false;
}
