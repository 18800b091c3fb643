#pragma once

#include <QObject>
#include <QString>

class EspisSimLauncher;
struct SiteSettings;

// The bundled eSpis simulator of the embedded default: started on a free loopback port with a
// generated server-list password; the process ends with this object (and with the program).
class TVestavenyESpis final : public QObject
{
    Q_OBJECT
public:
    explicit TVestavenyESpis(QObject *parent = nullptr);
    ~TVestavenyESpis() override;

    // The simulator executable: LEDVORA_ESPIS_SIM when set, else espis-sim beside the program or
    // in tools/espis-sim/ of the build tree above it. Empty when none is found.
    static QString CestaSimulatoru();

    // Starts the simulator and waits for its ready line. False with Chyba() (Czech) on failure.
    bool Spustit(int timeoutMs = 10000);
    void Zastavit();
    bool Bezi() const;
    QString Chyba() const { return m_chyba; }

    // Where the run finds the server list, valid after Spustit().
    QString ServerListUrl() const { return m_serverListUrl; }
    QString ServerListUser() const { return QStringLiteral("espisapi"); }
    QString ServerListPassword() const { return m_heslo; }

private:
    EspisSimLauncher *m_launcher;
    QString m_chyba;
    QString m_serverListUrl;
    QString m_heslo;
};

// For a site without a server-list address: starts the simulator and points the settings (address,
// user, password) at it. On failure shows the Czech message and leaves the address empty, so the
// run goes on without eSpis. Returns whether the settings point at a server list.
bool PripravitVestavenyESpis(SiteSettings &s, TVestavenyESpis &simulator);
