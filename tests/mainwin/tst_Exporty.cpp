// The main window's export commands: the save dialog answered, the message, the wait window, the
// desktop's opener, and errors reaching the user; every file written for the user on a full disk
// and in a read-only folder.
#include "MainWinFixture.h"

#include "app/AppErrorHandler.h"
#include "app/ProgressWindow.h"
#include "app/ShellOpen.h"
#include "print/export/StoredDocument.h"
#include "support/ScriptedDialogs.h"
#include "support/TmpfsMount.h"
#include "ui/main/ExportyHlavnihoOkna.h"
#include "ui/print/TFNahledTisku.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A wait window that presses Storno as soon as it is shown, and keeps its texts.
class StornoWindow final : public ProgressWindow
{
public:
    explicit StornoWindow(QStringList *texts, bool storno) : m_texts(texts), m_storno(storno) {}
    void setText(const QString &text) override { m_texts->append(text); }
    QString text() const override { return m_texts->value(m_texts->size() - 1); }
    void showAndPaint() override { m_visible = true; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    bool cancelRequested() const override { return m_storno; }

private:
    QStringList *m_texts;
    bool m_storno;
    bool m_visible = false;
};

// XDG_DATA_HOME, and with it the program's data folder, set for a block.
struct DataHome
{
    QByteArray old = qgetenv("XDG_DATA_HOME");
    explicit DataHome(const QString &path) { qputenv("XDG_DATA_HOME", QFile::encodeName(path)); }
    ~DataHome() { qputenv("XDG_DATA_HOME", old); }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ReportDocument smallReport()
{
    ReportDocument doc;
    doc.title = QStringLiteral("Kniha faktur");
    doc.fonts << QFont(QStringLiteral("DejaVu Sans"), 10);
    ReportItem it;
    it.rect = QRectF(20, 20, 120, 10);
    it.lines << QStringLiteral("Žluťoučký kůň");
    doc.pages << ReportPageModel{{it}};
    return doc;
}

} // namespace

class tst_Exporty : public QObject
{
    Q_OBJECT

    QStringList m_opened;
    QStringList m_progress;
    QString m_target;
    bool m_storno = false;

    ExportyHlavnihoOkna *exporty(MainWinFixture &mw)
    {
        auto *e = mw.w->findChild<ExportyHlavnihoOkna *>(QStringLiteral("ExportyHlavnihoOkna"));
        e->SetFileChooser([this](const ExportyHlavnihoOkna::Volba &) { return m_target; });
        e->SetProgressFactory([this] { return std::make_unique<StornoWindow>(&m_progress, m_storno); });
        return e;
    }

private slots:
    void init()
    {
        m_opened.clear();
        m_progress.clear();
        m_storno = false;
        setFileOpener([this](const QString &path) {
            m_opened << path;
            return true;
        });
    }
    void cleanup() { setFileOpener({}); }

    void saveToXmlAndXlsx_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::newRow("xml") << "SaveToXMLF" << "faktury.xml";
        QTest::newRow("xlsx") << "SaveToXlsxF" << "faktury.xlsx";
    }
    void saveToXmlAndXlsx()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        ScriptedDialogs d;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        exporty(mw);
        QTemporaryDir dir;
        QAction *a = mw.w->Akce(action);
        QVERIFY(a && a->isEnabled());

        m_target.clear(); // cancel in the dialog: nothing happens
        a->trigger();
        QCOMPARE(d.count(), 0);

        m_target = dir.filePath(file);
        a->trigger();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Data byla uložena.")});
        QVERIFY(QFile(m_target).size() > 0);
        QVERIFY2(m_progress.last().endsWith(QStringLiteral("%1 z %1").arg(mw.m->qrDfpFaktury->RecordCount())),
                 qPrintable(m_progress.last()));
        if (file.endsWith(QLatin1String(".xml"))) {
            QFile f(m_target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll().count("<z:row "), qsizetype(mw.m->qrDfpFaktury->RecordCount()));
        }

        // Storno in the wait window keeps the file as it was, and says nothing.
        QFile old(m_target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray before = old.readAll();
        d.clear();
        m_storno = true;
        a->trigger();
        QCOMPARE(d.count(), 0);
        QFile after(m_target);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);

