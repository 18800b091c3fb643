#pragma once

#include <QDialog>
#include <functional>

class BarvaComboBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFMain;

// The tool-bar themes the configuration offers: their names and how one becomes current. The theme
// code of the windows installs them; without it the list holds the configured theme only.
struct TemataNastroju
{
    std::function<QStringList()> Nazvy;
    std::function<void(const QString &)> Pouzij;
};
void SetTemataNastroju(TemataNastroju temata);

// "Konfigurace programu": the user's preferences on the pages "Parametry" and "Barvy". "&Použij"
// applies them to the open windows, "&OK" also writes them, "&Výchozí" loads the defaults into the
// controls. One window at a time, not modal.
class TFKonfiguraceNew final : public QDialog
{
    Q_OBJECT
public:
    explicit TFKonfiguraceNew(TFMain &main);
    ~TFKonfiguraceNew() override;

    // Shows the configuration window of the main window, creating it when there is none.
    static TFKonfiguraceNew *Zobrazit(TFMain &main);

    void NactiColor();
    void ApplyBtnClick();
    void OKBtnClick();
    void CancelBtnClick();
    void DefaultBtnClick();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *VytvorParametry();
    QWidget *VytvorBarvy();

    TFMain &m_main;
    QTabWidget *pc;
    QWidget *tsParametry, *tsBarvy;
    QCheckBox *cbAutoEdit, *cbHistoryCaseSensitive, *cbPredvyplnitVyrizovalFaktura, *cbZobrazovatNoveVlastnosti,
        *cbPredvyplnitOdesilatelePrijemce, *cbToolBarCaption;
    QButtonGroup *rgUlozAdresu;
    QSpinBox *cbMaxPocKontaktu, *cbMaxPocNepouzitychDnu;
    QComboBox *cbTheme;
    BarvaComboBox *cbGrid, *cbTreeView, *cbEditForm, *cbNormalPolozekE, *cbNormalPolozekD, *cbZvyrazPolozekE,
        *cbZvyrazPolozekD;
};

// The open configuration window, if any.
extern TFKonfiguraceNew *FKonfiguraceNew;
