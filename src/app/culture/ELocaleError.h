#pragma once

#include "app/Exception.h"

#include <QtGlobal>

// The regional settings are not the Czech ones the program needs.
class ELocaleError : public Exception
{
public:
    using Exception::Exception;

    static ELocaleError otherLocale(quint32 locale, quint32 expected)
    {
        return ELocaleError(QStringLiteral("Je nastaveno jiné národní prostředí (%1) než české (%2)")
                                .arg(locale).arg(expected));
    }
    static ELocaleError otherCurrency(const QString &currency, const QString &expected)
    {
        return ELocaleError(QStringLiteral("Je nastaven jiný znak měny (%1) než %2.").arg(currency, expected));
    }
    static ELocaleError otherDateFormat(const QString &format, const QString &expected)
    {
        return ELocaleError(QStringLiteral("Je nastaven jiný format data (%1) než %2.").arg(format, expected));
    }
};
