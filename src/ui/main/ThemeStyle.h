#pragma once

#include <QColor>
#include <QProxyStyle>

// Fusion with its frames drawn visibly: Fusion's own outline is the window colour darkened, which
// all but disappears on a dark window (and is faint round a check box on a light one), so
// unchecked check and radio boxes and the frames of edits, memos, combo boxes and date boxes get an
// outline in the theme's frame colour on top.
class ThemeStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ThemeStyle(QStyle *base, const QColor &frame);

    QColor FrameColor() const { return m_frame; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    void Outline(const QRect &rect, QPainter *painter) const;

    QColor m_frame;
};
