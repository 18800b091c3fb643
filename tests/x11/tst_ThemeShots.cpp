// Screenshots of the program's windows and dialogs in each theme, on a real X server with a window
// manager: the main window with its three tabs, the windows of the menus, the pickers of the
// invoice panel and the missing-field box. Each shot is saved as <theme>-<window>.png into the
// folder LEDVORA_THEME_SHOTS (nothing is saved without it); every window must open and lie inside
// the screen.
#include "data/Tdm.h"
#include "data/dataset/TDataSet.h"
#include "app/ProgramSettings.h"
#include "ui/controls/TDBGrid.h"
#include "ui/main/LedvoraApplication.h"
#include "ui/main/LedvoraProgram.h"
#include "ui/main/ProgramTheme.h"
#include "ui/main/TFMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

// The file name part of a theme.
QString nazevTematu(const QString &theme)
{
    if (theme == ProgramThemes().at(1).name)
        return S("tmave");
    if (theme == ProgramThemes().at(2).name)
        return S("kontrast");
    return S("svetle");
}

// The windows, dialogs and tool windows shown now.
QWidgetList viditelnaOkna()
{
    QWidgetList out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType t = w->windowType();
        if (w->isVisible() && (t == Qt::Window || t == Qt::Dialog || t == Qt::Tool))
            out << w;
    }
    return out;
}

} // namespace

class tst_ThemeShots : public QObject
{
    Q_OBJECT

public:
    explicit tst_ThemeShots(LedvoraApplication &app) : m_app(app) {}

private slots:
    void everyWindowInEveryTheme();

private:
    void snimek(const QString &nazev);
    // Opens a window with `otevri`, takes its shot, closes it; message boxes that come with it are
    // answered Yes (else OK).
    void okno(const QString &nazev, const std::function<void()> &otevri);
    void zavri(QWidget *w);

    LedvoraApplication &m_app;
    std::unique_ptr<LedvoraProgram> m_program;
    TFMain *m_w = nullptr;
    QString m_slozka, m_tema;
    QStringList m_chyby, m_ulozeno;
    QHash<QString, int> m_odpovedi; // how many times each message was answered
    bool m_hledam = false; // a step waits for its own window (a message box too)
};

void tst_ThemeShots::snimek(const QString &nazev)
{
    QTest::qWait(250); // the window manager frames and the window paints
    if (m_slozka.isEmpty())
        return;
    const QString soubor = S("%1/%2-%3.png").arg(m_slozka, nazevTematu(m_tema), nazev);
    if (QGuiApplication::primaryScreen()->grabWindow(0).save(soubor))
        m_ulozeno << soubor;
    else
        m_chyby << S("%1: snímek se neuložil").arg(soubor);
}

void tst_ThemeShots::zavri(QWidget *w)
{
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        // Yes, but not for ever: a question asked a sixth time (a retry that keeps failing) gets No.
        const bool dost = ++m_odpovedi[box->text()] > 5;
        QAbstractButton *b = box->button(dost ? QMessageBox::No : QMessageBox::Yes);
        if (!b)
            b = box->button(QMessageBox::Ok);
        if (!b)
            b = box->defaultButton();
        if (b)
            b->click();
        return;
    }
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->close();
}

void tst_ThemeShots::okno(const QString &nazev, const std::function<void()> &otevri)
{
    const QWidgetList pred = viditelnaOkna();
    bool hotovo = false;
    m_hledam = true;
    QTimer hledani;
    hledani.setInterval(50);
    connect(&hledani, &QTimer::timeout, this, [&] {
        const QWidgetList ted = viditelnaOkna();
        const auto it = std::find_if(ted.rbegin(), ted.rend(), [&](QWidget *w) { return !pred.contains(w); });
        if (it == ted.rend())
            return;
        QWidget *nove = *it;
        hledani.stop();
        if (!QTest::qWaitForWindowExposed(nove))
            m_chyby << S("%1: okno se neukázalo").arg(nazev);
        snimek(nazev);
        const QRect obrazovka = nove->screen()->availableGeometry();
        if (!obrazovka.contains(nove->frameGeometry()))
            m_chyby << S("%1 (%2): mimo obrazovku").arg(nazev, m_tema);
        m_hledam = false;
        zavri(nove);
        hotovo = true;
    });
    hledani.start();
    otevri();
    if (!QTest::qWaitFor([&] { return hotovo; }, 10000)) {
        hledani.stop();
        m_chyby << S("%1 (%2): okno se neotevřelo").arg(nazev, m_tema);
    }
    m_hledam = false;
    qInfo("%s %s", qPrintable(nazevTematu(m_tema)), qPrintable(nazev));
    // Questions the closing asks are answered as a clerk who goes on would.
    QTest::qWait(100);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            zavri(w);
    m_w->activateWindow();
}

