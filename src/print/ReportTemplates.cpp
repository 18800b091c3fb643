#include "print/ReportTemplates.h"

#include "data/Tdm.h"

QString ReportTemplates::rowName(int id)
{
    QString what;
    if (id == kKnihaFaktur)
        what = QStringLiteral(" (Kniha faktur)");
    else if (id == kPruvodniList)
        what = QStringLiteral(" (Průvodní list faktury)");
    return QStringLiteral("TiskovaSestavaId %1%2 tabulky STiskoveSestavy").arg(id).arg(what);
}

QByteArray ReportTemplates::read(Tdm &dm, int id)
{
    TSqlDataSet *q = dm.qrSTiskoveSestavy;
    q->Close();
    q->SetParameter(QStringLiteral("ProgramId"), kProgramId);
    q->SetParameter(QStringLiteral("TiskovaSestavaId"), id);
    q->Open();
    struct Closer
    {
        TSqlDataSet *q;
        ~Closer() { q->Close(); }
    } closer{q};
    if (q->IsEmpty())
        throw EReportTemplate(QStringLiteral("Šablona tiskové sestavy %1 v databázi chybí.").arg(rowName(id)));
    // The engines hand the BLOB over as bytes or as its UTF-8 text.
    const QVariant blob = q->FieldByName(QStringLiteral("BLOB"))->Value();
    if (blob.typeId() == QMetaType::QByteArray)
        return blob.toByteArray();
    return blob.toString().toUtf8();
}

ReportTemplate ReportTemplates::load(Tdm &dm, int id)
{
    const QByteArray xml = read(dm, id);
    if (xml.trimmed().isEmpty())
        throw EReportTemplate(QStringLiteral("Šablona tiskové sestavy %1 je prázdná.").arg(rowName(id)));
    return ReportTemplate::parse(xml, rowName(id));
}