        // A target that cannot be written: a message naming it.
        m_storno = false;
        m_target = dir.filePath(QStringLiteral("chybi/") + file);
        a->trigger();
        QCOMPARE(d.count(), 1);
        QVERIFY2(d.last().contains(QStringLiteral("složka neexistuje")), qPrintable(d.last()));
    }

    // Each file written for the user, on a disk with no space left and in a read-only folder:
    // the old file stays byte for byte, no temporary file is left, the user reads why in Czech
    // and never "Data byla uložena.".
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("readOnly");
        for (const char *format : {"xml", "xlsx", "html", "navod", "pdf", "sestava"}) {
            QTest::addRow("%s, full disk", format) << QString::fromLatin1(format) << false;
            QTest::addRow("%s, read-only folder", format) << QString::fromLatin1(format) << true;
        }
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QString, format);
        QFETCH(bool, readOnly);
        TmpfsMount disk;
        QString whyNot;
        if (!disk.mount(256 * 1024, &whyNot))
            QSKIP(qPrintable(whyNot));
        ScriptedDialogs d;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        exporty(mw);
        DataHome home(disk.path());

        // The manual and the accounts table go to the data folder, the others where the user says.
        const QString folder = format == QLatin1String("html") || format == QLatin1String("navod")
            ? StoredDocument::localFolder()
            : disk.path();
        const QMap<QString, QString> names{{"xml", "faktury.xml"}, {"xlsx", "faktury.xlsx"},
                                           {"html", "Ledvora.TabulkaUcet.html"}, {"navod", "Ledvora-navod.pdf"},
                                           {"pdf", "kniha.pdf"}, {"sestava", "kniha.lsestava"}};
        const QString path = QDir(folder).filePath(names.value(format));
        // The manual is written only while it is missing; every other file has an old version.
        QByteArray old;
        if (format != QLatin1String("navod")) {
            for (int i = 0; i < 1000; ++i)
                old += "původní obsah " + QByteArray::number(i) + '\n';
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        if (!(readOnly ? disk.makeReadOnly(&whyNot) : disk.fill(&whyNot)))
            QFAIL(qPrintable(whyNot));
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        m_target = path;
        const ReportDocument report = smallReport();
        TFNahledTisku preview(report);
        if (format == QLatin1String("xml"))
            mw.w->Akce(QStringLiteral("SaveToXMLF"))->trigger();
        else if (format == QLatin1String("xlsx"))
            mw.w->Akce(QStringLiteral("SaveToXlsxF"))->trigger();
        else if (format == QLatin1String("html"))
            mw.w->Akce(QStringLiteral("aTabulkaUcet"))->trigger();
        else if (format == QLatin1String("navod"))
            mw.w->Akce(QStringLiteral("aNavod"))->trigger();
        else if (format == QLatin1String("pdf")) // what "Uložit do PDF…" does with the chosen file
            AppErrorHandler::guard([&] { preview.UlozitPdf(path); });
        else
            AppErrorHandler::guard([&] { preview.Ulozit(path); });

        QCOMPARE(readAll(path), old);
        QCOMPARE(QFileInfo::exists(path), !old.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(d.count(), 1);
        QVERIFY(d.shown().first().kind == Dialogs::Kind::Error);
        const QString reason = readOnly ? QStringLiteral("do složky nelze zapisovat") : QStringLiteral("na disku není dost místa");
        QString expected = QStringLiteral("Soubor %1 se nepodařilo uložit: %2.").arg(QDir::toNativeSeparators(path), reason);
        if (!old.isEmpty())
            expected += QStringLiteral("\r\nPůvodní soubor zůstal beze změny.");
        QCOMPARE(d.last(), expected);
        QCOMPARE(m_opened, QStringList());
    }

    void navodAndTabulkaUcetOpen()
    {
        ScriptedDialogs d;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        exporty(mw);
        const QString folder = StoredDocument::localFolder();
        mw.w->Akce(QStringLiteral("aTabulkaUcet"))->trigger();
        mw.w->Akce(QStringLiteral("aNavod"))->trigger();
        mw.w->Akce(QStringLiteral("aNavod"))->trigger();
        QCOMPARE(d.texts(), QStringList());
        QCOMPARE(m_opened, (QStringList{QDir(folder).filePath(QStringLiteral("Ledvora.TabulkaUcet.html")),
                                        QDir(folder).filePath(QStringLiteral("Ledvora-navod.pdf")),
                                        QDir(folder).filePath(QStringLiteral("Ledvora-navod.pdf"))}));
        QFile html(m_opened[0]);
        QVERIFY(html.open(QIODevice::ReadOnly));
        QVERIFY(html.readAll().startsWith("<!DOCTYPE html>\r\n<html>\r\n"));
        QFile pdf(m_opened[1]);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-"));
        QVERIFY(!mw.m->qrCfpUctyTisk->Active());

        // The desktop that cannot open the file: the user is told where the table is.
        setFileOpener([](const QString &) { return false; });
        mw.w->Akce(QStringLiteral("aTabulkaUcet"))->trigger();
        QCOMPARE(d.texts(), QStringList{QStringLiteral("Tabulku Účty se nepodařilo otevřít v internetovém prohlížeči.\r\n"
                                                       "Je uložena v souboru %1, odkud ji můžete otevřít sami.")
                                            .arg(QDir::toNativeSeparators(m_opened[0]))});
        QVERIFY(QFile::exists(m_opened[0]));
    }
};

QTEST_MAIN(tst_Exporty)
#include "tst_Exporty.moc"
