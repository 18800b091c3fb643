#pragma once

#include <QList>
#include <QUrl>

class QApplication;
class QWidget;

// Help contexts of the program's windows and controls.
namespace HelpContext {
inline constexpr int StromLet = 2000;          // year tree as designed
inline constexpr int StromLetZmena = 4036;     // year tree after a change of node
inline constexpr int FiltrFaktur = 3001;       // filter builder
inline constexpr int KonfiguraceParametry = 4031;
inline constexpr int KonfiguraceBarvy = 4033;
inline constexpr int MrizkaFaktur = 4037;
inline constexpr int EvidencniCislo = 4038;
inline constexpr int PruvodniList = 4057;
} // namespace HelpContext

// Gives a widget its help context (F1 and the help button find it there, or on its parents).
void SetHelpContext(QWidget *widget, int context);
// The help context of a widget or its nearest parent with one; 0 when none has one.
int HelpContextOf(const QWidget *widget);

// The page of the program's help that a context opens; the contents page for an unknown context.
QUrl StrankaNapovedy(int context);
// The page and place of help for a control: the nearest of it and its parents (up to its window)
// that is a control worth explaining or has a help context; else the tab shown in its window; else
// the page of its window's kind (or of the window that opened it); else the contents.
QUrl StrankaNapovedyPro(const QWidget *widget);
// Every page and place that a window, a control or a context opens.
QList<QUrl> MistaNapovedy();
// The popup text of a context from 1 to 24 (the mail fields of an invoice); empty for others.
QString PopisNapovedy(int context);

// Contexts 1 to 24 show their popup text at the mouse position; any other opens the help window
// at its page.
void ZobrazNapovedu(int context, QWidget *owner = nullptr);
// The help window at its contents or at its index.
void ObsahNapovedy(QWidget *owner = nullptr);
void PraceSNapovedou(QWidget *owner = nullptr);

// F1 anywhere opens the help of the focused control's context (else of its window); a click in
// "What's this" mode on a control with a context does the same.
void InstalujNapovedu(QApplication &app);
