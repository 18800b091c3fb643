#pragma once

#include "app/ProgressWindow.h"
#include "espis/TESpis.h"
#include "espis/THttpKlient.h"
#include "espis/TURLArray.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class FunkcniMistoPicker;

// What the data module keeps of eSpis for a run: server lists, the HTTP client and the client.
struct TESpisStav
{
    // Raw start-up keys.
    QString URL;
    QString Skol;
    QString UserName;

    TURLArray SkolniUrls;
    TURLArray ProdukcniUrls;
    TURLArray EspisUrls;
    bool SkolniVerze = false;
    QString ChybaSeznamuServeru; // why the server list could not be fetched (empty after success)

    std::unique_ptr<ProgressWindow> OknoPrubehu;   // "Čekej ..." window of start-up and long work
    std::unique_ptr<ProgressWindow> OknoPrihlaseni; // exists while InitESpis runs
    std::unique_ptr<THttpKlient> HttpKlient;        // absent after a failed server-list fetch
    std::unique_ptr<TESpis> ESpis;                  // created by the first InitESpis
    qint64 TypPisemnostiSid = 0;

    FunkcniMistoPicker *Picker = nullptr; // not owned; none: nothing is chosen among several places
    std::function<QDate()> Dnes;          // empty: the current date
};
