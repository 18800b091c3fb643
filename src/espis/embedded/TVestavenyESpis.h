#pragma once

#include <QObject>
#include <QString>

class EspisSimLauncher;
struct SiteSettings;

// The bundled eSpis simulator of the embedded default: started on a free loopback port with a
// generated server-list password and a generated access token; the process ends with this object
// (and with the program). Its documents live on in a file of the user's data folder.
//
// The token reaches only the simulator and this process (on the simulator's standard input). Its
// application address answers under "/<token>/" only, so the server list hands the client
// "http://<ip>:<port>/<token>/" and the client needs no change; the control port wants
// "Authorization: Bearer <token>". The training installation is not offered: the client derives
// its address without any path.
class TVestavenyESpis final : public QObject
{
    Q_OBJECT
public:
    explicit TVestavenyESpis(QObject *parent = nullptr);
    ~TVestavenyESpis() override;

    // The simulator executable: LEDVORA_ESPIS_SIM when set, else espis-sim beside the program or
    // in tools/espis-sim/ of the build tree above it. Empty when none is found.
    static QString CestaSimulatoru();
    // espis-sim.json in the user's data folder.
    static QString VychoziSouborStavu();

    // Where the simulator keeps its documents; before Spustit(). Default VychoziSouborStavu().
    void NastavitSouborStavu(const QString &soubor) { m_souborStavu = soubor; }

    // Starts the simulator and waits for its ready line. False with Chyba() (Czech) on failure.
    bool Spustit(int timeoutMs = 10000);
    void Zastavit();
    bool Bezi() const;
    QString Chyba() const { return m_chyba; }

    // Where the run finds the server list, valid after Spustit().
    QString ServerListUrl() const { return m_serverListUrl; }
    QString ServerListUser() const { return QStringLiteral("espisapi"); }
    QString ServerListPassword() const { return m_heslo; }
    // The access token and the control port of the running simulator.
    QString Token() const { return m_token; }
    int ControlPort() const;

private:
    EspisSimLauncher *m_launcher;
    QString m_souborStavu;
    QString m_chyba;
    QString m_serverListUrl;
    QString m_heslo;
    QString m_token;
};

// For a site without a server-list address: starts the simulator and points the settings (address,
// user, password) at it. On failure shows the Czech message and leaves the address empty, so the
// run goes on without eSpis. Returns whether the settings point at a server list.
bool PripravitVestavenyESpis(SiteSettings &s, TVestavenyESpis &simulator);
