#pragma once

#include "TdmFixture.h"
#include "support/Ovladac.h"
#include "ui/main/TFMain.h"

#include <QDate>
#include <functional>
#include <QWidget>
#include <QStringList>
#include <memory>


class EspisSimulator;
class QDialog;

// Runs `step` on the modal dialog once it is shown (the caller then opens it); the watch ends with
// `vlastnik` at the latest.
void naDialogu(const std::function<void(QDialog *)> &step, QObject *vlastnik = nullptr);

// A started data module over a small book of known invoices and the main window over it, on a
// fixed day (15 March 2021 unless given).
//
// Invoices of the user's centre 512201 (number: received, sent, supplier, amount):
//   A 10.3.2021 –          "Stavby Kolín s.r.o."  1000      B 1.2.2021 –  "Kancelář Plus"   300
//   H 14.3.2021 –          "O'Brien s.r.o."        250,50    C 20.11.2019 5.12.2019 "Stavby Mělník" 800
//   D 10.12.2019 –         "Tiskárna Nová"         120       E 1.6.2019 –  "Kancelář Plus"   90
//   F 5.5.2016 –           "Stavby Kolín s.r.o."   5000
// and G 12.3.2021 of centre 512202, never shown.
class MainWinFixture
{
public:
    // False (test skipped or failed) when the engine or the start-up is not there.
    bool start(const QString &engine, const QDate &today = QDate(2021, 3, 15));
    ~MainWinFixture();

    // CisloFaktury of the grid's rows, sorted.
    QStringList cisla() const;
    // Switches the interval off as a user click does.
    void vypnoutInterval();
    // Saved addresses of the user (name, street, city, postal code), sorted:
    //   "Kolo a.s." Česká 5 Brno 60200, "Kolo a.s." Dlouhá 2 Praha 11000, "Kovo Beroun" Husova 1
    //   Beroun 26601, "Stavby Kolín s.r.o." (no street) Kolín 28002, "Tiskárna Nová" Tisková 3
    //   Nymburk 28802; and "Koala" of another user, never shown.
    void ulozAdresy();
    // Logs the clerk in to the eSpis simulator's first address.
    void prihlasitKESpis(const EspisSimulator &sim);

    TdmFixture f;
    std::unique_ptr<Tdm> m;
    std::unique_ptr<TFMain> w;

private:
    void vlozFaktury();
};
