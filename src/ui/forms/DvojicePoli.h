#pragma once

#include <QString>
#include <Qt>

class TDataSet;
class TDBCustomEdit;

// Two boxes of a record whose values must be a pair of a table (city and postal code against the
// postal-code table): the record's two fields and the table's two. A box belongs to the side whose
// record field it is bound to.
struct DvojicePoli
{
    QString zaznam1, zaznam2;   // the record's fields ("MestoDodavatele", "PscDodavatele")
    QString tabulka1, tabulka2; // the table's fields ("NazevObce", "SPSC")
};

// The picker button of a box: the postal-code picker at the box, on the record's pair (else on the
// box's text in `hledat`, the table field searched; empty: the box's own table field); OK writes the
// chosen pair into the record (editing it when browsed). False when nothing was written or the box
// cannot change its field.
bool ButtonClick(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &pole, const QString &hledat,
                 Qt::Alignment zarovnani = Qt::AlignLeft);

// Completes the typed value from the table: the first table value that begins with it (letter
// case ignored) goes into the box with the proposed rest selected, and its partner into the other
// field. `vybranyText`: the key was typed over a selection (nothing is proposed, the flag is
// cleared); `posledniHodnota`: the text at the previous proposal.
void Change(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &pole, bool &vybranyText,
            QString &posledniHodnota);

// Leaving a box with the check on: the two fields must be a pair of the table. A postal code that
// is not five digits is refused; a missing partner that the table gives uniquely is filled in;
// otherwise the picker opens on the typed value, and when it is cancelled the refusal is shown.
// False when refused (the typed values stay; the caller returns the focus to the box).
bool ExitEdit(TDBCustomEdit *box, TDataSet *tabulka, const DvojicePoli &pole, const QString &hledat, bool kontrola,
              Qt::Alignment zarovnani = Qt::AlignLeft);
