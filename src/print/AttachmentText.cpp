#include "print/AttachmentText.h"

#include <QStringList>

QString AttachmentText(int prilohy)
{
    static const char *const names[] = {"Faktura", "Faktura zálohová", "DodaciList", "Objednávka",
                                        "Rozúčtování nákladů", "Předávací protokol", "Jiné"};
    QStringList set;
    for (int bit = 0; bit < 7; ++bit)
        if (prilohy & (1 << bit))
            set << QString::fromUtf8(names[bit]);
    return set.join(QStringLiteral(", "));
}
