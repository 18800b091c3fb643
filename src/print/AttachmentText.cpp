#include "print/AttachmentText.h"

#include <QStringList>

namespace {
QString vyber(int prilohy, const QStringList &names)
{
    QStringList set;
    for (int bit = 0; bit < names.size(); ++bit)
        if (prilohy & (1 << bit))
            set << names[bit];
    return set.join(QStringLiteral(", "));
}
} // namespace

const QStringList &AttachmentKinds()
{
    static const QStringList kinds{QStringLiteral("Faktura"),
                                   QStringLiteral("Faktura zálohová"),
                                   QStringLiteral("Dodací list"),
                                   QStringLiteral("Objednávka"),
                                   QStringLiteral("Rozúčtování nákladů"),
                                   QStringLiteral("Předávací protokol"),
                                   QStringLiteral("Jiné")};
    return kinds;
}

QString AttachmentText(int prilohy)
{
    // The report's variable keeps its own spelling of the delivery note.
    QStringList names = AttachmentKinds();
    names[2] = QStringLiteral("DodaciList");
    return vyber(prilohy, names);
}

QString AttachmentKindsText(int prilohy)
{
    return vyber(prilohy, AttachmentKinds());
}
