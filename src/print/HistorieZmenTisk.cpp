#include "print/HistorieZmenTisk.h"

#include "app/FormatSettings.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "print/Report.h"
#include "print/ReportTemplate.h"

#include <QFile>

QString HistorieZmenTisk::Titulek(const QString &evidencniCislo)
{
    return evidencniCislo.isEmpty() ? QStringLiteral("Historie změn faktury")
                                    : QStringLiteral("Historie změn faktury %1").arg(evidencniCislo);
}

QString HistorieZmenTisk::Kdy(const QVariant &cas)
{
    QDateTime t = cas.toDateTime();
    if (!t.isValid())
        t = QDateTime::fromString(cas.toString(), Qt::ISODateWithMs);
    return t.isValid() ? formatSettings().formatDateTime(t) : cas.toString();
}

ReportDocument HistorieZmenTisk::Pripravit(TDataSet &historie, const QString &titulek, ProgressWindow *progress)
{
    Q_INIT_RESOURCE(historie);
    QFile file(QStringLiteral(":/print/historie-zmen.xml"));
    file.open(QIODevice::ReadOnly);
    const TDataSet::Bookmark mark = historie.GetBookmark();
    historie.DisableControls();
    struct Restore
    {
        TDataSet &ds;
        TDataSet::Bookmark mark;
        ~Restore()
        {
            if (ds.Active() && ds.BookmarkValid(mark))
                ds.GotoBookmark(mark);
            ds.EnableControls();
        }
    } restore{historie, mark};
    Report report;
    report.setTemplate(ReportTemplate::parse(file.readAll(), QStringLiteral("Historie změn")));
    report.setVariable(QStringLiteral("Titulek"), titulek);
    report.setGetValue([&historie](const QString &name, QString *value) {
        if (name != QLatin1String("Kdy"))
            return false;
        *value = Kdy(historie.FieldByName(QStringLiteral("Cas"))->Value());
        return true;
    });
    report.bindDataSet(QStringLiteral("Historie"), &historie);
    return report.prepare(progress);
}