void tst_ThemeShots::everyWindowInEveryTheme()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (run under xvfb-run with a window manager)");
    m_slozka = qEnvironmentVariable("LEDVORA_THEME_SHOTS");
    if (!m_slozka.isEmpty())
        QDir().mkpath(m_slozka);
    // Message boxes nobody asked for (at start, on closing a window) are answered as a clerk who
    // goes on would; their texts are printed.
    QTimer odpovedi;
    odpovedi.setInterval(100);
    connect(&odpovedi, &QTimer::timeout, this, [this] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && !m_hledam) {
                qInfo("zpráva: %s", qPrintable(box->text().simplified()));
                zavri(box);
            }
    });
    odpovedi.start();
    m_program = std::make_unique<LedvoraProgram>(m_app);
    QVERIFY2(m_program->start(), "the program did not start");
    m_w = m_program->window();
    QVERIFY(QTest::qWaitForWindowExposed(m_w));
    // The first start shows what is new a second after the main window: out of the way first.
    okno(S("nove-vlastnosti-start"), [] {});
    m_chyby.clear();

    // The newest year that has invoices, so that the grids and the panel show some.
    auto *strom = m_w->findChild<QTreeWidget *>(S("TreeView"));
    QVERIFY(strom && strom->topLevelItemCount() > 0);
    TDataSet *faktury = m_program->dataModule()->qrDfpFaktury;
    const auto rokSFakturami = [&] {
        if (faktury->GetState() != TDataSet::State::Browse)
            faktury->Cancel();
        QTreeWidgetItem *koren = strom->topLevelItem(0);
        for (int i = koren->childCount() - 1; i >= 0; --i) {
            strom->setCurrentItem(koren->child(i));
            QTest::qWait(100);
            if (faktury->RecordCount() > 0)
                break;
        }
    };
    auto *pc = m_w->findChild<QTabWidget *>(S("pc"));
    QVERIFY(pc);
    const auto akce = [this](const char *name) {
        return [this, name] { m_w->Akce(QLatin1String(name))->trigger(); };
    };
    for (const ProgramTheme &t : ProgramThemes()) {
        m_tema = t.name;
        Konfigurace.THEME = t.name;
        m_w->SetColor();
        m_w->PrebarviOkna();
        QCOMPARE(AppliedTheme(), t.name);
        rokSFakturami();

        for (const auto &[index, nazev] : {std::pair{0, "hlavni-okno"}, std::pair{1, "ucetni-polozky"},
                                           std::pair{2, "rozpoctove-polozky"}}) {
            pc->setCurrentIndex(index);
            snimek(S(nazev));
        }
        pc->setCurrentIndex(0);

        for (const auto &[nazev, jmenoAkce] :
             {std::pair{"nove-vlastnosti", "aNoveVlastnosti"}, std::pair{"filtr-faktur", "FiltrFaktura2"},
              std::pair{"najdi", "NajdiFaktury"}, std::pair{"konfigurace", "Konfigurace1"},
              std::pair{"o-programu", "About"},
              std::pair{"historie-zmen", "aHistorieZmen"}, std::pair{"nahled-knihy", "Nahled1Faktury"},
              std::pair{"ulozene-sestavy", "Preview"},
              std::pair{"pruvodce", "PruvodcePruvodniListFaktura"},
              std::pair{"kontrola-registrace", "aZkontrolovatRegistraci"}, std::pair{"vyber-strediska", "aVyberUpF"}})
        {
            QAction *a = m_w->Akce(QLatin1String(jmenoAkce));
            QVERIFY2(a, jmenoAkce);
            if (a->isEnabled())
                okno(S(nazev), akce(jmenoAkce));
            else
                qInfo("%s: příkaz %s není povolen", nazev, jmenoAkce);
        }
        okno(S("napoveda"), [this] {
            m_w->activateWindow();
            QTest::keyClick(m_w, Qt::Key_F1);
        });

        // The pickers of the panel, on an invoice being edited.
        QAction *opravit = m_w->Akce(S("OpravitFakturu2"));
        if (opravit->isEnabled()) {
            opravit->trigger();
            auto *zakazka = m_w->findChild<QToolButton *>(S("bCisloVerejneZakazky"));
            QVERIFY(zakazka);
            okno(S("nabidka-zakazky"), [zakazka] { zakazka->click(); });
            okno(S("nabidka-zamestnancu"), [this] { m_w->findChild<QAction *>(S("bVyrizovalOSC"))->trigger(); });
            m_w->Akce(S("StornoFaktury2"))->trigger();
        }
        pc->setCurrentIndex(2);
        auto *rozpoctove = m_w->findChild<TDBGrid *>(S("dbGridRozpoctovePolozky"));
        if (rozpoctove && rozpoctove->DataSet() && rozpoctove->DataSet()->RecordCount() > 0)
            okno(S("nabidka-rozpoctovych-polozek"),
                 [this, rozpoctove] { m_w->VyberRozpoctovouPolozku(rozpoctove, QChar(), true); });
        pc->setCurrentIndex(0);

        // A new invoice saved empty: the missing-field box beside its control.
        QAction *nova = m_w->Akce(S("NovaFaktura2"));
        if (nova->isEnabled()) {
            nova->trigger();
            okno(S("chybi-polozka"), akce("UlozitFakturu2"));
            m_w->Akce(S("StornoFaktury2"))->trigger();
        }
    }
    Konfigurace.THEME = ProgramThemes().first().name;
    m_program.reset();
    if (!m_slozka.isEmpty())
        qInfo("%lld snímků v %s", qlonglong(m_ulozeno.size()), qPrintable(m_slozka));
    QVERIFY2(m_chyby.isEmpty(), qPrintable(m_chyby.join(S("\n"))));
}

int main(int argc, char **argv)
{
    LedvoraApplication app(argc, argv);
    tst_ThemeShots shots(app);
    return QTest::qExec(&shots, argc, argv);
}

#include "tst_ThemeShots.moc"
