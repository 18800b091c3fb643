#pragma once

#include <QComboBox>
#include <functional>
#include <optional>

// A colour list: the named standard and system colours with their Czech names, and "Uživatelská..."
// that asks for a custom colour, shown afterwards as "Uživatelská". Values are window-system colours.
class BarvaComboBox final : public QComboBox
{
    Q_OBJECT
public:
    explicit BarvaComboBox(QWidget *parent = nullptr);

    quint32 Barva() const;
    void SetBarva(quint32 value);

    // Asks for a custom colour starting from the current one; none when cancelled. Defaults to the
    // standard colour dialog.
    std::function<std::optional<QColor>(const QColor &, QWidget *)> VyberBarvu;

private:
    void Zvoleno(int index);
    int UzivatelskaIndex(); // the "Uživatelská" item, added before "Uživatelská..." when missing

    int m_predchozi = -1;
};
