#include "print/KnihaFaktur.h"

#include "app/ProgressWindow.h"
#include "data/Tdm.h"
#include "print/AttachmentText.h"
#include "print/Report.h"
#include "print/ReportPrinting.h"
#include "print/ReportTemplates.h"

#include <memory>

QString KnihaFaktur::Dodavatel(const QString &nazev, const QString &ulice, const QString &mesto, const QString &psc)
{
    QString s = nazev;
    for (const QString *part : {&ulice, &mesto, &psc})
        if (!part->isEmpty())
            s += QStringLiteral(", ") + *part;
    return s;
}

QString KnihaFaktur::PracovisteText() const
{
    auto text = [](TDataSet *ds, const char *field) {
        const TField *f = ds->Active() && !ds->IsEmpty() ? ds->FindField(QLatin1String(field)) : nullptr;
        return f ? f->AsString() : QString();
    };
    const TField *cislo = m_dm.qrCAdresyUP->Active() ? m_dm.qrCAdresyUP->FindField(QStringLiteral("StrediskoCislo")) : nullptr;
    return QStringLiteral("%1, %2 %3 %4")
        .arg(cislo ? cislo->AsInteger() : 0)
        .arg(text(m_dm.qrCAdresyUPKraj, "Utvar"), text(m_dm.qrCAdresyUPKraj, "Pro"),
             text(m_dm.qrCAdresyUPKraj, "NazevUPven"));
}

bool KnihaFaktur::GetValue(const QString &name, QString *value) const
{
    return Value(name, *m_dm.qrDfpFaktury, name == QLatin1String("PracovisteText") ? PracovisteText() : QString(), value);
}

bool KnihaFaktur::Value(const QString &name, const TDataSet &f, const QString &pracoviste, QString *value)
{
    auto field = [&f](const char *n) { return f.FieldByName(QLatin1String(n))->AsString(); };
    if (name == QLatin1String("Titulek"))
        *value = Titulek();
    else if (name == QLatin1String("Dodavatel"))
        *value = f.IsEmpty() ? QString()
                             : Dodavatel(field("Dodavatel"), field("UliceDodavatele"), field("MestoDodavatele"),
                                         field("PscDodavatele"));
    else if (name == QLatin1String("PrilohyText"))
        *value = f.IsEmpty() ? QString() : AttachmentText(f.FieldByName(QStringLiteral("Prilohy"))->AsInteger());
    else if (name == QLatin1String("PracovisteText"))
        *value = pracoviste;
    else
        return false;
    return true;
}

ReportDocument KnihaFaktur::Prepare(ProgressWindow *progress)
{
    TDataSet *list = m_dm.qrDfpFaktury;
    const TDataSet::Bookmark mark = list->GetBookmark();
    list->DisableControls();
    struct Restore
    {
        TDataSet *list;
        TDataSet::Bookmark mark;
        ~Restore()
        {
            if (list->Active() && list->BookmarkValid(mark))
                list->GotoBookmark(mark);
            list->EnableControls();
        }
    } restore{list, mark};
    Report report;
    report.setTemplate(ReportTemplates::load(m_dm, ReportTemplates::kKnihaFaktur));
    report.setGetValue([this](const QString &name, QString *value) { return GetValue(name, value); });
    report.bindDataSet(QStringLiteral("Faktury"), list);
    return report.prepare(progress);
}

void TiskFaktury(Tdm &dm, bool preview, ReportPreviewer *previewer, ProgressWindow *progress)
{
    std::unique_ptr<ProgressWindow> own;
    if (!progress) {
        own.reset(createProgressWindow());
        progress = own.get();
    }
    const ReportDocument doc = KnihaFaktur(dm).Prepare(progress);
    if (preview) {
        if (previewer)
            previewer->Preview(doc);
    } else {
        PrintReport(doc);
    }
}
