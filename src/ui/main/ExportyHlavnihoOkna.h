#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ProgressWindow;
class QWidget;
class TDataSet;
class TDBGrid;
class Tdm;

// The main window's commands that write files for the user: the invoice grid as XML (the
// recordset format) and as an Excel workbook, the manual kept in the database and the accounts
// table as an HTML page; the last two are opened with the desktop's program at once.
class ExportyHlavnihoOkna : public QObject
{
    Q_OBJECT
public:
    // What the save dialog asks.
    struct Volba
    {
        QString title, defaultSuffix, filter;
    };
    // Asks for the target file; empty for cancel.
    using FileChooser = std::function<QString(const Volba &)>;
    using ProgressFactory = std::function<std::unique_ptr<ProgressWindow>()>;

    ExportyHlavnihoOkna(Tdm &dm, TDBGrid *grid, QWidget *window);
    ~ExportyHlavnihoOkna() override;

    // Tests answer the save dialog and watch the wait window through these.
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void SetProgressFactory(ProgressFactory factory) { m_progress = std::move(factory); }

    void SaveToXMLFExecute();
    void DataSetSaveToXML(TDataSet &ds);
    void SaveToXlsxExecute();
    void aNavodExecute();
    void aTabulkaUcetExecute();

    static const Volba &XmlVolba();
    static const Volba &XlsxVolba();

private:
    QString Vyber(const Volba &volba) const;
    std::unique_ptr<ProgressWindow> Prubeh() const;

    Tdm &m_dm;
    TDBGrid *m_grid;
    QWidget *m_window;
    FileChooser m_chooser;
    ProgressFactory m_progress;
};
