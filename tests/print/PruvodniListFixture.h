#pragma once

#include "TdmFixture.h"
#include "data/Tdm.h"
#include "print/PruvodniList.h"
#include "support/ScriptedDialogs.h"

#include <QStringList>
#include <memory>

// A data module over a copy of the demonstration book, started for the account "clen" of branch
// 512201, the branch's invoices all unsent, with helpers for the cover-sheet tests on both engines.
struct PruvodniListFixture
{
    ScriptedDialogs d;
    TdmFixture f;
    std::unique_ptr<Tdm> m;

    // False (the test QSKIPs) when the engine is missing.
    bool start(const QString &engine);
    // Runs one statement on the data module's own connection (DDL too); fails the test otherwise.
    void run(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    bool postgres() const;
    // Keys of the candidates received on or after 1.1.2000, in their order.
    QStringList kandidati(PruvodniList &p);
    // Invoices among `guids` that have a send date in the book.
    int odeslane(const QStringList &guids);
    // A trigger refusing to write the send date of that invoice: the injected failure.
    void selhaniZapisu(const QString &guid);
    void zrusSelhaniZapisu();
};
