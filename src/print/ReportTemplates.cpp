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

ReportTemplates::OpenRow::OpenRow(TSqlDataSet *query, int id) : m_q(query)
{
    m_q->Close();
    m_q->SetParameter(QStringLiteral("ProgramId"), kProgramId);
    m_q->SetParameter(QStringLiteral("TiskovaSestavaId"), id);
    m_q->Open();
}

ReportTemplates::OpenRow::~OpenRow()
{
    m_q->Close();
}

QByteArray ReportTemplates::read(Tdm &dm, int id)
{
    const OpenRow q(dm.qrSTiskoveSestavy, id);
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
