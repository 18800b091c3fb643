#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's file dialogs: each purpose ("NacteniFaktury", "Export", …) opens in the folder
// its last file was chosen in, kept in the user's settings (group "PosledniSlozky").
class FileDialogs
{
public:
    // The folder of the purpose's last file; `fallback` before the first one.
    static QString folder(const QString &purpose, const QString &fallback = {});
    // Keeps the folder of `path` for the purpose; an empty path keeps nothing.
    static void remember(const QString &purpose, const QString &path);

    // QFileDialog's own, starting in the purpose's folder and remembering the chosen file's.
    static QString getOpenFileName(QWidget *parent, const QString &purpose, const QString &caption,
                                   const QString &filter, const QString &fallback = {});
    // `suggested`: the file's name, or a whole path whose folder is used until the purpose has one.
    static QString getSaveFileName(QWidget *parent, const QString &purpose, const QString &caption,
                                   const QString &suggested, const QString &filter);
    // Runs a dialog built by the caller in the purpose's folder; the chosen file or empty.
    static QString exec(QFileDialog &dialog, const QString &purpose, const QString &fallback = {});
};
